/*
 * Builds every line the command prints from pairs of English and UTF-8 Japanese templates.
 * ForLocale fixes a language and a codeset once. Each public method then picks a template pair and
 * hands it, with its arguments, to Say. Say chooses the language, converts Japanese for EUC-JP or
 * Shift_JIS locales through FromUtf8, and fills in the %n places. Line wraps Say's result as one
 * standard-error line. A Japanese template that cannot be converted falls back to English message
 * by message, so one Messages object can print both languages.
 */
#include "messages.h"

#include <langinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zenkode.h"

namespace zenkode_tool {
namespace {

// Help writes these lines before HelpText, and Mistake writes them after its one-line complaint,
// so both places show them in the chosen language.
constexpr char UsageText[] =
    "usage: zenkode [-f FROM] [-t TO] [-o FILE] [-c] [-x] [--bom]\n"
    "               [--window BYTES] [FILE...]\n"
    "       zenkode --guess [FILE...]\n"
    "       zenkode -l | --help | --version\n";
constexpr char UsageTextJa[] =
    "使い方: zenkode [-f FROM] [-t TO] [-o FILE] [-c] [-x] [--bom]\n"
    "                [--window BYTES] [FILE...]\n"
    "        zenkode --guess [FILE...]\n"
    "        zenkode -l | --help | --version\n";

// The text says auto looks at the first 64 KiB. That is main.cpp's DetectBytes (1 << 16 = 65536),
// so the two must change together.
constexpr char HelpText[] =
    "Converts Japanese text between encodings: reads the FILEs in turn, or\n"
    "standard input when there is none or a FILE is \"-\", and writes\n"
    "standard output.\n"
    "\n"
    "  -f, --from=FROM    encoding of the input: auto (the default), or a\n"
    "                     name that --list gives\n"
    "  -t, --to=TO        encoding of the output (the default: the locale's\n"
    "                     when it is Shift_JIS or EUC-JP, else UTF-8)\n"
    "  -o, --output=FILE  write FILE instead of standard output; a regular\n"
    "                     file is replaced only once everything converted\n"
    "  -c, --substitute   write a replacement character for each character\n"
    "                     that is ill-formed or that the output cannot hold,\n"
    "                     instead of stopping at the first, and say how many\n"
    "                     there were in each file\n"
    "  -x, --keep-kana    keep half-width katakana as they are (by default\n"
    "                     they are written full-width)\n"
    "      --bom          begin the output with a byte-order mark (UTF-8\n"
    "                     and UTF-16 output)\n"
    "      --guess        print the encoding of each input, convert nothing\n"
    "      --window=BYTES read the input this many bytes at a time\n"
    "                     (default 65536)\n"
    "  -l, --list         list the encodings' names and exit\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and the instruction set in use,\n"
    "                     and exit\n"
    "\n"
    "Names are case-insensitive, and '-' and '_' may be left out: UTF-8,\n"
    "utf8, Shift_JIS, sjis, EUC-JP, eucjp. auto takes a byte-order mark\n"
    "first, then well-formed UTF-8, else what the first 64 KiB show; a text\n"
    "it cannot tell is refused: name its encoding with -f.\n";
constexpr char HelpTextJa[] =
    "日本語のテキストの文字コードを変換します。FILE を順に読み (FILE が\n"
    "ないとき、または \"-\" のときは標準入力)、標準出力に書きます。\n"
    "\n"
    "  -f, --from=FROM    入力の文字コード: auto (既定、自動判別)、または\n"
    "                     --list が示す名前\n"
    "  -t, --to=TO        出力の文字コード (既定はロケールの文字コードが\n"
    "                     Shift_JIS か EUC-JP ならそれ、ほかは UTF-8)\n"
    "  -o, --output=FILE  標準出力の代わりに FILE に書く。通常のファイルは\n"
    "                     すべて変換できてから置き換える\n"
    "  -c, --substitute   不正な文字と出力の文字コードにない文字で止まらず、\n"
    "                     代わりの文字を書いて、ファイルごとにその数を示す\n"
    "  -x, --keep-kana    半角カタカナを半角のままにする (既定では全角にする)\n"
    "      --bom          出力の先頭にバイト順マークを書く (UTF-8 と UTF-16)\n"
    "      --guess        各入力の文字コードを示し、変換はしない\n"
    "      --window=BYTES 入力をこのバイト数ずつ読む (既定は 65536)\n"
    "  -l, --list         文字コードの名前の一覧を示して終わる\n"
    "  -h, --help         このヘルプを示して終わる\n"
    "  -V, --version      バージョンと使用中の命令セットを示して終わる\n"
    "\n"
    "名前の大文字と小文字は区別せず、'-' と '_' は省けます: UTF-8、utf8、\n"
    "Shift_JIS、sjis、EUC-JP、eucjp。auto はバイト順マーク、整形式の\n"
    "UTF-8 の順に調べ、ほかは先頭の 64 KiB で判別します。判別できない\n"
    "テキストは変換しないので、-f で文字コードを指定してください。\n";

// Japanese text made for a locale in another codeset than UTF-8 with the
// library; empty when the library cannot convert it.
std::string FromUtf8(const char* Text, Messages::Codeset To) {
  // Each step first calls with no buffer and a size of 0, and that call's count is what the second
  // call must return. The second call converts into a buffer one unit larger. A negative count, or
  // a different one, returns the empty string, which Say takes as a sign to use English. EUC-JP is
  // made from the Shift_JIS text, so both codesets share the first two steps.
  const int Units = UTF8ToUnicode(nullptr, Text, 0);
  if (Units < 0) return {};
  std::vector<unsigned short> Wide(static_cast<std::size_t>(Units) + 1);
  if (UTF8ToUnicode(Wide.data(), Text, Units + 1) != Units) return {};
  const int Size = UnicodeToSjis(nullptr, Wide.data(), 0);
  if (Size < 0) return {};
  std::string Sjis(static_cast<std::size_t>(Size) + 1, '\0');
  if (UnicodeToSjis(Sjis.data(), Wide.data(), Size + 1) != Size) return {};
  // The string was made one byte longer for the library call; resize drops that byte, so Sjis
  // holds exactly Size bytes.
  Sjis.resize(static_cast<std::size_t>(Size));
  if (To == Messages::Codeset::Sjis) return Sjis;
  const int EucSize = SjisToEuc(nullptr, Sjis.c_str(), 0);
  if (EucSize < 0) return {};
  std::string Euc(static_cast<std::size_t>(EucSize) + 1, '\0');
  if (SjisToEuc(Euc.data(), Sjis.c_str(), EucSize + 1) != EucSize) return {};
  Euc.resize(static_cast<std::size_t>(EucSize));
  return Euc;
}

// Writes at least four upper-case hex digits, for use after "U+": 0x41 gives "0041", 0x3042 gives
// "3042" and 0x1F600 gives "1F600". Sixteen bytes hold the eight digits of any 32-bit value.
std::string Hex(std::uint32_t CodePoint) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%04X", static_cast<unsigned>(CodePoint));
  return Text;
}

}  // namespace

