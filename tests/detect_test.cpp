// GetKanjiCodeType: the decision on typical and borderline texts, the
// pairing of bytes that the skips produce, UCS-2 without a byte-order mark,
// and the reach of its look-ahead. Every case runs on every tier this
// processor has, and once through the exported function.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "support/guarded.h"
#include "support/zenkode_api.h"
#include "zenkode/internal.h"

namespace {

using zenkode::Isa;
using zktest::GuardedText;
using zktest::zk;

// The tiers this processor runs, portable first.
std::vector<Isa> tiers() {
  std::vector<Isa> all;
  for (const Isa isa : zenkode::kAllIsas) {
    if (zenkode::isa::runs(isa)) all.push_back(isa);
  }
  return all;
}

int detect(const char* text, int count, Isa isa) {
  return zenkode::kanji_code_type(reinterpret_cast<const zenkode::u8*>(text),
                                  count, isa);
}

const char* name_of(int type) {
  switch (type) {
    case KC_ASCII:
      return "KC_ASCII";
    case KC_JIS:
      return "KC_JIS";
    case KC_SJIS:
      return "KC_SJIS";
    case KC_EUC:
      return "KC_EUC";
    case KC_UNICODE:
      return "KC_UNICODE";
    case KC_UTF8:
      return "KC_UTF8";
    case KC_UTF7:
      return "KC_UTF7";
    case KC_UNKNOWN:
      return "KC_UNKNOWN";
    case KC_BINARY:
      return "KC_BINARY";
    default:
      return "not a code type";
  }
}

constexpr int kWhole = -1000;  // count: the length of the text

struct Case {
  const char* why;
  std::string text;
  int expected;
  int count = kWhole;
};

std::string str(const char* s, std::size_t n) { return std::string(s, n); }

const std::string kUtf8Te = "\xE3\x83\x86";  // テ in UTF-8

const std::vector<Case> kCases = {
    // Too short to decide.
    {"count 0", "ab", KC_UNKNOWN, 0},
    {"count 1", "ab", KC_UNKNOWN, 1},
    {"negative count", "ab", KC_UNKNOWN, -5},
    {"a lone '+'", "+", KC_UNKNOWN},

    // Plain text: UTF-7 unless a '+' run breaks the UTF-7 rules.
    {"two letters", "ab", KC_UTF7},
    {"text without '+'", "hello world", KC_UTF7},
    {"'+' only as the second byte", "a+", KC_UTF7},
    {"run open at the end", "+a", KC_UTF7},
    {"run meets a space", "1 + 1 = 2", KC_ASCII},
    {"'+' inside a run is base64", "x++", KC_UTF7},
    {"then a space", "x++ y", KC_ASCII},
    {"'+-' passes", "A+-B", KC_UTF7},
    {"a closed run", "+ZeVnLIqe-", KC_UTF7},
    {"the last byte is never a first byte", "A+ImIDkQ.", KC_UTF7},
    {"'.' inside the open run", "A+ImIDkQ.x", KC_ASCII},
    {"'.' after the run", "A+ImIDkQ-.", KC_UTF7},
    {"0x80 is tested by the UTF-7 run", "+A\x80x", KC_ASCII},
    {"0x81 ends the UTF-7 test", "+A\x81x", KC_UTF7},

    // UCS-2 little-endian and NUL bytes.
    {"UCS-2 'A' CR LF", str("A\0\r\0\n\0", 6), KC_UNICODE},
    {"UCS-2 without a line break", str("A\0B\0", 4), KC_BINARY},
    {"UCS-2 Hangul with a line break", str("\x5C\xD5\x00\xAE\r\0\n\0", 8),
     KC_BINARY},
    {"UCS-2 kana and kanji with a line break",
     str("\x42\x30\x22\x6F\x9C\x4E\r\0\n\0", 10), KC_UNICODE},
    {"U+0000 in UCS-2 text", str("A\0\0\0\r\0\n\0", 8), KC_BINARY},
    {"a NUL in text", str("abc\0def", 7), KC_BINARY},
    {"a NUL at count - 1 is not seen", str("ab\0", 3), KC_UTF7},
    {"a NUL at count - 2", str("ab\0c", 4), KC_BINARY},

    // JIS escape sequences.
    {"ESC $ B ... ESC ( B", "\x1B$B$3$s\x1B(B", KC_JIS},
    {"ESC $ @", "\x1B$@$3$s", KC_JIS},
    {"ESC $ ( O", "\x1B$(O!!", KC_JIS},
    {"ESC $ ( P", "\x1B$(P!!", KC_JIS},
    {"ESC $ ( Q", "\x1B$(Q!!", KC_UTF7},
    {"ESC ( B alone", "ab\x1B(Bcd", KC_UTF7},
    {"an 8-bit byte before the escape", "\xA4\x1B$B$3$s\x1B(B", KC_UTF7},
    {"an 8-bit byte after the escape", "\x1B$B\xB4\xC1\x1B(B", KC_UTF7},
    {"an 8-bit byte at count - 2", "\x1B$(O!!\xB4!", KC_UTF7},
    {"an 8-bit byte at count - 1 is only a second byte", "\x1B$(O!!\xB4",
     KC_JIS},
    {"escape ending at position count", "x\x1B$B", KC_JIS, 3},
    {"escape ending at position count + 1", "x\x1B$(O", KC_JIS, 3},
    {"a NUL before the escape ends", str("x\x1B$\0B", 5), KC_UTF7, 3},

    // The pair counts.
    {"Shift_JIS テスト", "\x83\x65\x83\x58\x83\x67", KC_SJIS},
    {"EUC 漢字", "\xB4\xC1\xBB\xFA", KC_EUC},
    {"UTF-8 テスト", kUtf8Te + "\xE3\x82\xB9" + "\xE3\x83\x88", KC_UTF8},
    {"one UTF-8 character: its tail is a Shift_JIS pair", kUtf8Te, KC_SJIS},
    {"two UTF-8 characters: U = S = 1", kUtf8Te + kUtf8Te, KC_UNKNOWN},
    {"three UTF-8 characters", kUtf8Te + kUtf8Te + kUtf8Te, KC_UTF8},
    {"EUC テスト holds a UTF-8 pattern", "\xA5\xC6\xA5\xB9\xA5\xC8",
     KC_UNKNOWN},
    {"two-byte UTF-8 sequences count as EUC", "\x80\xC3\xA9\xC3\xA9", KC_EUC},
    {"four-byte leads count as three", "\x80\xF0\x9F\x98\x80", KC_UTF8},
    // 81 E3 is a Shift_JIS pair, E3 82 82 a UTF-8 match from its trail byte;
    // the Shift_JIS skip survives the match, so 81 40 is not a pair.
    {"a skip outlives a UTF-8 match", "\x80\x81\xE3\x82\x82\x81\x40\x41",
     KC_UNKNOWN},
    {"EUC lead bytes E0-FC count as Shift_JIS", "\x80\xE0\xA1\xE0\xA1",
     KC_SJIS},
};

TEST(KanjiCodeType, Cases) {
  for (const Case& c : kCases) {
    const int count =
        c.count == kWhole ? static_cast<int>(c.text.size()) : c.count;
    // The text is followed by its terminator and one more byte, so that
    // counts up to size + 1 and the look-ahead stay readable.
    const std::string text = c.text + std::string(2, '\0');
    for (const Isa isa : tiers()) {
      const int got = detect(text.data(), count, isa);
      EXPECT_EQ(got, c.expected)
          << c.why << " (" << zenkode::isa::name(isa) << "): got "
          << name_of(got) << ", expected " << name_of(c.expected);
    }
    const int exported = zk().GetKanjiCodeType(text.data(), count);
    EXPECT_EQ(exported, c.expected)
        << c.why << " (exported): got " << name_of(exported);
  }
}

// The look-ahead of the escape and UTF-8 tests reaches positions count and
// count + 1, never a byte after a NUL.
TEST(KanjiCodeType, ReadsNoFurtherThanItMay) {
  struct Placed {
    const char* why;
    std::string text;
    bool terminated;
    int count;
    int expected;
  };
  const std::vector<Placed> placed = {
      // Escape sequences: the byte at count + 1 is the last readable one.
      {"ESC $ ( O ending at count + 1", "x\x1B$(O", false, 3, KC_JIS},
      {"ESC $ ( cut by the NUL at count + 1", "x\x1B$(", true, 3, KC_UTF7},
      {"ESC $ cut by the NUL at count", "x\x1B$", true, 3, KC_UTF7},
      {"ESC cut by the NUL at count - 1", "x\x1B", true, 3, KC_UTF7},
      {"ESC $ cut by the NUL at count - 1", "x\x1B$", true, 4, KC_UTF7},
      // UTF-8: the third byte may lie at count.
      {"UTF-8 ending at count", "\x81\xE3\x81\x81", false, 3, KC_UTF8},
      {"UTF-8 cut by the NUL at count", "\x81\xE3\x81", true, 3, KC_SJIS},
      {"UTF-8 cut by the NUL at count - 1", "\x81\xE3", true, 3, KC_UTF7},
  };
  for (const Placed& p : placed) {
    const GuardedText text = p.terminated ? GuardedText::bytes(p.text)
                                          : GuardedText::unterminated(p.text);
    for (const Isa isa : tiers()) {
      const int got = detect(text.chars(), p.count, isa);
      EXPECT_EQ(got, p.expected) << p.why << " (" << zenkode::isa::name(isa)
                                 << "): got " << name_of(got);
    }
  }
}

// Texts made to end in the middle of every look-ahead, passed with each
// count that leaves the terminator at count - 1, count or count + 1.
TEST(KanjiCodeType, NeverReadsPastTheTerminatorOfGeneratedTexts) {
  const std::vector<std::string> pieces = {
      "\x1B", "$",    "(",    "O",        "P",        "B",
      "@",    "\xE3", "\x81", "\xC0",     "\xFF",     "+",
      "-",    "a",    "",     "\x83\x41", "\xB4\xC1", std::string(1, '\0'),
      "\r",   "\xA4"};
  std::mt19937 rng(20240603);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int i = 0; i < 500; ++i) {
    std::string s;
    for (int n = length(rng); n > 0; --n) s += pieces[pick(rng)];
    const GuardedText text = GuardedText::bytes(s);
    const int size = static_cast<int>(s.size());
    for (int count = size - 1; count <= size + 1; ++count) {
      for (const Isa isa : tiers()) {
        const int got = detect(text.chars(), count, isa);
        EXPECT_STRNE(name_of(got), "not a code type")
            << zenkode::isa::name(isa);
      }
    }
  }
}

