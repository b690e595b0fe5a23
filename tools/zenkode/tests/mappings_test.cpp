// mappings.h is generated from Python's codecs and the library's table
// sources; these tests hold it to the built library. Where the header says
// the library already converts as the command does, the library must; the
// header's own entries must fill exactly the rest; and the command's mapping
// as a whole, library and header together, must give back what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "mappings.h"
#include "zenkode.h"

namespace {

namespace m = zenkode_tool::mappings;

using Units = std::vector<std::uint32_t>;

std::uint16_t code_of_index(std::uint32_t index) {
  const std::uint32_t row = index / 188, column = index % 188;
  const std::uint32_t lead = row < 31 ? 0x81 + row : 0xC1 + row;
  const std::uint32_t trail = column < 63 ? 0x40 + column : 0x41 + column;
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

bool bit(const std::uint64_t* words, std::uint32_t i) {
  return (words[i / 64] >> (i % 64)) & 1;
}

// The library's reading of a Shift_JIS text of one or two bytes.
Units library_reads(std::uint16_t code) {
  const char in[3] = {static_cast<char>(code > 0xFF ? code >> 8 : code),
                      static_cast<char>(code > 0xFF ? code & 0xFF : 0), 0};
  unsigned short out[4] = {};
  const int n = SjisToUnicode(out, in, 4);
  return n > 0 ? Units(out, out + n) : Units{};
}

// The bytes the library writes for one code unit, as an SJIS code.
std::uint16_t library_writes(std::uint16_t unit) {
  const unsigned short in[2] = {unit, 0};
  unsigned char out[4] = {};
  const int n = UnicodeToSjis(reinterpret_cast<char*>(out), in, 4);
  return static_cast<std::uint16_t>(n == 2 ? out[0] << 8 | out[1] : out[0]);
}

const m::SjisChar* sjis_extra(std::uint16_t code) {
  const auto* end = std::end(m::SjisExtra);
  const auto* it = std::lower_bound(
      std::begin(m::SjisExtra), end, code,
      [](const m::SjisChar& e, std::uint16_t c) { return e.Code < c; });
  return it != end && it->Code == code ? it : nullptr;
}

const m::UnicodeChar* unicode_extra(std::uint32_t code_point) {
  const auto* end = std::end(m::UnicodeExtra);
  const auto* it = std::lower_bound(
      std::begin(m::UnicodeExtra), end, code_point,
      [](const m::UnicodeChar& e, std::uint32_t c) { return e.CodePoint < c; });
  return it != end && it->CodePoint == code_point ? it : nullptr;
}

std::uint32_t index_of(std::uint16_t code) {
  const std::uint32_t lead = code >> 8, trail = code & 0xFF;
  return (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 188 +
         (trail <= 0x7E ? trail - 0x40 : trail - 0x41);
}

// The code whose index is i, as the header numbers them.
TEST(MappingsIndex, FollowsTheLeadAndTrailRanges) {
  EXPECT_EQ(code_of_index(0), 0x8140);
  EXPECT_EQ(code_of_index(63), 0x8180);
  EXPECT_EQ(code_of_index(187), 0x81FC);
  EXPECT_EQ(code_of_index(31 * 188), 0xE040);
  EXPECT_EQ(code_of_index(m::SjisCodeCount - 1), 0xFCFC);
  for (std::uint32_t i = 0; i < m::SjisCodeCount; ++i) {
    ASSERT_EQ(index_of(code_of_index(i)), i);
  }
}

// What the command reads for an SJIS code, as the header tells it; empty for
// an unassigned code. A single byte is ASCII or half-width katakana, read as
// itself (the library's SjisToUnicode widens half-width katakana, so it does
// not speak for the command there).
Units command_reads(std::uint16_t code) {
  if (code <= 0x7F) return Units{code};
  if (code >= 0xA1 && code <= 0xDF) return Units{code + 0xFEC0u};
  if (code <= 0xFF) return {};
  const std::uint32_t index = index_of(code);
  if (!bit(m::SjisAssigned, index)) return {};
  if (bit(m::SjisLibraryExact, index)) return library_reads(code);
  const m::SjisChar* e = sjis_extra(code);
  if (e == nullptr) return {};
  return e->Second != 0 ? Units{e->First, e->Second} : Units{e->First};
}

// What the command writes for a code point, as the header tells it.
std::optional<std::uint16_t> command_writes(std::uint32_t code_point) {
  if (code_point <= 0xFFFF && bit(m::UnicodeLibraryExact, code_point))
    return library_writes(static_cast<std::uint16_t>(code_point));
  if (const m::UnicodeChar* e = unicode_extra(code_point)) return e->Code;
  return std::nullopt;
}

// Code points the command writes to a code that reads another character:
// the mapping's readings of the codes whose code page 932 reading it keeps.
const std::map<std::uint32_t, std::uint16_t> kAlternates = {
    {0x301C, 0x8160}, {0x2016, 0x8161}, {0x2212, 0x817C},
    {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}};

// Every assigned code the command reads, one or two code points.
std::map<std::uint16_t, Units> all_readings() {
  std::map<std::uint16_t, Units> readings;
  for (std::uint32_t i = 0; i < m::SjisCodeCount; ++i) {
    const std::uint16_t code = code_of_index(i);
    if (bit(m::SjisAssigned, i)) readings[code] = command_reads(code);
  }
  return readings;
}

TEST(SjisMappings, ExtraHoldsExactlyTheCodesTheLibraryReadsOtherwise) {
  EXPECT_TRUE(std::is_sorted(std::begin(m::SjisExtra), std::end(m::SjisExtra),
                             [](const m::SjisChar& a, const m::SjisChar& b) {
                               return a.Code <= b.Code;
                             }));
  std::size_t extra = 0;
  for (std::uint32_t i = 0; i < m::SjisCodeCount; ++i) {
    const std::uint16_t code = code_of_index(i);
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << code);
    const bool assigned = bit(m::SjisAssigned, i);
    const bool exact = bit(m::SjisLibraryExact, i);
    const bool listed = sjis_extra(code) != nullptr;
    EXPECT_FALSE(exact && !assigned);
    EXPECT_EQ(listed, assigned && !exact);
    extra += listed;
    if (!exact) continue;
    const Units got = library_reads(code);
    ASSERT_EQ(got.size(), 1u);
    // The library's stand-ins: U+30FB for a character it leaves out, U+3013
    // for a code it does not know. 0x8145 and 0x81AC are those characters.
    if (code != 0x8145) {
      EXPECT_NE(got[0], 0x30FBu);
    }
    if (code != 0x81AC) {
      EXPECT_NE(got[0], 0x3013u);
    }
  }
  EXPECT_EQ(extra, std::size(m::SjisExtra));
}

TEST(SjisMappings, ReadingThenWritingGivesTheCodeBack) {
  std::map<std::uint16_t, std::uint16_t> elsewhere;
  for (const auto& [code, units] : all_readings()) {
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << code);
    ASSERT_FALSE(units.empty());
    if (units.size() == 2) continue;  // the pairs, below
    const std::optional<std::uint16_t> written = command_writes(units[0]);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(command_reads(*written), units);
    if (*written != code) elsewhere[code] = *written;
  }
  // An ASCII character writes as its byte, and of two codes reading one
  // character the one code page 932 has is written.
  const std::map<std::uint16_t, std::uint16_t> expected = {
      {0x81AF, 0x817C}, {0x81B0, 0x8160}, {0x81D2, 0x8161}};
  EXPECT_EQ(elsewhere, expected);
}

TEST(SjisMappings, PairsAreTheCodesReadAsTwoCodePoints) {
  EXPECT_TRUE(std::is_sorted(std::begin(m::Pairs), std::end(m::Pairs),
                             [](const m::PairChar& a, const m::PairChar& b) {
                               return a.First < b.First ||
                                      (a.First == b.First &&
                                       a.Second <= b.Second);
                             }));
  std::set<std::uint16_t> from_pairs, from_extra;
  for (const m::PairChar& p : m::Pairs) {
    from_pairs.insert(p.Code);
    EXPECT_EQ(command_reads(p.Code), (Units{p.First, p.Second}))
        << "code 0x" << std::hex << p.Code;
  }
  for (const m::SjisChar& e : m::SjisExtra) {
    if (e.Second != 0) from_extra.insert(e.Code);
  }
  EXPECT_EQ(from_pairs, from_extra);
  EXPECT_EQ(from_pairs.size(), std::size(m::Pairs));
}

TEST(UnicodeMappings, WritingThenReadingGivesTheCodePointBack) {
  EXPECT_FALSE(bit(m::UnicodeLibraryExact, 0));
  for (std::uint32_t c = 1; c <= 0x7F; ++c) {
    EXPECT_TRUE(bit(m::UnicodeLibraryExact, c)) << "ASCII 0x" << std::hex << c;
  }
  EXPECT_TRUE(
      std::is_sorted(std::begin(m::UnicodeExtra), std::end(m::UnicodeExtra),
                     [](const m::UnicodeChar& a, const m::UnicodeChar& b) {
                       return a.CodePoint <= b.CodePoint;
                     }));
  std::vector<std::uint32_t> code_points;
  for (std::uint32_t c = 1; c <= 0xFFFF; ++c) code_points.push_back(c);
  for (const m::UnicodeChar& e : m::UnicodeExtra) {
    if (e.CodePoint > 0xFFFF) {
      code_points.push_back(e.CodePoint);
    } else {
      EXPECT_FALSE(bit(m::UnicodeLibraryExact, e.CodePoint))
          << "U+" << std::hex << e.CodePoint << " is listed and exact";
    }
  }
  for (const std::uint32_t c : code_points) {
    const std::optional<std::uint16_t> code = command_writes(c);
    if (!code) continue;
    SCOPED_TRACE(::testing::Message()
                 << "U+" << std::hex << c << " as 0x" << *code);
    const auto alternate = kAlternates.find(c);
    if (alternate != kAlternates.end()) {
      EXPECT_EQ(*code, alternate->second);
    } else {
      EXPECT_EQ(command_reads(*code), Units{c});
    }
  }
}

// The command writes every character it reads, and nothing else but the
// alternates.
TEST(UnicodeMappings, WritesExactlyWhatItReads) {
  std::set<std::uint32_t> readable;
  for (const auto& [code, units] : all_readings()) {
    if (units.size() == 1) readable.insert(units[0]);
  }
  for (std::uint32_t c = 0x01; c <= 0x7F; ++c) readable.insert(c);
  for (std::uint32_t c = 0xFF61; c <= 0xFF9F; ++c) readable.insert(c);
  for (std::uint32_t c = 0x01; c <= 0xFFFF; ++c) {
    const bool writable = command_writes(c).has_value();
    const bool expected = readable.count(c) != 0 || kAlternates.count(c) != 0;
    EXPECT_EQ(writable, expected) << "U+" << std::hex << c;
  }
  for (const m::UnicodeChar& e : m::UnicodeExtra) {
    EXPECT_TRUE(readable.count(e.CodePoint) || kAlternates.count(e.CodePoint))
        << "U+" << std::hex << e.CodePoint;
  }
}

TEST(Cp932Mappings, ExtraHoldsTheCodesReadOtherwiseAsShiftJis) {
  EXPECT_TRUE(std::is_sorted(std::begin(m::Cp932Extra), std::end(m::Cp932Extra),
                             [](const m::Cp932Char& a, const m::Cp932Char& b) {
                               return a.Code <= b.Code;
                             }));
  for (const m::Cp932Char& e : m::Cp932Extra) {
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << e.Code);
    EXPECT_TRUE(bit(m::Cp932Assigned, index_of(e.Code)));
    EXPECT_NE(command_reads(e.Code), Units{e.CodePoint});
  }
}