Messages Messages::ForLocale() {
  Language Chosen = Language::English;
  // Only the first variable that is set and not empty decides. With LC_ALL=C and LANG=ja_JP the
  // result is English, because the loop breaks on LC_ALL whatever it says.
  for (const char* Variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* Value = std::getenv(Variable);
    if (Value == nullptr || *Value == 0) continue;
    if (std::strncmp(Value, "ja", 2) == 0) Chosen = Language::Japanese;
    break;
  }
  // The codeset comes from the locale in force after setlocale, not from the variables' text.
  const char* Set = nl_langinfo(CODESET);
  // UTF-8 is tested first, and through SameName, so spellings such as utf8 match too.
  // TargetForCodeset cannot be used for this test: it also gives Utf8 for every unknown codeset,
  // and those must get English instead.
  if (SameName(Set, "UTF-8")) return Messages(Chosen, Codeset::Utf8);
  switch (TargetForCodeset(Set)) {
    case Target::Euc:
      return Messages(Chosen, Codeset::Euc);
    case Target::Sjis:
      return Messages(Chosen, Codeset::Sjis);
    default:
      // ASCII (the C locale, or a locale the system does not have) and
      // other codesets show no Japanese.
      return Messages(Language::English, Codeset::Utf8);
  }
}

Messages::Messages(Language Chosen, Codeset Charset)
    : Chosen(Chosen), Charset(Charset) {}

