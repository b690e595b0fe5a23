// The command's detection: each rule as a table of samples and what they
// are taken for. Every row also holds detection to its promises: a text is
// only ever detected as an encoding it is well-formed in (and a whole text
// converts from it; ASCII unchanged), and a refusal names only encodings
// the text is well-formed in.
//
// The legacy fixtures were made with Python's codecs (euc_jp, shift_jis,
// iso2022_jp and its variants, utf-7); the text is in the comment beside
// each.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"

namespace zenkode_tool {
// For the failure messages.
void PrintTo(Source From, std::ostream* Out) { *Out << NameOf(From); }
}  // namespace zenkode_tool

namespace {

using zenkode_tool::Detect;
using zenkode_tool::Detected;
using zenkode_tool::Source;
using zenkode_tool::WellFormed;

struct Case {
  std::string Label;
  std::string Bytes;
  Detected::Kind Result;
  Source From;  // Found
  std::string Name;
  std::vector<Source> Candidates;  // Undecided
  std::size_t Mark;
  bool Complete;
};

Case Is(std::string Label, std::string Bytes, Source From, std::string Name,
        std::size_t Mark = 0) {
  return {std::move(Label),
          std::move(Bytes),
          Detected::Found,
          From,
          std::move(Name),
          {},
          Mark,
          true};
}

Case Refused(std::string Label, std::string Bytes, std::string Name,
             std::vector<Source> Candidates = {}) {
  return {std::move(Label),
          std::move(Bytes),
          Detected::Undecided,
          Source::Sjis,
          std::move(Name),
          std::move(Candidates),
          0,
          true};
}

// The same, for the first bytes of a longer text.
Case Cut(Case C) {
  C.Complete = false;
  return C;
}

class StringOutput : public zenkode_tool::Output {
 public:
  void Write(const void* Data, std::size_t Count) override {
    Text.append(static_cast<const char*>(Data), Count);
  }
  std::string Text;
};

// Converts a whole text as detected to UTF-8; what a detected text must
// survive. ASCII goes through as it is.
void ExpectConverts(const std::string& Bytes, const Detected& D) {
  zenkode_tool::Settings Chosen;
  Chosen.From = D.From;
  Chosen.To = zenkode_tool::Target::Utf8;
  StringOutput Out;
  try {
    zenkode_tool::Converter Convert(Chosen, Out);
    Convert.Feed(Bytes.data(), Bytes.size());
    Convert.Finish();
  } catch (const zenkode_tool::ConversionError& Error) {
    ADD_FAILURE() << "detected as " << zenkode_tool::NameOf(D.From)
                  << ", the conversion stops: " << Error.what();
    return;
  }
  if (std::string(D.Name) == "ASCII") {
    EXPECT_EQ(Out.Text, Bytes);
  }
}

void Check(const std::vector<Case>& Cases) {
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    const Detected D = Detect(C.Bytes.data(), C.Bytes.size(), C.Complete);
    EXPECT_EQ(D.Result, C.Result);
    EXPECT_EQ(D.Name, C.Name);
    if (C.Result == Detected::Found) {
      EXPECT_EQ(D.From, C.From);
      EXPECT_EQ(D.MarkLength, C.Mark);
      EXPECT_TRUE(D.Candidates.empty());
    } else {
      EXPECT_EQ(D.Candidates, C.Candidates);
    }
    if (D.Result == Detected::Found) {
      ASSERT_LE(D.MarkLength, C.Bytes.size());
      EXPECT_TRUE(WellFormed(D.From, C.Bytes.data() + D.MarkLength,
                             C.Bytes.size() - D.MarkLength, C.Complete))
          << "detected as " << zenkode_tool::NameOf(D.From)
          << " but ill-formed in it";
      if (C.Complete) ExpectConverts(C.Bytes, D);
    }
    for (Source S : D.Candidates)
      EXPECT_TRUE(WellFormed(S, C.Bytes.data(), C.Bytes.size(), C.Complete))
          << "refusal names " << zenkode_tool::NameOf(S)
          << ", which the text is ill-formed in";
  }
}

std::string Repeat(std::string_view Text, int Times) {
  std::string Out;
  for (int I = 0; I < Times; ++I) Out += Text;
  return Out;
}

std::string Utf16(std::u16string_view Text, bool BigEndian) {
  std::string Out;
  for (char16_t Unit : Text) {
    const char High = static_cast<char>(Unit >> 8);
    const char Low = static_cast<char>(Unit & 0xFF);
    Out += BigEndian ? High : Low;
    Out += BigEndian ? Low : High;
  }
  return Out;
}

