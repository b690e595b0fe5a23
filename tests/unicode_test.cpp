// SjisToUnicode and UnicodeToSjis: what each character becomes, the buffer
// protocol on short buffers and on generated texts, and inputs that end at
// the edge of readable memory, each on every tier this processor runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/protocol.h"
#include "support/two_pass.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace {

using zenkode::Isa;
using zktest::GuardedText;
using namespace std::string_literals;

// The converters of one tier, in the form of the exported functions.
template <Isa kIsa>
int ZENKODE_CALL sjis_to_unicode_on(unsigned short* out, const char* in,
                                    unsigned int size) {
  // The tier is a template argument, so each instantiation is a separate plain function with the
  // exported signature, usable wherever a converter pointer is taken.
  return zenkode::sjis_to_unicode(out, reinterpret_cast<const zenkode::u8*>(in),
                                  size, kIsa);
}
template <Isa kIsa>
int ZENKODE_CALL unicode_to_sjis_on(char* out, const unsigned short* in,
                                    unsigned int size) {
  return zenkode::unicode_to_sjis(reinterpret_cast<zenkode::u8*>(out), in, size,
                                  kIsa);
}

// Field names match the exports, so test bodies written as zk().SjisToUnicode(...) read like calls
// to the exported API.
struct Tier {
  Isa isa;
  zktest::Converter<unsigned short, char> SjisToUnicode;
  zktest::Converter<char, unsigned short> UnicodeToSjis;
};
// googletest uses this overload to print a parameter in failure messages, showing the tier's name.
void PrintTo(const Tier& tier, std::ostream* os) {
  *os << zenkode::isa::name(tier.isa);
}
template <Isa kIsa>
constexpr Tier tier() {
  return {kIsa, sjis_to_unicode_on<kIsa>, unicode_to_sjis_on<kIsa>};
}
constexpr Tier kTiers[] = {tier<Isa::portable>(), tier<Isa::sse2>(),
                           tier<Isa::sse4>(), tier<Isa::avx2>(),
                           tier<Isa::avx512>()};

class SjisUnicode : public testing::TestWithParam<Tier> {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, so instructions this processor lacks are never
    // run.
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
  // The tier's converters, named as the exports are.
  static const Tier& zk() { return GetParam(); }
};

using Units = std::vector<unsigned short>;
using Bytes = std::vector<unsigned char>;

// The vector holds no terminator; the string's c_str() supplies the zero the converter stops at.
std::basic_string<unsigned short> ucs2(const Units& units) {
  return {units.begin(), units.end()};
}

Units to_unicode(const Tier& tier, const std::string& sjis) {
  return zktest::convert_whole(tier.SjisToUnicode, sjis.c_str());
}

Bytes to_sjis(const Tier& tier, const Units& units) {
  const auto out =
      zktest::convert_whole(tier.UnicodeToSjis, ucs2(units).c_str());
  return Bytes(out.begin(), out.end());
}