// 7-bit text long enough for the block paths, with one piece put at every
// position: a JIS designation, a UTF-7 run that is broken or closed, an
// 8-bit byte.
TEST(KanjiCodeType, SevenBitPiecesAtEveryPlace) {
  struct Piece {
    std::string bytes;
    int expected;
  };
  const std::vector<Piece> pieces = {
      {"\x1B$B", KC_JIS},    {"\x1B$(P", KC_JIS},  {"\x1B$(Q", KC_UTF7},
      {"+ZeVn.a", KC_ASCII}, {"+ZeVn-.", KC_UTF7}, {"\xE3\x81\x82", KC_SJIS},
  };
  const std::string filler(300, 'a');
  for (const Piece& piece : pieces) {
    for (std::size_t at = 0; at + piece.bytes.size() <= filler.size(); ++at) {
      std::string text = filler;
      text.replace(at, piece.bytes.size(), piece.bytes);
      for (const Isa isa : tiers()) {
        EXPECT_EQ(detect(text.c_str(), static_cast<int>(text.size()), isa),
                  piece.expected)
            << zenkode::isa::name(isa) << ", piece at " << at;
      }
    }
  }
}

// ASCII past a first 8-bit byte (the settled stretch) with one piece put at
// every position, so that it meets every edge of the blocks: a NUL, which
// ends the stretch, a UCS-2 line break (CR NUL: UCS-2 at an even position,
// binary at an odd one), a pair of each kind.
TEST(KanjiCodeType, SettledPiecesAtEveryPlace) {
  const std::vector<std::string> pieces = {std::string(1, '\0'),
                                           std::string("\r\0", 2), "\xA4\xA2",
                                           "\x83\x65", "\xE3\x81\x82"};
  std::string filler = "\x81" + std::string(300, 'a');
  for (const std::string& piece : pieces) {
    for (std::size_t at = 1; at + piece.size() <= filler.size(); ++at) {
      std::string text = filler;
      text.replace(at, piece.size(), piece);
      const auto guarded = GuardedText::unterminated(text);
      const auto* p = reinterpret_cast<const zenkode::u8*>(guarded.chars());
      const int size = static_cast<int>(text.size());
      const int expected = zenkode::reference::kanji_code_type(p, size);
      for (const Isa isa : tiers()) {
        EXPECT_EQ(detect(guarded.chars(), size, isa), expected)
            << zenkode::isa::name(isa) << ", piece " << at << " bytes in";
      }
    }
  }
}

