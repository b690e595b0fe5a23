// The UTF-7 converters' kernels (the runs' ends found from windows of 64
// units or bytes, base64 of whole runs) against a plain model of the
// encoding, on every tier the processor runs, for runs of every length up
// to a few blocks, at every position of the text relative to the aligned
// blocks and the 64-unit windows, and with the terminator at every place
// in the last block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zenkode/internal.h"
#include "zenkode/tables/tables.h"

namespace {

using zenkode::Isa;
using zenkode::u16;
using zenkode::u8;

class Utf7Blocks : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "no " << zenkode::isa::name(GetParam());
    }
  }
  zenkode::i32 encode(u8* out, const u16* in, std::uint32_t size,
                      bool strict) const {
    return zenkode::utf16_to_utf7(out, in, size, strict, GetParam());
  }
  zenkode::i32 decode(u16* out, const u8* in, std::uint32_t size) const {
    return zenkode::utf7_to_unicode(out, in, size, GetParam());
  }
};
INSTANTIATE_TEST_SUITE_P(Tiers, Utf7Blocks,
                         testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

bool is_direct(u16 unit, bool strict) {
  if (unit >= 0x80) return false;
  const unsigned c = zenkode::tables::utf7_class_table[unit];
  return c == 1 || (c == 2 && !strict);
}

char digit(unsigned v) { return zenkode::tables::utf7_alphabet_table[v & 63]; }

// Every run closed by '-', '+' outside a run as '+-', zero fill bits.
std::string model_encode(const std::vector<u16>& text, bool strict) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (is_direct(text[i], strict)) {
      out += static_cast<char>(text[i++]);
    } else if (text[i] == '+') {
      out += "+-";
      ++i;
    } else {
      out += '+';
      std::uint32_t bits = 0;
      int pending = 0;
      for (; i < text.size() && !is_direct(text[i], strict); ++i) {
        bits = bits << 16 | text[i];
        pending += 16;
        while (pending >= 6) {
          pending -= 6;
          out += digit(bits >> pending);
        }
      }
      if (pending > 0) out += digit(bits << (6 - pending));
      out += '-';
    }
  }
  return out;
}

// Texts: `before` direct characters, a run of `length` units taken in turn
// from `run`, then `after` direct characters.
std::vector<u16> make_text(std::size_t before, const std::vector<u16>& run,
                           std::size_t length, std::size_t after) {
  std::vector<u16> text;
  for (std::size_t i = 0; i < before; ++i) text.push_back('a' + i % 26);
  for (std::size_t i = 0; i < length; ++i) text.push_back(run[i % run.size()]);
  for (std::size_t i = 0; i < after; ++i) text.push_back('0' + i % 10);
  return text;
}

// Runs whose units differ in every bit position that ends up in a digit;
// ones that mix in '+' (encoded inside a run, '+-' outside); the optional
// direct characters (direct or not by mode); and units above 0x7FFF and
// between 0x80 and 0xFF, which the block classification treats apart.
const std::vector<std::vector<u16>> kRuns = {
    {0x65E5, 0x672C, 0x8A9E, 0xFFFF, 0x0001, 0x8000},
    {0x3042, '+', '+', 0x3044, '~', '+'},
    {'+', '+', 0x65E5, '+', '+', '+', '+', 'x', '+'},
    {'!', '"', '#', '\\', '}', '`', '|', '<'},
    {0x00E9, 0x00FF, 0x0100, 0x7FFF, 0xD83D, 0xDE00, 0x007F},
};

TEST_P(Utf7Blocks, EncodesRunsOfEveryLengthAtEveryPosition) {
  alignas(64) u16 buffer[512];
  for (const bool strict : {false, true}) {
    for (const auto& run : kRuns) {
      for (std::size_t shift = 0; shift < 32; shift += 3) {
        for (std::size_t length = 0; length <= 44; ++length) {
          for (const std::size_t before : {0, 1, 7, 29, 60, 63, 64, 90}) {
            for (const std::size_t after : {0, 1, 2, 5, 16, 33}) {
              const std::vector<u16> text =
                  make_text(before, run, length, after);
              u16* in = buffer + shift;
              std::copy(text.begin(), text.end(), in);
              in[text.size()] = 0;
              // Garbage after the terminator must not matter.
              for (std::size_t k = text.size() + 1; k < text.size() + 40; ++k) {
                in[k] = k % 3 == 0 ? 0 : 0x3000;
              }
              const std::string expected = model_encode(text, strict);
              const zenkode::i32 measured = encode(nullptr, in, 0, strict);
              ASSERT_EQ(measured, static_cast<zenkode::i32>(expected.size()));
              std::string out(expected.size() + 1, '\x55');
              const zenkode::i32 written =
                  encode(reinterpret_cast<u8*>(&out[0]), in,
                         static_cast<std::uint32_t>(out.size()), strict);
              ASSERT_EQ(written, measured);
              ASSERT_EQ(out, expected + '\0')
                  << "strict " << strict << " shift " << shift << " before "
                  << before << " length " << length << " after " << after;
            }
          }
        }
      }
    }
  }
}