// Each row gives the input bytes and the expected units. For instance, 0x82 followed by 0x20 is
// consumed as one pair that gives 0, and the 0x41 after it is still read as 'A'.
TEST_P(SjisUnicode, SjisToUnicodeCharacters) {
  const struct {
    const char* why;
    std::string sjis;
    Units expected;
  } cases[] = {
      {"empty", "", {}},
      {"kana", "\x83\x41\x83\x43", {0x30A2, 0x30A4}},
      {"half-width kana are widened", "\xB1", {0x30A2}},
      {"with a voiced mark, as one unit", "\xB6\xDE", {0x30AC}},
      {"a mark without a combined form", "\xB1\xDE", {0x30A2, 0x309B}},
      {"with a semi-voiced mark", "\xCA\xDF", {0x30D1}},
      {"a lone mark", "\xDE", {0x309B}},
      {"backslash and tilde stay ASCII", "\x5C\x7E", {0x005C, 0x007E}},
      {"ideographic space", "\x81\x40", {0x3000}},
      {"level-1 kanji", "\x88\x9F", {0x4E9C}},
      {"well-formed without a mapping", "\x87\x9F", {0x3013}},
      {"bytes outside Shift_JIS", "\x80\xA0\xFD\xFE\xFF", {0, 0, 0, 0, 0}},
      {"a bad trail byte is taken with its lead", "\x82\x20\x41", {0, 0x41}},
      {"a lead byte before the terminator", "A\x88", {0x41, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_unicode(zk(), c.sjis), c.expected) << c.why;
  }
}

// Units without a Shift_JIS code become '?'. The five listed units each produce a single byte
// outside Shift_JIS.
TEST_P(SjisUnicode, UnicodeToSjisCharacters) {
  const struct {
    const char* why;
    Units units;
    Bytes expected;
  } cases[] = {
      {"empty", {}, {}},
      {"hiragana", {0x3042}, {0x82, 0xA0}},
      {"yen sign", {0x00A5}, {0x5C}},
      {"half-width kana stay half-width", {0xFF71}, {0xB1}},
      {"kanji", {0x4E9C, 0x0041}, {0x88, 0x9F, 0x41}},
      {"without a code: '?'", {0xFFFD, 0xD800, 0x0E01}, {'?', '?', '?'}},
      {"single bytes outside Shift_JIS",
       {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3},
       {0x80, 0xA0, 0xFD, 0xFE, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_sjis(zk(), c.units), c.expected) << c.why;
  }
}

// The single bytes made from these units read back as 0, so this round trip gives five zeros.
TEST_P(SjisUnicode, RoundTripLosesTheBytesOutsideShiftJis) {
  const Units units = {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3};
  const Bytes sjis = to_sjis(zk(), units);
  EXPECT_EQ(to_unicode(zk(), std::string(sjis.begin(), sjis.end())),
            Units(units.size(), 0));
}

// Rows give buffer size, result and buffer contents, with x for untouched units. At size 2 only ア
// and a terminator are stored and the call returns -1.
TEST_P(SjisUnicode, SjisToUnicodeShortBuffers) {
  const char* in = "\x83\x41\x83\x43";  // アイ
  EXPECT_EQ(zk().SjisToUnicode(nullptr, in, 0), 2);
  constexpr unsigned short x = 0xA5A5;
  zktest::check_sized(zk().SjisToUnicode, in,
                      {{3, 2, {0x30A2, 0x30A4, 0, x, x}},
                       {2, -1, {0x30A2, 0, x, x}},
                       {1, -1, {0, x, x}},
                       {0, -1, {x, x}}});
}

// Size 6 keeps two kanji and a terminator. Size 5 keeps the same four bytes without one. Size 2
// stores only a terminator, and size 1 stores nothing.
TEST_P(SjisUnicode, UnicodeToSjisShortBuffers) {
  const auto in = ucs2({0x4E9C, 0x5516, 0x5A03});  // three kanji
  EXPECT_EQ(zk().UnicodeToSjis(nullptr, in.c_str(), 0), 6);
  zktest::check_sized(zk().UnicodeToSjis, in.c_str(),
                      {{7, 6, "\x88\x9F\x88\xA0\x88\xA1\0\xA5\xA5"s},
                       {6, -1, "\x88\x9F\x88\xA0\0\xA5\xA5\xA5"s},
                       {5, -1, "\x88\x9F\x88\xA0\xA5\xA5\xA5"s},
                       {2, -1, "\0\xA5\xA5\xA5"s},
                       {1, -1, "\xA5\xA5\xA5"s},
                       {0, -1, "\xA5\xA5"s}});
}

TEST_P(SjisUnicode, EmptyInput) {
  zktest::check_empty_input(zk().SjisToUnicode);
  zktest::check_empty_input(zk().UnicodeToSjis);
}

// Shift_JIS-like text: ASCII, kana with and without sound marks, valid and
// broken double-byte characters, bytes outside Shift_JIS, and now and then
// a lead byte at the very end.
std::string generated_sjis(std::mt19937& rng) {
  // kind picks a piece, and length sets the number of pieces, from 0 to 24.
  std::uniform_int_distribution<int> kind(0, 6), length(0, 24), byte(0, 255);
  auto in = [&](int lo, int hi) {
    return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng));
  };
  std::string s;
  for (int n = length(rng); n > 0; --n) {
    switch (kind(rng)) {
      // Starting at 0x01 keeps a zero byte from ending the text early.
      case 0:
        s += in(0x01, 0x7F);
        break;
      case 1:
        s += in(0xA1, 0xDF);
        break;
      // Lone sound marks; after a case-1 kana they can combine with it.
      case 2:
        s += in(0xDE, 0xDF);
        break;
      case 3:
        s += in(0x81, 0x9F);
        s += in(0x40, 0xFC);
        break;
      case 4:
        s += in(0xE0, 0xFC);
        s += in(0x80, 0xFC);
        break;
      // A lead byte with a trail below 0x40, which is out of range.
      case 5:
        s += in(0x81, 0xFC);
        s += in(0x01, 0x3F);
        break;
      default:
        // OR-ing with 1 keeps the byte nonzero: 0x00 becomes 0x01 and 0x82 becomes 0x83.
        s += static_cast<char>(byte(rng) | 1);
        break;
    }
  }
  // One draw in seven adds a lead byte with nothing after it but the terminator.
  if (kind(rng) == 0) s += in(0x81, 0x9F);
  return s;
}

