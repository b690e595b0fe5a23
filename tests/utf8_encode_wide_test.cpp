// UCS-2 to UTF-8 by the tiers' kernels (engine/implementation.h) and
// through the converter on every tier, against the plain converter: every
// mix of
// sequence lengths within a group of four units, at every alignment, with
// the terminator and the end of the buffer at every place, and texts that
// end at an unreadable page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference/reference.h"
#include "support/guarded.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u16;
using zenkode::u8;

constexpr u8 kCanary = 0xA5;

// Units at the edges of the one-, two- and three-byte ranges, surrogates
// included.
constexpr u16 kOneByte[] = {0x0001, 0x0041, 0x007F};
constexpr u16 kTwoBytes[] = {0x0080, 0x00E9, 0x07FF};
constexpr u16 kThreeBytes[] = {0x0800, 0x3042, 0xD800, 0xDFFF, 0xFFFF};

u16 unit_of_length(int bytes, std::mt19937& random) {
  switch (bytes) {
    case 1:
      return kOneByte[random() % std::size(kOneByte)];
    case 2:
      return kTwoBytes[random() % std::size(kTwoBytes)];
    default:
      return kThreeBytes[random() % std::size(kThreeBytes)];
  }
}

// Texts of `blocks` blocks of 16 units whose groups of four run through
// all 81 mixes of lengths, then blocks of one length only.
std::vector<std::vector<u16>> texts() {
  std::mt19937 random(9);
  std::vector<std::vector<u16>> all;
  std::vector<u16> mixes;
  for (int mix = 0; mix < 81; ++mix) {
    for (int i = 0, m = mix; i < 4; ++i, m /= 3) {
      mixes.push_back(unit_of_length(1 + m % 3, random));
    }
  }
  all.push_back(mixes);
  for (int bytes = 1; bytes <= 3; ++bytes) {
    std::vector<u16> text(100);
    for (u16& unit : text) unit = unit_of_length(bytes, random);
    all.push_back(text);
  }
  std::vector<u16> runs;
  for (int i = 0; i < 60; ++i) {
    const int bytes = 1 + static_cast<int>(random() % 3);
    for (int n = static_cast<int>(random() % 20); n > 0; --n) {
      runs.push_back(unit_of_length(bytes, random));
    }
  }
  all.push_back(runs);
  return all;
}

// Both passes on every tier at every buffer size around the text's
// length, compared unit for unit over the whole buffer with the plain
// converter.
void check_converter(const u16* text, const char* what) {
  const i32 length = zenkode::reference::unicode_to_utf8(nullptr, text, 0);
  std::vector<u8> expected(static_cast<std::size_t>(length) + 8);
  std::vector<u8> got(expected.size());
  for (const Isa tier : zenkode::kAllIsas) {
    if (!zenkode::isa::runs(tier)) continue;
    const char* name = zenkode::isa::name(tier);
    ASSERT_EQ(zenkode::unicode_to_utf8(nullptr, text, 0, tier), length)
        << what << " on " << name;
    for (i32 size = 0; size <= length + 2; ++size) {
      std::fill(expected.begin(), expected.end(), kCanary);
      std::fill(got.begin(), got.end(), kCanary);
      const auto u = static_cast<zenkode::u32>(size);
      ASSERT_EQ(zenkode::unicode_to_utf8(got.data(), text, u, tier),
                zenkode::reference::unicode_to_utf8(expected.data(), text, u))
          << what << " on " << name << " size " << size;
      ASSERT_EQ(got, expected) << what << " on " << name << " size " << size;
    }
  }
}

