// The Shift_JIS character primitives and table readers, called through the
// exported interface.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support/guarded.h"
#include "support/sjis_codes.h"
#include "support/zenkode_api.h"

namespace {

using zktest::zk;

using zktest::for_each_double_byte;
using zktest::is_lead;
using zktest::is_trail;

TEST(Version, Is122) { EXPECT_EQ(zk().GetZenkodeVersion(), 122); }

// Each case reads one character from the start of bytes and checks both the code returned and the
// length written through the pointer. B6 DE gives 0x834B with length 2 because the mark merges
// into the kana, while B1 DE gives 0x8341 with length 1 and leaves the mark for the next read. A
// lone lead byte 0x88 gives 0x8800 with length 2, taking the terminator as its trail, and empty
// text gives 0 with length 1.
TEST(GetSjis, Cases) {
  struct Case {
    std::string bytes;
    unsigned code;
    int length;
  };
  const Case cases[] = {
      {"\xB6\xDE", 0x834B, 2}, {"\xB1\xDE", 0x8341, 1},
      {"\xCA\xDF", 0x8370, 2}, {"\xDC\xDE", 0x8492, 2},
      {"\xDC\xDF", 0x8492, 2}, {"\xB2\xDE", 0x8493, 2},
      {"\xDE\xDE", 0x814A, 1}, {"\xDF", 0x814B, 1},
      {"A", 0x41, 1},          {"\x88\x9F", 0x889F, 2},
      {"\x81\x20", 0x8120, 2}, {"\x88", 0x8800, 2},
      {"\x80", 0x80, 1},       {"\xA0", 0xA0, 1},
      {"\xFD", 0xFD, 1},       {"", 0, 1},
      {"\xB1", 0x8341, 1},     {"\xF0\x40", 0xF040, 2},
  };
  for (const Case& c : cases) {
    // Seeded with -7 so that a call which never stores a length fails the length check instead of
    // matching by chance.
    int length = -7;
    EXPECT_EQ(zk()._getsjis(c.bytes.c_str(), &length), c.code) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
  // A lone sound mark after an unvoiceable kana reads as its own character.
  int length = 0;
  // Adding 1 to the literal points at its DE byte, so the read starts on the mark that the B1 DE
  // case above left behind; it must come out as 0x814A, the full-width mark.
  EXPECT_EQ(zk()._getsjis("\xB1\xDE" + 1, &length), 0x814Au);
}

// Loops over all 256 first bytes; 0 yields empty text, so the terminator itself is the byte read.
// A lead byte must give b0 << 8 with length 2, its trail being the terminator, so nothing past it
// is touched. For every other byte only the length 1 is checked.
TEST(GetSjis, NeverReadsPastTheTerminator) {
  // Every first byte, directly before the terminator at the end of the
  // readable memory.
  for (unsigned b0 = 0; b0 <= 0xFF; ++b0) {
    const auto text = zktest::GuardedText::bytes(
        b0 == 0 ? std::string() : std::string(1, static_cast<char>(b0)));
    int length = 0;
    const unsigned code = zk()._getsjis(text.chars(), &length);
    if (is_lead(b0)) {
      EXPECT_EQ(code, b0 << 8);
      EXPECT_EQ(length, 2);
    } else {
      EXPECT_EQ(length, 1) << b0;
    }
  }
}

// Each case writes into a buffer prefilled with '#' and checks the returned count, the stored
// bytes, and that the byte after them is still '#'. Code 0 is stored as the single byte "?",
// 0x8100 as two bytes whose second is zero, and 0x1889F as 88 9F because its high bits are
// dropped.
TEST(SetMbyte, Cases) {
  struct Case {
    unsigned code;
    std::string stored;
  };
  const Case cases[] = {
      {0x889F, "\x88\x9F"},
      {0x41, "A"},
      {0, "?"},
      {0x8100, std::string("\x81\0", 2)},
      {0x1889F, "\x88\x9F"},  // only the low 16 bits count
  };
  for (const Case& c : cases) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(zk()._setmbyte(out, c.code), static_cast<int>(c.stored.size()));
    EXPECT_EQ(std::string(out, c.stored.size()), c.stored);
    EXPECT_EQ(out[c.stored.size()], '#') << "stored a terminator";
  }
  // With a null buffer only the length comes back: 2 for a double-byte code, and 1 for code 0,
  // which would be stored as "?".
  EXPECT_EQ(zk()._setmbyte(nullptr, 0x889F), 2);
  EXPECT_EQ(zk()._setmbyte(nullptr, 0), 1);
}

// Each case checks the JIS value and plane from _sjis2jis, the same value with a null plane
// pointer, and _jis2sjis back again. 0x8140 and 0xF040 both map to 0x2121, on planes 1 and 2, so
// the plane alone tells them apart.
TEST(SjisJis, Cases) {
  struct Case {
    unsigned sjis, jis;
    int plane;
  };
  const Case cases[] = {
      {0x8140, 0x2121, 1}, {0x889F, 0x3021, 1}, {0xEFFC, 0x7E7E, 1},
      {0xF040, 0x2121, 2}, {0xF09F, 0x2821, 2}, {0xF49F, 0x6E21, 2},
      {0xF59F, 0x7021, 2}, {0xFCFC, 0x7E7E, 2}, {0xF340, 0x2D21, 2},
  };
  for (const Case& c : cases) {
    int plane = 0;
    EXPECT_EQ(zk()._sjis2jis(c.sjis, &plane), c.jis) << std::hex << c.sjis;
    EXPECT_EQ(plane, c.plane) << std::hex << c.sjis;
    EXPECT_EQ(zk()._sjis2jis(c.sjis, nullptr), c.jis);
    EXPECT_EQ(zk()._jis2sjis(c.jis, c.plane), c.sjis) << std::hex << c.jis;
  }
  // Plane-2 rows without a Shift_JIS form.
  for (unsigned jis : {0x2221u, 0x2621u, 0x2B7Eu, 0x3021u, 0x6D21u}) {
    EXPECT_EQ(zk()._jis2sjis(jis, 2), 0u) << std::hex << jis;
  }
  // Any plane number but 2 means plane 1.
  EXPECT_EQ(zk()._jis2sjis(0x3021, 0), 0x889Fu);
  EXPECT_EQ(zk()._jis2sjis(0x3021, 7), 0x889Fu);
}

// Every well-formed double-byte code must land on plane 2 from 0xF000 up and on plane 1 below,
// with both JIS bytes in 0x21–0x7E, and must round-trip exactly. The seen set of (plane, JIS)
// pairs reaching 11280 entries shows that no two codes share a position.
TEST(SjisJis, ExactInversesOverEveryDoubleByteCode) {
  std::set<std::pair<int, unsigned>> seen;
  for_each_double_byte([&](unsigned code) {
    int plane = 0;
    const unsigned jis = zk()._sjis2jis(code, &plane);
    ASSERT_EQ(plane, code >= 0xF000 ? 2 : 1);
    ASSERT_GE(jis >> 8, 0x21u);
    ASSERT_LE(jis >> 8, 0x7Eu);
    ASSERT_GE(jis & 0xFF, 0x21u);
    ASSERT_LE(jis & 0xFF, 0x7Eu);
    ASSERT_EQ(zk()._jis2sjis(jis, plane), code) << std::hex << code;
    seen.insert({plane, jis});
  });
  EXPECT_EQ(seen.size(), 11280u);
  // Plane 1 is all 94 rows; plane 2 exactly rows 1, 3-5, 8, 12-15, 78-94.
  std::set<unsigned> plane2_rows;
  for (const auto& [plane, jis] : seen) {
    // The row is the high byte minus 0x20, so 0x21 is row 1 and 0x7E is row 94.
    if (plane == 2) plane2_rows.insert((jis >> 8) - 0x20);
  }
  const std::set<unsigned> expected = {1,  3,  4,  5,  8,  12, 13, 14, 15,
                                       78, 79, 80, 81, 82, 83, 84, 85, 86,
                                       87, 88, 89, 90, 91, 92, 93, 94};
  EXPECT_EQ(plane2_rows, expected);
}

TEST(X0212, Cases) {
  // Maps a JIS X 0212 code to its expected Shift_JIS code; 0 means the conversion finds none.
  const std::map<unsigned, unsigned> cases = {
      {0x3021, 0xF041}, {0x3121, 0xF06B}, {0x2221, 0},      {0x6D7E, 0},
      {0x6457, 0xFAFB}, {0x6059, 0},      {0x4247, 0xEB5F},
  };
  for (const auto& [x0212, sjis] : cases) {
    EXPECT_EQ(zk()._x0212_2sjis(x0212), sjis) << std::hex << x0212;
  }
}

TEST(X0212, EveryMappedKanjiIsOneJisX0208Lacks) {
  int plane1 = 0, plane2 = 0;
  // Scans all 65536 inputs; each nonzero result must be classed as SJC_X0213_KANJI3 or
  // SJC_X0213_KANJI4, and the two tallies are checked.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const unsigned sjis = zk()._x0212_2sjis(code);
    if (sjis == 0) continue;
    const int cls = zk()._isszenkode(sjis);
    if (cls == SJC_X0213_KANJI3)
      ++plane1;
    else if (cls == SJC_X0213_KANJI4)
      ++plane2;
    else
      ADD_FAILURE() << std::hex << code << " -> " << sjis << " class " << cls;
  }
  EXPECT_EQ(plane1, 1025);
  EXPECT_EQ(plane2, 1683);
}

