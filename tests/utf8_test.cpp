// UTF-8: the character routines and both string converters, their
// agreement with Python's utf-8 codec on the whole BMP, the places where
// they deliberately read and write differently, the buffer protocol, and
// inputs that end at the edge of readable memory. The string converters
// are checked on every tier this processor runs, and once as exported.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/protocol.h"
#include "support/two_pass.h"
#include "support/zenkode_api.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace {

using zenkode::Isa;
using zktest::GuardedText;
using zktest::zk;
using namespace std::string_literals;

using Units = std::vector<unsigned short>;
using Ucs2 = std::basic_string<unsigned short>;
using Decode = zktest::Converter<unsigned short, char>;
using Encode = zktest::Converter<char, unsigned short>;

Ucs2 ucs2(const Units& units) { return {units.begin(), units.end()}; }

// The two converters on one tier, in the exported functions' shape.
template <Isa kIsa>
int ZENKODE_CALL utf8_to_unicode_on(unsigned short* out, const char* in,
                                    unsigned int size) {
  return zenkode::utf8_to_unicode(reinterpret_cast<zenkode::u16*>(out),
                                  reinterpret_cast<const zenkode::u8*>(in),
                                  size, kIsa);
}
template <Isa kIsa>
int ZENKODE_CALL unicode_to_utf8_on(char* out, const unsigned short* in,
                                    unsigned int size) {
  return zenkode::unicode_to_utf8(reinterpret_cast<zenkode::u8*>(out),
                                  reinterpret_cast<const zenkode::u16*>(in),
                                  size, kIsa);
}

struct Tier {
  Isa isa;
  Decode decode;
  Encode encode;
};

// A failure names the tier.
void PrintTo(const Tier& tier, std::ostream* os) {
  *os << zenkode::isa::name(tier.isa);
}

template <Isa kIsa>
constexpr Tier tier_of() {
  return {kIsa, utf8_to_unicode_on<kIsa>, unicode_to_utf8_on<kIsa>};
}

const Tier kTiers[] = {tier_of<Isa::portable>(), tier_of<Isa::sse2>(),
                       tier_of<Isa::sse4>(), tier_of<Isa::avx2>(),
                       tier_of<Isa::avx512>()};

// The cases below run once per tier; a tier the processor lacks is
// skipped, and every failure names the tier (in the test's name).
class Utf8OnTier : public ::testing::TestWithParam<Tier> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
  Units decode(const std::string& utf8) const {
    return zktest::convert_whole(GetParam().decode, utf8.c_str());
  }
  std::string encode(const Units& units) const {
    const auto out =
        zktest::convert_whole(GetParam().encode, ucs2(units).c_str());
    return std::string(out.begin(), out.end());
  }
};

INSTANTIATE_TEST_SUITE_P(Tiers, Utf8OnTier, ::testing::ValuesIn(kTiers),
                         [](const ::testing::TestParamInfo<Tier>& info) {
                           return std::string(
                               zenkode::isa::name(info.param.isa));
                         });

// Every BMP character as Python's utf-8 codec encodes it, from
// tests/data/utf8/bmp.txt (made by make_bmp.py beside it): one line per
// page, its number in hex, a tab, then the page's characters but U+0000, LF
// and CR.
struct Page {
  unsigned number;
  std::string utf8;
  Units units;
};

std::vector<Page> python_bmp() {
  std::ifstream file(
      std::string(ZENKODE_SOURCE_DIR) + "/tests/data/utf8/bmp.txt",
      std::ios::binary);
  EXPECT_TRUE(file) << "tests/data/utf8/bmp.txt is missing";
  std::vector<Page> pages;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Page page{static_cast<unsigned>(std::stoul(line.substr(0, 2), nullptr, 16)),
              line.substr(3),
              {}};
    for (unsigned c = page.number << 8; c < (page.number + 1) << 8; ++c) {
      if (c != 0x00 && c != 0x0A && c != 0x0D) {
        page.units.push_back(static_cast<unsigned short>(c));
      }
    }
    pages.push_back(page);
  }
  return pages;
}