std::string Messages::Say(const Text& Message,
                          std::initializer_list<std::string> Args) const {
  std::string Template;
  if (Chosen == Language::Japanese)
    Template = Charset == Codeset::Utf8 ? Message.Japanese
                                        : FromUtf8(Message.Japanese, Charset);
  // Template is empty for English, and also when FromUtf8 fails; in both cases the English text is
  // used.
  if (Template.empty()) Template = Message.English;
  // '%' is no trail byte of a double-byte character in either codeset, so
  // the converted template is scanned as bytes.
  std::string Said;
  // With Template "%1: %2" and Args {"a.txt", "No such file"}, the result is "a.txt: No such
  // file". A '%' is copied as it is when it comes before a number beyond Args.size(), before any
  // other character, or at the end: "%3" with two arguments stays "%3". For "%%", the second '%'
  // is skipped and one '%' is copied.
  for (std::size_t At = 0; At < Template.size(); ++At) {
    const char C = Template[At];
    if (C == '%' && At + 1 < Template.size()) {
      const char Next = Template[At + 1];
      if (Next >= '1' && Next <= '9' &&
          static_cast<std::size_t>(Next - '1') < Args.size()) {
        // Args.begin() points to contiguous elements, so Next - '1' picks argument 1 for "%1".
        // Templates may use the numbers in any order; the Japanese Unmappable text puts %4 before
        // %2.
        Said += Args.begin()[Next - '1'];
        ++At;
        continue;
      }
      if (Next == '%') ++At;
    }
    Said += C;
  }
  return Said;
}

std::string Messages::Line(const Text& Message,
                           std::initializer_list<std::string> Args) const {
  // Each standard-error message starts with the command name and ends in exactly one newline,
  // since none of the templates passed here holds a newline.
  return "zenkode: " + Say(Message, Args) + "\n";
}

std::string Messages::Help() const {
  // The usage and the help go through Say separately, so in a non-UTF-8 locale each can fall back
  // to English on its own.
  return Say({UsageText, UsageTextJa}) + "\n" + Say({HelpText, HelpTextJa});
}

std::string Messages::List() const {
  static constexpr Text InputOnly{" (input only)", " (入力のみ)"};
  static constexpr Text OutputOnly{" (output only)", " (出力のみ)"};
  // auto is listed first and marked input only. This matches Apply, which accepts auto for -f and
  // refuses it for -t.
  std::string Listed = AutoName + Say(InputOnly) + "\n";
  for (const Encoding& Entry : Encodings) {
    // Entry.Names separates the names with single spaces. A comma is put before each space, so
    // "UTF-8 utf8" is listed as "UTF-8, utf8".
    for (const char* C = Entry.Names; *C != 0; ++C) {
      if (*C == ' ') Listed += ',';
      Listed += *C;
    }
    // An entry with no To can only be read, and one with no From can only be written.
    if (!Entry.To) Listed += Say(InputOnly);
    if (!Entry.From) Listed += Say(OutputOnly);
    Listed += "\n";
  }
  return Listed;
}

// Number holds the major version times 100 plus the minor: 105 prints as "1.05" and 1230 as
// "12.30". This line is never translated.
std::string Messages::Version(int Number, const char* InstructionSet) const {
  char Line[96];
  std::snprintf(Line, sizeof Line, "zenkode %d.%02d\ninstruction set: %s\n",
                Number / 100, Number % 100, InstructionSet);
  return Line;
}

std::string Messages::StandardInput() const {
  return Say({"standard input", "標準入力"});
}

std::string Messages::StandardOutput() const {
  return Say({"standard output", "標準出力"});
}

std::string Messages::Mistake(const UsageError& Error) const {
  // Error.What indexes this table, so the entries must stay in the order of the UsageError kinds.
  // Every entry receives Error.Subject as %1; the empty-name text simply does not use it.
  static constexpr Text Texts[] = {
      {"unknown option %1", "不明なオプションです: %1"},
      {"option %1 needs a value", "オプション %1 には値が要ります"},
      {"option %1 takes no value", "オプション %1 は値を取りません"},
      {"unknown input encoding \"%1\" (zenkode --list gives the names)",
       "不明な入力の文字コードです: \"%1\" (名前は zenkode --list "
       "で示します)"},
      {"unknown output encoding \"%1\" (zenkode --list gives the names)",
       "不明な出力の文字コードです: \"%1\" (名前は zenkode --list "
       "で示します)"},
      {"\"%1\" is an output encoding only", "\"%1\" は出力にだけ使えます"},
      {"\"%1\" is an input encoding only", "\"%1\" は入力にだけ使えます"},
      {"%1 needs UTF-8 or UTF-16 output",
       "%1 は UTF-8 か UTF-16 の出力にだけ使えます"},
      {"%1 needs a number of bytes from 1 to 1073741824",
       "%1 には 1 から 1073741824 までのバイト数が要ります"},
      {"empty output file name", "出力ファイルの名前が空です"},
  };
  return Line(Texts[Error.What], {Error.Subject}) +
         Say({UsageText, UsageTextJa});
}