TEST(Classes, Cases) {
  // 0 is expected both for well-formed codes without a class, such as 0x9873 and 0x879F, and for
  // single bytes or bad trails such as 0x41, 0x817F and 0x8100.
  const std::map<unsigned, int> cases = {
      {0x889F, 0x01},   {0x9872, 0x01}, {0x9873, 0},    {0x9874, 0x04},
      {0x989F, 0x02},   {0xEAA5, 0},    {0xEFF7, 0x04}, {0xF040, 0x08},
      {0xFCF4, 0x08},   {0xFCF5, 0},    {0x8140, 0x10}, {0x8540, 0x40},
      {0x82FA, 0x1000}, {0x879F, 0},    {0x817F, 0},    {0x41, 0},
      {0x889E, 0},      {0x989E, 0},    {0xEFF8, 0},    {0x8100, 0},
  };
  for (const auto& [code, cls] : cases) {
    EXPECT_EQ(zk()._isszenkode(code), cls) << std::hex << code;
  }
}

TEST(Classes, AgreeWithTheUnicodeTableOverTheWholeDomain) {
  // A code is unassigned (class 0 or SJC_UNASSIGNED) exactly when it has no
  // Unicode value; GETA MARK itself (0x81AC) is assigned.
  const std::set<int> values = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x40, 0x1000};
  std::map<int, int> counts;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const int cls = zk()._isszenkode(code);
    ASSERT_TRUE(values.count(cls)) << std::hex << code;
    // Codes below 0x100 have high byte 0, which is not a lead, so every single byte must be class
    // 0 here.
    if (!is_lead(code >> 8) || !is_trail(code & 0xFF)) {
      ASSERT_EQ(cls, 0) << std::hex << code;
      continue;
    }
    ++counts[cls];
    const bool unassigned = cls == 0 || cls == SJC_UNASSIGNED;
    // A well-formed code counts as unassigned exactly when it reads back as U+3013; 0x81AC is
    // excluded because it is the code that really stands for U+3013.
    const bool geta = zk()._sjis2unicode(code) == 0x3013 && code != 0x81AC;
    EXPECT_EQ(unassigned, geta) << std::hex << code;
  }
  EXPECT_EQ(counts[0] + counts[SJC_UNASSIGNED], 57);
  EXPECT_EQ(counts[SJC_X0208_KANJI1], 2965);
  EXPECT_EQ(counts[SJC_X0208_KANJI2], 3390);
  EXPECT_EQ(counts[SJC_X0208_NONKANJI], 524);
  // The JIS X 0208 mask picks out exactly JIS X 0208's 6,879 characters.
  EXPECT_EQ(counts[SJC_X0208_KANJI1] + counts[SJC_X0208_KANJI2] +
                counts[SJC_X0208_NONKANJI],
            6879);
}

