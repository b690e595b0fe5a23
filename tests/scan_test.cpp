// The run finders of every tier's table (span over a set of byte ranges,
// and the ASCII runs of bytes and of 16-bit units) against a plain loop,
// from every position of texts whose terminator is the last readable unit
// before an unreadable page, so that reading past its block faults.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "support/guarded.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/isa.h"

namespace {

using zenkode::ByteRanges;
using zenkode::Isa;
using zenkode::u16;
using zenkode::u8;

class Scan : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(GetParam());
    }
  }
  const zenkode::Implementation& table() const {
    return zenkode::implementation(GetParam());
  }
};

// Bytes drawn mostly from the set's edges and their neighbours, so that
// runs are of every length and end on every kind of byte.
std::string text_for(const ByteRanges& set, std::size_t length,
                     std::mt19937& random) {
  std::string edges;
  for (unsigned r = 0; r < set.count; ++r) {
    for (int d = -1; d <= 1; ++d) {
      edges.push_back(static_cast<char>(set.first[r] + d));
      edges.push_back(static_cast<char>(set.last[r] + d));
    }
  }
  if (edges.empty()) edges = "a\x80";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    // Long stretches inside the set, now and then a byte from anywhere.
    u8 b = static_cast<u8>(random() % 10 == 0 ? random()
                                              : edges[random() % edges.size()]);
    if (b == 0) b = 1;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

struct Set {
  const char* name;
  ByteRanges ranges;
};

const Set kSets[] = {
    {"text_between_escapes", {{0x01, 0x1A}, {0x1C, 0xFF}}},
    {"roman_text", {{0x01, 0x0D}, {0x0F, 0x1A}, {0x1C, 0xFF}}},
    // Nearly the shape of the two above, which the run finders test byte
    // by byte for what they leave out: it must not be mistaken for it.
    {"gap_of_two", {{0x01, 0x1A}, {0x1D, 0xFF}}},
    {"short_of_0xff", {{0x01, 0x1A}, {0x1C, 0xFE}}},
    {"from_0x02", {{0x02, 0x1A}, {0x1C, 0xFF}}},
    {"descending", {{0x1C, 0xFF}, {0x01, 0x1A}}},
    {"all_but_0", {{0x01, 0xFF}}},
    {"utf7_direct",
     {{0x09, 0x0A}, {0x0D, 0x0D}, {0x20, 0x2A}, {0x2C, 0x5B}, {0x5D, 0x7D}}},
    {"base64", {{'A', 'Z'}, {'a', 'z'}, {'0', '9'}, {'+', '+'}, {'/', '/'}}},
    {"utf7_strict_direct",
     {{0x09, 0x0A},
      {0x0D, 0x0D},
      {0x20, 0x20},
      {0x27, 0x29},
      {0x2C, 0x3A},
      {0x3F, 0x5A},
      {0x61, 0x7A}}},
    {"high_bytes", {{0x80, 0xFF}}},
    {"one_byte", {{'x', 'x'}}},
    {"empty", {}},
};

TEST_P(Scan, SpanStopsAtTheFirstByteOutsideTheSet) {
  std::mt19937 random(1);
  for (const Set& set : kSets) {
    SCOPED_TRACE(set.name);
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 100, 300}) {
      const std::string text = text_for(set.ranges, length, random);
      const auto guarded = zktest::GuardedText::bytes(text);
      const u8* base = reinterpret_cast<const u8*>(guarded.chars());
      for (std::size_t from = 0; from <= length; ++from) {
        std::size_t want = 0;
        while (set.ranges.contains(base[from + want]) && base[from + want] != 0)
          ++want;
        ASSERT_EQ(table().span(base + from, set.ranges), want)
            << "from " << from << " of " << length;
      }
    }
  }
}

TEST_P(Scan, AsciiRunsOfBytesAndUnits) {
  std::mt19937 random(2);
  const ByteRanges ascii{{0x01, 0x7F}};
  for (std::size_t length : {0, 1, 7, 8, 9, 16, 33, 200}) {
    const std::string text = text_for(ascii, length, random);
    const auto bytes = zktest::GuardedText::bytes(text);
    std::u16string units;
    for (char c : text) {
      const u8 b = static_cast<u8>(c);
      // Units whose low byte is ASCII but whose high byte is not 0 end a
      // run too.
      units.push_back(b >= 0x80 ? static_cast<char16_t>(0x0100 | (b & 0x7F))
                                : static_cast<char16_t>(b));
    }
    const auto wide = zktest::GuardedText::of(units);
    const u8* b8 = reinterpret_cast<const u8*>(bytes.chars());
    const u16* b16 = wide.units();
    for (std::size_t from = 0; from <= length; ++from) {
      std::size_t want = 0;
      while (b8[from + want] >= 0x01 && b8[from + want] <= 0x7F) ++want;
      ASSERT_EQ(table().ascii_run(b8 + from), want) << "from " << from;
      ASSERT_EQ(table().ascii_run16(b16 + from), want) << "from " << from;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, Scan, testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

}  // namespace