TEST_P(Utf8OnTier, AgreesWithPythonOnTheWholeBmp) {
  const std::vector<Page> pages = python_bmp();
  // Every page but the eight of the surrogates.
  ASSERT_EQ(pages.size(), 248u);
  for (const Page& page : pages) {
    EXPECT_EQ(decode(page.utf8), page.units) << "page " << page.number;
    EXPECT_EQ(encode(page.units), page.utf8) << "page " << page.number;
  }
}

// Where the library parts from a strict UTF-8 codec such as Python's: one
// code unit is one character, and the decoder trusts the lead byte.
TEST_P(Utf8OnTier, DeliberateDifferencesFromPython) {
  const struct {
    const char* what;
    std::string utf8;
    Units units;
    const char* python;
  } decoding[] = {
      {"a character beyond the BMP",
       "X\xF0\x9F\x98\x80Y",
       {'X', '?', 'Y'},
       "U+1F600"},
      {"a five-byte form", "\xF8\x80\x80\x80\x80Z", {'?', 'Z'}, "error"},
      {"a six-byte lead skips five bytes",
       "\xFE"
       "123456",
       {'?', '6'},
       "error"},
      {"a surrogate", "\xED\xA0\x80", {0xD800}, "error"},
      {"an overlong form", "\xC1\x81", {'A'}, "error"},
      {"an overlong NUL ends the text",
       "A\xC0\x80"
       "B",
       {'A'},
       "error"},
      {"a three-byte overlong NUL too",
       "A\xE0\x80\x80"
       "B",
       {'A'},
       "error"},
      {"stray continuation bytes",
       "\x80\xBF"
       "A",
       {0x80, 0xBF, 'A'},
       "error"},
      {"a lead byte takes what follows",
       "\xC3"
       "A",
       {0xC1},
       "error"},
      {"the terminator cuts a sequence",
       "A\xE3\x81",
       {'A', 0x3040},
       "error (truncated)"},
      {"the terminator cuts a two-byte sequence", "\xC3", {0xC0}, "error"},
      {"a three-byte lead before the terminator",
       "A\xE3",
       {'A', 0x3000},
       "error (truncated)"},
      {"nothing but zero bits", "A\xC0", {'A'}, "error"},
      {"a long form cut by the terminator", "A\xF0\x9F", {'A', '?'}, "error"},
      {"the terminator among the bytes passed over",
       "\xFE"
       "12",
       {'?'},
       "error"},
  };
  for (const auto& c : decoding) {
    EXPECT_EQ(decode(c.utf8), c.units)
        << c.what << " (Python: " << c.python << ")";
  }
  const struct {
    const char* what;
    Units units;
    std::string utf8;
    const char* python;
  } encoding[] = {
      {"a surrogate pair",
       {0xD83D, 0xDE00},
       "\xED\xA0\xBD\xED\xB8\x80",
       "F0 9F 98 80"},
      {"a lone surrogate", {0xDC00}, "\xED\xB0\x80", "error"},
  };
  for (const auto& c : encoding) {
    EXPECT_EQ(encode(c.units), c.utf8)
        << c.what << " (Python: " << c.python << ")";
  }
}

TEST_P(Utf8OnTier, DecodingCases) {
  const struct {
    std::string utf8;
    Units units;
  } cases[] = {
      {"", {}},
      {"A\xE3\x81\x82", {'A', 0x3042}},
      {"\xC3\xA9", {0xE9}},
      {"\xEF\xBF\xBF", {0xFFFF}},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80", {0x80, 0x7FF, 0x800}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.utf8), c.units) << ::testing::PrintToString(c.utf8);
  }
}