TEST(Pullout, CasesAndMembership) {
  EXPECT_EQ(zk()._isx0208pullout(0x88A0), 1);
  EXPECT_EQ(zk()._isx0208pullout(0x889F), 0);
  EXPECT_EQ(zk()._isx0208pullout(0xEAA4), 1);
  EXPECT_EQ(zk()._isx0208pullout(0x41), 0);
  // Scans the full 16-bit range, counts the codes reported as pullouts, and requires each one to
  // carry one of the two JIS X 0208 kanji class bits.
  int members = 0;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    if (zk()._isx0208pullout(code) == 0) continue;
    ++members;
    EXPECT_TRUE(zk()._isszenkode(code) & (SJC_X0208_KANJI1 | SJC_X0208_KANJI2))
        << std::hex << code;
  }
  EXPECT_EQ(members, 188);
}

TEST(SjisUnicode, Cases) {
  // 0 means no mapping, as for 0x80, 0xA0, 0xFD, a lone lead 0x81, and the bad trail in 0x8220.
  // Three codes (0x8145, 0x82F5, 0xF040) all give U+30FB, and the reverse map below picks 0x8145.
  const std::map<unsigned, unsigned> to_unicode = {
      {0x41, 0x41},     {0x5C, 0x5C},     {0x7E, 0x7E},     {0xB1, 0xFF71},
      {0xDF, 0xFF9F},   {0x80, 0},        {0xA0, 0},        {0xFD, 0},
      {0x81, 0},        {0x8140, 0x3000}, {0x889F, 0x4E9C}, {0x879F, 0x3013},
      {0x8145, 0x30FB}, {0x82F5, 0x30FB}, {0xF040, 0x30FB}, {0x815F, 0xFF3C},
      {0x8220, 0},      {0x0100, 0},
  };
  for (const auto& [sjis, unit] : to_unicode) {
    EXPECT_EQ(zk()._sjis2unicode(sjis), unit) << std::hex << sjis;
  }
  // U+00A5 and U+005C both give 0x5C, and 0x10041 gives 0x41, so only the low 16 bits of the unit
  // are used.
  const std::map<unsigned, unsigned> to_sjis = {
      {0x5C, 0x5C}, {0xA5, 0x5C},     {0xFF3C, 0x815F}, {0x2225, 0x8161},
      {0x2016, 0},  {0x30FB, 0x8145}, {0x31F0, 0},      {0xF8F1, 0xFD},
      {0xD800, 0},  {0x3042, 0x82A0}, {0xFF71, 0xB1},   {0x80, 0x80},
      {0xFFFD, 0},  {0x2015, 0x815C}, {0x2014, 0},      {0x10041, 0x41},
  };
  for (const auto& [unit, sjis] : to_sjis) {
    EXPECT_EQ(zk()._unicode2sjis(unit), sjis) << std::hex << unit;
  }
}

TEST(SjisUnicode, EveryCodeUnitMapsToAWholeCode) {
  // No code unit maps into the gap 0x0100-0x813F, and a double-byte code
  // found for a unit reads back as that unit unless it is one of the
  // deliberate one-way entries.
  const std::set<unsigned> one_way = {0x00A2, 0x00A3, 0x00A5, 0x00AC,
                                      0x00B5, 0x2211, 0x0080, 0xF8F0,
                                      0xF8F1, 0xF8F2, 0xF8F3};
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    const unsigned sjis = zk()._unicode2sjis(unit);
    ASSERT_FALSE(sjis >= 0x100 && sjis < 0x8140) << std::hex << unit;
    // Units without a code, and one-way units such as U+00A5, whose 0x5C reads back as U+005C, are
    // skipped; every other unit must read back unchanged.
    if (sjis == 0 || one_way.count(unit)) continue;
    EXPECT_EQ(zk()._sjis2unicode(sjis), unit) << std::hex << unit;
  }
}

}  // namespace
