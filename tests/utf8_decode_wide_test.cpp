// UTF-8 to UCS-2 by the tiers' kernels (engine/implementation.h): the
// kernels against the plain converter on the text they took, and the
// whole converter on every tier against the plain one where a sequence
// that no block may take (terminator, overlong zero, four-byte lead, stray
// or missing continuation byte) falls at every place around block
// boundaries, at every alignment and for buffer sizes around the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/sink.h"
#include "zenkode/engine/types.h"
#include "zenkode/internal.h"
#include "zenkode/engine/implementation.h"

namespace {

using zenkode::Isa;
using zenkode::u16;
using zenkode::u8;

// N bytes that begin at a multiple of 64 (alignas on a local is not
// honoured by every Windows compiler).
template <std::size_t N>
class AlignedBytes {
 public:
  u8* data() {
    return bytes_ + (-reinterpret_cast<std::uintptr_t>(bytes_) & 63);
  }

 private:
  u8 bytes_[N + 64];
};

// The plain converter's units for the bytes [begin, end), whole characters.
std::vector<u16> plain_units(const u8* begin, const u8* end) {
  const std::string text(begin, end);
  const auto* in = reinterpret_cast<const u8*>(text.c_str());
  const auto n = zenkode::reference::utf8_to_unicode(nullptr, in, 0);
  std::vector<u16> out(static_cast<std::size_t>(n) + 1);
  zenkode::reference::utf8_to_unicode(out.data(), in,
                                      static_cast<std::uint32_t>(out.size()));
  out.pop_back();
  return out;
}

// Texts of bytes drawn from the classes that matter, mostly plain ones so
// that many blocks are taken: ASCII, two- and three-byte leads with their
// continuation bytes, and now and then 0xC0, 0xE0, leads of four bytes or
// more, a stray continuation byte, a lead without its continuation bytes
// and the terminator.
std::vector<u8> random_text(std::mt19937& random, std::size_t length) {
  const std::vector<std::string> plain = {"a",
                                          "\n",
                                          "\xC2\xA9",
                                          "\xDF\xBF",
                                          "\xE3\x81\x82",
                                          "\xE9\xBE\xA0",
                                          "\xEF\xBF\xBF",
                                          "\xC1\x80"};
  const std::vector<std::string> rare = {std::string(1, '\0'),
                                         "\xC0\x80",
                                         "\xE0\x80\x80",
                                         "\xE0\xA0\x80",
                                         "\xF0\x90\x80\x80",
                                         "\xF8",
                                         "\xFF",
                                         "\x80",
                                         "\xC2",
                                         "\xE3\x81",
                                         "\xC0\xAF"};
  std::vector<u8> text;
  while (text.size() < length) {
    const std::string& piece = random() % 40 == 0
                                   ? rare[random() % rare.size()]
                                   : plain[random() % plain.size()];
    text.insert(text.end(), piece.begin(), piece.end());
  }
  text.resize(length);
  text.push_back(0);
  return text;
}

// Every tier's kernel, from its table.
struct Kernel {
  Isa isa;
  // Where it stops on a long plain text: this many blocks before the one
  // that holds the terminator (the AVX2 kernels need the block after a
  // block of sequences free of it too).
  std::size_t blocks_short;

  const zenkode::Kernel<u8, u16>& table() const {
    return zenkode::implementation(isa).utf8_to_ucs2;
  }
  zenkode::Step<u8> count(const u8* in) const { return table().count(in); }
  zenkode::Step<u8> decode(const u8* in, u16* dst, std::size_t n) const {
    return table().convert(in, dst, n);
  }
  std::size_t block() const { return table().block; }
};

const Kernel kKernels[] = {{Isa::portable, 0},
                           {Isa::sse2, 0},
                           {Isa::sse4, 1},
                           {Isa::avx2, 1},
                           {Isa::avx512, 0}};

void PrintTo(const Kernel& kernel, std::ostream* os) {
  *os << zenkode::isa::name(kernel.isa);
}

class Utf8WideBlocks : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
};

TEST_P(Utf8WideBlocks, TakeExactlyWhatThePlainConverterReads) {
  const Kernel& kernel = GetParam();
  const char* name = zenkode::isa::name(kernel.isa);
  std::mt19937 random(11);
  AlignedBytes<512> storage;
  u8* const buffer = storage.data();
  for (int round = 0; round < 40000; ++round) {
    const std::vector<u8> text = random_text(random, 40 + random() % 300);
    const std::size_t shift = random() % 64;
    std::copy(text.begin(), text.end(), buffer + shift);
    // Start at a character boundary of the whole text.
    const u8* begin = buffer + shift;
    for (std::size_t skip = random() % 8; skip > 0 && *begin != 0; --skip) {
      std::int32_t length = 1;
      zenkode::utf8_to_ucs2(begin, &length);
      for (std::int32_t i = 0; i < length && *begin != 0; ++i) ++begin;
    }
    const std::vector<u16> whole =
        plain_units(begin, buffer + shift + text.size() - 1);

    const auto check = [&](const u8* end, std::size_t units) {
      ASSERT_LE(units, whole.size()) << name << " round " << round;
      ASSERT_EQ(plain_units(begin, end).size(), units)
          << name << " round " << round;
    };
    const zenkode::Step<u8> counted = kernel.count(begin);
    check(counted.in, counted.written);
    // Room for one block, for a few, and for all of them: converting stops
    // where counting does when the room suffices.
    for (const std::size_t capacity :
         {kernel.block() - 1, kernel.block(), kernel.block() + 40,
          std::size_t{1000}}) {
      std::vector<u16> out(capacity + 8, 0xCCCC);
      const zenkode::Step<u8> step = kernel.decode(begin, out.data(), capacity);
      const std::size_t k = step.written;
      check(step.in, k);
      ASSERT_LE(k, capacity) << name << " round " << round;
      ASSERT_TRUE(std::equal(out.begin(), out.begin() + k, whole.begin()))
          << name << " round " << round;
      // Nothing stored past the units it made.
      for (std::size_t i = k; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0xCCCC)
            << name << " round " << round << " unit " << i;
      }
      // A stop for room leaves less than the next blocks would need.
      if (step.stop == zenkode::Stop::room) {
        ASSERT_LT(capacity - k, 2 * kernel.block() + 1)
            << name << " round " << round;
      }
      if (capacity == 1000) {
        ASSERT_NE(step.stop, zenkode::Stop::room) << name << " round " << round;
        ASSERT_EQ(step.in, counted.in) << name << " round " << round;
        ASSERT_EQ(k, counted.written) << name << " round " << round;
      }
    }
  }
}