// 吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。
// Its EUC-JP bytes read as Shift_JIS too (as half-width katakana and
// pairs), so only the statistics tell the two apart.
const std::string kEucNovel =
    "\xB8\xE3\xC7\xDA\xA4\xCF\xC7\xAD\xA4\xC7\xA4\xA2\xA4\xEB\xA1\xA3\xCC\xBE"
    "\xC1\xB0\xA4\xCF\xA4\xDE\xA4\xC0\xCC\xB5\xA4\xA4\xA1\xA3\xA4\xC9\xA4\xB3"
    "\xA4\xC7\xC0\xB8\xA4\xEC\xA4\xBF\xA4\xAB\xA4\xC8\xA4\xF3\xA4\xC8\xB8\xAB"
    "\xC5\xF6\xA4\xAC\xA4\xC4\xA4\xAB\xA4\xCC\xA1\xA3\n";
const std::string kSjisNovel =
    "\x8C\xE1\x94y\x82\xCD\x94L\x82\xC5\x82\xA0\x82\xE9\x81\x42\x96\xBC\x91"
    "F\x82\xCD\x82\xDC\x82\xBE\x96\xB3\x82\xA2\x81\x42\x82\xC7\x82\xB1\x82"
    "\xC5\x90\xB6\x82\xEA\x82\xBD\x82\xA9\x82\xC6\x82\xF1\x82\xC6\x8C\xA9\x93"
    "\x96\x82\xAA\x82\xC2\x82\xA9\x82\xCA\x81\x42\n";
// あいうえおかきくけこさしすせそたちつてとなにぬねの in EUC-JP: every byte
// a half-width katakana in Shift_JIS.
const std::string kEucKana =
    "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\xA4\xAA\xA4\xAB\xA4\xAD\xA4\xAF\xA4\xB1"
    "\xA4\xB3\xA4\xB5\xA4\xB7\xA4\xB9\xA4\xBB\xA4\xBD\xA4\xBF\xA4\xC1\xA4\xC4"
    "\xA4\xC6\xA4\xC8\xA4\xCA\xA4\xCB\xA4\xCC\xA4\xCD\xA4\xCE\n";
const std::u16string kMixed = u"日本語のテキストです。Plain text, too.\n";

TEST(Detect, ByteOrderMarksComeFirst) {
  Check({
      Is("UTF-8",
         "\xEF\xBB\xBF"
         u8"日本語\n",
         Source::Utf8, "UTF-8 (BOM)", 3),
      Is("UTF-8 before ASCII", "\xEF\xBB\xBFplain\n", Source::Utf8,
         "UTF-8 (BOM)", 3),
      Is("UTF-8 mark alone", "\xEF\xBB\xBF", Source::Utf8, "UTF-8 (BOM)", 3),
      Is("UTF-16LE", "\xFF\xFE" + Utf16(u"日本", false), Source::Utf16Le,
         "UTF-16LE (BOM)", 2),
      Is("UTF-16BE", "\xFE\xFF" + Utf16(u"日本", true), Source::Utf16Be,
         "UTF-16BE (BOM)", 2),
      Is("UTF-16LE of ASCII", "\xFF\xFE" + Utf16(u"ab", false), Source::Utf16Le,
         "UTF-16LE (BOM)", 2),
  });
}

TEST(Detect, Utf16WithoutMarkOnlyWhenItsNulsShowIt) {
  const std::string Le = Utf16(kMixed, false);
  Check({
      Is("long UTF-16LE", Repeat(Le, 20), Source::Utf16Le, "UTF-16LE"),
      Is("long UTF-16BE", Repeat(Utf16(kMixed, true), 20), Source::Utf16Be,
         "UTF-16BE"),
      Is("one line of UTF-16LE", Le, Source::Utf16Le, "UTF-16LE"),
      // U+3000 and U+4E00 put a NUL on the other side; a few of them are
      // part of Japanese text, not a sign of binary data.
      Is("ideographic space and 一",
         Repeat(Utf16(u"　一つ目の段落です。Some ASCII as well.\r\n", false),
                10),
         Source::Utf16Le, "UTF-16LE"),
      Cut(Is("cut inside a unit", Repeat(Le, 20) + "\xE5", Source::Utf16Le,
             "UTF-16LE")),
      // 日本 in UTF-16LE: four bytes that are well-formed Shift_JIS.
      // Read as Shift_JIS it is "蘰,g": refused with both named.
      Refused("short UTF-16LE 日本", "\xE5\x65\x2C\x67", "ambiguous",
              {Source::Sjis, Source::Utf16Le}),
      // Too short to tell from binary data: refused for its NULs.
      Refused("short UTF-16LE of ASCII", Utf16(u"abc\n", false), "binary"),
      Refused("16-bit numbers",
              Utf16(u"\x0001\x0002\x0003\x0004\x0005\x0006\x0007\x0008\x0009"
                    u"\x000A\x000B\x000C",
                    false),
              "binary"),
      // "A" and U+4100 in turn: a NUL on either side of every unit.
      Refused("NULs on both sides as often",
              Repeat(std::string("A\0\0A", 4), 8), "binary"),
      Refused("NULs at the start only",
              Utf16(u"abcd", false) + Repeat("plain text, no NULs\n", 4),
              "binary"),
  });
}

