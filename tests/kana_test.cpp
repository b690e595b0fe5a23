// X0201ToX0208Kana and WinsjisToSzenkode on every tier this processor
// runs, in the form of the exported functions; and both against the plain
// reference converters where the tiers' run finder works in windows:
// characters placed at every offset of a 64-byte block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "support/byte_converter.h"
#include "support/protocol.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace {

using zenkode::Isa;
using zktest::check_cases;
using zktest::convert;
using zktest::hex;
using zktest::unhex;

// The converters of one tier, in the form of the exported functions.
template <Isa kIsa>
int ZENKODE_CALL x0201_to_x0208_kana_on(char* out, const char* in,
                                        unsigned int size) {
  return zenkode::x0201_to_x0208_kana(reinterpret_cast<zenkode::u8*>(out),
                                      reinterpret_cast<const zenkode::u8*>(in),
                                      size, kIsa);
}
template <Isa kIsa>
int ZENKODE_CALL winsjis_to_sjis_on(char* out, const char* in,
                                    unsigned int size) {
  return zenkode::winsjis_to_sjis(reinterpret_cast<zenkode::u8*>(out),
                                  reinterpret_cast<const zenkode::u8*>(in),
                                  size, kIsa);
}

struct Tier {
  Isa isa;
  zktest::ByteConverter X0201ToX0208Kana;
  zktest::ByteConverter WinsjisToSzenkode;
};
void PrintTo(const Tier& tier, std::ostream* os) {
  *os << zenkode::isa::name(tier.isa);
}
template <Isa kIsa>
constexpr Tier tier() {
  return {kIsa, x0201_to_x0208_kana_on<kIsa>, winsjis_to_sjis_on<kIsa>};
}
constexpr Tier kTiers[] = {tier<Isa::portable>(), tier<Isa::sse2>(),
                           tier<Isa::avx2>(), tier<Isa::avx512>()};

class KanaConverters : public testing::TestWithParam<Tier> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
  // The tier's converters, named as the exports are.
  static const Tier& zk() { return GetParam(); }
};
class X0201ToX0208Kana : public KanaConverters {};
class WinsjisToSzenkode : public KanaConverters {};

TEST_P(X0201ToX0208Kana, Cases) {
  check_cases(zk().X0201ToX0208Kana,
              {
                  {"", ""},
                  {"B1 B2 B3 B6 DE CA DF B0 DE DF A1",
                   "83 41 83 43 83 45 83 4B 83 70 81 5B 81 4A 81 4B 81 42"},
                  // Voiced forms that only JIS X 0213 has.
                  {"B3 DE", "83 94"},
                  {"DC DE", "84 92"},
                  {"DC DF", "84 92"},
                  {"A6 DE", "84 95"},
                  {"B6 DF", "83 97"},
                  // A mark that merges with nothing is the full-width mark.
                  {"B1 DF", "83 41 81 4B"},
                  {"DE", "81 4A"},
                  {"DF DE", "81 4B 81 4A"},
                  {"A5 DD", "81 45 83 93"},
                  // Everything else is copied, double-byte codes unvalidated.
                  {"41", "41"},
                  {"0A", "0A"},
                  {"88 9F", "88 9F"},
                  {"80", "80"},
                  {"A0 FD FE FF", "A0 FD FE FF"},
                  {"81 20 41", "81 20 41"},
                  {"F0 40 FC FC", "F0 40 FC FC"},
                  // A lead byte before the terminator takes it as its trail:
                  // the two bytes are written and the conversion ends.
                  {"88", "88 00"},
                  {"41 B1 E0", "41 83 41 E0 00"},
              });
}