// UCS-2 little-endian text without a byte-order mark, long enough for the
// block paths of every tier: Japanese and ASCII, with a U+0000 unit or a
// unit whose high byte is 0xA0-0xF7 put at every unit position, at every
// length, odd ones included (the last byte is then a low byte alone).
std::string ucs2_le(const std::u16string& units) {
  std::string bytes;
  for (const char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

std::u16string repeat(const std::u16string& line, std::size_t units) {
  std::u16string text;
  while (text.size() < units) text += line;
  text.resize(units);
  return text;
}

TEST(KanjiCodeType, Ucs2WithoutByteOrderMark) {
  struct Text {
    const char* why;
    std::u16string units;
  };
  const std::vector<Text> texts = {
      // 日本語のテキスト、ＡＢＣ。 and a line break, and U+9FFF and U+F8FF,
      // whose high bytes are next to the odd-high ones
      {"Japanese", repeat(u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9"
                          u"\u30C8\u3001\uFF21\uFF22\uFF23\u3002\u9FFF"
                          u"\uF8FF\r\n",
                          170)},
      {"ASCII", repeat(u"Hello, world! 1 + 1 = 2\r\n", 170)},
      // Led by Shift_JIS テス (its odd bytes are no odd-high bytes): the
      // first NUL comes late, and at an even position (U+3000).
      {"late NUL",
       repeat(u"\u6583\u5883", 37) + repeat(u"\u3042\u3000\u4E9C\u000A", 133)},
  };
  for (const Text& t : texts) {
    const std::string text = ucs2_le(t.units);
    const int size = static_cast<int>(text.size());
    for (const Isa isa : tiers()) {
      const char* tier = zenkode::isa::name(isa);
      EXPECT_EQ(detect(text.data(), size, isa), KC_UNICODE)
          << t.why << " (" << tier << ")";
      // Every length: the same as the reference (binary until the first
      // line break, UCS-2 from there on).
      const auto whole = GuardedText::unterminated(text);
      const auto* p = reinterpret_cast<const zenkode::u8*>(whole.chars());
      for (int length = 2; length <= size; ++length) {
        ASSERT_EQ(detect(whole.chars(), length, isa),
                  zenkode::reference::kanji_code_type(p, length))
            << t.why << " (" << tier << "), length " << length;
      }
      // A U+0000 unit or a unit with an odd-high byte anywhere makes the
      // text binary, unless it lies where only its last byte is examined.
      for (const char16_t bad : {u'\u0000', u'\uA000', u'\uAC00', u'\uF7FF'}) {
        for (std::size_t at = 0; at < t.units.size(); ++at) {
          std::u16string units = t.units;
          units[at] = bad;
          const std::string changed = ucs2_le(units);
          for (const int cut : {0, 1}) {
            const int length = size - cut;
            const int expected =
                2 * static_cast<int>(at) + 1 <= length - 2
                    ? KC_BINARY
                    : zenkode::reference::kanji_code_type(
                          reinterpret_cast<const zenkode::u8*>(changed.data()),
                          length);
            ASSERT_EQ(detect(changed.data(), length, isa), expected)
                << t.why << " (" << tier << "), unit " << std::hex
                << static_cast<int>(bad) << std::dec << " at " << at
                << ", length " << length;
          }
        }
      }
    }
  }
}

// The first NUL at every place relative to the blocks: Shift_JIS bytes, then
// UCS-2 Japanese from an even or an odd position on.
TEST(KanjiCodeType, Ucs2AfterALatePrefix) {
  const std::string ucs2 =
      ucs2_le(repeat(u"\u65E5\u3000\u672C\u000D\u000A", 150));
  for (std::size_t prefix = 0; prefix < 140; ++prefix) {
    // 83 65 ... is Shift_JIS テテ...; neither byte is an odd-high one.
    std::string bytes;
    for (std::size_t k = 0; k < prefix; ++k) bytes += "\x83\x65"[k % 2];
    bytes += ucs2;
    const auto guarded = GuardedText::unterminated(bytes);
    const auto* p = reinterpret_cast<const zenkode::u8*>(guarded.chars());
    const int size = static_cast<int>(bytes.size());
    for (const Isa isa : tiers()) {
      for (int length = size - 130; length <= size; ++length) {
        ASSERT_EQ(detect(guarded.chars(), length, isa),
                  zenkode::reference::kanji_code_type(p, length))
            << zenkode::isa::name(isa) << ", prefix " << prefix << ", length "
            << length;
      }
    }
  }
}

}  // namespace
