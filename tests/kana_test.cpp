// X0201ToX0208Kana and WinsjisToSzenkode through the exported interface.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/byte_converter.h"
#include "support/protocol.h"
#include "support/zenkode_api.h"

namespace {

using zktest::check_cases;
using zktest::convert;
using zktest::hex;
using zktest::unhex;
using zktest::zk;

TEST(X0201ToX0208Kana, Cases) {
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

TEST(WinsjisToSzenkode, Cases) {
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

TEST(WinsjisToSzenkode, InvalidTrailsReadTheirNeighboursEntry) {
  const auto remap = [](const char* bytes) {
    return hex(convert(zk().WinsjisToSzenkode, bytes).out);
  };
  EXPECT_EQ(remap("\xED\x7F"), remap("\xED\x7E"));
  EXPECT_EQ(remap("\xED\xFD"), remap("\xEE\x40"));
  EXPECT_EQ(remap("\xFA\x7F"), remap("\xFA\x7E"));
  EXPECT_EQ(remap("\xFA\xFD"), remap("\xFB\x40"));
}

TEST(KanaConverters, EmptyInputWithSizeZeroWritesNothing) {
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

std::string remapped(unsigned code) {
  const std::string in{static_cast<char>(code >> 8), static_cast<char>(code)};
  return convert(zk().WinsjisToSzenkode, in).out;
}

// Code page 932 holds the IBM extensions twice: the NEC-selected copy and
// the IBM original. Both copies must come out as the same code.
TEST(WinsjisToSzenkode, BothIbmCopiesGiveTheSameCode) {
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
      EXPECT_EQ(hex(remapped(nec[i])), hex(remapped(ibm[i])))
          << std::hex << nec[i] << " and " << ibm[i];
    }
  }
}

// Outside the three ranges every well-formed double-byte code is copied.
TEST(WinsjisToSzenkode, CodesOutsideTheRangesPassUnchanged) {
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (unsigned code : codes(lead << 8 | 0x40, lead << 8 | 0xFC)) {
      const bool remapped_range = (code >= 0x8790 && code <= 0x879C) ||
                                  (code >= 0xED40 && code <= 0xEEFC) ||
                                  (code >= 0xFA40 && code <= 0xFC4B);
      if (remapped_range) continue;
      const std::string in{static_cast<char>(code >> 8),
                           static_cast<char>(code)};
      ASSERT_EQ(hex(remapped(code)), hex(in));
    }
  }
}

TEST(KanaConverters, NeverReadPastTheTerminator) {
  zktest::check_stops_at_terminator(zk().X0201ToX0208Kana);
  zktest::check_stops_at_terminator(zk().WinsjisToSzenkode);
}

TEST(KanaConverters, FollowTheBufferProtocol) {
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

}  // namespace