TEST(X0212Mappings, ByCodePointHoldsWhatShiftJisCannot) {
  EXPECT_TRUE(std::is_sorted(std::begin(m::X0212), std::end(m::X0212),
                             [](const m::X0212Char& a, const m::X0212Char& b) {
                               return a.Code <= b.Code;
                             }));
  EXPECT_TRUE(std::is_sorted(std::begin(m::X0212ByCodePoint),
                             std::end(m::X0212ByCodePoint),
                             [](const m::X0212Char& a, const m::X0212Char& b) {
                               return a.CodePoint <= b.CodePoint;
                             }));
  std::set<std::uint16_t> unheld;
  for (const m::X0212Char& e : m::X0212ByCodePoint) unheld.insert(e.Code);
  std::size_t found = 0;
  for (const m::X0212Char& e : m::X0212) {
    SCOPED_TRACE(::testing::Message() << "JIS X 0212 0x" << std::hex << e.Code);
    EXPECT_TRUE((e.Code >> 8) >= 0x21 && (e.Code >> 8) <= 0x7E &&
                (e.Code & 0xFF) >= 0x21 && (e.Code & 0xFF) <= 0x7E);
    const bool listed = unheld.count(e.Code) != 0;
    EXPECT_EQ(listed, !command_writes(e.CodePoint).has_value());
    if (listed) {
      const auto* it = std::lower_bound(
          std::begin(m::X0212ByCodePoint), std::end(m::X0212ByCodePoint),
          e.CodePoint, [](const m::X0212Char& x, std::uint32_t c) {
            return x.CodePoint < c;
          });
      ASSERT_NE(it, std::end(m::X0212ByCodePoint));
      EXPECT_EQ(it->Code, e.Code);
      ++found;
    }
  }
  EXPECT_EQ(found, std::size(m::X0212ByCodePoint));
}