TEST(Detect, NulsInOtherTextMakeItBinary) {
  Check({
      Refused("ELF header",
              std::string("\x7F"
                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0\x01"
                          "\0\0\0\x40\x10\x40\0\0\0\0\0",
                          32),
              "binary"),
      Refused("PNG header",
              std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20),
              "binary"),
      Refused("ASCII with a NUL", std::string("abc\0def\n", 8), "binary"),
      Refused("Shift_JIS with a NUL", kSjisNovel + std::string(1, '\0'),
              "binary"),
  });
}

TEST(Detect, SevenBitTextWithoutEscapesIsAscii) {
  Check({
      Is("empty", "", Source::Utf8, "ASCII"),
      Is("plain", "plain text\n", Source::Utf8, "ASCII"),
      Is("rock+roll", "rock+roll\n", Source::Utf8, "ASCII"),
      Is("C++", "C++", Source::Utf8, "ASCII"),
      Is("a+b", "a+b", Source::Utf8, "ASCII"),
      Is("x+y=z", "x+y=z", Source::Utf8, "ASCII"),
      Is("1+1", "1+1", Source::Utf8, "ASCII"),
      Is("1 + 1 = 2", "1 + 1 = 2\n", Source::Utf8, "ASCII"),
      Is("escaped plus only", "a+-b\n", Source::Utf8, "ASCII"),
      // +bar decodes to a kanji, U+6DAA, but leaves the spare bits 11.
      Is("foo+bar", "foo+bar\n", Source::Utf8, "ASCII"),
      // Words that end on a whole code unit with zero spare bits and decode
      // to units in the kanji blocks: +new (U+9DEC), +filename (U+7E29
      // U+5E9D U+A99E), +optional (U+A29B U+62A2 U+76A5) hold no kanji of
      // Shift_JIS; +foo (纊) and +log (隈) hold one, as likely by chance.
      Is("old+new", "old+new\n", Source::Utf8, "ASCII"),
      Is("dir+filename", "dir+filename\n", Source::Utf8, "ASCII"),
      Is("[arg+optional]", "[arg+optional]\n", Source::Utf8, "ASCII"),
      Is("C+foo", "C+foo\n", Source::Utf8, "ASCII"),
      Is("syslog+log", "syslog+log\n", Source::Utf8, "ASCII"),
      // Mostly kanji and kana, but with a unit no Japanese text holds:
      // +argwhere (檸 ゅ U+EADE), +deletechars (痩 庵 U+E721 檻).
      Is("np+argwhere", "np+argwhere\n", Source::Utf8, "ASCII"),
      Is("s+deletechars", "s+deletechars\n", Source::Utf8, "ASCII"),
      // Runs that decode to no kanji at all: +Infinity (U+2277 U+E29E
      // U+2B72), +password (U+A5AB U+2CC2 U+8ADD).
      Is("+Infinity", "x = +Infinity;\n", Source::Utf8, "ASCII"),
      Is("+password", "user+password@example.com\n", Source::Utf8, "ASCII"),
      // UTF-7 of other scripts is left alone: é, 안녕.
      Is("UTF-7 of Latin", "h+AOk-llo\n", Source::Utf8, "ASCII"),
      Is("UTF-7 of Hangul", "+wsjVWw-\n", Source::Utf8, "ASCII"),
      // One kanji is as likely a chance decoding of three letters.
      Is("UTF-7 of one kanji (日)", "+ZeU-", Source::Utf8, "ASCII"),
  });
}

TEST(Detect, JapaneseUtf7) {
  Check({
      Is("日本語", "+ZeVnLIqe-", Source::Utf7, "UTF-7"),
      Is("日本語 with a signature", "+/v9l5Wcsip4-", Source::Utf7,
         "UTF-7 (BOM)"),
      Is("signature before ASCII", "+/v8-abc", Source::Utf7, "UTF-7 (BOM)"),
      Is("日本 東京", "+ZeVnLA +Z3FOrA-\n", Source::Utf7, "UTF-7"),
      // メールの本文です。 then an English line; no '-' before the newline.
      Is("kana, kanji and ASCII", "+MOEw/DDrMG5nLGWHMGcwWTAC\nThis is UTF-7.\n",
         Source::Utf7, "UTF-7"),
      // C++ と 日本: the plus signs written as "+-".
      Is("with plus signs", "C+-+- +MGg +ZeVnLA-", Source::Utf7, "UTF-7"),
      // こんにちは、世界。これは長い文章です。 cut inside its run.
      Cut(Is("cut inside a run", "+MFMwkzBrMGEwbzABThZ1TDACMFMwjDBvlXcw",
             Source::Utf7, "UTF-7")),
      Is("the same text complete", "+MFMwkzBrMGEwbzABThZ1TDACMFMwjDBvlXcw",
         Source::Utf8, "ASCII"),
  });
}

