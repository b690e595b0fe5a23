// SjisToEuc and EucToSjis on every tier this processor runs, in the form
// of the exported functions.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/byte_converter.h"
#include "support/protocol.h"
#include "support/sjis_codes.h"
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
int ZENKODE_CALL sjis_to_euc_on(char* out, const char* in, unsigned int size) {
  return zenkode::sjis_to_euc(reinterpret_cast<zenkode::u8*>(out),
                              reinterpret_cast<const zenkode::u8*>(in), size,
                              kIsa);
}
template <Isa kIsa>
int ZENKODE_CALL euc_to_sjis_on(char* out, const char* in, unsigned int size) {
  return zenkode::euc_to_sjis(reinterpret_cast<zenkode::u8*>(out),
                              reinterpret_cast<const zenkode::u8*>(in), size,
                              kIsa);
}

struct Tier {
  Isa isa;
  zktest::ByteConverter SjisToEuc;
  zktest::ByteConverter EucToSjis;
};
void PrintTo(const Tier& tier, std::ostream* os) {
  *os << zenkode::isa::name(tier.isa);
}
template <Isa kIsa>
constexpr Tier tier() {
  return {kIsa, sjis_to_euc_on<kIsa>, euc_to_sjis_on<kIsa>};
}
constexpr Tier kTiers[] = {tier<Isa::portable>(), tier<Isa::sse2>(),
                           tier<Isa::avx2>(), tier<Isa::avx512>()};