std::string Messages::System(const FileError& Error) const {
  // strerror's text for the errno is inserted as it comes, in both languages.
  return Line({"%1: %2", "%1: %2"}, {Error.Name, std::strerror(Error.Code)});
}

std::string Messages::Conversion(const std::string& File,
                                 const ConversionError& Error,
                                 Target To) const {
  const std::string Position = std::to_string(Error.Position);
  switch (Error.What) {
    // An ill-formed input is reported with its position, and with the offending bytes when there
    // are any.
    case ConversionError::IllFormed:
      // No bytes: what is wrong is where the input ends (a UTF-7 run cut
      // short).
      if (Error.Bytes.empty())
        return Line({"%1: illegal input sequence at position %2 (%3)",
                     "%1: 位置 %2 に不正な入力があります (%3)"},
                    {File, Position, Error.Why});
      return Line({"%1: illegal input sequence at position %2 (%3: %4)",
                   "%1: 位置 %2 に不正な入力があります (%3: %4)"},
                  {File, Position, Error.Bytes, Error.Why});
    case ConversionError::Unmappable:
      // Hex gives at least four digits after "U+", and NameOf names the output encoding from To.
      return Line({"%1: cannot convert U+%2 to %3 at position %4",
                   "%1: 位置 %4 の U+%2 は %3 に変換できません"},
                  {File, Hex(Error.CodePoint), NameOf(To), Position});
    // TooLong breaks out of the switch, and so would any kind not handled above. Such errors get a
    // line made of the file name and the exception's own what() text.
    case ConversionError::TooLong:
      break;
  }
  return Line({"%1: %2", "%1: %2"}, {File, Error.what()});
}

std::string Messages::Undecided(const std::string& File,
                                const Detected& Found) const {
  // With no candidates, Found.Name is the only detail, so the message suggests example -f values.
  if (Found.Candidates.empty())
    return Line({"%1: cannot tell the encoding (%2); name it with -f, e.g. "
                 "-f sjis, -f euc or -f utf8",
                 "%1: 文字コードを判別できません (%2)。-f で指定してください "
                 "(-f sjis、-f euc、-f utf8 など)"},
                {File, Found.Name});
  // "A or B", "A, B or C".
  const std::string Comma = Say({", ", "、"}), Or = Say({" or ", " か "});
  // The candidates are joined as a phrase. Two give "A or B". Three give "A, B or C": I = 1 takes
  // Comma, and I = 2, where I + 1 == Count, takes Or.
  std::string Names;
  const std::size_t Count = Found.Candidates.size();
  for (std::size_t I = 0; I < Count; ++I) {
    if (I > 0) Names += I + 1 == Count ? Or : Comma;
    Names += NameOf(Found.Candidates[I]);
  }
  return Line({"%1: cannot tell the encoding: it could be %2; name it with -f",
               "%1: 文字コードを判別できません (%2 のいずれか)。-f "
               "で指定してください"},
              {File, Names});
}

std::string Messages::Substituted(const std::string& File,
                                  std::size_t Count) const {
  // Count 1 takes the singular text. main's SaySubstitutions never passes 0, because it skips
  // files with no substitutions.
  if (Count == 1)
    return Line({"%1: 1 character substituted", "%1: 1 文字を置き換えました"},
                {File});
  return Line({"%1: %2 characters substituted", "%1: %2 文字を置き換えました"},
              {File, std::to_string(Count)});
}

std::string Messages::SameFile(const std::string& File) const {
  // File arrives as it should be shown: for "-", main passes the localized name of standard input.
  return Line({"%1: input file is the output file",
               "%1: 入力ファイルが出力ファイルと同じです"},
              {File});
}

std::string Messages::OutOfMemory() const {
  return Line({"out of memory", "メモリが足りません"});
}

}  // namespace zenkode_tool
