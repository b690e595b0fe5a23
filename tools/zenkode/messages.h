// Every text the zenkode command prints, in English and in Japanese.
//
// Japanese is chosen by the environment, as people set it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty starts with "ja".
// The text is written in the locale's codeset (UTF-8, or EUC-JP or
// Shift_JIS made from it with the library); a locale that the system does
// not have, or any other codeset, cannot show it, and gets English.
//
// What other programs read stays the same in every language: the names
// --guess prints, --list's names and --version's lines.
#ifndef ZENKODE_TOOL_MESSAGES_H
#define ZENKODE_TOOL_MESSAGES_H

#include <cstddef>
#include <initializer_list>
#include <string>

#include "convert.h"
#include "files.h"
#include "options.h"

namespace zenkode_tool {

class Messages {
 public:
  enum class Language { English, Japanese };
  enum class Codeset { Utf8, Euc, Sjis };

  // The language from the environment and the codeset from the locale
  // (setlocale(LC_ALL, "") must have been called).
  static Messages ForLocale();
  // Japanese in any other codeset than UTF-8 falls back to English when
  // the library cannot convert it.
  Messages(Language Chosen, Codeset Charset);

  Language Speaks() const { return Chosen; }

  // Standard output: --help's text (the usage lines first), --list's and
  // --version's.
  std::string Help() const;
  std::string List() const;
  std::string Version(int Number, const char* InstructionSet) const;

  // The names of the standard streams in the other messages.
  std::string StandardInput() const;
  std::string StandardOutput() const;

  // Standard error: whole lines, "zenkode: " first.
  // A mistake on the command line, then the usage lines.
  std::string Mistake(const UsageError& Error) const;
  // A file that could not be read or written.
  std::string System(const FileError& Error) const;
  // Input the conversion of File to To stopped at.
  std::string Conversion(const std::string& File, const ConversionError& Error,
                         Target To) const;
  // A text whose encoding the detection could not tell.
  std::string Undecided(const std::string& File, const Detected& Found) const;
  // The count of characters -c replaced in File.
  std::string Substituted(const std::string& File, std::size_t Count) const;
  // An input that is the file -o writes in place.
  std::string SameFile(const std::string& File) const;
  std::string OutOfMemory() const;

 private:
  struct Text {
    const char* English;
    const char* Japanese;  // UTF-8
  };
  // Text in the chosen language and codeset, "%1" to "%9" replaced by
  // Args in turn and "%%" by "%". The arguments are written as they are:
  // file names are bytes in the user's codeset already.
  std::string Say(const Text& Message,
                  std::initializer_list<std::string> Args = {}) const;
  // A line for standard error.
  std::string Line(const Text& Message,
                   std::initializer_list<std::string> Args = {}) const;

  Language Chosen;
  Codeset Charset;
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_MESSAGES_H
