// The zenkode command's arguments: the options, and the encodings' names as
// people type them ("UTF-8", "utf8", "Shift_JIS", "sjis", "eucJP"...).
#ifndef ZENKODE_TOOL_OPTIONS_H
#define ZENKODE_TOOL_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"

namespace zenkode_tool {

// What the command was asked to do.
enum class Action { Convert, Guess, List, Help, Version };

struct Options {
  Action Do = Action::Convert;
  // None: detect the encoding of each input.
  std::optional<Source> From;
  Target To = Target::Utf8;
  bool KeepKana = false;
  bool Substitute = false;
  // A byte-order mark before the output (--bom, or a target named
  // "utf-16", which is UTF-16LE with its mark).
  bool Mark = false;
  // Small enough that the text of every step stays in the cache.
  std::size_t Window = 1 << 16;
  std::string OutputFile;  // empty: standard output
  // The inputs in turn, "-" for standard input; never empty.
  std::vector<std::string> Files;
};

// A mistake on the command line: the kind, and the option or the name
// concerned, as it was typed.
struct UsageError {
  enum Kind {
    UnknownOption,
    NeedsValue,
    TakesNoValue,
    UnknownSource,     // -f with a name the command does not know
    UnknownTarget,     // -t likewise
    NotASource,        // -f with a name that is only written (jis-strict)
    NotATarget,        // -t with a name that is only read (cp932, auto)
    MarkNeedsUnicode,  // --bom to a target without a byte-order mark
    BadWindow,
    EmptyOutputName
  };
  Kind What;
  std::string Subject;
};

// An encoding as the command names it.
struct Encoding {
  // Its names separated by spaces, the usual spelling first. Any other
  // spelling that differs only in case, '-' and '_' is the same name.
  const char* Names;
  std::optional<Source> From;  // how it is read; none: it is only written
  std::optional<Target> To;    // how it is written; none: it is only read
  bool Mark;                   // written with a byte-order mark
};

// Every encoding the command knows, in the order --list gives them ("auto",
// the detection, aside). UTF-16 and UCS-2 are read alike, either byte
// order after a mark, and differ as targets: UCS-2 holds no character
// above U+FFFF and has no mark. ISO-2022-JP is read with every designation
// and written as ISO-2022-JP-3.
inline constexpr Encoding Encodings[] = {
    {"UTF-8 utf8", Source::Utf8, Target::Utf8, false},
    {"UTF-16 utf16", Source::Utf16Le, Target::Utf16Le, true},
    {"UTF-16LE utf16le", Source::Utf16Le, Target::Utf16Le, false},
    {"UTF-16BE utf16be", Source::Utf16Be, Target::Utf16Be, false},
    {"UCS-2 ucs2", Source::Utf16Le, Target::Ucs2, false},
    {"UTF-7 utf7", Source::Utf7, Target::Utf7, false},
    {"utf7-strict", std::nullopt, Target::Utf7Strict, false},
    {"Shift_JIS sjis x-sjis Shift_JISX0213 Shift_JIS-2004", Source::Sjis,
     Target::Sjis, false},
    {"CP932 windows-31j ms932", Source::Cp932, std::nullopt, false},
    {"EUC-JP euc x-euc-jp EUC-JISX0213 EUC-JIS-2004", Source::Euc, Target::Euc,
     false},
    {"ISO-2022-JP jis ISO-2022-JP-3", Source::Jis, Target::Jis, false},
    {"jis-strict", std::nullopt, Target::JisStrict, false},
    {"jis-compatible", std::nullopt, Target::JisCompatible, false},
};

// The name that stands for detection (-f auto).
inline constexpr char AutoName[] = "auto";

// Whether A and B are the same encoding name as people type them: letters
// in any case, with or without '-' and '_' (utf8, UTF-8, Utf_8).
bool SameName(std::string_view A, std::string_view B);

// The encoding a name stands for; null for an unknown name.
const Encoding* EncodingNamed(std::string_view Name);

// The output encoding of a locale whose codeset is Codeset (as
// nl_langinfo(CODESET) spells it): Shift_JIS and EUC-JP locales get their
// encoding, every other locale UTF-8 (the encoding of the text a terminal
// shows today, and of the files it writes).
Target TargetForCodeset(const char* Codeset);

// The arguments (Argv[0] is the command's name); DefaultTo is the output
// encoding when -t names none. --help, --version and --list end the
// parsing where they stand, as they print and exit. Throws UsageError.
Options Parse(int Argc, const char* const* Argv, Target DefaultTo);

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_OPTIONS_H