TEST_P(Utf8OnTier, EncodingCases) {
  const struct {
    Units units;
    std::string utf8;
  } cases[] = {
      {{}, ""},
      {{'A', 0xE9, 0x3042}, "A\xC3\xA9\xE3\x81\x82"},
      {{0x7F, 0x80, 0x7FF, 0x800}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
      {{0xFFFF}, "\xEF\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.units), c.utf8) << ::testing::PrintToString(c.units);
  }
}

TEST(Utf8, CharacterRoutines) {
  const struct {
    std::string bytes;
    unsigned unit;
    int length;
  } decoding[] = {
      {"A", 'A', 1},
      {"\x80", 0x80, 1},
      {"\xC1\x81", 'A', 2},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE0\x80\x80", 0, 3},
      {"\xED\xA0\x80", 0xD800, 3},
      {"\xF0\x9F\x98\x80", 0xFFFF, 4},
      {"\xF8", 0xFFFF, 5},
      {"\xFC", 0xFFFF, 6},
      {"\xFF", 0xFFFF, 6},
      {"\xC3", 0xC0, 2},
      {"\xE3\x81", 0x3040, 3},
      {"\xE3", 0x3000, 3},
      {"", 0, 1},
  };
  for (const auto& c : decoding) {
    int length = -1;
    EXPECT_EQ(zk()._utf8toucs2(c.bytes.c_str(), &length), c.unit)
        << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(zk()._utf8toucs2(c.bytes.c_str(), nullptr), c.unit);
  }

  const struct {
    unsigned unit;
    std::string bytes;
  } encoding[] = {
      {0x41, "A"},
      {0x00, std::string(1, '\0')},
      {0xE9, "\xC3\xA9"},
      {0x3042, "\xE3\x81\x82"},
      {0xD800, "\xED\xA0\x80"},
      {0x10041, "A"},  // only the low 16 bits count
  };
  for (const auto& c : encoding) {
    char out[5] = {'\xA5', '\xA5', '\xA5', '\xA5', '\xA5'};
    const int n = zk()._ucs2toutf8(out, c.unit);
    const std::size_t length = c.bytes.size();
    EXPECT_EQ(n, static_cast<int>(length)) << std::hex << c.unit;
    // The sequence, then a 0x00.
    EXPECT_EQ(std::string(out, length + 1), c.bytes.substr(0, length) + '\0')
        << std::hex << c.unit;
  }
}

// What the exported forms give: those of the tier the process chose.
TEST(Utf8, ExportedConverters) {
  const auto whole = [](auto f, const auto* in) {
    return zktest::convert_whole(f, in);
  };
  EXPECT_EQ(whole(zk().UTF8ToUnicode, "A\xC3\xA9\xE3\x81\x82"),
            (Units{'A', 0xE9, 0x3042}));
  const Ucs2 units = ucs2({'A', 0xE9, 0x3042});
  EXPECT_EQ(whole(zk().UnicodeToUTF8, units.c_str()),
            (std::vector<char>{'A', '\xC3', '\xA9', '\xE3', '\x81', '\x82'}));
}

TEST_P(Utf8OnTier, DecodingIntoShortBuffers) {
  const char* in = "A\xE3\x81\x82";
  EXPECT_EQ(GetParam().decode(nullptr, in, 0), 2);
  constexpr unsigned short x = 0xA5A5;
  zktest::check_sized(GetParam().decode, in,
                      {{3, 2, {'A', 0x3042, 0, x, x}},
                       {2, -1, {'A', 0, x, x}},
                       {1, -1, {0, x, x}},
                       {0, -1, {x, x}}});
}

TEST_P(Utf8OnTier, EncodingIntoShortBuffers) {
  const Ucs2 in = ucs2({'A', 0xE9, 0x3042});
  EXPECT_EQ(GetParam().encode(nullptr, in.c_str(), 0), 6);
  zktest::check_sized(GetParam().encode, in.c_str(),
                      {{7, 6, "A\xC3\xA9\xE3\x81\x82\0\xA5\xA5"s},
                       {6, -1, "A\xC3\xA9\0\xA5\xA5\xA5\xA5"s},
                       {5, -1, "A\xC3\xA9\xA5\xA5\xA5\xA5"s},
                       {4, -1, "A\xC3\xA9\xA5\xA5\xA5"s},
                       {3, -1, "A\0\xA5\xA5\xA5"s},
                       {2, -1, "A\xA5\xA5\xA5"s},
                       {1, -1, "\0\xA5\xA5"s},
                       {0, -1, "\xA5\xA5"s}});
}

TEST_P(Utf8OnTier, EmptyInput) {
  zktest::check_empty_input(GetParam().decode);
  zktest::check_empty_input(GetParam().encode);
}

// UTF-8-like text: ASCII, sequences of every length, stray and missing
// continuation bytes, overlong NULs now and then, and a sequence cut short
// by the terminator at the end.
std::string generated_utf8(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 9), length(0, 16);
  auto in = [&](int lo, int hi) {
    return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng));
  };
  auto tail = [&](int n) {
    std::string s;
    while (n-- > 0) s += in(0x80, 0xBF);
    return s;
  };
  std::string s;
  for (int n = length(rng); n > 0; --n) {
    switch (kind(rng)) {
      case 0:
      case 1:
        s += in(0x01, 0x7F);
        break;
      case 2:
        s += in(0xC2, 0xDF) + tail(1);
        break;
      case 3:
      case 4:
        s += in(0xE1, 0xEF) + tail(2);
        break;
      case 5:
        s += in(0xF0, 0xF7) + tail(3);
        break;
      case 6:
        s += in(0xF8, 0xFF) + tail(5);
        break;
      case 7:
        s += tail(1);
        break;
      case 8:
        s += in(0xC0, 0xEF);
        break;
      default:
        s += in(0, 3) == 0 ? "\xC0\x80" : "y";
        break;
    }
  }
  if (kind(rng) < 3) s += in(0xC0, 0xFF) + tail(kind(rng) % 3);
  return s;
}