TEST(Detect, Iso2022JpByItsDesignations) {
  Check({
      Is("JIS X 0208", "\x1B$BF|K\\8l\x1B(B\n", Source::Jis, "ISO-2022-JP"),
      // 俱, added to plane 1 in 2004.
      Is("ESC $ ( Q only", "\x1B$(Q.!\x1B(B\n", Source::Jis, "ISO-2022-JP"),
      // 丂, JIS X 0212.
      Is("ESC $ ( D only", "\x1B$(D0!\x1B(B\n", Source::Jis, "ISO-2022-JP"),
      // ｶﾀｶﾅ, JIS X 0201 katakana.
      Is("ESC ( I only", "\x1B(I6@6E\x1B(B\n", Source::Jis, "ISO-2022-JP"),
      // こん, cut after the first byte of ん.
      Cut(Is("cut inside a character", "\x1B$B$3$", Source::Jis,
             "ISO-2022-JP")),
      // The same bytes as a whole text are not ISO-2022-JP; as ASCII they
      // go through as they are.
      Is("ends inside a character", "\x1B$B$3$", Source::Utf8, "ASCII"),
      Is("terminal colours", "\x1B[1;31merror\x1B[0m: failed\n", Source::Utf8,
         "ASCII"),
      Is("terminal reset with ESC ( B", "ok\x1B(B\x1B[m\n", Source::Utf8,
         "ASCII"),
  });
}

TEST(Detect, Utf8BeforeTheLegacyEncodings) {
  Check({
      Is("Japanese", u8"日本語\n", Source::Utf8, "UTF-8"),
      Is("Latin (two-byte sequences only)", "caf\xC3\xA9\n", Source::Utf8,
         "UTF-8"),
      // 日本語 without the last two bytes of 語.
      Cut(Is("cut inside a sequence", "\xE6\x97\xA5\xE6\x9C\xAC\xE8",
             Source::Utf8, "UTF-8")),
      Refused("the same bytes as a whole text", "\xE6\x97\xA5\xE6\x9C\xAC\xE8",
              "unknown"),
  });
}

TEST(Detect, ShiftJisAndEucJp) {
  const std::vector<Source> Both = {Source::Sjis, Source::Euc};
  Check({
      // 日本
      Is("Shift_JIS only", "\x93\xFA\x96\x7B", Source::Sjis, "Shift_JIS"),
      Is("long Shift_JIS", Repeat(kSjisNovel, 20), Source::Sjis, "Shift_JIS"),
      Is("long EUC-JP", Repeat(kEucNovel, 20), Source::Euc, "EUC-JP"),
      Is("one line of EUC-JP", kEucNovel, Source::Euc, "EUC-JP"),
      Is("EUC-JP kana", kEucKana, Source::Euc, "EUC-JP"),
      // 日本 in EUC-JP is ﾆ, 鸂 and ﾜ in Shift_JIS.
      Refused("short EUC-JP (日本)", "\xC6\xFC\xCB\xDC", "ambiguous", Both),
      // かな in EUC-JP is four half-width katakana in Shift_JIS.
      Refused("short EUC-JP (かな)", "\xA4\xAB\xA4\xCA\n", "ambiguous", Both),
      // 東京都: short, but Shift_JIS has no lead byte 0xFE.
      Is("short EUC-JP only", "\xC5\xEC\xB5\xFE\xC5\xD4\n", Source::Euc,
         "EUC-JP"),
      // ｱｲ in Shift_JIS is 渦 in EUC-JP.
      Refused("short Shift_JIS half-width katakana", "\xB1\xB2", "ambiguous",
              Both),
      Refused("neither", "abc\xFF\n", "unknown"),
      Cut(Is("Shift_JIS cut after a lead byte", kSjisNovel + "\x93",
             Source::Sjis, "Shift_JIS")),
      Refused("the same bytes as a whole text", kSjisNovel + "\x93", "unknown"),
      Cut(Is("EUC-JP cut after a lead byte", Repeat(kEucNovel, 2) + "\xC6",
             Source::Euc, "EUC-JP")),
  });
}

TEST(Detect, EmptySampleWithoutBuffer) {
  const Detected D = Detect(nullptr, 0, true);
  EXPECT_EQ(D.Result, Detected::Found);
  EXPECT_STREQ(D.Name, "ASCII");
}

}  // namespace