// Markup: many short runs (1 to 3 units, '+' among them, lone '+' too)
// between direct stretches of a few units, so a window holds several runs
// (strict mode makes most of them); with a longer run now and then, at
// every position relative to the windows, and with the text ending at
// every place of its last window.
TEST_P(Utf7Blocks, EncodesMarkupWithManyShortRunsAtEveryPosition) {
  const std::vector<u16> others = {'<',    '>',    '=', '"',    '&',    ';',
                                   '!',    '#',    '+', 0x3042, 0x65E5, 0xFFFF,
                                   0x8000, 0x00E9, '~', '\\',   '%',    0x0001};
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  alignas(64) u16 buffer[1024];
  for (int round = 0; round < 40; ++round) {
    std::vector<u16> text;
    while (text.size() < 700) {
      const std::uint32_t direct = next(12);
      for (std::uint32_t i = 0; i < direct; ++i) {
        text.push_back(next(4) == 0 ? ' ' : static_cast<u16>('a' + next(26)));
      }
      const std::uint32_t run = next(20) == 0 ? 4 + next(9) : 1 + next(3);
      for (std::uint32_t i = 0; i < run; ++i) {
        text.push_back(others[next(static_cast<std::uint32_t>(others.size()))]);
      }
    }
    for (std::size_t shift = 0; shift < 64; shift += round % 2 == 0 ? 1 : 5) {
      for (std::size_t length = 600; length <= 664; length += 1 + round % 7) {
        const std::vector<u16> piece(text.begin(), text.begin() + length);
        u16* in = buffer + shift;
        std::copy(piece.begin(), piece.end(), in);
        in[length] = 0;
        for (std::size_t k = length + 1; k < length + 70; ++k) {
          in[k] = k % 3 == 0 ? '<' : 0x3000;
        }
        for (const bool strict : {false, true}) {
          const std::string expected = model_encode(piece, strict);
          ASSERT_EQ(encode(nullptr, in, 0, strict),
                    static_cast<zenkode::i32>(expected.size()));
          std::string out(expected.size() + 1, '\x55');
          ASSERT_EQ(encode(reinterpret_cast<u8*>(&out[0]), in,
                           static_cast<std::uint32_t>(out.size()), strict),
                    static_cast<zenkode::i32>(expected.size()));
          ASSERT_EQ(out, expected + '\0') << "round " << round << " shift "
                                          << shift << " length " << length;
        }
      }
    }
  }
}

// A text of direct characters and base64 runs of every length, decoded by
// the library and compared with the units the runs were made from.
TEST_P(Utf7Blocks, DecodesRunsOfEveryLengthAtEveryPosition) {
  alignas(64) u8 buffer[1024];
  for (const auto& run : kRuns) {
    for (std::size_t shift = 0; shift < 32; shift += 3) {
      for (std::size_t length = 1; length <= 44; ++length) {
        for (const std::size_t before : {0, 1, 7, 29, 60, 63, 64, 90}) {
          for (const std::size_t after : {0, 1, 2, 5, 16, 33}) {
            std::vector<u16> text = make_text(before, run, length, after);
            // Only the units of the run are encoded (the optional direct
            // characters are too in strict mode).
            const std::string encoded = model_encode(text, true);
            u8* in = buffer + shift;
            std::copy(encoded.begin(), encoded.end(), in);
            in[encoded.size()] = 0;
            for (std::size_t k = encoded.size() + 1; k < encoded.size() + 40;
                 ++k) {
              in[k] = k % 3 == 0 ? 0 : 'A';
            }
            const zenkode::i32 measured = decode(nullptr, in, 0);
            ASSERT_EQ(measured, static_cast<zenkode::i32>(text.size()));
            std::vector<u16> out(text.size() + 1, 0x5555);
            const zenkode::i32 written =
                decode(out.data(), in, static_cast<std::uint32_t>(out.size()));
            ASSERT_EQ(written, measured);
            text.push_back(0);
            ASSERT_EQ(out, text) << encoded << " shift " << shift;
          }
        }
      }
    }
  }
}