class EucTiers : public testing::TestWithParam<Tier> {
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
class SjisToEuc : public EucTiers {};
class EucToSjis : public EucTiers {};
class EucConverters : public EucTiers {};

TEST_P(SjisToEuc, Cases) {
  check_cases(zk().SjisToEuc,
              {
                  {"", "", 0},
                  {"41 8A BF", "41 B4 C1", 3},
                  {"81 40", "A1 A1", 2},
                  {"88 9F 0A", "B0 A1 0A", 3},
                  {"EF FC", "FE FE", 2},
                  // Plane 2 behind SS3, on the irregular lead bytes too.
                  {"F0 40", "8F A1 A1", 3},
                  {"F0 9F", "8F A8 A1", 3},
                  {"F4 9F", "8F EE A1", 3},
                  {"FC F4", "8F FE F6", 3},
                  {"FC FC", "8F FE FE", 3},
                  // Half-width katakana arrive widened: never SS2.
                  {"B1", "A5 A2", 2},
                  {"CA DF", "A5 D1", 2},
                  {"B6 DE", "A5 AC", 2},
                  {"DE", "A1 AB", 2},
                  {"B1 DF", "A5 A2 A1 AC", 4},
                  // Single bytes outside Shift_JIS are copied.
                  {"80 A0 FD FE FF", "80 A0 FD FE FF", 5},
                  {"01 7F 5C 7E", "01 7F 5C 7E", 4},
                  // Below 0x8140: copied as the two bytes read.
                  {"81 20", "81 20", 2},
                  {"81 3F 41", "81 3F 41", 3},
                  // A character of two code points in Unicode is one code.
                  {"82 F5", "A4 F7", 2},
                  // A lead byte before the terminator ends the text with
                  // the terminator as its trail.
                  {"81", "81 00", 2},
                  {"41 88", nullptr, 3},
                  {"F0", nullptr, 3},
              });
}

TEST_P(EucToSjis, Cases) {
  check_cases(zk().EucToSjis,
              {
                  {"", "", 0},
                  {"41 B4 C1", "41 8A BF", 3},
                  {"A1 A1", "81 40", 2},
                  {"FE FE", "EF FC", 2},
                  {"8F A1 A1", "F0 40", 2},
                  {"8F A8 A1", "F0 9F", 2},
                  {"8F EE A1", "F4 9F", 2},
                  {"8F FE FE", "FC FC", 2},
                  // SS2: the one byte with its high bit set.
                  {"8E B1", "B1", 1},
                  {"8E 31", "B1", 1},
                  {"8E DF 41", "DF 41", 2},
                  // JIS X 0212 rows go to their JIS X 0213 characters.
                  {"8F B0 A1", "F0 41", 2},
                  {"8F B1 A1", "F0 6B", 2},
                  {"8F B1 A2", "3F", 1},
                  {"8F E0 D9", "3F", 1},
                  // Neither a JIS X 0212 kanji row nor a plane-2 row.
                  {"8F A2 A1", "3F", 1},
                  {"8F AF A1", "F4 40", 2},
                  {"8F B0 21", "F0 41", 2},
                  // Only the bytes 0xB0-0xED select JIS X 0212; a row byte
                  // without its high bit is a plane-2 row after masking.
                  {"8F 30 A1", "3F", 1},
                  {"8F 21 21", "F0 40", 2},
                  // Second bytes are masked, not range-tested.
                  {"A4 22", "82 A0", 2},
                  {"A4 A2", "82 A0", 2},
                  {"FF A1", "F0 40", 2},
                  // Bytes that start no character are copied.
                  {"80 8D 90 A0", "80 8D 90 A0", 4},
                  {"01 0A 7F", "01 0A 7F", 3},
                  // Cut short by the terminator, which completes the
                  // character; conversion ends there.
                  {"8E", "80", 1},
                  {"41 8E", "41 80", 2},
                  {"8F B0", "3F", 1},
                  {"8F A1", nullptr, 2},
                  {"A4", nullptr, 2},
                  // SS3 with nothing after it is a character that is lost:
                  // written as '?'.
                  {"8F", "3F", 1},
                  {"41 8F", "41 3F", 2},
              });
}

// A plane-2 character is SS3 plus two bytes, and SS3 is a piece of its
// own: a buffer that is too small may end with it.
TEST_P(SjisToEuc, Ss3FillsTheBufferOnItsOwn) {
  struct BySize {
    unsigned size;
    int result;
    const char* stored;  // the start of the buffer; the rest is untouched
  };
  const BySize cases[] = {
      {5, 3, "8F A1 A1 00 CC"}, {4, 3, "8F A1 A1 00"}, {3, -1, "8F 00 CC"},
      {2, -1, "8F CC"},         {1, -1, "00"},         {0, -1, ""},
  };
  for (const BySize& c : cases) {
    std::string buffer(8, '\xCC');
    EXPECT_EQ(zk().SjisToEuc(buffer.data(), "\xF0\x40", c.size), c.result)
        << "size " << c.size;
    const std::string stored = unhex(c.stored);
    EXPECT_EQ(hex(buffer.substr(0, stored.size())), hex(stored))
        << "size " << c.size;
    EXPECT_EQ(buffer.find_first_not_of('\xCC', stored.size()),
              std::string::npos)
        << "size " << c.size;
  }
}

TEST_P(EucConverters, EmptyInputWithSizeZeroWritesNothing) {
  zktest::check_empty_input(zk().SjisToEuc);
  zktest::check_empty_input(zk().EucToSjis);
}

// Every well-formed double-byte code, assigned or not, written between
// ASCII characters, survives the trip to EUC-JP and back.
TEST_P(EucConverters, EveryDoubleByteCodeRoundTrips) {
  int failures = 0;
  zktest::for_each_double_byte([&](unsigned code) {
    const std::string sjis{'a', static_cast<char>(code >> 8),
                           static_cast<char>(code), 'z'};
    const std::string euc = convert(zk().SjisToEuc, sjis).out;
    const std::string back = convert(zk().EucToSjis, euc).out;
    if (back != sjis && ++failures <= 10) {
      ADD_FAILURE() << hex(sjis) << " -> " << hex(euc) << " -> " << hex(back);
    }
  });
  EXPECT_EQ(failures, 0);
}

TEST_P(EucConverters, NeverReadPastTheTerminator) {
  zktest::check_stops_at_terminator(zk().SjisToEuc);
  zktest::check_stops_at_terminator(zk().EucToSjis);
}

TEST_P(SjisToEuc, FollowsTheBufferProtocol) {
  std::mt19937 rng(20240611);
  const std::vector<std::string> pieces = {
      "A",        "\n",       "\x88\x9F", "\xEF\xFC", "\xF0\x40", "\xFC\xF4",
      "\xB1",     "\xB6\xDE", "\xDE",     "\x80",     "\xA0\xFD", "\x81\x20",
      "\x88\x7F", "",         "",         "\xF4\x9F", "\x82\xF5",
  };
  for (int i = 0; i < 300; ++i) {
    std::string text = zktest::random_text(rng, pieces);
    if (i % 7 == 0) text += '\xF2';  // a lead byte cut by the terminator
    SCOPED_TRACE(hex(text));
    zktest::check_converter(zk().SjisToEuc, text);
  }
}

TEST_P(EucToSjis, FollowsTheBufferProtocol) {
  std::mt19937 rng(20240612);
  const std::vector<std::string> pieces = {
      "A",
      "\n",
      "\xB4\xC1",
      "\xA1\xA1",
      "\xFE\xFE",
      "\x8E\xB1",
      "\x8E\x31",
      "\x8F\xA1\xA1",
      "\x8F\xB0\xA1",
      "\x8F\xB1\xA2",
      "\x8F\xA2\xA1",
      "\xA4\x22",
      "\x80\x90",
      "",
      "",
      "\xFF\xA1",
  };
  const std::string cuts[] = {"\x8E", "\x8F", "\x8F\xB0", "\x8F\xA1", "\xA4"};
  for (int i = 0; i < 300; ++i) {
    std::string text = zktest::random_text(rng, pieces);
    if (i % 7 == 0) text += cuts[i % 5];
    SCOPED_TRACE(hex(text));
    zktest::check_converter(zk().EucToSjis, text);
  }
}

// --- Agreement with Python's codecs (tests/data/euc/make_fixtures.py) ----

struct FixtureLine {
  std::string from;
  std::string to;  // empty: the codec refused ("-")
};

std::vector<FixtureLine> read_fixture(const char* name) {
  std::ifstream file(std::string(ZENKODE_SOURCE_DIR) + "/tests/data/euc/" +
                     name);
  EXPECT_TRUE(file.good()) << name;
  std::vector<FixtureLine> lines;
  std::string from, to;
  while (file >> from >> to) {
    lines.push_back({unhex(from), to == "-" ? std::string() : unhex(to)});
  }
  return lines;
}

// Where the library's EUC-JP deliberately differs from Python's
// euc_jisx0213 for the same Shift_JIS input.
struct Difference {
  const char* sjis;
  const char* python;  // "-": the codec cannot encode the character
  const char* ours;
  const char* why;
};
const Difference kEucDifferences[] = {
    {"5C", "-", "5C",
     "Python's Shift_JISX0213 reads 0x5C as YEN SIGN, which its EUC cannot "
     "encode; here the byte is ASCII and copied"},
    {"7E", "-", "7E",
     "Python reads 0x7E as OVERLINE, likewise unencodable; copied here"},
    {"81 5F", "5C", "A1 C0",
     "Python decodes 1-1-32 as U+005C and encodes that as ASCII; the JIS "
     "code is kept here, so the character survives the trip back"},
    {"81 B0", "7E", "A2 B2",
     "Python decodes 1-2-18 as U+007E and encodes that as ASCII; the JIS "
     "code is kept here"},
    // Half-width katakana (every byte 0xA1-0xDF; these rows are samples,
    // the rest is checked by the rule below): Python writes them behind
    // SS2, the library widens them while reading.
    {"B1", "8E B1", "A5 A2", "half-width katakana are widened"},
    {"DE", "8E DE", "A1 AB", "half-width katakana are widened"},
    {"DF", "8E DF", "A1 AC", "half-width katakana are widened"},
};

bool is_half_width_katakana(const std::string& sjis) {
  return sjis.size() == 1 && static_cast<unsigned char>(sjis[0]) >= 0xA1 &&
         static_cast<unsigned char>(sjis[0]) <= 0xDF;
}

TEST_P(SjisToEuc, AgreesWithPythonOnJisX0213) {
  const auto lines = read_fixture("jisx0213.txt");
  ASSERT_GT(lines.size(), 11000u);
  int compared = 0;
  for (const FixtureLine& line : lines) {
    const std::string ours = convert(zk().SjisToEuc, line.from).out;
    const Difference* difference = nullptr;
    for (const Difference& d : kEucDifferences) {
      if (unhex(d.sjis) == line.from) difference = &d;
    }
    if (difference != nullptr) {
      // The table still describes both sides.
      const std::string python = std::string(difference->python) == "-"
                                     ? std::string()
                                     : unhex(difference->python);
      EXPECT_EQ(hex(line.to), hex(python)) << difference->why;
      EXPECT_EQ(hex(ours), hex(unhex(difference->ours))) << difference->why;
      continue;
    }
    if (is_half_width_katakana(line.from)) {
      // Python: SS2 and the byte. Here: one full-width character.
      EXPECT_EQ(hex(line.to), hex("\x8E" + line.from));
      ASSERT_EQ(ours.size(), 2u) << hex(line.from);
      EXPECT_GE(static_cast<unsigned char>(ours[0]), 0xA1) << hex(line.from);
      EXPECT_GE(static_cast<unsigned char>(ours[1]), 0xA1) << hex(line.from);
      continue;
    }
    ++compared;
    EXPECT_EQ(hex(ours), hex(line.to)) << "Shift_JIS " << hex(line.from);
    // And Python's EUC-JP reads back to the same Shift_JIS.
    EXPECT_EQ(hex(convert(zk().EucToSjis, line.to).out), hex(line.from))
        << "EUC-JP " << hex(line.to);
  }
  EXPECT_GT(compared, 11000);
}

// JIS X 0212 behind SS3 against Python's euc_jp, read as Shift_JISX0213 by
// shift_jisx0213. The library maps JIS X 0212 cells 1-93 of each row; the
// 94th cell (byte 0xFE) has no column and reads as '?'.
const struct {
  const char* euc;
  const char* why;
} kX0212Differences[] = {
    {"8F EA B2",
     "U+9B2D: the library's Shift_JIS X 0213 code 0xEFBD carries no Unicode "
     "value, so no JIS X 0212 character reaches it"},
};

TEST_P(EucToSjis, AgreesWithPythonOnJisX0212) {
  const auto lines = read_fixture("x0212.txt");
  ASSERT_GT(lines.size(), 5000u);
  for (const FixtureLine& line : lines) {
    const std::string ours = convert(zk().EucToSjis, line.from).out;
    bool differs = static_cast<unsigned char>(line.from[2]) == 0xFE;
    for (const auto& d : kX0212Differences) {
      if (unhex(d.euc) == line.from) differs = true;
    }
    const std::string expected =
        differs || line.to.empty() ? std::string("?") : line.to;
    EXPECT_EQ(hex(ours), hex(expected)) << "EUC-JP " << hex(line.from);
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, SjisToEuc, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, EucToSjis, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, EucConverters, testing::ValuesIn(kTiers));

}  // namespace
