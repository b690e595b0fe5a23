// The generated character tables, read directly: known entries of each table,
// and properties that tie the tables to one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>

#include "support/sjis_codes.h"
#include "zenkode/tables/tables.h"

namespace {

namespace t = zenkode::tables;
using u16 = std::uint16_t;

using zktest::for_each_double_byte;
using zktest::is_lead;
using zktest::is_trail;

std::size_t trail_column(unsigned trail) {
  return trail <= 0x7E ? trail - 0x40 : trail - 0x41;
}
// Leads 0x81..0x9F give rows 0..30 and 0xE0..0xFC give 31..59, closing the gap between the two
// lead ranges.
std::size_t lead_row(unsigned lead) {
  return lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
}

// The table holds 188 entries per lead row, so 0x889F reads index 7 * 188 + 94 = 1410; 0 means no
// character.
u16 sjis2unicode(unsigned code) {
  return t::sjis2unicode_table[lead_row(code >> 8) * 188 +
                               trail_column(code & 0xFF)];
}

// A null page means nothing in that block of 256 units writes, so the whole block gives 0 without
// an array behind it.
u16 unicode2sjis(unsigned unit) {
  const u16* page = t::unicode2sjis_pages[unit >> 8];
  return page ? page[unit & 0xFF] : 0;
}

// Rows start at JIS byte 0x30 with 93 cells from 0x21, so 0x6457 reads index 52 * 93 + 54 = 4890.
u16 x0212(unsigned code) {
  return t::x0212_2sjis_table[((code >> 8) - 0x30) * 93 +
                              ((code & 0xFF) - 0x21)];
}

// Three sections of one array, each at its own offset: 0x8790..0x879C as 13 consecutive entries,
// leads 0xED and 0xEE as 188-wide rows, and any other code as rows counted from lead 0xFA; the
// tests pass only codes from these three ranges.
u16 winsjis(unsigned code) {
  const unsigned lead = code >> 8;
  if (code >= 0x8790 && code <= 0x879C) {
    return t::winsjis_remap_table[t::winsjis_nec13_offset + (code - 0x8790)];
  }
  if (lead == 0xED || lead == 0xEE) {
    return t::winsjis_remap_table[t::winsjis_necsel_offset +
                                  (lead - 0xED) * 188 +
                                  trail_column(code & 0xFF)];
  }
  return t::winsjis_remap_table[t::winsjis_ibm_offset + (lead - 0xFA) * 188 +
                                trail_column(code & 0xFF)];
}

// Class of a kanji code by range, as the class routine decides it.
unsigned kanji_class(unsigned code) {
  // Boundaries are inclusive and leave gaps, such as 0x889E, which lies between the 0x04 range
  // ending at 0x889D and the 0x01 range starting at 0x889F, and so gets class 0.
  if (code >= 0x889F && code <= 0x9872) return 0x01;
  if (code >= 0x989F && code <= 0xEAA4) return 0x02;
  if ((code >= 0x87A0 && code <= 0x889D) ||
      (code >= 0x9874 && code <= 0x989D) ||
      (code >= 0xEAA6 && code <= 0xEFF7)) {
    return 0x04;
  }
  if (code >= 0xF040 && code <= 0xFCF4) return 0x08;
  return 0;
}

// A key and its expected table value, where a value of 0 expects no entry.
struct Entry {
  unsigned key;
  unsigned value;
};

// Two readings have special meaning here: 0 marks an unassigned code, and 0x30FB is shared by
// codes whose character has no single BMP reading, so only 0x8145 holds it as its own character.
TEST(Sjis2UnicodeTable, KnownEntries) {
  const Entry cases[] = {
      {0x8140, 0x3000},
      {0x889F, 0x4E9C},
      {0x8145, 0x30FB},  // its own middle
                         // dot
      {0x82F5, 0x30FB},  // a character of two code points
      {0xF040, 0x30FB},  // beyond the BMP
      {0xEBA2, 0x30FB},  // kept out of the repertoire
      {0x879F, 0},       // added only in 2004
      {0x82FA, 0},
      {0xFCF5, 0},
      {0x815C, 0x2015},
      {0x815F, 0xFF3C},
      {0x8160, 0xFF5E},
      {0x8161, 0x2225},
      {0x817C, 0xFF0D},
      {0x81AF, 0x002D},
      {0x81B0, 0x007E},
      {0x81D2, 0x2225},
      {0xFCF4, 0x30FB},
      {0xEFF7, 0x9FA2},
  };
  for (const Entry& c : cases) {
    EXPECT_EQ(sjis2unicode(c.key), c.value) << std::hex << c.key;
  }
}

TEST(Unicode2SjisPages, KnownEntries) {
  const Entry cases[] = {
      {0x0000, 0},      {0x0041, 0x41},   {0x005C, 0x5C},   {0x007E, 0x7E},
      {0x00A5, 0x5C},   {0x0080, 0x80},   {0x00A2, 0x8191}, {0xFFE0, 0x8191},
      {0xFF3C, 0x815F}, {0x2225, 0x8161}, {0x2016, 0},      {0x2015, 0x815C},
      {0x2014, 0},      {0x30FB, 0x8145}, {0x31F0, 0},      {0xF8F0, 0xA0},
      {0xF8F1, 0xFD},   {0xF8F3, 0xFF},   {0xD800, 0},      {0xFF61, 0xA1},
      {0xFF9F, 0xDF},   {0x3042, 0x82A0}, {0x4E9C, 0x889F}, {0xFFFD, 0},
      {0x2211, 0x83B0}, {0x00B5, 0x83CA}, {0x69EA, 0},      {0xFA30, 0},
  };
  for (const Entry& c : cases) {
    EXPECT_EQ(unicode2sjis(c.key), c.value) << std::hex << "U+" << c.key;
  }
  // These two blocks have no entry at all, so their page pointer is null rather than pointing to a
  // page of zeros.
  EXPECT_EQ(t::unicode2sjis_pages[0x31], nullptr);
  EXPECT_EQ(t::unicode2sjis_pages[0xD8], nullptr);
}

TEST(Base64ValueTable, KnownEntries) {
  const Entry cases[] = {{'A', 0},    {'Z', 25},   {'a', 26}, {'z', 51},
                         {'0', 52},   {'9', 61},   {'+', 62}, {'/', 63},
                         {'=', 0xFF}, {'-', 0xFF}, {0, 0xFF}, {0x7F, 0xFF}};
  for (const Entry& c : cases) {
    EXPECT_EQ(t::base64_value_table[c.key], c.value) << std::hex << c.key;
  }
  // The alphabet and the value table are inverses of each other.
  for (unsigned v = 0; v < 64; ++v) {
    // The cast to unsigned char keeps the index in 0..255 even where char is signed.
    EXPECT_EQ(t::base64_value_table[static_cast<unsigned char>(
                  t::utf7_alphabet_table[v])],
              v);
  }
  // The 64 alphabet characters are followed by a terminator, so the table can also be read as a
  // string.
  EXPECT_EQ(t::utf7_alphabet_table[64], '\0');
}

// Classes run from 0 to 3; among these cases only '+' gets 3, and backslash, tilde, DEL and
// control bytes other than tab get 0.
TEST(Utf7ClassTable, KnownEntries) {
  const Entry cases[] = {{'@', 1},  {'A', 1},  {'\t', 1}, {' ', 1},
                         {'?', 1},  {'\'', 1}, {'!', 2},  {'~' - 1, 2},
                         {'[', 2},  {'+', 3},  {'\\', 0}, {'~', 0},
                         {0x7F, 0}, {0, 0},    {0x1B, 0}};
  for (const Entry& c : cases) {
    EXPECT_EQ(t::utf7_class_table[c.key], c.value) << std::hex << c.key;
  }
}

// Indexing from lead 0x81 alone is enough, since the table ends before lead 0xE0.
TEST(SjisplaneTable, KnownEntries) {
  const auto plane = [](unsigned code) {
    return t::sjisplane_table[((code >> 8) - 0x81) * 188 +
                              trail_column(code & 0xFF)];
  };
  const Entry cases[] = {{0x8140, 0x10}, {0x81AC, 0x10},   {0x81AD, 0x40},
                         {0x8540, 0x40}, {0x82FA, 0x1000}, {0x84BE, 0x10},
                         {0x84BF, 0x40}, {0x879E, 0x40},   {0x879C, 0x1000},
                         {0x8793, 0x40}};
  for (const Entry& c : cases) {
    EXPECT_EQ(plane(c.key), c.value) << std::hex << c.key;
  }
  // The table ends at 0x879E: 6 * 188 + 93 + 1 = 1222 entries.
  EXPECT_EQ(std::size(t::sjisplane_table),
            ((0x87u - 0x81) * 188 + trail_column(0x9E) + 1));
}

TEST(X0208PulloutTable, KnownEntries) {
  const auto begin = std::begin(t::x0208pullout_table);
  const auto end = std::end(t::x0208pullout_table);
  const Entry cases[] = {
      {0x88A0, 1}, {0x889F, 0}, {0xEAA4, 1}, {0x9FF3, 1}, {0x9FF4, 0}};
  for (const Entry& c : cases) {
    // Membership by linear search; the value field only says whether the code should be present.
    EXPECT_EQ(std::find(begin, end, c.key) != end, c.value != 0)
        << std::hex << c.key;
  }
  EXPECT_TRUE(std::is_sorted(begin, end));
  EXPECT_EQ(t::x0208pullout_table[0], 0x88A0);
}

// All three tables are indexed by byte - 0xA1; a 0 in the dakuten or handakuten table means the
// byte has no combined form.
TEST(HankanaTables, KnownEntries) {
  struct Case {
    unsigned byte;
    unsigned plain, dakuten, handakuten;
  };
  const Case cases[] = {
      {0xA1, 0x8142, 0, 0},           {0xB1, 0x8341, 0, 0},
      {0xB3, 0x8345, 0x8394, 0},      {0xB6, 0x834A, 0x834B, 0x8397},
      {0xCA, 0x836E, 0x836F, 0x8370}, {0xDC, 0x838F, 0x8492, 0x8492},
      {0xB2, 0x8343, 0x8493, 0},      {0xA6, 0x8392, 0x8495, 0},
      {0xDE, 0x814A, 0, 0},           {0xDF, 0x814B, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t::hankana_table[c.byte - 0xA1], c.plain) << std::hex << c.byte;
    EXPECT_EQ(t::hankana_dakuten_table[c.byte - 0xA1], c.dakuten)
        << std::hex << c.byte;
    EXPECT_EQ(t::hankana_handakuten_table[c.byte - 0xA1], c.handakuten)
        << std::hex << c.byte;
  }
}

TEST(X0212Table, KnownEntries) {
  const Entry cases[] = {{0x3021, 0xF041},
                         {0x3121, 0xF06B},
                         {0x6457, 0xFAFB},
                         {0x6059, 0},
                         {0x4247, 0xEB5F}};
  for (const Entry& c : cases) {
    EXPECT_EQ(x0212(c.key), c.value) << std::hex << c.key;
  }
  // Cell 0x7E has no column: 0x6D7D is the last entry.
  EXPECT_EQ(std::size(t::x0212_2sjis_table),
            ((0x6Du - 0x30) * 93 + (0x7D - 0x21) + 1));
}

TEST(Plane2LeadTable, GivesTheRowOfEachHalf) {
  // Lead byte, trail byte, JIS row byte of plane 2.
  struct Case {
    unsigned lead, trail, row;
  };
  const Case cases[] = {{0xF0, 0x40, 0x21}, {0xF0, 0x9F, 0x28},
                        {0xF1, 0x40, 0x23}, {0xF1, 0x9F, 0x24},
                        {0xF2, 0x40, 0x25}, {0xF2, 0x9F, 0x2C},
                        {0xF3, 0x40, 0x2D}, {0xF3, 0x9F, 0x2E},
                        {0xF4, 0x40, 0x2F}, {0xF4, 0x9F, 0x6E}};
  for (const Case& c : cases) {
    const bool upper = c.trail > 0x9E;
    // Each lead 0xF0..0xF4 has two entries, the second for trails above 0x9E.
    const unsigned v = t::plane2_lead_table[(c.lead - 0xF0) * 2 + upper];
    const unsigned row =
        (v <= 0x9F ? 2 * (v - 0x71) + 1 : 2 * (v - 0xB1) + 1) + upper;
    EXPECT_EQ(row, c.row) << std::hex << c.lead << ' ' << c.trail;
  }
}

TEST(WinsjisRemapTable, KnownEntries) {
  const Entry cases[] = {
      {0x8790, 0x81E0}, {0x8794, 0x83B0}, {0x879C, 0x81BE}, {0xED40, 0xEDB5},
      {0xFA5C, 0xEDB5}, {0xFA40, 0x86B3}, {0xFA49, 0x86BC}, {0xFA4A, 0x8754},
      {0xFA54, 0x81CA}, {0xFA55, 0},      {0xFA57, 0},      {0xED69, 0xF162},
      {0xFA86, 0xF162}, {0xEE84, 0xF964}, {0xFBA0, 0xF964}, {0xFC4B, 0xEFF0},
  };
  for (const Entry& c : cases) {
    EXPECT_EQ(winsjis(c.key), c.value) << std::hex << c.key;
  }
  // 0xFC4B is the last entry: its index past the IBM offset is 2 * 188 + column 11 = 387, so the
  // size is that offset plus 388.
  EXPECT_EQ(std::size(t::winsjis_remap_table),
            t::winsjis_ibm_offset + 2 * 188 + 12);
}

// Codes that share their reading with another code that wins the reverse
// direction.
bool tie_loser(unsigned code) {
  return code == 0x81AD || code == 0x81AE || code == 0x81AF || code == 0x81B0 ||
         code == 0x81D2;
}

TEST(Sjis2UnicodeTable, EveryReadingWritesBackToItsCode) {
  int checked = 0;
  for_each_double_byte([&](unsigned code) {
    const u16 unit = sjis2unicode(code);
    // Unassigned codes, and placeholder readings other than 0x8145's own, are skipped, since many
    // codes share those and cannot all write back.
    if (unit == 0 || (unit == 0x30FB && code != 0x8145)) return;
    ++checked;
    if (tie_loser(code)) {
      // The single byte wins over the forms of ASCII characters, 0x8161 over
      // 0x81D2.
      EXPECT_EQ(unicode2sjis(unit), unit < 0x80 ? unit : 0x8161u)
          << std::hex << code;
    } else {
      EXPECT_EQ(unicode2sjis(unit), code) << std::hex << code << " U+" << unit;
    }
  });
  EXPECT_EQ(checked, 10722 + 10);
}

TEST(Sjis2UnicodeTable, EmptyExactlyWhereNoCharacterIsAssigned) {
  for_each_double_byte([](unsigned code) {
    bool assigned;
    // Codes up to 0x879E are judged by the plane table, where 0x1000 marks an unassigned code;
    // later codes are judged by kanji_class's ranges.
    if (code <= 0x879E) {
      assigned = t::sjisplane_table[((code >> 8) - 0x81) * 188 +
                                    trail_column(code & 0xFF)] != 0x1000;
    } else {
      assigned = kanji_class(code) != 0;
    }
    EXPECT_EQ(sjis2unicode(code) != 0, assigned) << std::hex << code;
  });
}

TEST(Unicode2SjisPages, EveryDoubleByteCodeReadsBackExceptTheExtras) {
  // Units written as a code that reads as another character.
  const std::set<unsigned> extras = {0x00A2, 0x00A3, 0x00AC, 0x00B5, 0x2211};
  // Units that write as a single byte other than themselves.
  const std::set<unsigned> single_extras = {0x00A5, 0xF8F0, 0xF8F1, 0xF8F2,
                                            0xF8F3};
  std::set<const u16*> pages;
  int nonzero = 0;
  for (unsigned high = 0; high < 0x100; ++high) {
    const u16* page = t::unicode2sjis_pages[high];
    if (!page) continue;
    // Each non-null page must be its own array, because two blocks sharing one page would write
    // the same codes.
    EXPECT_TRUE(pages.insert(page).second)
        << "page shared: " << std::hex << high;
    bool any = false;
    for (unsigned low = 0; low < 0x100; ++low) {
      const unsigned unit = high << 8 | low;
      const u16 code = page[low];
      if (code == 0) continue;
      any = true;
      ++nonzero;
      // Values from 0x8140 up are double-byte codes, and anything below them must be a single
      // byte.
      if (code >= 0x8140) {
        ASSERT_TRUE(is_lead(code >> 8) && is_trail(code & 0xFF))
            << std::hex << unit;
        if (!extras.count(unit)) {
          EXPECT_EQ(sjis2unicode(code), unit) << std::hex << unit;
        }
      } else {
        EXPECT_LT(code, 0x100) << std::hex << "U+" << unit;
        const bool itself = unit < 0x81 && code == unit;
        // Halfwidth katakana shift by 0xFEC0, so U+FF61 writes as 0xA1 and U+FF9F as 0xDF.
        const bool halfwidth =
            unit >= 0xFF61 && unit <= 0xFF9F && code == unit - 0xFEC0;
        EXPECT_TRUE(itself || halfwidth || single_extras.count(unit))
            << std::hex << "U+" << unit;
      }
    }
    EXPECT_TRUE(any) << "empty page " << std::hex << high;
  }
  EXPECT_EQ(pages.size(), 130u);
}

TEST(X0208PulloutTable, EveryCodeIsAJisX0208Kanji) {
  for (u16 code : t::x0208pullout_table) {
    EXPECT_TRUE(kanji_class(code) == 0x01 || kanji_class(code) == 0x02)
        << std::hex << code;
    const u16 unit = sjis2unicode(code);
    EXPECT_TRUE(unit >= 0x4E00 && unit <= 0x9FFF) << std::hex << code;
  }
}

TEST(X0212Table, EveryCodeIsAKanjiJisX0208Lacks) {
  int plane1 = 0, plane2 = 0;
  for (u16 code : t::x0212_2sjis_table) {
    if (code == 0) continue;
    const unsigned cls = kanji_class(code);
    EXPECT_TRUE(cls == 0x04 || cls == 0x08) << std::hex << code;
    plane1 += cls == 0x04;
    plane2 += cls == 0x08;
    const u16 unit = sjis2unicode(code);
    EXPECT_TRUE((unit >= 0x3400 && unit <= 0x9FFF) ||
                (unit >= 0xF900 && unit <= 0xFAFF))
        << std::hex << code;
  }
  EXPECT_EQ(plane1, 1025);
  EXPECT_EQ(plane2, 1683);
}

TEST(WinsjisRemapTable, EveryReplacementReadsAsACharacter) {
  for (u16 code : t::winsjis_remap_table) {
    if (code == 0) continue;
    ASSERT_TRUE(is_lead(code >> 8) && is_trail(code & 0xFF))
        << std::hex << code;
    // A replacement must be a real character, so neither 0 nor the shared placeholder 0x30FB is
    // accepted.
    EXPECT_NE(sjis2unicode(code), 0) << std::hex << code;
    EXPECT_NE(sjis2unicode(code), 0x30FB) << std::hex << code;
  }
  // Code page 932 places the same kanji at 0xFA5C on and at 0xED40 on.
  const std::size_t shared = 2 * 188 + 12 - trail_column(0x5C);
  for (std::size_t i = 0; i < shared; ++i) {
    EXPECT_EQ(
        t::winsjis_remap_table[t::winsjis_ibm_offset + trail_column(0x5C) + i],
        t::winsjis_remap_table[t::winsjis_necsel_offset + i])
        << i;
  }
}

TEST(HankanaTables, CombinedFormsAreFullWidthKatakana) {
  // 63 entries, for the bytes 0xA1 through 0xDF.
  for (unsigned i = 0; i < 63; ++i) {
    EXPECT_NE(sjis2unicode(t::hankana_table[i]), 0) << i;
    for (u16 combined :
         {t::hankana_dakuten_table[i], t::hankana_handakuten_table[i]}) {
      if (combined == 0) continue;
      EXPECT_NE(combined, t::hankana_table[i]) << i;
      // U+30FB: a katakana with the semi-voiced mark, two code points in
      // Unicode.
      const u16 unit = sjis2unicode(combined);
      EXPECT_TRUE((unit >= 0x30A1 && unit <= 0x30FA) || unit == 0x30FB) << i;
    }
  }
}

}  // namespace