// Runs without their closing '-' and of every number of digits, also ones
// that leave an odd byte or stray bits, ended by direct characters or by
// the terminator at every place in a window.
TEST_P(Utf7Blocks, DecodesOpenRunsOfEveryDigitCount) {
  alignas(64) u8 buffer[256];
  const std::string digits =
      "ZeVnLIqeMEIwRDBGMEgwSjBLMI0wjzCRMJMw/zD+AH4AKwAh+/9z/lcoMH4wZzBXMGow";
  for (std::size_t shift = 0; shift < 64; ++shift) {
    for (std::size_t d = 0; d <= digits.size(); ++d) {
      for (const char* after : {"", " x", "-y", ".\r\n"}) {
        const std::string text = "ab+" + digits.substr(0, d) + after;
        u8* in = buffer + shift;
        std::copy(text.begin(), text.end(), in);
        in[text.size()] = 0;
        // The plain reading: each digit but the fourth of a group of four
        // yields a byte from its own bits and the high bits of the digit
        // after it (none after the last); two bytes make a unit, and an odd
        // byte at the end is dropped. A '-' after the digits is absorbed.
        std::vector<u16> expected = {'a', 'b'};
        std::vector<u8> bytes;
        const auto value = [&](std::size_t i) -> unsigned {
          return i < d ? zenkode::tables::base64_value_table[static_cast<u8>(
                             digits[i])]
                       : 0;
        };
        for (std::size_t i = 0; i < d; ++i) {
          const unsigned v = value(i);
          const unsigned w = value(i + 1);
          switch (i % 4) {
            case 0:
              bytes.push_back(static_cast<u8>(v << 2 | w >> 4));
              break;
            case 1:
              bytes.push_back(static_cast<u8>(v << 4 | w >> 2));
              break;
            case 2:
              bytes.push_back(static_cast<u8>(v << 6 | w));
              break;
            default:
              break;
          }
        }
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
          expected.push_back(static_cast<u16>(bytes[i] << 8 | bytes[i + 1]));
        }
        // With no digits, '+-' stands for '+'.
        if (d == 0 && after[0] == '-') expected.push_back('+');
        const char* rest = after[0] == '-' ? after + 1 : after;
        for (const char* c = rest; *c != 0; ++c)
          expected.push_back(static_cast<u8>(*c));
        const zenkode::i32 measured = decode(nullptr, in, 0);
        ASSERT_EQ(measured, static_cast<zenkode::i32>(expected.size()))
            << text << " shift " << shift;
        std::vector<u16> out(expected.size() + 1, 0x5555);
        ASSERT_EQ(
            decode(out.data(), in, static_cast<std::uint32_t>(out.size())),
            measured);
        expected.push_back(0);
        ASSERT_EQ(out, expected) << text << " shift " << shift;
      }
    }
  }
}

// The plain decoder: a '+' opens a run of digits that ends at the first
// byte that is not one ('-' there is absorbed; '+-' is '+'); outside a run
// only direct characters are allowed. Empty for a refused text.
bool model_decode(const std::string& text, std::vector<u16>& out) {
  out.clear();
  const auto value = [](char c) -> unsigned {
    return static_cast<u8>(c) < 0x80
               ? zenkode::tables::base64_value_table[static_cast<u8>(c)]
               : 0xFF;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<u8>(text[i]);
    if (b != '+') {
      if (b >= 0x80 || !is_direct(b, false)) return false;
      out.push_back(b);
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '-') {
      out.push_back('+');
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    std::vector<u8> bytes;
    for (unsigned phase = 0; j < text.size() && value(text[j]) != 0xFF;
         ++j, phase = (phase + 1) % 4) {
      const unsigned v = value(text[j]);
      const unsigned w = j + 1 < text.size() && value(text[j + 1]) != 0xFF
                             ? value(text[j + 1])
                             : 0;
      if (phase == 0) bytes.push_back(static_cast<u8>(v << 2 | w >> 4));
      if (phase == 1) bytes.push_back(static_cast<u8>(v << 4 | w >> 2));
      if (phase == 2) bytes.push_back(static_cast<u8>(v << 6 | w));
    }
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
      out.push_back(static_cast<u16>(bytes[k] << 8 | bytes[k + 1]));
    }
    i = j < text.size() && text[j] == '-' ? j + 1 : j;
  }
  return true;
}

// Short pieces whose reading depends on the bytes around them ('+-', a
// '+' before a byte that is no digit, an absorbed '-', digits that are
// direct characters before a '+', refused bytes), at every position
// across the first windows.
TEST_P(Utf7Blocks, DecodesPiecesAtEveryPosition) {
  alignas(64) u8 buffer[512];
  const std::vector<std::string> pieces = {
      "+-",          "+ x",    "+AGE-", "+AGE.",         "a-b",  "+-+-",
      "ab+AGEAYg--", "AB+/",   "+",     "+A-+B-",        "x\\y", "x~y",
      "x\x80y",      "x\x01y", "+AGE~", "Zz09+AGE+AGE-", "-+-"};
  for (const std::string& piece : pieces) {
    for (std::size_t shift = 0; shift < 64; shift += 7) {
      for (std::size_t at = 0; at < 140; ++at) {
        std::string text(at, 'k');
        text += piece;
        text += "tail";
        u8* in = buffer + shift;
        std::copy(text.begin(), text.end(), in);
        in[text.size()] = 0;
        std::vector<u16> expected;
        const bool ok = model_decode(text, expected);
        const zenkode::i32 measured = decode(nullptr, in, 0);
        ASSERT_EQ(measured,
                  ok ? static_cast<zenkode::i32>(expected.size()) : -1)
            << piece << " at " << at << " shift " << shift;
        if (!ok) continue;
        std::vector<u16> out(expected.size() + 1, 0x5555);
        ASSERT_EQ(
            decode(out.data(), in, static_cast<std::uint32_t>(out.size())),
            measured);
        expected.push_back(0);
        ASSERT_EQ(out, expected) << piece << " at " << at << " shift " << shift;
      }
    }
  }
}

}  // namespace