// The aligned block of `size` bytes that holds p.
const u8* block_of(const u8* p, std::uintptr_t size) {
  return p - (reinterpret_cast<std::uintptr_t>(p) & (size - 1));
}

// A long plain text is taken to its last blocks: the blocks before the one
// that holds the terminator all go through the wide routines.
TEST_P(Utf8WideBlocks, TakePlainTextUpToTheTerminatorsBlock) {
  const Kernel& kernel = GetParam();
  AlignedBytes<1024> storage;
  u8* const buffer = storage.data();
  std::string text;
  while (text.size() < 900)
    text +=
        "\xE3\x81\x82"
        "a\xC2\xA9";
  text.resize(900 - 900 % 6);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  const u8* const last =
      buffer +
      (text.size() / kernel.block() - kernel.blocks_short) * kernel.block();
  std::vector<u16> out(1024);
  EXPECT_EQ(block_of(kernel.count(buffer).in, kernel.block()), last);
  EXPECT_EQ(block_of(kernel.decode(buffer, out.data(), out.size()).in,
                     kernel.block()),
            last);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Utf8WideBlocks, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& info) {
                           return std::string(
                               zenkode::isa::name(info.param.isa));
                         });

// Converts text (placed at shift in an aligned buffer) with the library on
// every tier and with the plain converter into buffers of `size` units
// filled with the same canary and compares the results and the whole
// buffers.
void compare(const std::string& text, std::size_t shift, const char* what) {
  AlignedBytes<512> storage;
  u8* const buffer = storage.data();
  ASSERT_LT(shift + text.size() + 1, std::size_t{512});
  std::copy(text.begin(), text.end(), buffer + shift);
  buffer[shift + text.size()] = 0;
  const u8* in = buffer + shift;
  const auto n = zenkode::reference::utf8_to_unicode(nullptr, in, 0);
  const std::uint32_t count = static_cast<std::uint32_t>(n);
  for (const Isa tier : zenkode::kAllIsas) {
    if (!zenkode::isa::runs(tier)) continue;
    const char* name = zenkode::isa::name(tier);
    ASSERT_EQ(zenkode::utf8_to_unicode(nullptr, in, 0, tier), n)
        << what << " on " << name << " shift " << shift;
    for (const std::uint32_t size :
         {0u, 1u, count / 2, count - 1, count, count + 1, count + 2}) {
      if (size > count + 2) continue;
      std::vector<u16> fast(size + 4, 0xCCCC);
      std::vector<u16> plain(size + 4, 0xCCCC);
      ASSERT_EQ(zenkode::utf8_to_unicode(fast.data(), in, size, tier),
                zenkode::reference::utf8_to_unicode(plain.data(), in, size))
          << what << " on " << name << " shift " << shift << " size " << size;
      ASSERT_EQ(fast, plain)
          << what << " on " << name << " shift " << shift << " size " << size;
    }
  }
}

TEST(Utf8ToUnicodeBlocks, SequencesNoBlockTakesAtEveryPlace) {
  const std::string breakers[] = {std::string(1, '\0'),
                                  "\xC0\x80",
                                  "\xE0\x80\x80",
                                  "\xF0\x90\x80\x80",
                                  "\xFC\x80",
                                  "\x80",
                                  "\xC2"
                                  "A",
                                  "\xE3\x81"
                                  "A",
                                  "\xE3"
                                  "AB",
                                  "\xC1\xBF"};
  for (const std::string& plain_piece : {std::string("\xE3\x81\x82"),
                                         std::string("\xE3\x81\x82"
                                                     "a"),
                                         std::string("\xD0\x96"
                                                     "\xE3\x81\x82")}) {
    std::string filler;
    while (filler.size() < 200) filler += plain_piece;
    for (const std::string& breaker : breakers) {
      for (std::size_t at = 0; at < 140; ++at) {
        // Cut at a byte of the filler, which may leave a sequence short.
        const std::string text = filler.substr(0, at) + breaker + filler;
        for (std::size_t shift = 0; shift < 64; shift += (at % 7) + 1) {
          compare(text.substr(0, 300), shift, "breaker");
        }
      }
    }
  }
}

}  // namespace