// Known characters, each a place where a mapping could go wrong.
TEST(KnownMappings, Reading) {
  struct Case {
    std::uint16_t code;
    Units units;
  };
  const Case cases[] = {
      {0x82F5, {0x304B, 0x309A}},  // ka with the semi-voiced mark
      {0x81AD, {0xFF07}},          // the library reads U+0027
      {0x81AF, {0xFF0D}},          // written as 0x817C, which reads it too
      {0x8160, {0xFF5E}},          // code page 932's reading, kept
      {0x815F, {0xFF3C}},          // not U+005C, the single byte 0x5C
      {0x81B0, {0xFF5E}},          // EUC-JP's and glibc's reading
      {0x8145, {0x30FB}},          // the middle dot itself
      {0xEBA2, {0x69EA}},          // a kanji the library leaves out
      {0x879F, {0x4FF1}},          // assigned by the 2004 edition
      {0x9873, {0x20B9F}},         // assigned by the 2004 edition, beyond BMP
      {0xFC5A, {0x9B1C}},          // the 2004 edition's reading
      {0xF040, {0x20089}},         // plane 2, beyond the BMP
      {0x8794, {}},                // code page 932's sigma, not Shift_JIS
      {0x82FA, {}},                // unassigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_reads(c.code), c.units)
        << "code 0x" << std::hex << c.code;
  }
}