TEST(Utf8EncodeWide, ConverterMatchesPlainAtEveryAlignmentAndSize) {
  for (const std::vector<u16>& text : texts()) {
    // Units before the text, so that it starts at every place of a block;
    // a cut at every place of the last blocks.
    std::vector<u16> buffer(text.size() + 64, 0x3042);
    for (std::size_t shift = 0; shift < 16; ++shift) {
      for (std::size_t cut = text.size() > 40 ? text.size() - 40 : 0;
           cut <= text.size(); cut += 3) {
        u16* start =
            buffer.data() +
            (16 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 32 / 2) +
            shift;
        std::copy(text.begin(), text.begin() + static_cast<long>(cut), start);
        start[cut] = 0;
        start[cut + 1] = 0x3042;
        check_converter(start, "text");
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Texts whose terminator is the last readable unit before a guard page,
// so that the blocks that hold it are the last ones of the page: every
// length up to 200 units, so that the text starts at every place of a
// block too.
TEST(Utf8EncodeWide, TextsBeforeAnUnreadablePage) {
  for (const std::vector<u16>& text : texts()) {
    for (std::size_t length = 0;
         length <= std::min<std::size_t>(text.size(), 200); ++length) {
      const std::u16string s(text.begin(),
                             text.begin() + static_cast<long>(length));
      const zktest::GuardedText guarded = zktest::GuardedText::of(s);
      check_converter(reinterpret_cast<const u16*>(guarded.units()), "guarded");
      if (HasFatalFailure()) return;
    }
  }
}

// A text longer than the rounds in which the measuring routines sum up,
// terminated 5 units before its end, starting 32 bytes past a multiple of
// 64.
class LongText {
 public:
  static constexpr std::size_t kUnits = 200000;

  LongText() : storage_(kUnits + 64) {
    text_ = storage_.data() +
            (32 - reinterpret_cast<std::uintptr_t>(storage_.data()) % 64 / 2);
    std::mt19937 random(3);
    for (std::size_t i = 0; i < kUnits; ++i) {
      text_[i] = unit_of_length(1 + static_cast<int>(random() % 3), random);
    }
    text_[kUnits - 5] = 0;
  }
  const u16* text() const { return text_; }

 private:
  std::vector<u16> storage_;
  u16* text_;
};

TEST(Utf8EncodeWide, MeasuringLongTextsOnEveryTier) {
  const LongText long_text;
  for (const Isa tier : zenkode::kAllIsas) {
    if (!zenkode::isa::runs(tier)) continue;
    EXPECT_EQ(zenkode::unicode_to_utf8(nullptr, long_text.text(), 0, tier),
              zenkode::reference::unicode_to_utf8(nullptr, long_text.text(), 0))
        << zenkode::isa::name(tier);
  }
}

using Encode = zenkode::Step<u16> (*)(const u16*, u8*, std::size_t) noexcept;

// The plain encoding of the text up to `end`.
std::vector<u8> plain(const u16* text, const u16* end) {
  std::vector<u16> prefix(text, end);
  prefix.push_back(0);
  std::vector<u8> out(prefix.size() * 3 + 1);
  const i32 n = zenkode::reference::unicode_to_utf8(
      out.data(), prefix.data(), static_cast<zenkode::u32>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

// An encoding kernel takes whole blocks (of 16 units, in halves of 8 where
// it says so, or single units) while a block's bytes fit in the room left,
// unless it stops before the block that holds the terminator, and writes
// their plain encoding and nothing past it.
void check_blocks(Encode encode, std::size_t block, const char* name) {
  for (const std::vector<u16>& text : texts()) {
    alignas(32) u16 buffer[4096];
    ASSERT_LT(text.size() + 32, std::size(buffer));
    for (std::size_t offset : {0u, 8u}) {
      for (std::size_t cut = 0; cut <= text.size(); cut += 5) {
        std::fill(std::begin(buffer), std::end(buffer), u16{0x00E9});
        u16* start = buffer + offset;
        std::copy(text.begin(), text.begin() + static_cast<long>(cut), start);
        start[cut] = 0;
        for (std::size_t capacity = 0; capacity <= 3 * cut + 50;
             capacity += 1 + capacity / 4) {
          std::vector<u8> got(capacity + 64, kCanary);
          const zenkode::Step<u16> step = encode(start, got.data(), capacity);
          const u16* in = step.in;
          const std::size_t n = step.written;
          const auto units = static_cast<std::size_t>(in - start);
          ASSERT_EQ(units % block, 0u) << name;
          ASSERT_LE(units, cut) << name;
          ASSERT_LE(n, capacity) << name;
          // An aligned text is taken up to the room or the end.
          ASSERT_NE(step.stop, zenkode::Stop::character) << name;
          if (step.stop == zenkode::Stop::room) {
            EXPECT_LT(capacity - n, 48u) << name << " stopped early, cut "
                                         << cut << " capacity " << capacity;
          } else {
            EXPECT_LT(cut - units, 16u) << name << " stopped early, cut " << cut
                                        << " capacity " << capacity;
          }
          const std::vector<u8> expected = plain(start, in);
          ASSERT_EQ(n, expected.size()) << name;
          EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()))
              << name << " cut " << cut << " capacity " << capacity;
          EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(n), got.end(),
                                  [](u8 b) { return b == kCanary; }))
              << name << " stored past the end, cut " << cut << " capacity "
              << capacity;
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

using Measure = zenkode::Step<u16> (*)(const u16*) noexcept;

// Every tier's kernel, from its table.
struct Kernel {
  Isa isa;

  const zenkode::Kernel<u16, u8>& table() const {
    return zenkode::implementation(isa).ucs2_to_utf8;
  }
  const char* name() const { return zenkode::isa::name(isa); }
  Encode encode() const { return table().convert; }
  Measure measure() const { return table().count; }
  std::size_t block() const { return table().block; }
};

const Kernel kKernels[] = {
    {Isa::portable}, {Isa::sse2}, {Isa::sse4}, {Isa::avx2}, {Isa::avx512}};

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name(); }

class Utf8EncodeKernel : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
};

TEST_P(Utf8EncodeKernel, BlocksStopAtTheTerminatorAndTheLimit) {
  check_blocks(GetParam().encode(), GetParam().block(), GetParam().name());
}

// A measuring routine counts the bytes of whole blocks (of 8 units up to
// a 64-byte boundary, of up to 32 from there, or single units) up to the
// terminator.
void check_measure(Measure measure, std::size_t block, const char* name) {
  for (const std::vector<u16>& text : texts()) {
    alignas(64) u16 buffer[4096];
    for (std::size_t offset = 0; offset < 32; offset += 8) {
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::fill(std::begin(buffer), std::end(buffer), u16{0x00E9});
        u16* start = buffer + offset;
        std::copy(text.begin(), text.begin() + static_cast<long>(cut), start);
        start[cut] = 0;
        const zenkode::Step<u16> step = measure(start);
        const u16* in = step.in;
        const std::size_t measured = step.written;
        const auto units = static_cast<std::size_t>(in - start);
        ASSERT_LE(units, cut) << name;
        EXPECT_EQ(units % block, 0u) << name;
        EXPECT_EQ(step.stop, zenkode::Stop::end) << name;
        EXPECT_LT(cut - units, 32u) << name << " stopped early";
        EXPECT_EQ(measured, plain(start, in).size()) << name << " cut " << cut;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST_P(Utf8EncodeKernel, MeasuringLongTexts) {
  const LongText long_text;
  const u16* text = long_text.text();
  const zenkode::Step<u16> step = GetParam().measure()(text);
  EXPECT_GT(step.in - text, static_cast<std::ptrdiff_t>(LongText::kUnits) - 64);
  EXPECT_EQ(step.written, plain(text, step.in).size());
}

TEST_P(Utf8EncodeKernel, MeasuringCountsWholeBlocksUpToTheTerminator) {
  check_measure(GetParam().measure(), GetParam().block(), GetParam().name());
}

INSTANTIATE_TEST_SUITE_P(Kernels, Utf8EncodeKernel, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& info) {
                           return std::string(
                               zenkode::isa::name(info.param.isa));
                         });

}  // namespace