TEST_P(WinsjisToSzenkode, Cases) {
  check_cases(
      zk().WinsjisToSzenkode,
      {
          {"", ""},
          // NEC row 13: the ten cells JIS X 0213 leaves empty move.
          {"87 90", "81 E0"},
          {"87 91", "81 DF"},
          {"87 92", "81 E7"},
          {"87 93", "87 93"},
          {"87 94", "83 B0"},
          {"87 95", "81 E3"},
          {"87 96", "81 DB"},
          {"87 97", "81 DA"},
          {"87 98", "87 98"},
          {"87 99", "87 99"},
          {"87 9A", "81 E6"},
          {"87 9B", "81 BF"},
          {"87 9C", "81 BE"},
          // The rest of row 13 stays.
          {"87 40", "87 40"},
          {"87 8F", "87 8F"},
          {"87 9D", "87 9D"},
          // IBM extensions.
          {"FA 40", "86 B3"},
          {"FA 49", "86 BC"},
          {"FA 4A", "87 54"},
          {"FA 4B", "87 55"},
          {"FA 4C", "87 56"},
          {"FA 54", "81 CA"},
          {"FA 55", "3F"},
          {"FA 58", "87 8A"},
          {"FA 5B", "81 E6"},
          {"FA 5C", "ED B5"},
          {"FA 86", "F1 62"},
          {"FB A0", "F9 64"},
          {"FC 4B", "EF F0"},
          {"FC 4C", "FC 4C"},
          {"FA 3F", "FA 3F"},
          // NEC-selected IBM extensions.
          {"ED 40", "ED B5"},
          {"ED 4E", "3F"},
          {"ED 69", "F1 62"},
          {"EE 84", "F9 64"},
          {"EE EC", "EF F0"},
          {"EE EF", "86 B3"},
          {"EE F9", "81 CA"},
          {"EE FC", "3F"},
          {"EE FD", "EE FD"},
          {"ED 3F", "ED 3F"},
          // Ordinary codes, the user-defined area and single bytes pass.
          {"88 9F", "88 9F"},
          {"F0 40", "F0 40"},
          {"F9 FC", "F9 FC"},
          {"41 0A 80", "41 0A 80"},
          // Half-width katakana are widened here too.
          {"B1", "83 41"},
          {"B6 DE", "83 4B"},
          // A lead byte before the terminator passes as itself and 0x00,
          // also where its number lies inside a remapped range.
          {"87", "87 00"},
          {"ED", "ED 00"},
          {"EE", "EE 00"},
          {"FA", "FA 00"},
          {"FB", "FB 00"},
          {"41 FC", "41 FC 00"},
      });
}

TEST_P(WinsjisToSzenkode, InvalidTrailsReadTheirNeighboursEntry) {
  const auto remap = [](const char* bytes) {
    return hex(convert(zk().WinsjisToSzenkode, bytes).out);
  };
  EXPECT_EQ(remap("\xED\x7F"), remap("\xED\x7E"));
  EXPECT_EQ(remap("\xED\xFD"), remap("\xEE\x40"));
  EXPECT_EQ(remap("\xFA\x7F"), remap("\xFA\x7E"));
  EXPECT_EQ(remap("\xFA\xFD"), remap("\xFB\x40"));
}

TEST_P(KanaConverters, EmptyInputWithSizeZeroWritesNothing) {
  zktest::check_empty_input(zk().X0201ToX0208Kana);
  zktest::check_empty_input(zk().WinsjisToSzenkode);
}

// The codes of one lead-byte range in Shift_JIS order, trail 0x7F skipped.
std::vector<unsigned> codes(unsigned first, unsigned last) {
  std::vector<unsigned> list;
  for (unsigned code = first; code <= last; ++code) {
    const unsigned trail = code & 0xFF;
    if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) list.push_back(code);
  }
  return list;
}

std::string remapped(const Tier& tier, unsigned code) {
  const std::string in{static_cast<char>(code >> 8), static_cast<char>(code)};
  return convert(tier.WinsjisToSzenkode, in).out;
}

// Code page 932 holds the IBM extensions twice: the NEC-selected copy and
// the IBM original. Both copies must come out as the same code.
TEST_P(WinsjisToSzenkode, BothIbmCopiesGiveTheSameCode) {
  struct Span {
    unsigned nec_first, nec_last, ibm_first, ibm_last;
  };
  const Span spans[] = {
      {0xED40, 0xEEEC, 0xFA5C, 0xFC4B},  // kanji
      {0xEEEF, 0xEEF8, 0xFA40, 0xFA49},  // small roman numerals
      {0xEEF9, 0xEEFC, 0xFA54, 0xFA57},  // not sign, broken bar, quotes
  };
  for (const Span& span : spans) {
    const auto nec = codes(span.nec_first, span.nec_last);
    const auto ibm = codes(span.ibm_first, span.ibm_last);
    ASSERT_EQ(nec.size(), ibm.size());
    for (std::size_t i = 0; i < nec.size(); ++i) {
      EXPECT_EQ(hex(remapped(zk(), nec[i])), hex(remapped(zk(), ibm[i])))
          << std::hex << nec[i] << " and " << ibm[i];
    }
  }
}

// Outside the three ranges every well-formed double-byte code is copied.
TEST_P(WinsjisToSzenkode, CodesOutsideTheRangesPassUnchanged) {
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (unsigned code : codes(lead << 8 | 0x40, lead << 8 | 0xFC)) {
      const bool remapped_range = (code >= 0x8790 && code <= 0x879C) ||
                                  (code >= 0xED40 && code <= 0xEEFC) ||
                                  (code >= 0xFA40 && code <= 0xFC4B);
      if (remapped_range) continue;
      const std::string in{static_cast<char>(code >> 8),
                           static_cast<char>(code)};
      ASSERT_EQ(hex(remapped(zk(), code)), hex(in));
    }
  }
}

TEST_P(KanaConverters, NeverReadPastTheTerminator) {
  zktest::check_stops_at_terminator(zk().X0201ToX0208Kana);
  zktest::check_stops_at_terminator(zk().WinsjisToSzenkode);
}