TEST(KnownMappings, Writing) {
  struct Case {
    std::uint32_t code_point;
    std::optional<std::uint16_t> code;
  };
  const Case cases[] = {
      {0x2212, 0x817C},
      {0xFF0D, 0x817C},
      {0x2225, 0x8161},
      {0x2016, 0x8161},
      {0x301C, 0x8160},
      {0x00A2, 0x8191},
      {0xFF07, 0x81AD},
      {0x69EA, 0xEBA2},
      {0x20B9F, 0x9873},
      {0x9B1C, 0xFC5A},
      {0x005C, 0x5C},
      {0x007E, 0x7E},
      {0xFF61, 0xA1},
      // 0x5C and 0x7E are ASCII; mu and sigma are stand-ins for the micro
      // sign and the summation sign; 0xFC5A reads U+9B1C now; the stray
      // bytes are no characters.
      {0x00A5, std::nullopt},
      {0x203E, std::nullopt},
      {0x00B5, std::nullopt},
      {0x2211, std::nullopt},
      {0x9B1D, std::nullopt},
      {0x0080, std::nullopt},
      {0xF8F0, std::nullopt},
      {0x0000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_writes(c.code_point), c.code)
        << "U+" << std::hex << c.code_point;
  }
}

TEST(KnownMappings, Cp932AndX0212) {
  const std::map<std::uint16_t, std::uint32_t> cp932 = {
      {0x8794, 0x2211}, {0xFA40, 0x2170}, {0xED40, 0x7E8A}};
  for (const auto& [code, code_point] : cp932) {
    const auto* it = std::find_if(
        std::begin(m::Cp932Extra), std::end(m::Cp932Extra),
        [code = code](const m::Cp932Char& e) { return e.Code == code; });
    ASSERT_NE(it, std::end(m::Cp932Extra)) << "code 0x" << std::hex << code;
    EXPECT_EQ(it->CodePoint, code_point);
  }
  EXPECT_TRUE(bit(m::Cp932Assigned, index_of(0x8794)));
  EXPECT_FALSE(bit(m::Cp932Assigned, index_of(0x82F5)));
  // Code page 932 reads 0x8160 as the command does.
  EXPECT_TRUE(
      std::none_of(std::begin(m::Cp932Extra), std::end(m::Cp932Extra),
                   [](const m::Cp932Char& e) { return e.Code == 0x8160; }));
  // JIS X 0212 as glibc's EUC-JP reads it; its tilde is the full-width one.
  const std::map<std::uint16_t, std::uint32_t> x0212 = {
      {0x2237, 0xFF5E}, {0x3021, 0x4E02}, {0x6059, 0x8ECF}};
  for (const auto& [code, code_point] : x0212) {
    const auto* it = std::lower_bound(
        std::begin(m::X0212), std::end(m::X0212), code,
        [](const m::X0212Char& e, std::uint16_t c) { return e.Code < c; });
    ASSERT_NE(it, std::end(m::X0212)) << "JIS X 0212 0x" << std::hex << code;
    EXPECT_EQ(it->Code, code);
    EXPECT_EQ(it->CodePoint, code_point);
  }
  // U+4E02 (0x3021) is plane 2's 0xF041; U+8ECF (0x6059) has no Shift_JIS
  // code and goes to EUC-JP as JIS X 0212.
  const auto unheld = [](std::uint32_t code_point) {
    return std::any_of(
        std::begin(m::X0212ByCodePoint), std::end(m::X0212ByCodePoint),
        [&](const m::X0212Char& e) { return e.CodePoint == code_point; });
  };
  EXPECT_FALSE(unheld(0x4E02));
  EXPECT_EQ(command_writes(0x4E02), std::optional<std::uint16_t>(0xF041));
  EXPECT_TRUE(unheld(0x8ECF));
}

}  // namespace
