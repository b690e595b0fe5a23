// The command's conversion layer through its API: tables of conversions,
// each a source, a target, options, the input and what the layer must make
// of it (the output and how many characters it substituted, or the stop:
// the kind, the byte offset and the character).
//
// Every row runs on the whole input at once and again fed 1, 2, 3 and 7
// bytes at a time, through Feed and through Space and Commit: the layer
// cuts its input wherever the window ends, and must give the same bytes,
// the same stop and the same count whatever the window.
//
// The tables between the markers are made by make_convert_cases.py from
// Python's codecs, which the layer agrees with character for character
// except where the table of differences and the table of widened kana say
// why. To remake them after changing the script:
//   python3 tools/zenkode/tests/make_convert_cases.py --update
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "convert.h"

namespace {

using namespace std::string_literals;
using zenkode_tool::ConversionError;
using zenkode_tool::Converter;
using zenkode_tool::Settings;
using zenkode_tool::Source;
using zenkode_tool::Target;

// Settings as the rows give them.
constexpr unsigned Plain = 0, Keep = 1, Substitute = 2, Mark = 4;

struct Row {
  std::string Name;
  Source From;
  Target To;
  unsigned Options;
  std::string In;
  // It converts: the output and the characters substituted.
  std::string Out;
  std::size_t Substituted;
  // Or it stops.
  bool Stops;
  ConversionError::Kind Kind;
  std::size_t Position;
  std::uint32_t CodePoint;
};

// For the failure messages: the row's name, not its bytes.
void PrintTo(const Row& R, std::ostream* Out) { *Out << R.Name; }

Row Converts(const char* Name, Source From, Target To, unsigned Options,
             std::string In, std::string Out, std::size_t Substituted = 0) {
  return {Name,  From, To, Options, std::move(In), std::move(Out), Substituted,
          false, {},   0,  0};
}

Row Stops(const char* Name, Source From, Target To, unsigned Options,
          std::string In, ConversionError::Kind Kind, std::size_t Position,
          std::uint32_t CodePoint = 0) {
  return {Name, From, To,   Options,  std::move(In), {},
          0,    true, Kind, Position, CodePoint};
}

// BEGIN tables made by make_convert_cases.py
// clang-format off

// Characters the library's tables lack, both ways: JIS X 0213 outside the
// BMP, the two-code-point characters, and BMP characters the library
// leaves out.
const Row Unheld[] = {
    // x 𠀋 U+2000B y
    Converts("Sjis87A0ToUtf8", Source::Sjis, Target::Utf8, Plain,
             "x\x87\xA0y"s,
             "x\xF0\xA0\x80\x8By"s),
    // x 𠀋 U+2000B y
    Converts("Sjis87A0ToUtf16Le", Source::Sjis, Target::Utf16Le, Plain,
             "x\x87\xA0y"s,
             "\x78\x00\x40\xD8\x0B\xDC\x79\x00"s),
    // x 𠀋 U+2000B y
    Converts("Sjis87A0ToUtf16Be", Source::Sjis, Target::Utf16Be, Plain,
             "x\x87\xA0y"s,
             "\x00\x78\xD8\x40\xDC\x0B\x00\x79"s),
    // x 𠀋 U+2000B y
    Converts("Sjis87A0ToUtf7", Source::Sjis, Target::Utf7, Plain,
             "x\x87\xA0y"s,
             "x+2EDcCw-y"s),
    // x 𠂉 U+20089 y
    Converts("SjisF040ToUtf8", Source::Sjis, Target::Utf8, Plain,
             "x\xF0\x40y"s,
             "x\xF0\xA0\x82\x89y"s),
    // x 𠂉 U+20089 y
    Converts("SjisF040ToUtf16Le", Source::Sjis, Target::Utf16Le, Plain,
             "x\xF0\x40y"s,
             "\x78\x00\x40\xD8\x89\xDC\x79\x00"s),
    // x 𠂉 U+20089 y
    Converts("SjisF040ToUtf16Be", Source::Sjis, Target::Utf16Be, Plain,
             "x\xF0\x40y"s,
             "\x00\x78\xD8\x40\xDC\x89\x00\x79"s),
    // x 𠂉 U+20089 y
    Converts("SjisF040ToUtf7", Source::Sjis, Target::Utf7, Plain,
             "x\xF0\x40y"s,
             "x+2EDciQ-y"s),
    // か U+304B U+309A か U+304B
    Converts("Sjis82F5ToUtf8", Source::Sjis, Target::Utf8, Plain,
             "\x82\xF5\x82\xA9"s,
             "\xE3\x81\x8B\xE3\x82\x9A\xE3\x81\x8B"s),
    // か U+304B U+309A か U+304B
    Converts("Sjis82F5ToUtf16Be", Source::Sjis, Target::Utf16Be, Plain,
             "\x82\xF5\x82\xA9"s,
             "\x30\x4B\x30\x9A\x30\x4B"s),
    // か U+304B U+309A か U+304B
    Converts("Sjis82F5ToUtf7", Source::Sjis, Target::Utf7, Plain,
             "\x82\xF5\x82\xA9"s,
             "+MEswmjBL-"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("SjisBmpHolesToUtf8", Source::Sjis, Target::Utf8, Plain,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s,
             "a\xE3\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6"
             "\x85" "b"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("SjisBmpHolesToUtf16Le", Source::Sjis, Target::Utf16Le, Plain,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s,
             "\x61\x00\x51\x32\xF5\x24\xF0\x31\x3B\x30\x85\x29\x62\x00"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("SjisBmpHolesToUtf7", Source::Sjis, Target::Utf7, Plain,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s,
             "a+MlEk9THwMDsphQ-b"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("SjisBmpHolesToUcs2", Source::Sjis, Target::Ucs2, Plain,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s,
             "\x61\x00\x51\x32\xF5\x24\xF0\x31\x3B\x30\x85\x29\x62\x00"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("Utf8BmpHolesToSjis", Source::Utf8, Target::Sjis, Plain,
             "a\xE3\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6"
             "\x85" "b"s,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("Utf16BeBmpHolesToEuc", Source::Utf16Be, Target::Euc, Plain,
             "\x00\x61\x32\x51\x24\xF5\x31\xF0\x30\x3B\x29\x85\x00\x62"s,
             "a\xA8\xC1\xA6\xDA\xA6\xEE\xA2\xB6\xA2\xD6" "b"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("Utf7BmpHolesToJis", Source::Utf7, Target::Jis, Plain,
             "a+MlEk9THwMDsphQ-b"s,
             "a\x1B$(O(A&Z&n\x22" "6\x22V\x1B(Bb"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("Utf16LeBmpHolesToSjis", Source::Utf16Le, Target::Sjis, Plain,
             "\x61\x00\x51\x32\xF5\x24\xF0\x31\x3B\x30\x85\x29\x62\x00"s,
             "a\x84\xBF\x83\xD8\x83\xEC\x81\xB4\x81\xD4" "b"s),
    // a ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B ⦅ U+2985 b
    Converts("Utf8BmpHolesToJis", Source::Utf8, Target::Jis, Plain,
             "a\xE3\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6"
             "\x85" "b"s,
             "a\x1B$(O(A&Z&n\x22" "6\x22V\x1B(Bb"s),
    // か U+304B U+309A か U+304B a か U+304B
    Converts("Utf8KaWithMarkToSjis", Source::Utf8, Target::Sjis, Plain,
             "\xE3\x81\x8B\xE3\x82\x9A\xE3\x81\x8B" "a\xE3\x81\x8B"s,
             "\x82\xF5\x82\xA9" "a\x82\xA9"s),
    // か U+304B U+309A か U+304B a か U+304B
    Converts("Utf16LeKaWithMarkToEuc", Source::Utf16Le, Target::Euc, Plain,
             "\x4B\x30\x9A\x30\x4B\x30\x61\x00\x4B\x30"s,
             "\xA4\xF7\xA4\xAB" "a\xA4\xAB"s),
    // か U+304B U+309A か U+304B a か U+304B
    Converts("Utf7KaWithMarkToJis", Source::Utf7, Target::Jis, Plain,
             "+MEswmjBL-a+MEs-"s,
             "\x1B$(O$w\x1B$B$+\x1B(Ba\x1B$B$+\x1B(B"s),
    // か U+304B U+309A か U+304B a か U+304B
    Converts("Utf16BeKaWithMarkToSjis", Source::Utf16Be, Target::Sjis, Plain,
             "\x30\x4B\x30\x9A\x30\x4B\x00\x61\x30\x4B"s,
             "\x82\xF5\x82\xA9" "a\x82\xA9"s),
    // か U+304B
    Converts("Utf8KaAloneToSjis", Source::Utf8, Target::Sjis, Plain,
             "\xE3\x81\x8B"s,
             "\x82\xA9"s),
    // ˩ U+02E9 ˥ U+02E5 æ U+00E6 U+0300 ˥ U+02E5 ˩ U+02E9
    Converts("Utf8TonePairAndGraveToSjis", Source::Utf8, Target::Sjis, Plain,
             "\xCB\xA9\xCB\xA5\xC3\xA6\xCC\x80\xCB\xA5\xCB\xA9"s,
             "\x86\x85\x86\x63\x86\x86"s),
    // x 𠀋 U+2000B 𠂉 U+20089 y
    Converts("Utf8OutsideBmpToSjis", Source::Utf8, Target::Sjis, Plain,
             "x\xF0\xA0\x80\x8B\xF0\xA0\x82\x89y"s,
             "x\x87\xA0\xF0\x40y"s),
    // x 𠀋 U+2000B 𠂉 U+20089 y
    Converts("Utf16LeOutsideBmpToEuc", Source::Utf16Le, Target::Euc, Plain,
             "\x78\x00\x40\xD8\x0B\xDC\x40\xD8\x89\xDC\x79\x00"s,
             "x\xAE\xA2\x8F\xA1\xA1y"s),
    // x 𠀋 U+2000B 𠂉 U+20089 y
    Converts("Utf16BeOutsideBmpToJis", Source::Utf16Be, Target::Jis, Plain,
             "\x00\x78\xD8\x40\xDC\x0B\xD8\x40\xDC\x89\x00\x79"s,
             "x\x1B$(O.\x22\x1B$(P!!\x1B(By"s),
    // x 𠀋 U+2000B 𠂉 U+20089 y
    Converts("Utf7OutsideBmpToSjis", Source::Utf7, Target::Sjis, Plain,
             "x+2EDcC9hA3Ik-y"s,
             "x\x87\xA0\xF0\x40y"s),
    // x 𠀋 U+2000B 𠂉 U+20089 y
    Converts("Utf8OutsideBmpToEuc", Source::Utf8, Target::Euc, Plain,
             "x\xF0\xA0\x80\x8B\xF0\xA0\x82\x89y"s,
             "x\xAE\xA2\x8F\xA1\xA1y"s),
    // a か U+304B U+309A 𠀋 U+2000B あ U+3042 ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B
    // ⦅ U+2985
    Converts("Utf8MixedToJisStrict", Source::Utf8, Target::JisStrict, Plain,
             "a\xE3\x81\x8B\xE3\x82\x9A\xF0\xA0\x80\x8B\xE3\x81\x82\xE3"
             "\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6\x85"s,
             "a\x1B$(O$w.\x22\x1B$B$\x22\x1B$(O(A&Z&n\x22" "6\x22V\x1B(B"s),
    // a か U+304B U+309A 𠀋 U+2000B あ U+3042 ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B
    // ⦅ U+2985
    Converts("Utf8MixedToJisCompatible", Source::Utf8, Target::JisCompatible,
             Plain,
             "a\xE3\x81\x8B\xE3\x82\x9A\xF0\xA0\x80\x8B\xE3\x81\x82\xE3"
             "\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6\x85"s,
             "a\x1B$(O$w.\x22\x1B$B$\x22\x1B$(O(A&Z&n\x22" "6\x22V\x1B(B"s),
    // a か U+304B U+309A 𠀋 U+2000B あ U+3042 ㉑ U+3251 ⓵ U+24F5 ㇰ U+31F0 〻 U+303B
    // ⦅ U+2985
    Converts("Utf8MixedToUtf7Strict", Source::Utf8, Target::Utf7Strict, Plain,
             "a\xE3\x81\x8B\xE3\x82\x9A\xF0\xA0\x80\x8B\xE3\x81\x82\xE3"
             "\x89\x91\xE2\x93\xB5\xE3\x87\xB0\xE3\x80\xBB\xE2\xA6\x85"s,
             "a+MEswmthA3AswQjJRJPUx8DA7KYU-"s),
    // あ U+3042 か U+304B U+309A 𠀋 U+2000B 𠂉 U+20089 ㉑ U+3251
    Converts("SjisMixedToJisStrict", Source::Sjis, Target::JisStrict, Plain,
             "\x82\xA0\x82\xF5\x87\xA0\xF0\x40\x84\xBF"s,
             "\x1B$B$\x22\x1B$(O$w.\x22\x1B$(P!!\x1B$(O(A\x1B(B"s),
};

// 〜 ‖ − ¢ £ ¬, the characters other mappings give the codes the layer
// reads as ～ ∥ － ￠ ￡ ￢ (code page 932's readings): each writes its code.
const Row Alternates[] = {
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf8AlternatesToSjis", Source::Utf8, Target::Sjis, Plain,
             "x\xE3\x80\x9C\xE2\x80\x96\xE2\x88\x92\xC2\xA2\xC2\xA3\xC2"
             "\xACy"s,
             "x\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCAy"s),
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf16LeAlternatesToEuc", Source::Utf16Le, Target::Euc, Plain,
             "\x78\x00\x1C\x30\x16\x20\x12\x22\xA2\x00\xA3\x00\xAC\x00\x79"
             "\x00"s,
             "x\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCCy"s),
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf16BeAlternatesToJis", Source::Utf16Be, Target::Jis, Plain,
             "\x00\x78\x30\x1C\x20\x16\x22\x12\x00\xA2\x00\xA3\x00\xAC\x00"
             "\x79"s,
             "x\x1B$B!A!B!]!q!r\x22L\x1B(By"s),
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf7AlternatesToSjis", Source::Utf7, Target::Sjis, Plain,
             "x+MBwgFiISAKIAowCs-y"s,
             "x\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCAy"s),
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf8AlternatesToEuc", Source::Utf8, Target::Euc, Plain,
             "x\xE3\x80\x9C\xE2\x80\x96\xE2\x88\x92\xC2\xA2\xC2\xA3\xC2"
             "\xACy"s,
             "x\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCCy"s),
    // x 〜 U+301C ‖ U+2016 − U+2212 ¢ U+00A2 £ U+00A3 ¬ U+00AC y
    Converts("Utf8AlternatesToJis", Source::Utf8, Target::Jis, Plain,
             "x\xE3\x80\x9C\xE2\x80\x96\xE2\x88\x92\xC2\xA2\xC2\xA3\xC2"
             "\xACy"s,
             "x\x1B$B!A!B!]!q!r\x22L\x1B(By"s),
};

// JIS X 0212 in EUC-JP (8F row cell) and ISO-2022-JP (ESC $ ( D), read as
// Python's euc_jp reads it; in EUC-JP output through JIS X 0213 where it
// holds the character, else as 8F row cell.
const Row X0212[] = {
    // a 丂 U+4E02 軏 U+8ECF Á U+00C1 あ U+3042
    Converts("EucX0212ToUtf8", Source::Euc, Target::Utf8, Plain,
             "a\x8F\xB0\xA1\x8F\xE0\xD9\x8F\xAA\xA1\xA4\xA2"s,
             "a\xE4\xB8\x82\xE8\xBB\x8F\xC3\x81\xE3\x81\x82"s),
    // a 丂 U+4E02 軏 U+8ECF Á U+00C1 あ U+3042
    Converts("EucX0212ToEuc", Source::Euc, Target::Euc, Plain,
             "a\x8F\xB0\xA1\x8F\xE0\xD9\x8F\xAA\xA1\xA4\xA2"s,
             "a\x8F\xA1\xA2\x8F\xE0\xD9\xA9\xB8\xA4\xA2"s),
    // a 丂 U+4E02 軏 U+8ECF Á U+00C1 あ U+3042
    Converts("EucX0212ToUtf16Be", Source::Euc, Target::Utf16Be, Plain,
             "a\x8F\xB0\xA1\x8F\xE0\xD9\x8F\xAA\xA1\xA4\xA2"s,
             "\x00\x61\x4E\x02\x8E\xCF\x00\xC1\x30\x42"s),
    // a 丂 U+4E02 軏 U+8ECF Á U+00C1 あ U+3042
    Converts("JisX0212ToUtf8", Source::Jis, Target::Utf8, Plain,
             "a\x1B$(D0!`Y*!\x1B$B$\x22\x1B(B"s,
             "a\xE4\xB8\x82\xE8\xBB\x8F\xC3\x81\xE3\x81\x82"s),
    // a 丂 U+4E02 軏 U+8ECF Á U+00C1 あ U+3042
    Converts("JisX0212ToEuc", Source::Jis, Target::Euc, Plain,
             "a\x1B$(D0!`Y*!\x1B$B$\x22\x1B(B"s,
             "a\x8F\xA1\xA2\x8F\xE0\xD9\xA9\xB8\xA4\xA2"s),
    // x 軏 U+8ECF y
    Converts("Utf8X0212OnlyToEuc", Source::Utf8, Target::Euc, Plain,
             "x\xE8\xBB\x8Fy"s,
             "x\x8F\xE0\xD9y"s),
    // a 丂 U+4E02
    Converts("EucX0212HeldToSjis", Source::Euc, Target::Sjis, Plain,
             "a\x8F\xB0\xA1"s,
             "a\xF0\x41"s),
    // 軏 U+8ECF
    Stops("EucX0212OnlyToSjis", Source::Euc, Target::Sjis, Plain,
          "a\xA4\xA2\x8F\xB0\xA1\x8F\xE0\xD9" "b"s,
          ConversionError::Unmappable, 6, 0x8ECF),
    // 軏 U+8ECF
    Converts("EucX0212OnlyToSjisSubstituted", Source::Euc, Target::Sjis,
             Substitute,
             "a\xA4\xA2\x8F\xB0\xA1\x8F\xE0\xD9" "b"s,
             "a\x82\xA0\xF0\x41\x81\xAC" "b"s, 1),
    // 軏 U+8ECF
    Stops("JisX0212OnlyToSjis", Source::Jis, Target::Sjis, Plain,
          "a\x1B$B$\x22\x1B$(D0!\x1B(B\x1B$(D`Y\x1B(Bb"s,
          ConversionError::Unmappable, 19, 0x8ECF),
    // 軏 U+8ECF
    Converts("JisX0212OnlyToSjisSubstituted", Source::Jis, Target::Sjis,
             Substitute,
             "a\x1B$B$\x22\x1B$(D0!\x1B(B\x1B$(D`Y\x1B(Bb"s,
             "a\x82\xA0\xF0\x41\x81\xAC" "b"s, 1),
    // 軏 U+8ECF
    Stops("Utf8X0212OnlyToJis", Source::Utf8, Target::Jis, Plain,
          "a\xE3\x81\x82\xE8\xBB\x8F" "b"s,
          ConversionError::Unmappable, 4, 0x8ECF),
    // 軏 U+8ECF
    Converts("Utf8X0212OnlyToJisSubstituted", Source::Utf8, Target::Jis,
             Substitute,
             "a\xE3\x81\x82\xE8\xBB\x8F" "b"s,
             "a\x1B$B$\x22\x22.\x1B(Bb"s, 1),
};

// ESC $ ( Q, JIS X 0213:2004's plane 1, read as plane 1; ISO-2022-JP output
// always back in ASCII at its end.
const Row Plane1[] = {
    // ㉑ U+3251 あ U+3042 𠀋 U+2000B a 𠂉 U+20089 亜 U+4E9C
    Converts("JisPlane1QToUtf8", Source::Jis, Target::Utf8, Plain,
             "\x1B$(Q(A\x1B$B$\x22\x1B$(Q.\x22\x1B(Ba\x1B$(P!!\x1B$B0!\x1B"
             "(B"s,
             "\xE3\x89\x91\xE3\x81\x82\xF0\xA0\x80\x8B"
             "a\xF0\xA0\x82\x89\xE4\xBA\x9C"s),
    // ㉑ U+3251 あ U+3042 𠀋 U+2000B a 𠂉 U+20089 亜 U+4E9C
    Converts("JisPlane1QToSjis", Source::Jis, Target::Sjis, Plain,
             "\x1B$(Q(A\x1B$B$\x22\x1B$(Q.\x22\x1B(Ba\x1B$(P!!\x1B$B0!\x1B"
             "(B"s,
             "\x84\xBF\x82\xA0\x87\xA0" "a\xF0\x40\x88\x9F"s),
    // ㉑ U+3251 あ U+3042 𠀋 U+2000B a 𠂉 U+20089 亜 U+4E9C
    Converts("JisPlane1QToEuc", Source::Jis, Target::Euc, Plain,
             "\x1B$(Q(A\x1B$B$\x22\x1B$(Q.\x22\x1B(Ba\x1B$(P!!\x1B$B0!\x1B"
             "(B"s,
             "\xA8\xC1\xA4\xA2\xAE\xA2" "a\x8F\xA1\xA1\xB0\xA1"s),
    // ㉑ U+3251 あ U+3042 𠀋 U+2000B a 𠂉 U+20089 亜 U+4E9C
    Converts("JisPlane1QToJis", Source::Jis, Target::Jis, Plain,
             "\x1B$(Q(A\x1B$B$\x22\x1B$(Q.\x22\x1B(Ba\x1B$(P!!\x1B$B0!\x1B"
             "(B"s,
             "\x1B$(O(A\x1B$B$\x22\x1B$(O.\x22\x1B(Ba\x1B$(P!!\x1B$B0!\x1B"
             "(B"s),
    // ESC $ ( Q, ESC $ ( P, ESC $ B, ESC ( B, ESC $ ( Q, ESC $ ( O
    Converts("JisPlane1QThenOthersToUtf8", Source::Jis, Target::Utf8, Plain,
             "\x1B$(Q(A\x1B$(P!!\x1B$B$\x22\x1B(Ba\x1B$(Q.\x22\x1B$(O(A"
             "\x1B(B"s,
             "\xE3\x89\x91\xF0\xA0\x82\x89\xE3\x81\x82"
             "a\xF0\xA0\x80\x8B\xE3\x89\x91"s),
    // no ESC ( B at the end
    Converts("JisUnclosedToJis", Source::Jis, Target::Jis, Plain,
             "a\x1B$B$\x22$$"s,
             "a\x1B$B$\x22$$\x1B(B"s),
    // ㉑ U+3251 𠂉 U+20089 あ U+3042 a 𠀋 U+2000B ㉑ U+3251
    Converts("SjisEndingInKanjiToJis", Source::Sjis, Target::Jis, Plain,
             "a\x84\xBF\xF0\x40\x82\xA0" "a\x87\xA0\x84\xBF"s,
             "a\x1B$(O(A\x1B$(P!!\x1B$B$\x22\x1B(Ba\x1B$(O.\x22(A\x1B(B"s),
    // ㉑ U+3251 𠂉 U+20089 あ U+3042 a 𠀋 U+2000B ㉑ U+3251
    Converts("Utf8EndingInKanjiToJis", Source::Utf8, Target::Jis, Plain,
             "a\xE3\x89\x91\xF0\xA0\x82\x89\xE3\x81\x82"
             "a\xF0\xA0\x80\x8B\xE3\x89\x91"s,
             "a\x1B$(O(A\x1B$(P!!\x1B$B$\x22\x1B(Ba\x1B$(O.\x22(A\x1B(B"s),
    // ㉑ U+3251 𠂉 U+20089 あ U+3042 a 𠀋 U+2000B ㉑ U+3251
    Converts("EucEndingInKanjiToJisCompatible", Source::Euc,
             Target::JisCompatible, Plain,
             "a\xA8\xC1\x8F\xA1\xA1\xA4\xA2" "a\xAE\xA2\xA8\xC1"s,
             "a\x1B$(O(A\x1B$(P!!\x1B$B$\x22\x1B(Ba\x1B$(O.\x22(A\x1B(B"s),
    // a か U+304B U+309A
    Converts("Utf8EndingInPairToJis", Source::Utf8, Target::Jis, Plain,
             "a\xE3\x81\x8B\xE3\x82\x9A"s,
             "a\x1B$(O$w\x1B(B"s),
};

// Surrogate pairs in UTF-16 and UTF-7 input are one character; a lone
// surrogate is ill-formed.
const Row Surrogates[] = {
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16LePairToUtf8", Source::Utf16Le, Target::Utf8, Plain,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s,
             "a\xF0\xA0\x80\x8B\xE3\x81\x82\xF0\xA0\x82\x89"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16BePairToUtf8", Source::Utf16Be, Target::Utf8, Plain,
             "\x00\x61\xD8\x40\xDC\x0B\x30\x42\xD8\x40\xDC\x89"s,
             "a\xF0\xA0\x80\x8B\xE3\x81\x82\xF0\xA0\x82\x89"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16LePairToUtf16Be", Source::Utf16Le, Target::Utf16Be, Plain,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s,
             "\x00\x61\xD8\x40\xDC\x0B\x30\x42\xD8\x40\xDC\x89"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16BePairToUtf16Le", Source::Utf16Be, Target::Utf16Le, Plain,
             "\x00\x61\xD8\x40\xDC\x0B\x30\x42\xD8\x40\xDC\x89"s,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16LePairToSjis", Source::Utf16Le, Target::Sjis, Plain,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s,
             "a\x87\xA0\x82\xA0\xF0\x40"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16BePairToEuc", Source::Utf16Be, Target::Euc, Plain,
             "\x00\x61\xD8\x40\xDC\x0B\x30\x42\xD8\x40\xDC\x89"s,
             "a\xAE\xA2\xA4\xA2\x8F\xA1\xA1"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf16LePairToUtf7", Source::Utf16Le, Target::Utf7, Plain,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s,
             "a+2EDcCzBC2EDciQ-"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf7PairToUtf8", Source::Utf7, Target::Utf8, Plain,
             "a+2EDcCzBC2EDciQ-"s,
             "a\xF0\xA0\x80\x8B\xE3\x81\x82\xF0\xA0\x82\x89"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf7PairToUtf16Le", Source::Utf7, Target::Utf16Le, Plain,
             "a+2EDcCzBC2EDciQ-"s,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x89\xDC"s),
    // a 𠀋 U+2000B あ U+3042 𠂉 U+20089
    Converts("Utf7PairToEuc", Source::Utf7, Target::Euc, Plain,
             "a+2EDcCzBC2EDciQ-"s,
             "a\xAE\xA2\xA4\xA2\x8F\xA1\xA1"s),
    // a lone surrogate
    Stops("Utf16LeHighThenLetterToUtf8", Source::Utf16Le, Target::Utf8, Plain,
          "\x61\x00\x42\x30\x00\xD8\x62\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16LeHighThenLetterToUtf8Substituted", Source::Utf16Le,
             Target::Utf8, Substitute,
             "\x61\x00\x42\x30\x00\xD8\x62\x00"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    // a lone surrogate
    Stops("Utf16LeHighThenLetterToSjis", Source::Utf16Le, Target::Sjis, Plain,
          "\x61\x00\x42\x30\x00\xD8\x62\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16LeHighThenLetterToSjisSubstituted", Source::Utf16Le,
             Target::Sjis, Substitute,
             "\x61\x00\x42\x30\x00\xD8\x62\x00"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
    // a lone surrogate
    Stops("Utf16LeLowAloneToUtf8", Source::Utf16Le, Target::Utf8, Plain,
          "\x61\x00\x42\x30\x00\xDC\x62\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16LeLowAloneToUtf8Substituted", Source::Utf16Le, Target::Utf8,
             Substitute,
             "\x61\x00\x42\x30\x00\xDC\x62\x00"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    // a lone surrogate
    Stops("Utf16LeLowAloneToSjis", Source::Utf16Le, Target::Sjis, Plain,
          "\x61\x00\x42\x30\x00\xDC\x62\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16LeLowAloneToSjisSubstituted", Source::Utf16Le, Target::Sjis,
             Substitute,
             "\x61\x00\x42\x30\x00\xDC\x62\x00"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
    // a lone surrogate
    Stops("Utf16BeHighAtEndToUtf8", Source::Utf16Be, Target::Utf8, Plain,
          "\x00\x61\x30\x42\xD8\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16BeHighAtEndToUtf8Substituted", Source::Utf16Be, Target::Utf8,
             Substitute,
             "\x00\x61\x30\x42\xD8\x00"s,
             "a\xE3\x81\x82\xEF\xBF\xBD"s, 1),
    // a lone surrogate
    Stops("Utf16BeHighAtEndToSjis", Source::Utf16Be, Target::Sjis, Plain,
          "\x00\x61\x30\x42\xD8\x00"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16BeHighAtEndToSjisSubstituted", Source::Utf16Be, Target::Sjis,
             Substitute,
             "\x00\x61\x30\x42\xD8\x00"s,
             "a\x82\xA0\x81\xAC"s, 1),
    // a lone surrogate
    Stops("Utf16BeLowThenHighToUtf8", Source::Utf16Be, Target::Utf8, Plain,
          "\x00\x61\x30\x42\xDC\x00\xD8\x00\x00\x62"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16BeLowThenHighToUtf8Substituted", Source::Utf16Be,
             Target::Utf8, Substitute,
             "\x00\x61\x30\x42\xDC\x00\xD8\x00\x00\x62"s,
             "a\xE3\x81\x82\xEF\xBF\xBD\xEF\xBF\xBD" "b"s, 2),
    // a lone surrogate
    Stops("Utf16BeLowThenHighToSjis", Source::Utf16Be, Target::Sjis, Plain,
          "\x00\x61\x30\x42\xDC\x00\xD8\x00\x00\x62"s,
          ConversionError::IllFormed, 4),
    // a lone surrogate
    Converts("Utf16BeLowThenHighToSjisSubstituted", Source::Utf16Be,
             Target::Sjis, Substitute,
             "\x00\x61\x30\x42\xDC\x00\xD8\x00\x00\x62"s,
             "a\x82\xA0\x81\xAC\x81\xAC" "b"s, 2),
    // +2EA-: U+D840 alone
    Stops("Utf7HighAloneToUtf8", Source::Utf7, Target::Utf8, Plain,
          "a+2EA-b"s,
          ConversionError::IllFormed, 2),
    // +2EA-: U+D840 alone
    Converts("Utf7HighAloneToUtf8Substituted", Source::Utf7, Target::Utf8,
             Substitute,
             "a+2EA-b"s,
             "a\xEF\xBF\xBD" "b"s, 1),
    // +2EA-: U+D840 alone
    Stops("Utf7HighAloneToEuc", Source::Utf7, Target::Euc, Plain,
          "a+2EA-b"s,
          ConversionError::IllFormed, 2),
    // +2EA-: U+D840 alone
    Converts("Utf7HighAloneToEucSubstituted", Source::Utf7, Target::Euc,
             Substitute,
             "a+2EA-b"s,
             "a\xA2\xAE" "b"s, 1),
    // +AGHYQA-: a, U+D840
    Stops("Utf7HighAfterLetterToUtf8", Source::Utf7, Target::Utf8, Plain,
          "a+AGHYQA-b"s,
          ConversionError::IllFormed, 4),
    // +AGHYQA-: a, U+D840
    Converts("Utf7HighAfterLetterToUtf8Substituted", Source::Utf7, Target::Utf8,
             Substitute,
             "a+AGHYQA-b"s,
             "aa\xEF\xBF\xBD" "b"s, 1),
};

// A character the target cannot hold stops the conversion at its byte
// offset; with Substitute it is replaced and counted.
const Row Unmappable[] = {
    // 가 U+AC00
    Stops("Utf8HangulToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xEA\xB0\x80" "b"s,
          ConversionError::Unmappable, 10, 0xAC00),
    // 가 U+AC00
    Converts("Utf8HangulToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xEA\xB0\x80" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC" "b"s, 1),
    // 가 U+AC00
    Stops("Utf16LeHangulToEuc", Source::Utf16Le, Target::Euc, Plain,
          "\x61\x00\xE9\x00\x42\x30\x40\xD8\x0B\xDC\x00\xAC\x62\x00"s,
          ConversionError::Unmappable, 10, 0xAC00),
    // 가 U+AC00
    Converts("Utf16LeHangulToEucSubstituted", Source::Utf16Le, Target::Euc,
             Substitute,
             "\x61\x00\xE9\x00\x42\x30\x40\xD8\x0B\xDC\x00\xAC\x62\x00"s,
             "a\xA9\xDF\xA4\xA2\xAE\xA2\xA2\xAE" "b"s, 1),
    // 가 U+AC00
    Stops("Utf16BeHangulToJis", Source::Utf16Be, Target::Jis, Plain,
          "\x00\x61\x00\xE9\x30\x42\xD8\x40\xDC\x0B\xAC\x00\x00\x62"s,
          ConversionError::Unmappable, 10, 0xAC00),
    // 가 U+AC00
    Converts("Utf16BeHangulToJisSubstituted", Source::Utf16Be, Target::Jis,
             Substitute,
             "\x00\x61\x00\xE9\x30\x42\xD8\x40\xDC\x0B\xAC\x00\x00\x62"s,
             "a\x1B$(O)_\x1B$B$\x22\x1B$(O.\x22\x1B$B\x22.\x1B(Bb"s, 1),
    // 가 U+AC00
    Stops("Utf7HangulToSjis", Source::Utf7, Target::Sjis, Plain,
          "a+AOkwQthA3As-+rAA-b"s,
          ConversionError::Unmappable, 15, 0xAC00),
    // 가 U+AC00
    Converts("Utf7HangulToSjisSubstituted", Source::Utf7, Target::Sjis,
             Substitute,
             "a+AOkwQthA3As-+rAA-b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC" "b"s, 1),
    // 가 U+AC00
    Stops("Utf8HangulToJis", Source::Utf8, Target::Jis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xEA\xB0\x80" "b"s,
          ConversionError::Unmappable, 10, 0xAC00),
    // 가 U+AC00
    Converts("Utf8HangulToJisSubstituted", Source::Utf8, Target::Jis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xEA\xB0\x80" "b"s,
             "a\x1B$(O)_\x1B$B$\x22\x1B$(O.\x22\x1B$B\x22.\x1B(Bb"s, 1),
    // 𠀋 U+2000B
    Stops("SjisOutsideBmpToUcs2", Source::Sjis, Target::Ucs2, Keep,
          "a\xB1\x82\xA0\x87\xA0" "b"s,
          ConversionError::Unmappable, 4, 0x2000B),
    // 𠀋 U+2000B
    Converts("SjisOutsideBmpToUcs2Substituted", Source::Sjis, Target::Ucs2,
             Keep | Substitute,
             "a\xB1\x82\xA0\x87\xA0" "b"s,
             "\x61\x00\x71\xFF\x42\x30\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("EucOutsideBmpToUcs2", Source::Euc, Target::Ucs2, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\xAE\xA2" "b"s,
          ConversionError::Unmappable, 8, 0x2000B),
    // 𠀋 U+2000B
    Converts("EucOutsideBmpToUcs2Substituted", Source::Euc, Target::Ucs2,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\xAE\xA2" "b"s,
             "\x61\x00\x71\xFF\x42\x30\x02\x4E\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("JisOutsideBmpToUcs2", Source::Jis, Target::Ucs2, Keep,
          "a\x1B(I1\x1B(B\x1B$B$\x22\x1B(B\x1B$(Q.\x22\x1B(Bb"s,
          ConversionError::Unmappable, 20, 0x2000B),
    // 𠀋 U+2000B
    Converts("JisOutsideBmpToUcs2Substituted", Source::Jis, Target::Ucs2,
             Keep | Substitute,
             "a\x1B(I1\x1B(B\x1B$B$\x22\x1B(B\x1B$(Q.\x22\x1B(Bb"s,
             "\x61\x00\x71\xFF\x42\x30\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("Utf8OutsideBmpToUcs2", Source::Utf8, Target::Ucs2, Keep,
          "a\xC3\xA9\xE3\x81\x82\xEF\xBD\xB1\xF0\xA0\x80\x8B" "b"s,
          ConversionError::Unmappable, 9, 0x2000B),
    // 𠀋 U+2000B
    Converts("Utf8OutsideBmpToUcs2Substituted", Source::Utf8, Target::Ucs2,
             Keep | Substitute,
             "a\xC3\xA9\xE3\x81\x82\xEF\xBD\xB1\xF0\xA0\x80\x8B" "b"s,
             "\x61\x00\xE9\x00\x42\x30\x71\xFF\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("Utf16LeOutsideBmpToUcs2", Source::Utf16Le, Target::Ucs2, Keep,
          "\x61\x00\x42\x30\x71\xFF\x40\xD8\x0B\xDC\x62\x00"s,
          ConversionError::Unmappable, 6, 0x2000B),
    // 𠀋 U+2000B
    Converts("Utf16LeOutsideBmpToUcs2Substituted", Source::Utf16Le,
             Target::Ucs2, Keep | Substitute,
             "\x61\x00\x42\x30\x71\xFF\x40\xD8\x0B\xDC\x62\x00"s,
             "\x61\x00\x42\x30\x71\xFF\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("Utf16BeOutsideBmpToUcs2", Source::Utf16Be, Target::Ucs2, Keep,
          "\x00\x61\x30\x42\xD8\x40\xDC\x0B\x00\x62"s,
          ConversionError::Unmappable, 4, 0x2000B),
    // 𠀋 U+2000B
    Converts("Utf16BeOutsideBmpToUcs2Substituted", Source::Utf16Be,
             Target::Ucs2, Keep | Substitute,
             "\x00\x61\x30\x42\xD8\x40\xDC\x0B\x00\x62"s,
             "\x61\x00\x42\x30\xFD\xFF\x62\x00"s, 1),
    // 𠀋 U+2000B
    Stops("Utf7OutsideBmpToUcs2", Source::Utf7, Target::Ucs2, Keep,
          "a+MEI-+2EDcCw-b"s,
          ConversionError::Unmappable, 7, 0x2000B),
    // 𠀋 U+2000B
    Converts("Utf7OutsideBmpToUcs2Substituted", Source::Utf7, Target::Ucs2,
             Keep | Substitute,
             "a+MEI-+2EDcCw-b"s,
             "\x61\x00\x42\x30\xFD\xFF\x62\x00"s, 1),
    // ¥ U+00A5
    Stops("Utf8YenToEuc", Source::Utf8, Target::Euc, Plain,
          "a\xE3\x81\x82\xC2\xA5" "b"s,
          ConversionError::Unmappable, 4, 0x00A5),
    // ¥ U+00A5
    Converts("Utf8YenToEucSubstituted", Source::Utf8, Target::Euc, Substitute,
             "a\xE3\x81\x82\xC2\xA5" "b"s,
             "a\xA4\xA2\xA2\xAE" "b"s, 1),
    // ‾ U+203E
    Stops("Utf16LeOverlineToJis", Source::Utf16Le, Target::Jis, Plain,
          "\x61\x00\x42\x30\x3E\x20\x62\x00"s,
          ConversionError::Unmappable, 4, 0x203E),
    // ‾ U+203E
    Converts("Utf16LeOverlineToJisSubstituted", Source::Utf16Le, Target::Jis,
             Substitute,
             "\x61\x00\x42\x30\x3E\x20\x62\x00"s,
             "a\x1B$B$\x22\x22.\x1B(Bb"s, 1),
    // U+309A
    Stops("Utf8MarkWithoutPairToSjis", Source::Utf8, Target::Sjis, Plain,
          "\xE3\x81\x8B\xE3\x81\x82\xE3\x82\x9A" "b"s,
          ConversionError::Unmappable, 6, 0x309A),
    // U+309A
    Converts("Utf8MarkWithoutPairToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "\xE3\x81\x8B\xE3\x81\x82\xE3\x82\x9A" "b"s,
             "\x82\xA9\x82\xA0\x81\xAC" "b"s, 1),
    // U+309A
    Stops("Utf16BeMarkWithoutPairToEuc", Source::Utf16Be, Target::Euc, Plain,
          "\x30\x42\x30\x9A"s,
          ConversionError::Unmappable, 2, 0x309A),
    // U+309A
    Converts("Utf16BeMarkWithoutPairToEucSubstituted", Source::Utf16Be,
             Target::Euc, Substitute,
             "\x30\x42\x30\x9A"s,
             "\xA4\xA2\xA2\xAE"s, 1),
    // a 가 U+AC00 あ U+3042 가 U+AC00 가 U+AC00 b
    Converts("Utf8ThreeSubstitutedToSjis", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xEA\xB0\x80\xE3\x81\x82\xEA\xB0\x80\xEA\xB0\x80" "b"s,
             "a\x81\xAC\x82\xA0\x81\xAC\x81\xAC" "b"s, 3),
    // a 가 U+AC00 あ U+3042 가 U+AC00 가 U+AC00 b
    Converts("Utf8ThreeSubstitutedToJis", Source::Utf8, Target::Jis, Substitute,
             "a\xEA\xB0\x80\xE3\x81\x82\xEA\xB0\x80\xEA\xB0\x80" "b"s,
             "a\x1B$B\x22.$\x22\x22.\x22.\x1B(Bb"s, 3),
    // a 𠀋 U+2000B あ U+3042 𠀋 U+2000B 𠀋 U+2000B b
    Converts("Utf16LeThreeSubstitutedToUcs2", Source::Utf16Le, Target::Ucs2,
             Substitute,
             "\x61\x00\x40\xD8\x0B\xDC\x42\x30\x40\xD8\x0B\xDC\x40\xD8\x0B"
             "\xDC\x62\x00"s,
             "\x61\x00\xFD\xFF\x42\x30\xFD\xFF\xFD\xFF\x62\x00"s, 3),
};

// Half-width katakana kept (Keep) wherever the target holds them.
const Row KanaKept[] = {
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaKeptToSjis", Source::Sjis, Target::Sjis, Keep,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaKeptToEuc", Source::Sjis, Target::Euc, Keep,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaKeptToJis", Source::Sjis, Target::Jis, Keep,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaKeptToUtf8", Source::Sjis, Target::Utf8, Keep,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("EucKanaKeptToSjis", Source::Euc, Target::Sjis, Keep,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("EucKanaKeptToEuc", Source::Euc, Target::Euc, Keep,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("EucKanaKeptToUtf16Le", Source::Euc, Target::Utf16Le, Keep,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s,
             "\x61\x00\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF\x9E"
             "\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\xFF\x42\x30"
             "\x62\x00"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaKeptToSjis", Source::Jis, Target::Sjis, Keep,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaKeptToEuc", Source::Jis, Target::Euc, Keep,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaKeptToUtf8", Source::Jis, Target::Utf8, Keep,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaKeptToJis", Source::Jis, Target::Jis, Keep,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaKeptToSjis", Source::Utf8, Target::Sjis, Keep,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaKeptToEuc", Source::Utf8, Target::Euc, Keep,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaKeptToJis", Source::Utf8, Target::Jis, Keep,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaKeptToUtf8", Source::Utf8, Target::Utf8, Keep,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf16BeKanaKeptToUtf16Be", Source::Utf16Be, Target::Utf16Be, Keep,
             "\x00\x61\xFF\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF"
             "\x9E\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\x30\x42"
             "\x00\x62"s,
             "\x00\x61\xFF\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF"
             "\x9E\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\x30\x42"
             "\x00\x62"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf16LeKanaKeptToSjis", Source::Utf16Le, Target::Sjis, Keep,
             "\x61\x00\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF\x9E"
             "\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\xFF\x42\x30"
             "\x62\x00"s,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf7KanaKeptToEuc", Source::Utf7, Target::Euc, Keep,
             "a+/3H/dv+e/4r/n/9w/57/c/+e/2X/Yf+c/54wQg-b"s,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf7KanaKeptToUtf8", Source::Utf7, Target::Utf8, Keep,
             "a+/3H/dv+e/4r/n/9w/57/c/+e/2X/Yf+c/54wQg-b"s,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s),
    // ｶ a ﾞ
    Converts("Utf7KanaAndMarkInTwoRunsToSjis", Source::Utf7, Target::Sjis, Keep,
             "+/3Y-a+/54-"s,
             "\xB6" "a\xDE"s),
};

// Code page 932 as Windows reads it; to Shift_JIS what JIS X 0213 holds.
const Row Cp932[] = {
    // a ∑ U+2211 髙 U+9AD9 ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 ⅰ U+2170
    // 纊 U+7E8A  U+E000 b
    Converts("Cp932ExtensionsToUtf8", Source::Cp932, Target::Utf8, Plain,
             "a\x87\x94\xFB\xFC\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF"
             "\xFA\x40\xFA\x5C\xF0\x40" "b"s,
             "a\xE2\x88\x91\xE9\xAB\x99\xE2\x91\xA0\xE2\x85\xA0\xE3\x88"
             "\xB1\xE7\xBA\x8A\xE2\x85\xB0\xE2\x85\xB0\xE7\xBA\x8A\xEE\x80"
             "\x80" "b"s),
    // a ∑ U+2211 髙 U+9AD9 ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 ⅰ U+2170
    // 纊 U+7E8A  U+E000 b
    Converts("Cp932ExtensionsToUtf16Be", Source::Cp932, Target::Utf16Be, Plain,
             "a\x87\x94\xFB\xFC\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF"
             "\xFA\x40\xFA\x5C\xF0\x40" "b"s,
             "\x00\x61\x22\x11\x9A\xD9\x24\x60\x21\x60\x32\x31\x7E\x8A\x21"
             "\x70\x21\x70\x7E\x8A\xE0\x00\x00\x62"s),
    // a ∑ U+2211 髙 U+9AD9 ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 ⅰ U+2170
    // 纊 U+7E8A  U+E000 b
    Converts("Cp932ExtensionsToUtf7", Source::Cp932, Target::Utf7, Plain,
             "a\x87\x94\xFB\xFC\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF"
             "\xFA\x40\xFA\x5C\xF0\x40" "b"s,
             "a+IhGa2SRgIWAyMX6KIXAhcH6K4AA-b"s),
    // a ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 あ U+3042
    Converts("Cp932HeldToSjis", Source::Cp932, Target::Sjis, Plain,
             "a\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF\x82\xA0"s,
             "a\x87\x40\x87\x54\x87\x8A\xED\xB5\x86\xB3\x82\xA0"s),
    // a ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 あ U+3042
    Converts("Cp932HeldToEuc", Source::Cp932, Target::Euc, Plain,
             "a\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF\x82\xA0"s,
             "a\xAD\xA1\xAD\xB5\xAD\xEA\xFA\xB7\xAC\xB5\xA4\xA2"s),
    // a ① U+2460 Ⅰ U+2160 ㈱ U+3231 纊 U+7E8A ⅰ U+2170 あ U+3042
    Converts("Cp932HeldToJis", Source::Cp932, Target::Jis, Plain,
             "a\x87\x40\x87\x54\x87\x8A\xED\x40\xEE\xEF\x82\xA0"s,
             "a\x1B$(O-!-5-jz7,5\x1B$B$\x22\x1B(B"s),
    // ＼ ～ ∥ － ￠ ￡ ￢ \ ~
    Converts("Cp932FullWidthFormsToUtf8", Source::Cp932, Target::Utf8, Plain,
             "\x81\x5F\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA\x5C"
             "~"s,
             "\xEF\xBC\xBC\xEF\xBD\x9E\xE2\x88\xA5\xEF\xBC\x8D\xEF\xBF\xA0"
             "\xEF\xBF\xA1\xEF\xBF\xA2\x5C~"s),
    // ∑ U+2211
    Stops("Cp932SigmaToSjis", Source::Cp932, Target::Sjis, Plain,
          "a\x82\xA0\x87\x94" "b"s,
          ConversionError::Unmappable, 3, 0x2211),
    // ∑ U+2211
    Converts("Cp932SigmaToSjisSubstituted", Source::Cp932, Target::Sjis,
             Substitute,
             "a\x82\xA0\x87\x94" "b"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
    // ∑ U+2211
    Stops("Cp932SigmaToEuc", Source::Cp932, Target::Euc, Plain,
          "a\x82\xA0\x87\x94" "b"s,
          ConversionError::Unmappable, 3, 0x2211),
    // ∑ U+2211
    Converts("Cp932SigmaToEucSubstituted", Source::Cp932, Target::Euc,
             Substitute,
             "a\x82\xA0\x87\x94" "b"s,
             "a\xA4\xA2\xA2\xAE" "b"s, 1),
    // ∑ U+2211
    Stops("Cp932SigmaToJis", Source::Cp932, Target::Jis, Plain,
          "a\x82\xA0\x87\x94" "b"s,
          ConversionError::Unmappable, 3, 0x2211),
    // ∑ U+2211
    Converts("Cp932SigmaToJisSubstituted", Source::Cp932, Target::Jis,
             Substitute,
             "a\x82\xA0\x87\x94" "b"s,
             "a\x1B$B$\x22\x22.\x1B(Bb"s, 1),
    // 髙 U+9AD9
    Stops("Cp932TakaToSjis", Source::Cp932, Target::Sjis, Plain,
          "a\x82\xA0\xFB\xFC"s,
          ConversionError::Unmappable, 3, 0x9AD9),
    // 髙 U+9AD9
    Converts("Cp932TakaToSjisSubstituted", Source::Cp932, Target::Sjis,
             Substitute,
             "a\x82\xA0\xFB\xFC"s,
             "a\x82\xA0\x81\xAC"s, 1),
};

// Byte-order marks: one at the start is left out and says the byte order;
// Mark writes one.
const Row Marks[] = {
    // EF BB BF a あ U+3042 𠀋 U+2000B
    Converts("Utf8MarkToUtf16Le", Source::Utf8, Target::Utf16Le, Plain,
             "\xEF\xBB\xBF" "a\xE3\x81\x82\xF0\xA0\x80\x8B"s,
             "\x61\x00\x42\x30\x40\xD8\x0B\xDC"s),
    // EF BB BF a あ U+3042 𠀋 U+2000B
    Converts("Utf8MarkToSjis", Source::Utf8, Target::Sjis, Plain,
             "\xEF\xBB\xBF" "a\xE3\x81\x82\xF0\xA0\x80\x8B"s,
             "a\x82\xA0\x87\xA0"s),
    // FF FE a あ U+3042 𠀋 U+2000B
    Converts("Utf16LeMarkToUtf8", Source::Utf16Le, Target::Utf8, Plain,
             "\xFF\xFE\x61\x00\x42\x30\x40\xD8\x0B\xDC"s,
             "a\xE3\x81\x82\xF0\xA0\x80\x8B"s),
    // FE FF a あ U+3042 𠀋 U+2000B
    Converts("Utf16LeBeMarkToEuc", Source::Utf16Le, Target::Euc, Plain,
             "\xFE\xFF\x00\x61\x30\x42\xD8\x40\xDC\x0B"s,
             "a\xA4\xA2\xAE\xA2"s),
    // FE FF a あ U+3042 𠀋 U+2000B
    Converts("Utf16BeMarkToUtf16Le", Source::Utf16Be, Target::Utf16Le, Plain,
             "\xFE\xFF\x00\x61\x30\x42\xD8\x40\xDC\x0B"s,
             "\x61\x00\x42\x30\x40\xD8\x0B\xDC"s),
    // FF FE a あ U+3042 𠀋 U+2000B
    Converts("Utf16BeLeMarkToJis", Source::Utf16Be, Target::Jis, Plain,
             "\xFF\xFE\x61\x00\x42\x30\x40\xD8\x0B\xDC"s,
             "a\x1B$B$\x22\x1B$(O.\x22\x1B(B"s),
    Converts("Utf8MarkAloneToUtf16Le", Source::Utf8, Target::Utf16Le, Plain,
             "\xEF\xBB\xBF"s,
             ""s),
    Converts("Utf16BeLeMarkAloneToUtf8", Source::Utf16Be, Target::Utf8, Plain,
             "\xFF\xFE"s,
             ""s),
    // a
    Converts("Utf8ShorterThanMarkToUtf16Be", Source::Utf8, Target::Utf16Be,
             Plain,
             "a"s,
             "\x00\x61"s),
    // あ U+3042
    Converts("Utf16LeOneUnitToUtf8", Source::Utf16Le, Target::Utf8, Plain,
             "\x42\x30"s,
             "\xE3\x81\x82"s),
    Converts("Utf8EmptyToUtf16Le", Source::Utf8, Target::Utf16Le, Plain,
             ""s,
             ""s),
    // U+FEFF after a
    Converts("Utf8MarkInsideTextToUtf16Be", Source::Utf8, Target::Utf16Be,
             Plain,
             "\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b"s,
             "\x00\x61\xFE\xFF\x00\x62"s),
    // a あ U+3042 𠀋 U+2000B
    Converts("SjisWithMarkToUtf8", Source::Sjis, Target::Utf8, Mark,
             "a\x82\xA0\x87\xA0"s,
             "\xEF\xBB\xBF" "a\xE3\x81\x82\xF0\xA0\x80\x8B"s),
    // a あ U+3042 𠀋 U+2000B
    Converts("Utf8MarkedWithMarkToUtf8", Source::Utf8, Target::Utf8, Mark,
             "\xEF\xBB\xBF" "a\xE3\x81\x82\xF0\xA0\x80\x8B"s,
             "\xEF\xBB\xBF" "a\xE3\x81\x82\xF0\xA0\x80\x8B"s),
    // a あ U+3042 𠀋 U+2000B
    Converts("Utf16LeMarkedWithMarkToUtf16Be", Source::Utf16Le, Target::Utf16Be,
             Mark,
             "\xFF\xFE\x61\x00\x42\x30\x40\xD8\x0B\xDC"s,
             "\xFE\xFF\x00\x61\x30\x42\xD8\x40\xDC\x0B"s),
    // a あ U+3042 𠀋 U+2000B
    Converts("Utf16BeMarkedWithMarkToUtf16Le", Source::Utf16Be, Target::Utf16Le,
             Mark,
             "\xFE\xFF\x00\x61\x30\x42\xD8\x40\xDC\x0B"s,
             "\xFF\xFE\x61\x00\x42\x30\x40\xD8\x0B\xDC"s),
    // a あ U+3042 𠀋 U+2000B
    Converts("EucWithMarkToUtf16Be", Source::Euc, Target::Utf16Be, Mark,
             "a\xA4\xA2\xAE\xA2"s,
             "\xFE\xFF\x00\x61\x30\x42\xD8\x40\xDC\x0B"s),
    Converts("Utf8MarkedWithMarkToSjis", Source::Utf8, Target::Sjis, Mark,
             "\xEF\xBB\xBF" "a\xE3\x81\x82"s,
             "a\x82\xA0"s),
};

// Ill-formed input: the stop at its offset; with Substitute a replacement
// and the text around it kept.
const Row IllFormed[] = {
    Stops("SjisLeadBeforeNewlineToUtf8", Source::Sjis, Target::Utf8, Keep,
          "a\xB1\x82\xA0\x82\x0A" "b"s,
          ConversionError::IllFormed, 4),
    Converts("SjisLeadBeforeNewlineToUtf8Substituted", Source::Sjis,
             Target::Utf8, Keep | Substitute,
             "a\xB1\x82\xA0\x82\x0A" "b"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xEF\xBF\xBD\x0A" "b"s, 1),
    Stops("SjisLeadAtEndToEuc", Source::Sjis, Target::Euc, Keep,
          "a\xB1\x82\xA0\x82"s,
          ConversionError::IllFormed, 4),
    Converts("SjisLeadAtEndToEucSubstituted", Source::Sjis, Target::Euc,
             Keep | Substitute,
             "a\xB1\x82\xA0\x82"s,
             "a\x8E\xB1\xA4\xA2\xA2\xAE"s, 1),
    Stops("Sjis80ToUtf16Le", Source::Sjis, Target::Utf16Le, Keep,
          "a\xB1\x82\xA0\x80" "b"s,
          ConversionError::IllFormed, 4),
    Converts("Sjis80ToUtf16LeSubstituted", Source::Sjis, Target::Utf16Le,
             Keep | Substitute,
             "a\xB1\x82\xA0\x80" "b"s,
             "\x61\x00\x71\xFF\x42\x30\xFD\xFF\x62\x00"s, 1),
    Stops("SjisA0ToUtf16Le", Source::Sjis, Target::Utf16Le, Keep,
          "a\xB1\x82\xA0\xA0" "b"s,
          ConversionError::IllFormed, 4),
    Converts("SjisA0ToUtf16LeSubstituted", Source::Sjis, Target::Utf16Le,
             Keep | Substitute,
             "a\xB1\x82\xA0\xA0" "b"s,
             "\x61\x00\x71\xFF\x42\x30\xFD\xFF\x62\x00"s, 1),
    Stops("SjisFDToUtf16Le", Source::Sjis, Target::Utf16Le, Keep,
          "a\xB1\x82\xA0\xFD" "b"s,
          ConversionError::IllFormed, 4),
    Converts("SjisFDToUtf16LeSubstituted", Source::Sjis, Target::Utf16Le,
             Keep | Substitute,
             "a\xB1\x82\xA0\xFD" "b"s,
             "\x61\x00\x71\xFF\x42\x30\xFD\xFF\x62\x00"s, 1),
    // 0x8794, code page 932's ∑
    Stops("SjisUnassignedToUtf8", Source::Sjis, Target::Utf8, Keep,
          "a\xB1\x82\xA0\x87\x94" "b"s,
          ConversionError::IllFormed, 4),
    // 0x8794, code page 932's ∑
    Converts("SjisUnassignedToUtf8Substituted", Source::Sjis, Target::Utf8,
             Keep | Substitute,
             "a\xB1\x82\xA0\x87\x94" "b"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("SjisLeadBeforeNewlineToJis", Source::Sjis, Target::Jis, Keep,
          "a\xB1\x82\xA0\x82\x0A" "b"s,
          ConversionError::IllFormed, 4),
    Converts("SjisLeadBeforeNewlineToJisSubstituted", Source::Sjis, Target::Jis,
             Keep | Substitute,
             "a\xB1\x82\xA0\x82\x0A" "b"s,
             "a\x1B(I1\x1B(B\x1B$B$\x22\x22.\x1B(B\x0A" "b"s, 1),
    // 0x82F5, JIS X 0213's か゚
    Stops("Cp932UnassignedToUtf8", Source::Cp932, Target::Utf8, Keep,
          "a\xB1\x82\xA0\x82\xF5" "b"s,
          ConversionError::IllFormed, 4),
    // 0x82F5, JIS X 0213's か゚
    Converts("Cp932UnassignedToUtf8Substituted", Source::Cp932, Target::Utf8,
             Keep | Substitute,
             "a\xB1\x82\xA0\x82\xF5" "b"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("EucLeadBeforeNewlineToUtf8", Source::Euc, Target::Utf8, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\xA4\x0A" "b"s,
          ConversionError::IllFormed, 8),
    Converts("EucLeadBeforeNewlineToUtf8Substituted", Source::Euc, Target::Utf8,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\xA4\x0A" "b"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xE4\xB8\x82\xEF\xBF\xBD\x0A" "b"s, 1),
    Stops("EucSs2WithoutKanaToSjis", Source::Euc, Target::Sjis, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8E" "Ab"s,
          ConversionError::IllFormed, 8),
    Converts("EucSs2WithoutKanaToSjisSubstituted", Source::Euc, Target::Sjis,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8E" "Ab"s,
             "a\xB1\x82\xA0\xF0\x41\x81\xAC" "Ab"s, 1),
    Stops("EucSs3CutShortToUtf8", Source::Euc, Target::Utf8, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8F\xA1"s,
          ConversionError::IllFormed, 8),
    Converts("EucSs3CutShortToUtf8Substituted", Source::Euc, Target::Utf8,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8F\xA1"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xE4\xB8\x82\xEF\xBF\xBD\xEF\xBF"
             "\xBD"s, 2),
    Stops("EucX0212UnassignedToUtf8", Source::Euc, Target::Utf8, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8F\xA2\xA1" "b"s,
          ConversionError::IllFormed, 8),
    Converts("EucX0212UnassignedToUtf8Substituted", Source::Euc, Target::Utf8,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x8F\xA2\xA1" "b"s,
             "a\xEF\xBD\xB1\xE3\x81\x82\xE4\xB8\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("Euc80ToJis", Source::Euc, Target::Jis, Keep,
          "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x80" "b"s,
          ConversionError::IllFormed, 8),
    Converts("Euc80ToJisSubstituted", Source::Euc, Target::Jis,
             Keep | Substitute,
             "a\x8E\xB1\xA4\xA2\x8F\xA1\xA2\x80" "b"s,
             "a\x1B(I1\x1B(B\x1B$B$\x22\x1B$(P!\x22\x1B$B\x22.\x1B(Bb"s, 1),
    Stops("JisHighByteToUtf8", Source::Jis, Target::Utf8, Plain,
          "a\x1B$B$\x22\x1B(B\x80" "b"s,
          ConversionError::IllFormed, 9),
    Converts("JisHighByteToUtf8Substituted", Source::Jis, Target::Utf8,
             Substitute,
             "a\x1B$B$\x22\x1B(B\x80" "b"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    // ESC $ B 24 0A: the newline is kept
    Stops("JisPairCutByNewlineToUtf8", Source::Jis, Target::Utf8, Plain,
          "a\x1B$B$\x22\x1B(B\x1B$B$\x0A\x1B(Bb"s,
          ConversionError::IllFormed, 12),
    // ESC $ B 24 0A: the newline is kept
    Converts("JisPairCutByNewlineToUtf8Substituted", Source::Jis, Target::Utf8,
             Substitute,
             "a\x1B$B$\x22\x1B(B\x1B$B$\x0A\x1B(Bb"s,
             "a\xE3\x81\x82\xEF\xBF\xBD\x0A" "b"s, 1),
    // ESC $ Z: the text after it still JIS X 0208
    Stops("JisUnknownEscapeToSjis", Source::Jis, Target::Sjis, Plain,
          "a\x1B$B$\x22\x1B(B\x1B$B\x1B$Z$\x22\x1B(Bb"s,
          ConversionError::IllFormed, 12),
    // ESC $ Z: the text after it still JIS X 0208
    Converts("JisUnknownEscapeToSjisSubstituted", Source::Jis, Target::Sjis,
             Substitute,
             "a\x1B$B$\x22\x1B(B\x1B$B\x1B$Z$\x22\x1B(Bb"s,
             "a\x82\xA0\x81\xAC\x82\xA0" "b"s, 1),
    Stops("JisShiftOutsideX0201ToUtf8", Source::Jis, Target::Utf8, Plain,
          "a\x1B$B$\x22\x1B(B\x0E" "b"s,
          ConversionError::IllFormed, 9),
    Converts("JisShiftOutsideX0201ToUtf8Substituted", Source::Jis, Target::Utf8,
             Substitute,
             "a\x1B$B$\x22\x1B(B\x0E" "b"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    // ESC ( I 61
    Stops("JisNotAKatakanaToUtf8", Source::Jis, Target::Utf8, Plain,
          "a\x1B$B$\x22\x1B(B\x1B(Ia\x1B(Bb"s,
          ConversionError::IllFormed, 12),
    // ESC ( I 61
    Converts("JisNotAKatakanaToUtf8Substituted", Source::Jis, Target::Utf8,
             Substitute,
             "a\x1B$B$\x22\x1B(B\x1B(Ia\x1B(Bb"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("Utf8TruncatedToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xE3\x81" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8TruncatedToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xE3\x81" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC" "b"s, 1),
    Stops("Utf8StrayContinuationToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\x81" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8StrayContinuationToSjisSubstituted", Source::Utf8,
             Target::Sjis, Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\x81" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC" "b"s, 1),
    Stops("Utf8OverlongToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xC0\xAF" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8OverlongToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xC0\xAF" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC\x81\xAC" "b"s, 2),
    Stops("Utf8SurrogateToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xED\xA0\x80" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8SurrogateToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xED\xA0\x80" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC\x81\xAC\x81\xAC" "b"s, 3),
    Stops("Utf8AboveMaxToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF4\x90\x80\x80" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8AboveMaxToSjisSubstituted", Source::Utf8, Target::Sjis,
             Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF4\x90\x80\x80" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC\x81\xAC\x81\xAC\x81\xAC"
             "b"s, 4),
    Stops("Utf8F5ToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF5" "b"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8F5ToSjisSubstituted", Source::Utf8, Target::Sjis, Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF5" "b"s,
             "a\x85\x7E\x82\xA0\x87\xA0\x81\xAC" "b"s, 1),
    Stops("Utf8CutShortAtEndToUtf16Be", Source::Utf8, Target::Utf16Be, Plain,
          "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF0\xA0\x80"s,
          ConversionError::IllFormed, 10),
    Converts("Utf8CutShortAtEndToUtf16BeSubstituted", Source::Utf8,
             Target::Utf16Be, Substitute,
             "a\xC3\xA9\xE3\x81\x82\xF0\xA0\x80\x8B\xF0\xA0\x80"s,
             "\x00\x61\x00\xE9\x30\x42\xD8\x40\xDC\x0B\xFF\xFD"s, 1),
    Stops("Utf7HighByteToUtf8", Source::Utf7, Target::Utf8, Plain,
          "a+MEI-\x80" "b"s,
          ConversionError::IllFormed, 6),
    Converts("Utf7HighByteToUtf8Substituted", Source::Utf7, Target::Utf8,
             Substitute,
             "a+MEI-\x80" "b"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("Utf7TildeToSjis", Source::Utf7, Target::Sjis, Plain,
          "a+MEI-~b"s,
          ConversionError::IllFormed, 6),
    Converts("Utf7TildeToSjisSubstituted", Source::Utf7, Target::Sjis,
             Substitute,
             "a+MEI-~b"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
    // +MEI\: the backslash ends the run
    Stops("Utf7BackslashEndsRunToUtf8", Source::Utf7, Target::Utf8, Plain,
          "a+MEI\x5C" "b"s,
          ConversionError::IllFormed, 5),
    // +MEI\: the backslash ends the run
    Converts("Utf7BackslashEndsRunToUtf8Substituted", Source::Utf7,
             Target::Utf8, Substitute,
             "a+MEI\x5C" "b"s,
             "a\xE3\x81\x82\xEF\xBF\xBD" "b"s, 1),
    Stops("Utf16LeOddByteAtEndToUtf8", Source::Utf16Le, Target::Utf8, Plain,
          "\x61\x00\x42\x30\x40\xD8\x0B\xDC\x62"s,
          ConversionError::IllFormed, 8),
    Converts("Utf16LeOddByteAtEndToUtf8Substituted", Source::Utf16Le,
             Target::Utf8, Substitute,
             "\x61\x00\x42\x30\x40\xD8\x0B\xDC\x62"s,
             "a\xE3\x81\x82\xF0\xA0\x80\x8B\xEF\xBF\xBD"s, 1),
};

// Where the layer differs from Python on purpose, each with its reason.
const Row Differences[] = {
    // 815F 8160 8161 817C 8191 8192 81CA read as code page 932 reads them, the
    // characters Japanese text in Unicode carries (Python: \ 〜 ‖ − ¢ £ ¬)
    Converts("SjisCp932ReadingsToUtf8", Source::Sjis, Target::Utf8, Plain,
             "\x81\x5F\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA"s,
             "\xEF\xBC\xBC\xEF\xBD\x9E\xE2\x88\xA5\xEF\xBC\x8D\xEF\xBF\xA0"
             "\xEF\xBF\xA1\xEF\xBF\xA2"s),
    // the same codes in EUC-JP, read the same way (Python: ＼ 〜 ‖ − ¢ £ ¬)
    Converts("EucCp932ReadingsToUtf16Be", Source::Euc, Target::Utf16Be, Plain,
             "\xA1\xC0\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCC"s,
             "\xFF\x3C\xFF\x5E\x22\x25\xFF\x0D\xFF\xE0\xFF\xE1\xFF\xE2"s),
    // ＼ ～ ∥ － ￠ ￡ ￢ written back to those codes (Python writes ∥ as 81D2, － as
    // 81AF and refuses the rest)
    Converts("Utf8FullWidthFormsToSjis", Source::Utf8, Target::Sjis, Plain,
             "\xEF\xBC\xBC\xEF\xBD\x9E\xE2\x88\xA5\xEF\xBC\x8D\xEF\xBF\xA0"
             "\xEF\xBF\xA1\xEF\xBF\xA2"s,
             "\x81\x5F\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA"s),
    // the same to EUC-JP (Python writes ～ as A2B2, ∥ as A2D4, － as A2B1 and
    // refuses ￠ ￡ ￢)
    Converts("Utf16LeFullWidthFormsToEuc", Source::Utf16Le, Target::Euc, Plain,
             "\x3C\xFF\x5E\xFF\x25\x22\x0D\xFF\xE0\xFF\xE1\xFF\xE2\xFF"s,
             "\xA1\xC0\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA1\xF2\xA2\xCC"s),
    // 0x5C and 0x7E are backslash and tilde, as text files use them (Python: ¥
    // and ‾)
    Converts("Sjis5C7EToUtf8", Source::Sjis, Target::Utf8, Plain,
             "a\x5C~b"s,
             "a\x5C~b"s),
    // backslash and tilde written as 0x5C and 0x7E (Python: 815F and 81B0)
    Converts("Utf8BackslashTildeToSjis", Source::Utf8, Target::Sjis, Plain,
             "a\x5C~b"s,
             "a\x5C~b"s),
    // ESC ( J read as ASCII: 0x5C and 0x7E are backslash and tilde there too
    // (Python: ¥ and ‾)
    Converts("JisRomanToUtf8", Source::Jis, Target::Utf8, Plain,
             "a\x1B(J\x5C~\x1B(Bb"s,
             "a\x5C~b"s),
    // JIS X 0212 0x2237 is U+FF5E, as glibc's EUC-JP reads it (Python: U+007E)
    Converts("EucX0212TildeToUtf8", Source::Euc, Target::Utf8, Plain,
             "\x8F\xA2\xB7"s,
             "\xEF\xBD\x9E"s),
    // 81B0 is ～, as EUC-JP's A2B2 and glibc read it (Python: ~)
    Converts("Sjis81B0ToUtf8", Source::Sjis, Target::Utf8, Plain,
             "\x81\xB0"s,
             "\xEF\xBD\x9E"s),
    // 81B0 stays the same code in EUC-JP (Python: ~)
    Converts("Sjis81B0ToEuc", Source::Sjis, Target::Euc, Plain,
             "\x81\xB0"s,
             "\xA2\xB2"s),
    // +/v8, UTF-7's signature, is a byte-order mark: left out like the others
    // (Python keeps U+FEFF)
    Converts("Utf7SignatureToUtf8", Source::Utf7, Target::Utf8, Plain,
             "+/v8-a"s,
             "a"s),
    // +/v8wQg-: the signature, then あ in the same run
    Converts("Utf7SignatureInRunToSjis", Source::Utf7, Target::Sjis, Plain,
             "+/v8wQg-"s,
             "\x82\xA0"s),
    // ¥ U+00A5: no code holds it (Python writes 0x5C, the backslash)
    Stops("Utf8YenToSjis", Source::Utf8, Target::Sjis, Plain,
          "a\xE3\x81\x82\xC2\xA5" "b"s,
          ConversionError::Unmappable, 4, 0x00A5),
    // ¥ U+00A5: no code holds it (Python writes 0x5C, the backslash)
    Converts("Utf8YenToSjisSubstituted", Source::Utf8, Target::Sjis, Substitute,
             "a\xE3\x81\x82\xC2\xA5" "b"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
    // ‾ U+203E: no code holds it (Python writes 0x7E, the tilde)
    Stops("Utf16BeOverlineToSjis", Source::Utf16Be, Target::Sjis, Plain,
          "\x00\x61\x30\x42\x20\x3E\x00\x62"s,
          ConversionError::Unmappable, 4, 0x203E),
    // ‾ U+203E: no code holds it (Python writes 0x7E, the tilde)
    Converts("Utf16BeOverlineToSjisSubstituted", Source::Utf16Be, Target::Sjis,
             Substitute,
             "\x00\x61\x30\x42\x20\x3E\x00\x62"s,
             "a\x82\xA0\x81\xAC" "b"s, 1),
};

// Where the layer differs from Python on purpose: half-width katakana are
// widened by default, as the library widens them (Python keeps them), a
// sound mark merged with the kana before it.
const Row Widened[] = {
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaWidenedToSjis", Source::Sjis, Target::Sjis, Plain,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\x83\x41\x83\x4B\x83\x70\x81\x5B\x81\x4A\x83\x94\x81\x45"
             "\x81\x42\x84\x92\x82\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaWidenedToUtf16Le", Source::Sjis, Target::Utf16Le, Plain,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "\x61\x00\xA2\x30\xAC\x30\xD1\x30\xFC\x30\x9B\x30\xF4\x30\xFB"
             "\x30\x02\x30\xF7\x30\x42\x30\x62\x00"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("SjisKanaWidenedToUtf7", Source::Sjis, Target::Utf7, Plain,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a+MKIwrDDRMPwwmzD0MPswAjD3MEI-b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("EucKanaWidenedToEuc", Source::Euc, Target::Euc, Plain,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s,
             "a\xA5\xA2\xA5\xAC\xA5\xD1\xA1\xBC\xA1\xAB\xA5\xF4\xA1\xA6"
             "\xA1\xA3\xA7\xF2\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("EucKanaWidenedToUtf8", Source::Euc, Target::Utf8, Plain,
             "a\x8E\xB1\x8E\xB6\x8E\xDE\x8E\xCA\x8E\xDF\x8E\xB0\x8E\xDE"
             "\x8E\xB3\x8E\xDE\x8E\xA5\x8E\xA1\x8E\xDC\x8E\xDE\xA4\xA2" "b"s,
             "a\xE3\x82\xA2\xE3\x82\xAC\xE3\x83\x91\xE3\x83\xBC\xE3\x82"
             "\x9B\xE3\x83\xB4\xE3\x83\xBB\xE3\x80\x82\xE3\x83\xB7\xE3\x81"
             "\x82" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaWidenedToJis", Source::Jis, Target::Jis, Plain,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\x1B$B%\x22%,%Q!<!+%t!&!#\x1B$(O'r\x1B$B$\x22\x1B(Bb"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("JisKanaWidenedToSjis", Source::Jis, Target::Sjis, Plain,
             "a\x1B(I16^J_0^3^%!\x5C^\x1B(B\x1B$B$\x22\x1B(Bb"s,
             "a\x83\x41\x83\x4B\x83\x70\x81\x5B\x81\x4A\x83\x94\x81\x45"
             "\x81\x42\x84\x92\x82\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaWidenedToUtf8", Source::Utf8, Target::Utf8, Plain,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\xE3\x82\xA2\xE3\x82\xAC\xE3\x83\x91\xE3\x83\xBC\xE3\x82"
             "\x9B\xE3\x83\xB4\xE3\x83\xBB\xE3\x80\x82\xE3\x83\xB7\xE3\x81"
             "\x82" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaWidenedToEuc", Source::Utf8, Target::Euc, Plain,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "a\xA5\xA2\xA5\xAC\xA5\xD1\xA1\xBC\xA1\xAB\xA5\xF4\xA1\xA6"
             "\xA1\xA3\xA7\xF2\xA4\xA2" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf16BeKanaWidenedToUtf16Be", Source::Utf16Be, Target::Utf16Be,
             Plain,
             "\x00\x61\xFF\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF"
             "\x9E\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\x30\x42"
             "\x00\x62"s,
             "\x00\x61\x30\xA2\x30\xAC\x30\xD1\x30\xFC\x30\x9B\x30\xF4\x30"
             "\xFB\x30\x02\x30\xF7\x30\x42\x00\x62"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf16LeKanaWidenedToJis", Source::Utf16Le, Target::Jis, Plain,
             "\x61\x00\x71\xFF\x76\xFF\x9E\xFF\x8A\xFF\x9F\xFF\x70\xFF\x9E"
             "\xFF\x73\xFF\x9E\xFF\x65\xFF\x61\xFF\x9C\xFF\x9E\xFF\x42\x30"
             "\x62\x00"s,
             "a\x1B$B%\x22%,%Q!<!+%t!&!#\x1B$(O'r\x1B$B$\x22\x1B(Bb"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf7KanaWidenedToUtf7", Source::Utf7, Target::Utf7, Plain,
             "a+/3H/dv+e/4r/n/9w/57/c/+e/2X/Yf+c/54wQg-b"s,
             "a+MKIwrDDRMPwwmzD0MPswAjD3MEI-b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf7KanaWidenedToSjis", Source::Utf7, Target::Sjis, Plain,
             "a+/3H/dv+e/4r/n/9w/57/c/+e/2X/Yf+c/54wQg-b"s,
             "a\x83\x41\x83\x4B\x83\x70\x81\x5B\x81\x4A\x83\x94\x81\x45"
             "\x81\x42\x84\x92\x82\xA0" "b"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Utf8KanaWidenedToUcs2", Source::Utf8, Target::Ucs2, Plain,
             "a\xEF\xBD\xB1\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE"
             "\x9F\xEF\xBD\xB0\xEF\xBE\x9E\xEF\xBD\xB3\xEF\xBE\x9E\xEF\xBD"
             "\xA5\xEF\xBD\xA1\xEF\xBE\x9C\xEF\xBE\x9E\xE3\x81\x82" "b"s,
             "\x61\x00\xA2\x30\xAC\x30\xD1\x30\xFC\x30\x9B\x30\xF4\x30\xFB"
             "\x30\x02\x30\xF7\x30\x42\x30\x62\x00"s),
    // a ｱ U+FF71 ｶ U+FF76 ﾞ U+FF9E ﾊ U+FF8A ﾟ U+FF9F ｰ U+FF70 ﾞ U+FF9E ｳ U+FF73
    // ﾞ U+FF9E ･ U+FF65 ｡ U+FF61 ﾜ U+FF9C ﾞ U+FF9E あ U+3042 b
    Converts("Cp932KanaWidenedToUtf8", Source::Cp932, Target::Utf8, Plain,
             "a\xB1\xB6\xDE\xCA\xDF\xB0\xDE\xB3\xDE\xA5\xA1\xDC\xDE\x82"
             "\xA0" "b"s,
             "a\xE3\x82\xA2\xE3\x82\xAC\xE3\x83\x91\xE3\x83\xBC\xE3\x82"
             "\x9B\xE3\x83\xB4\xE3\x83\xBB\xE3\x80\x82\xE3\x83\xB7\xE3\x81"
             "\x82" "b"s),
    // ﾊ U+FF8A ﾞ U+FF9E ｱ U+FF71 ﾟ U+FF9F ｶ U+FF76
    Converts("Utf8KanaAtEndWidenedToUtf8", Source::Utf8, Target::Utf8, Plain,
             "\xEF\xBE\x8A\xEF\xBE\x9E\xEF\xBD\xB1\xEF\xBE\x9F\xEF\xBD\xB6"s,
             "\xE3\x83\x90\xE3\x82\xA2\xE3\x82\x9C\xE3\x82\xAB"s),
    // ﾊ U+FF8A ﾞ U+FF9E ｱ U+FF71 ﾟ U+FF9F ｶ U+FF76
    Converts("Utf16LeKanaAtEndWidenedToUtf8", Source::Utf16Le, Target::Utf8,
             Plain,
             "\x8A\xFF\x9E\xFF\x71\xFF\x9F\xFF\x76\xFF"s,
             "\xE3\x83\x90\xE3\x82\xA2\xE3\x82\x9C\xE3\x82\xAB"s),
    // ﾊ U+FF8A ﾞ U+FF9E ｱ U+FF71 ﾟ U+FF9F ｶ U+FF76
    Converts("SjisKanaAtEndWidenedToUtf8", Source::Sjis, Target::Utf8, Plain,
             "\xCA\xDE\xB1\xDF\xB6"s,
             "\xE3\x83\x90\xE3\x82\xA2\xE3\x82\x9C\xE3\x82\xAB"s),
};

// clang-format on
// END tables made by make_convert_cases.py

// NUL bytes end the library's texts; the layer goes on after them, in the
// state the text was in, and counts their bytes in its offsets.
// clang-format off
const Row Nuls[] = {
    Converts("SjisNulToUtf16Le", Source::Sjis, Target::Utf16Le, Plain,
             "a\0\x82\xA0"s,
             "\x61\x00\x00\x00\x42\x30"s),
    Converts("Utf16LeNulToSjis", Source::Utf16Le, Target::Sjis, Plain,
             "\x41\x00\x00\x00\x42\x30"s,
             "A\0\x82\xA0"s),
    // ISO-2022-JP output back in ASCII before the NUL.
    Converts("Utf8NulToJis", Source::Utf8, Target::Jis, Plain,
             "\xE3\x81\x82\0\xE3\x81\x84"s,
             "\x1B$B$\"\x1B(B\0\x1B$B$$\x1B(B"s),
    // A NUL inside JIS X 0208 leaves the set in force: "$$" after it is い
    // (as Python's iso2022_jp reads it).
    Converts("JisNulInsideX0208ToUtf8", Source::Jis, Target::Utf8, Plain,
             "\x1B$B$\"\0$$\x1B(B"s,
             "\xE3\x81\x82\0\xE3\x81\x84"s),
    Stops("SjisNulThenIllFormedToUtf8", Source::Sjis, Target::Utf8, Plain,
          "a\0\x82\xA0\x80"s,
          ConversionError::IllFormed, 4),
    Stops("Utf16LeNulThenLoneSurrogateToUtf8", Source::Utf16Le, Target::Utf8,
          Plain,
          "\x41\x00\x00\x00\x00\xDC"s,
          ConversionError::IllFormed, 4),
};
// clang-format on

std::string Hex(const std::string& Bytes) {
  std::string Text;
  for (const char C : Bytes) {
    char Byte[4];
    std::snprintf(Byte, sizeof Byte, "%02X ", static_cast<unsigned char>(C));
    Text += Byte;
  }
  if (!Text.empty()) Text.pop_back();
  return Text;
}

bool IsJis(Target To) {
  return To == Target::Jis || To == Target::JisStrict ||
         To == Target::JisCompatible;
}

bool IsUtf7(Target To) {
  return To == Target::Utf7 || To == Target::Utf7Strict;
}

// Whether JIS X 0208 assigns row and cell (1 to 94 each).
bool IsX0208(unsigned Row, unsigned Cell) {
  struct Cells {
    unsigned Row, First, Last;
  };
  static const Cells Assigned[] = {
      {1, 1, 94},  {2, 1, 14},  {2, 26, 33}, {2, 42, 48}, {2, 60, 74},
      {2, 82, 89}, {2, 94, 94}, {3, 16, 25}, {3, 33, 58}, {3, 65, 90},
      {4, 1, 83},  {5, 1, 86},  {6, 1, 24},  {6, 33, 56}, {7, 1, 33},
      {7, 49, 81}, {8, 1, 32},  {47, 1, 51}, {84, 1, 6},
  };
  if ((Row >= 16 && Row <= 46) || (Row >= 48 && Row <= 83)) return true;
  for (const Cells& C : Assigned)
    if (C.Row == Row && Cell >= C.First && Cell <= C.Last) return true;
  return false;
}

// ISO-2022-JP as the sets and characters it spells: each character with
// the set it is in, written out again with a designation only where the
// set changes and back in ASCII at the end. JIS X 0208 (ESC $ @, ESC $ B)
// and JIS X 0213's plane 1 (ESC $ ( O, ESC $ ( Q) count as one set: plane 1
// holds JIS X 0208 at the same codes, and the library's encoders choose
// between them by mode (a code JIS X 0208 lacks under its escape is
// reported). Anything else is reported as it is.
std::string SpelledJis(const std::string& Bytes) {
  struct Designation {
    const char* Escape;
    const char* Set;  // what the normal form writes
  };
  static const Designation Designations[] = {
      {"\x1B(B", "\x1B(B"},  {"\x1B(J", "\x1B(J"},   {"\x1B(I", "\x1B(I"},
      {"\x1B$@", "\x1B$B"},  {"\x1B$B", "\x1B$B"},   {"\x1B$(O", "\x1B$B"},
      {"\x1B$(Q", "\x1B$B"}, {"\x1B$(P", "\x1B$(P"}, {"\x1B$(D", "\x1B$(D"},
  };
  std::string Normal;
  std::string Set = "\x1B(B", Written = "\x1B(B";
  bool X0208 = false;  // the escape in force is JIS X 0208's
  for (std::size_t I = 0; I < Bytes.size();) {
    const std::string At = " at " + std::to_string(I) + ": " + Hex(Bytes);
    if (Bytes[I] == '\x1B') {
      const Designation* Found = nullptr;
      for (const Designation& D : Designations)
        if (Bytes.compare(I, std::strlen(D.Escape), D.Escape) == 0) Found = &D;
      if (Found == nullptr) return "unknown escape" + At;
      Set = Found->Set;
      X0208 = Found->Escape[2] == '@' || Found->Escape[2] == 'B';
      I += std::strlen(Found->Escape);
      continue;
    }
    const unsigned char B = static_cast<unsigned char>(Bytes[I]);
    const std::size_t Width = Set[1] == '$' && B >= 0x21 && B <= 0x7E ? 2 : 1;
    if (B >= 0x80 || I + Width > Bytes.size()) return "not ISO-2022-JP" + At;
    if (Width == 2 && X0208 &&
        !IsX0208(B - 0x20u, static_cast<unsigned char>(Bytes[I + 1]) - 0x20u))
      return "a code JIS X 0208 lacks" + At;
    if (Set != Written) {
      Normal += Set;
      Written = Set;
    }
    Normal.append(Bytes, I, Width);
    I += Width;
  }
  if (Written != "\x1B(B") Normal += "\x1B(B";
  return Normal;
}

int Base64Value(char C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  return -1;
}

// UTF-7 as the UTF-16 code units it spells (big-endian bytes); a run that
// leaves bits that are not zero or not fewer than six is reported.
std::string SpelledUtf7(const std::string& Bytes) {
  std::string Units;
  const auto Put = [&](unsigned Unit) {
    Units += static_cast<char>(Unit >> 8);
    Units += static_cast<char>(Unit & 0xFF);
  };
  for (std::size_t I = 0; I < Bytes.size();) {
    if (Bytes[I] != '+') {
      Put(static_cast<unsigned char>(Bytes[I++]));
      continue;
    }
    const std::size_t Start = I++;
    if (I < Bytes.size() && Bytes[I] == '-') {
      Put('+');
      ++I;
      continue;
    }
    unsigned Bits = 0;
    int Count = 0;
    for (; I < Bytes.size() && Base64Value(Bytes[I]) >= 0; ++I) {
      Bits =
          (Bits << 6 | static_cast<unsigned>(Base64Value(Bytes[I]))) & 0xFFFFFF;
      Count += 6;
      if (Count >= 16) {
        Count -= 16;
        Put(Bits >> Count & 0xFFFF);
      }
    }
    if (Count >= 6 || (Bits & ((1u << Count) - 1)) != 0)
      return "a run with bits left over at " + std::to_string(Start) + ": " +
             Hex(Bytes);
    if (I < Bytes.size() && Bytes[I] == '-') ++I;
  }
  return Units;
}

// What the output says, for comparing: the bytes themselves, but for
// ISO-2022-JP and UTF-7 the text they spell. The layer writes a character
// it converts itself as a text of its own, so it may close a set or a run
// and open it again where Python's encoder goes on.
std::string Spelled(Target To, const std::string& Bytes) {
  if (IsJis(To)) return SpelledJis(Bytes);
  if (IsUtf7(To)) return SpelledUtf7(Bytes);
  return Bytes;
}

// Whether ISO-2022-JP output is back in ASCII at its end.
bool EndsInAscii(const std::string& Bytes) {
  const std::size_t Last = Bytes.rfind('\x1B');
  return Last == std::string::npos || Bytes.compare(Last, 3, "\x1B(B") == 0;
}

class StringOutput : public zenkode_tool::Output {
 public:
  void Write(const void* Data, std::size_t Count) override {
    Text.append(static_cast<const char*>(Data), Count);
  }
  std::string Text;
};

// What one run gives.
struct Result {
  std::string Out;
  std::size_t Substituted = 0;
  bool Stopped = false;
  ConversionError::Kind Kind = ConversionError::IllFormed;
  std::size_t Position = 0;
  std::uint32_t CodePoint = 0;
  std::string Bytes, Why, Message;
};

std::ostream& operator<<(std::ostream& Out, const Result& R) {
  if (R.Stopped)
    return Out << "stopped (kind " << R.Kind << ", position " << R.Position
               << ", U+" << std::hex << std::uppercase << R.CodePoint
               << std::dec << "): " << R.Message;
  return Out << "converted, " << R.Substituted
             << " substituted: " << Hex(R.Out);
}

// How the input goes in: whole (Window 0), or Window bytes at a time
// through Feed or, InPlace, read into Space and handed over with Commit.
struct Feeding {
  std::size_t Window;
  bool InPlace;
};

std::ostream& operator<<(std::ostream& Out, const Feeding& F) {
  if (F.Window == 0) return Out << "the whole input";
  return Out << F.Window << " bytes at a time through "
             << (F.InPlace ? "Space and Commit" : "Feed");
}

Result Conversion(const Row& R, Feeding F) {
  Settings Chosen;
  Chosen.From = R.From;
  Chosen.To = R.To;
  Chosen.KeepKana = (R.Options & Keep) != 0;
  Chosen.Substitute = (R.Options & Substitute) != 0;
  Chosen.Mark = (R.Options & Mark) != 0;
  StringOutput Out;
  Result Got;
  std::unique_ptr<Converter> Convert;
  try {
    Convert = std::make_unique<Converter>(Chosen, Out);
    const std::size_t Window = F.Window == 0 ? R.In.size() : F.Window;
    for (std::size_t I = 0; I < R.In.size() || I == 0; I += Window) {
      const std::size_t Count = std::min(Window, R.In.size() - I);
      if (F.InPlace) {
        // More room asked for than used, as a read that comes up short.
        char* Into = Convert->Space(Count + 5);
        std::copy_n(R.In.data() + I, Count, Into);
        Convert->Commit(Count);
      } else {
        Convert->Feed(R.In.data() + I, Count);
      }
      if (Count == 0) break;
    }
    Convert->Finish();
  } catch (const ConversionError& E) {
    Got.Stopped = true;
    Got.Kind = E.What;
    Got.Position = E.Position;
    Got.CodePoint = E.CodePoint;
    Got.Bytes = E.Bytes;
    Got.Why = E.Why;
    Got.Message = E.what();
  }
  Got.Out = Out.Text;
  if (Convert) Got.Substituted = Convert->Substituted();
  return Got;
}

// Whether two runs agree: the same stop, or the same output (as Spelled
// compares it) and count. The output before a stop depends on where the
// windows end, and is not compared.
bool Same(Target To, const Result& A, const Result& B) {
  if (A.Stopped || B.Stopped)
    return A.Stopped == B.Stopped && A.Kind == B.Kind &&
           A.Position == B.Position && A.CodePoint == B.CodePoint;
  return Spelled(To, A.Out) == Spelled(To, B.Out) &&
         A.Substituted == B.Substituted;
}

// Whether two runs stop with the same message: its bytes and what it says
// of them are the input's, whatever the window.
bool SameMessage(const Result& A, const Result& B) {
  return A.Bytes == B.Bytes && A.Why == B.Why;
}

Result Expected(const Row& R) {
  Result Want;
  Want.Out = R.Out;
  Want.Substituted = R.Substituted;
  Want.Stopped = R.Stops;
  Want.Kind = R.Kind;
  Want.Position = R.Position;
  Want.CodePoint = R.CodePoint;
  return Want;
}

class Layer : public testing::TestWithParam<Row> {};

TEST_P(Layer, ConvertsAlikeAtAnyWindow) {
  const Row& R = GetParam();
  const Result Want = Expected(R);
  const Result Whole = Conversion(R, Feeding{0, false});
  EXPECT_TRUE(Same(R.To, Whole, Want))
      << "the whole input: got " << Whole << "\nwant " << Want;
  if (IsJis(R.To) && !Whole.Stopped) {
    EXPECT_TRUE(EndsInAscii(Whole.Out)) << Hex(Whole.Out);
  }
  for (const std::size_t Window : {1, 2, 3, 7})
    for (const bool InPlace : {false, true}) {
      const Feeding F{Window, InPlace};
      const Result Got = Conversion(R, F);
      EXPECT_TRUE(Same(R.To, Got, Whole) && SameMessage(Got, Whole))
          << F << ": got " << Got << "\nthe whole input gives " << Whole;
    }
}

std::string NameOf(const testing::TestParamInfo<Row>& Info) {
  return Info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Unheld, Layer, testing::ValuesIn(Unheld), NameOf);
INSTANTIATE_TEST_SUITE_P(Alternates, Layer, testing::ValuesIn(Alternates),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(X0212, Layer, testing::ValuesIn(X0212), NameOf);
INSTANTIATE_TEST_SUITE_P(Plane1, Layer, testing::ValuesIn(Plane1), NameOf);
INSTANTIATE_TEST_SUITE_P(Surrogates, Layer, testing::ValuesIn(Surrogates),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Unmappable, Layer, testing::ValuesIn(Unmappable),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(KanaKept, Layer, testing::ValuesIn(KanaKept), NameOf);
INSTANTIATE_TEST_SUITE_P(Cp932, Layer, testing::ValuesIn(Cp932), NameOf);
INSTANTIATE_TEST_SUITE_P(Marks, Layer, testing::ValuesIn(Marks), NameOf);
INSTANTIATE_TEST_SUITE_P(IllFormed, Layer, testing::ValuesIn(IllFormed),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Differences, Layer, testing::ValuesIn(Differences),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Widened, Layer, testing::ValuesIn(Widened), NameOf);
INSTANTIATE_TEST_SUITE_P(Nuls, Layer, testing::ValuesIn(Nuls), NameOf);

// Settings::Offset places the first byte in the file: positions count from
// it, after a byte-order mark too.
TEST(LayerOffset, PositionsCountFromIt) {
  struct Case {
    Source From;
    Target To;
    std::string In;
    std::size_t Position;  // in the input
  };
  const Case Cases[] = {
      {Source::Utf8, Target::Sjis,
       "\xEF\xBB\xBF"
       "a\xE3\x81\x82\xC3"s,
       7},
      {Source::Sjis, Target::Ucs2, "a\x82\xA0\x87\xA0"s, 3},
      {Source::Utf16Be, Target::Euc, "\xFE\xFF\x00\x61\xAC\x00"s, 4},
  };
  for (const Case& C : Cases) {
    Settings Chosen;
    Chosen.From = C.From;
    Chosen.To = C.To;
    Chosen.Offset = 1000;
    StringOutput Out;
    Converter Convert(Chosen, Out);
    try {
      Convert.Feed(C.In.data(), C.In.size());
      Convert.Finish();
      ADD_FAILURE() << Hex(C.In) << " converted: " << Hex(Out.Text);
    } catch (const ConversionError& E) {
      EXPECT_EQ(E.Position, 1000 + C.Position) << Hex(C.In);
    }
  }
}

// Deep in a long text, past the first stretch that is checked code by code,
// Shift_JIS goes through the library in blocks that trust it: the codes it
// reads as another character must still come out as the layer reads them.
TEST(LayerBlocks, CodesTheLibraryReadsOtherwiseDeepInText) {
  struct Case {
    std::string Code;
    std::string Utf8;
  };
  const Case Cases[] = {
      {"\x81\xAD"s, "\xEF\xBC\x87"s},  // ＇
      {"\x81\xAF"s, "\xEF\xBC\x8D"s},  // －
      {"\x81\xB0"s, "\xEF\xBD\x9E"s},  // ～
      {"\xFC\x5A"s, "\xE9\xAC\x9C"s},  // 鬜, the 2004 edition's reading
  };
  const std::string Kanji = "\x8A\xBF"s, KanjiUtf8 = "\xE6\xBC\xA2"s;
  for (const Case& C : Cases) {
    std::string In, Want;
    for (int I = 0; I < 3000; ++I) In += Kanji, Want += KanjiUtf8;
    In += C.Code + In;
    Want += C.Utf8 + Want;
    const Row R{"Deep",
                Source::Sjis,
                Target::Utf8,
                Plain,
                In,
                Want,
                0,
                false,
                ConversionError::IllFormed,
                0,
                0};
    const Result Got = Conversion(R, Feeding{0, false});
    EXPECT_TRUE(Same(R.To, Got, Expected(R))) << Hex(C.Code) << ": " << Got;
  }
}

}  // namespace