TEST_P(Utf8OnTier, DecodingProtocolOverGeneratedTexts) {
  zktest::check_generated(GetParam().decode, generated_utf8, 3);
}

TEST_P(Utf8OnTier, EncodingProtocolOverGeneratedTexts) {
  // Units of one, two and three bytes, surrogates among them.
  zktest::check_generated(
      GetParam().encode,
      [](std::mt19937& rng) {
        return zktest::random_units<unsigned short>(
            rng,
            {{0x01, 0x7F}, {0x80, 0x7FF}, {0xD800, 0xDFFF}, {0x800, 0xFFFF}},
            16);
      },
      13);
}

// What the encoder writes, the decoder reads back, surrogates included.
TEST(Utf8, EveryCodeUnitRoundTrips) {
  for (unsigned u = 1; u <= 0xFFFF; ++u) {
    char bytes[4];
    const int n = zk()._ucs2toutf8(bytes, u);
    int length = 0;
    ASSERT_EQ(zk()._utf8toucs2(bytes, &length), u);
    ASSERT_EQ(length, n);
  }
}

// Ending the input at the last readable byte: a read past the terminator
// faults.
TEST_P(Utf8OnTier, NeverReadPastTheTerminator) {
  const std::string texts[] = {"",
                               "A",
                               "\xC3",
                               "\xE3",
                               "\xE3\x81",
                               "A\xF0",
                               "\xF0\x9F\x98",
                               "\xFC",
                               "\xFE"
                               "1234",
                               "\xC0"};
  for (const std::string& s : texts) {
    const GuardedText text = GuardedText::bytes(s);
    zktest::convert_whole(GetParam().decode, text.chars());
    // The character routine, at every byte of the text.
    for (std::size_t i = 0; i < s.size(); ++i) {
      zk()._utf8toucs2(text.chars() + i, nullptr);
    }
  }
  const std::u16string unit_texts[] = {u"", u"A", u"\u00E9\u3042\uFFFF"};
  for (const std::u16string& s : unit_texts) {
    zktest::convert_whole(GetParam().encode, GuardedText::of(s).units());
  }
}

TEST_P(Utf8OnTier, NeverReadPastTheTerminatorOfGeneratedTexts) {
  std::mt19937 rng(17);
  for (int i = 0; i < 300; ++i) {
    const GuardedText text = GuardedText::bytes(generated_utf8(rng));
    zktest::convert_whole(GetParam().decode, text.chars());
  }
}

}  // namespace