TEST_P(KanaConverters, FollowTheBufferProtocol) {
  std::mt19937 rng(20240613);
  const std::vector<std::string> pieces = {
      "A",        "\n",       "\xB1",     "\xB6\xDE", "\xCA\xDF",
      "\xDE",     "\xDF",     "\x88\x9F", "\x87\x90", "\x87\x94",
      "\xED\x40", "\xED\x4E", "\xFA\x40", "\xFA\x55", "\xFC\x4B",
      "\xEE\xFD", "\x81\x20", "\x80",     "",         "",
  };
  for (int i = 0; i < 300; ++i) {
    std::string text = zktest::random_text(rng, pieces);
    if (i % 7 == 0) text += '\xEE';  // a lead byte cut by the terminator
    SCOPED_TRACE(hex(text));
    zktest::check_converter(zk().X0201ToX0208Kana, text);
    zktest::check_converter(zk().WinsjisToSzenkode, text);
  }
}

// Where the tiers' run finder works a window at a time: long runs of
// double-byte characters (their lead bytes in both lead ranges, trail
// bytes in the lead range too), broken by what stops a run (half-width
// katakana and sound marks, remapped lead bytes, a lead byte the
// terminator cuts off), at every offset of a 64-byte block, with bytes
// after the terminator that would change the result if they were taken.
// The library must give the reference's result and bytes, the whole
// buffer compared, at every size for one offset per text.
using Plain = int (*)(zenkode::u8*, const zenkode::u8*, zenkode::u32);

struct Pair {
  const char* name;
  zktest::ByteConverter Tier::*library;
  Plain reference;
};

const Pair kPairs[] = {
    {"X0201ToX0208Kana", &Tier::X0201ToX0208Kana,
     zenkode::reference::x0201_to_x0208_kana},
    {"WinsjisToSzenkode", &Tier::WinsjisToSzenkode,
     zenkode::reference::winsjis_to_sjis},
};

std::string window_text(std::mt19937& rng) {
  static const std::vector<std::string> run = {
      "\x88\x9F", "\x82\xA0", "\x81\x40", "\x89\x81", "\x9F\xFC",
      "\xE0\x9F", "\xEA\xA4", "\xF0\x40", "\x83\x8F", "A",
  };
  static const std::vector<std::string> breaks = {
      "\xB1",     "\xB6\xDE", "\xCA\xDF", "\xDE",     "\xA1",
      "\x87\x90", "\x87\x40", "\xED\x40", "\xEE\xFC", "\xFA\x55",
      "\xFB\xA0", "\xFC\x4B", "\x81\x20", "\x80",     "\n",
  };
  std::string text;
  for (int r = static_cast<int>(rng() % 5); r >= 0; --r) {
    for (int n = static_cast<int>(rng() % 90); n > 0; --n) {
      text += run[rng() % run.size()];
    }
    text += breaks[rng() % breaks.size()];
  }
  if (rng() % 4 == 0) text += "\x88";  // a lead byte cut by the terminator
  return text;
}

TEST_P(KanaConverters, AgreeWithTheReferenceAtEveryOffset) {
  for (const Pair& pair : kPairs) {
    const zktest::ByteConverter library = zk().*pair.library;
    std::mt19937 rng(41);
    for (int round = 0; round < 24; ++round) {
      const std::string text = window_text(rng);
      std::vector<char> storage(text.size() + 64 * 3);
      char* base = storage.data();
      base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64;
      const std::size_t sized_offset = rng() % 64;
      for (std::size_t offset = 0; offset < 64; ++offset) {
        char* in = base + offset;
        std::copy(text.begin(), text.end(), in);
        in[text.size()] = '\0';
        // Half-width katakana: widened if they were taken.
        std::fill(in + text.size() + 1, storage.data() + storage.size(),
                  '\xB1');
        const auto* bytes = reinterpret_cast<const zenkode::u8*>(in);
        const std::string what = std::string(pair.name) + " offset " +
                                 std::to_string(offset) + ": " + hex(text);
        const int measured = library(nullptr, in, 0);
        ASSERT_EQ(measured, pair.reference(nullptr, bytes, 0)) << what;
        std::vector<unsigned> sizes{static_cast<unsigned>(measured) + 1};
        if (offset == sized_offset) {
          for (int size = 0; size <= measured; ++size) {
            sizes.push_back(static_cast<unsigned>(size));
          }
        }
        for (const unsigned size : sizes) {
          std::vector<char> a(size + 8, '\x5A');
          std::vector<zenkode::u8> b(size + 8, 0x5A);
          ASSERT_EQ(library(a.data(), in, size),
                    pair.reference(b.data(), bytes, size))
              << what << " size " << size;
          ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(),
                                 [](char x, zenkode::u8 y) {
                                   return static_cast<zenkode::u8>(x) == y;
                                 }))
              << what << " size " << size;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, KanaConverters, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, X0201ToX0208Kana, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, WinsjisToSzenkode, testing::ValuesIn(kTiers));

}  // namespace