TEST_P(SjisUnicode, SjisToUnicodeProtocolOverGeneratedTexts) {
  zktest::check_generated(zk().SjisToUnicode, generated_sjis, 5);
}

TEST_P(SjisUnicode, UnicodeToSjisProtocolOverGeneratedTexts) {
  // ASCII and Latin-1, kana, kanji, anything.
  zktest::check_generated(
      zk().UnicodeToSjis,
      [](std::mt19937& rng) {
        return zktest::random_units<unsigned short>(
            rng,
            {{0x01, 0xFF}, {0x3000, 0x30FF}, {0x4E00, 0x9FFF}, {0x01, 0xFFFF}},
            24);
      },
      7);
}

// Ending the input at the last readable byte: a read past the terminator
// faults.
TEST_P(SjisUnicode, NeverReadPastTheTerminator) {
  // Each text ends where a converter might look one byte further: after a lead byte, after a
  // half-width kana that could take a mark, or after a lead byte that follows a pair.
  const std::string texts[] = {"",     "A",    "A\x88",    "\x88",
                               "\xFC", "\xB6", "\xB6\xDE", "\x83\x41\x82"};
  for (const std::string& s : texts) {
    // The result is not checked; the test fails only if a read past the terminator faults.
    zktest::convert_whole(zk().SjisToUnicode, GuardedText::bytes(s).chars());
  }
  const std::u16string unit_texts[] = {u"", u"A", u"\u3042\u4E9C"};
  for (const std::u16string& s : unit_texts) {
    zktest::convert_whole(zk().UnicodeToSjis, GuardedText::of(s).units());
  }
}

TEST_P(SjisUnicode, NeverReadPastTheTerminatorOfGeneratedTexts) {
  // A fixed seed makes the 300 texts the same on every run.
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const GuardedText text = GuardedText::bytes(generated_sjis(rng));
    zktest::convert_whole(zk().SjisToUnicode, text.chars());
  }
}

// Each test is named after its tier, so skipped tiers show up by name.
INSTANTIATE_TEST_SUITE_P(Tiers, SjisUnicode, testing::ValuesIn(kTiers),
                         [](const testing::TestParamInfo<Tier>& info) {
                           return std::string(
                               zenkode::isa::name(info.param.isa));
                         });

}  // namespace
