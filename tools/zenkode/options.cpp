/*
 * Turns the command line into Options and matches encoding and codeset names. Parse walks the
 * arguments once, splitting long options at '=' and bundled short options letter by letter, and
 * looks each one up in OptionNames. A Parser applies each option at once and, through Finish,
 * checks afterwards what depends on several options. Encoding names are compared with SameName,
 * which ignores case and every '-' and '_', while option names must match exactly. Problems are
 * thrown as UsageError, carrying the spelling or value the user wrote.
 */
#include "options.h"

#include <cstdlib>

namespace zenkode_tool {
namespace {

// The next letter of Name that is not '-' or '_', lower-cased (0 at the
// end); At moves past it.
char NextLetter(std::string_view Name, std::size_t& At) {
  while (At < Name.size() && (Name[At] == '-' || Name[At] == '_')) ++At;
  if (At == Name.size()) return 0;
  const char C = Name[At++];
  // Only ASCII capitals are lowered; every other byte, including those of multibyte characters, is
  // returned unchanged.
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

enum class Option {
  From,
  To,
  Output,
  Substitute,
  KeepKana,
  WidenKana,
  FromCp932,
  Bom,
  Guess,
  Window,
  List,
  Help,
  Version
};

struct OptionName {
  char Letter;       // 0: none
  const char* Long;  // without the leading "--"
  Option Which;
  bool TakesValue;
};

// LongOption compares names exactly, so "--From" is unknown. An entry with Letter 0 has no short
// form.
constexpr OptionName OptionNames[] = {
    {'f', "from", Option::From, true},
    {'t', "to", Option::To, true},
    {'o', "output", Option::Output, true},
    {'c', "substitute", Option::Substitute, false},
    {'x', "keep-kana", Option::KeepKana, false},
    // Widening is the default; the older spelling of it stays accepted.
    {0, "widen-kana", Option::WidenKana, false},
    {0, "from-cp932", Option::FromCp932, false},
    {0, "bom", Option::Bom, false},
    {0, "guess", Option::Guess, false},
    {0, "window", Option::Window, true},
    {'l', "list", Option::List, false},
    {'h', "help", Option::Help, false},
    {'V', "version", Option::Version, false},
};

// Entries with no letter are skipped, so no argument byte can select them.
const OptionName* ShortOption(char Letter) {
  for (const OptionName& Entry : OptionNames)
    if (Entry.Letter != 0 && Entry.Letter == Letter) return &Entry;
  return nullptr;
}

const OptionName* LongOption(std::string_view Name) {
  for (const OptionName& Entry : OptionNames)
    if (Name == Entry.Long) return &Entry;
  return nullptr;
}

// Finish accepts --bom only for these three targets.
bool TakesMark(Target To) {
  return To == Target::Utf8 || To == Target::Utf16Le || To == Target::Utf16Be;
}

class Parser {
 public:
  Parser(Options& Chosen) : Chosen(Chosen) {}

  // Applies one option; false when it ends the parsing.
  bool Apply(Option Which, const std::string& Spelling,
             const std::string& Value) {
    switch (Which) {
      case Option::From:
        // auto is tested before the table lookup and clears From, which leaves the encoding to
        // detection. A later -f overrides an earlier one.
        if (SameName(Value, AutoName)) {
          Chosen.From.reset();
        } else if (const Encoding* Named = EncodingNamed(Value)) {
          // A name that is found but has no From can only be written, and it gets its own message
          // rather than "unknown".
          if (!Named->From) throw UsageError{UsageError::NotASource, Value};
          Chosen.From = Named->From;
        } else {
          throw UsageError{UsageError::UnknownSource, Value};
        }
        break;
      case Option::To:
        if (const Encoding* Named = EncodingNamed(Value)) {
          if (!Named->To) throw UsageError{UsageError::NotATarget, Value};
          Chosen.To = *Named->To;
          // Each -t also records whether its target carries a mark of its own, so only the last -t
          // counts in Finish.
          MarkOfTarget = Named->Mark;
        } else if (SameName(Value, AutoName)) {
          throw UsageError{UsageError::NotATarget, Value};
        } else {
          throw UsageError{UsageError::UnknownTarget, Value};
        }
        break;
      case Option::Output:
        // An empty name is refused because Destination takes an empty Path to mean standard
        // output.
        if (Value.empty()) throw UsageError{UsageError::EmptyOutputName, ""};
        Chosen.OutputFile = Value;
        break;
      case Option::Substitute:
        Chosen.Substitute = true;
        break;
      case Option::KeepKana:
        Chosen.KeepKana = true;
        break;
      case Option::WidenKana:
        // This undoes an earlier -x; whichever of the two comes last wins.
        Chosen.KeepKana = false;
        break;
      case Option::FromCp932:
        // This sets the same field as -f, so whichever comes last decides.
        Chosen.From = Source::Cp932;
        break;
      case Option::Bom:
        Bom = true;
        break;
      case Option::Guess:
        Chosen.Do = Action::Guess;
        break;
      case Option::Window: {
        char* End = nullptr;
        const unsigned long long Bytes = std::strtoull(Value.c_str(), &End, 10);
        // strtoull also accepts leading blanks and a sign, and "-1" would wrap to a huge value, so
        // the first character must be a digit. *End catches text after the number. "65536" and
        // "1073741824" (1 << 30) pass; "0", "64k", "+8" and "1073741825" are refused, each naming
        // the option as it was spelled.
        if (Value.empty() || Value[0] < '0' || Value[0] > '9' || *End != 0 ||
            Bytes == 0 || Bytes > (1ull << 30))
          throw UsageError{UsageError::BadWindow, Spelling};
        Chosen.Window = static_cast<std::size_t>(Bytes);
        break;
      }
      // List, Help and Version end the parsing. Parse returns at once without calling Finish, so
      // later arguments are never looked at.
      case Option::List:
        Chosen.Do = Action::List;
        return false;
      case Option::Help:
        Chosen.Do = Action::Help;
        return false;
      case Option::Version:
        Chosen.Do = Action::Version;
        return false;
    }
    return true;
  }

  // After the last argument: what depends on more than one option.
  void Finish() {
    if (Bom && !TakesMark(Chosen.To))
      throw UsageError{UsageError::MarkNeedsUnicode, "--bom"};
    // Finish runs after the last argument, so --bom and -t may come in either order.
    Chosen.Mark = Bom || MarkOfTarget;
    // With no file arguments, the input is standard input, spelled "-" as on the command line.
    if (Chosen.Files.empty()) Chosen.Files.push_back("-");
  }

 private:
  Options& Chosen;
  bool Bom = false;
  bool MarkOfTarget = false;
};

}  // namespace

// Both names are walked through NextLetter, so "EUC-JP" equals "eucjp" and "utf_8" equals "UTF8".
// They are equal only when both end at the same step, which NextLetter signals with 0.
bool SameName(std::string_view A, std::string_view B) {
  std::size_t InA = 0, InB = 0;
  for (;;) {
    const char C = NextLetter(A, InA);
    if (C != NextLetter(B, InB)) return false;
    if (C == 0) return true;
  }
}

const Encoding* EncodingNamed(std::string_view Name) {
  if (Name.empty()) return nullptr;
  for (const Encoding& Entry : Encodings) {
    std::string_view Names = Entry.Names;
    // Each name in Entry.Names ends at a single space or at the end of the string. The first entry
    // with a matching name wins.
    while (!Names.empty()) {
      const std::size_t Space = Names.find(' ');
      if (SameName(Name, Names.substr(0, Space))) return &Entry;
      if (Space == std::string_view::npos) break;
      Names.remove_prefix(Space + 1);
    }
  }
  return nullptr;
}

// A null codeset gives UTF-8, as every unlisted one does. SameName ignores case and separators, so
// "eucJP" and "Windows31J" match too; Shift_JIS and SJIS are listed separately because SameName
// does not treat them as equal.
Target TargetForCodeset(const char* Codeset) {
  if (Codeset == nullptr) return Target::Utf8;
  for (const char* Name : {"EUC-JP", "EUC-JISX0213", "EUC-JP-MS"})
    if (SameName(Codeset, Name)) return Target::Euc;
  for (const char* Name :
       {"Shift_JIS", "SJIS", "Shift_JISX0213", "CP932", "Windows-31J", "MS932"})
    if (SameName(Codeset, Name)) return Target::Sjis;
  return Target::Utf8;
}

Options Parse(int Argc, const char* const* Argv, Target DefaultTo) {
  Options Chosen;
  Chosen.To = DefaultTo;
  Parser Apply(Chosen);
  bool OptionsEnd = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    // A lone "-" is too short to be an option, so it is a file: standard input. After "--", every
    // argument is a file, even one that begins with '-'.
    if (OptionsEnd || Arg.size() < 2 || Arg[0] != '-') {
      Chosen.Files.push_back(Arg);
      continue;
    }
    if (Arg == "--") {
      OptionsEnd = true;
      continue;
    }
    // The value of an option: after '=' (long options), the rest of the
    // argument (short ones), or the next argument.
    const auto NextValue = [&](const std::string& Spelling) {
      // A missing value is an error only at the end of the arguments. Otherwise the next argument
      // is taken whatever it is, so "-o -c" writes to a file named "-c".
      if (I + 1 >= Argc) throw UsageError{UsageError::NeedsValue, Spelling};
      return std::string(Argv[++I]);
    };
    if (Arg[1] == '-') {
      // "--to=sjis" gives Spelling "--to" and Value "sjis". "--to=" gives an empty Value, which
      // Apply then judges.
      const std::size_t Equals = Arg.find('=');
      const std::string Spelling = Arg.substr(0, Equals);
      const OptionName* Entry = LongOption(Spelling.substr(2));
      if (Entry == nullptr)
        throw UsageError{UsageError::UnknownOption, Spelling};
      std::string Value;
      if (Equals != std::string::npos) {
        if (!Entry->TakesValue)
          throw UsageError{UsageError::TakesNoValue, Spelling};
        Value = Arg.substr(Equals + 1);
      } else if (Entry->TakesValue) {
        Value = NextValue(Spelling);
      }
      if (!Apply.Apply(Entry->Which, Spelling, Value)) return Chosen;
      continue;
    }
    // Short options, several to an argument ("-cx"); one that takes a
    // value takes the rest of the argument ("-fsjis") or the next one.
    for (std::size_t At = 1; At < Arg.size(); ++At) {
      // For "-cxfsjis", -c and -x are applied, then -f takes "sjis" and the loop stops. For "-cf",
      // -f takes the next argument as its value.
      const std::string Spelling = std::string("-") + Arg[At];
      const OptionName* Entry = ShortOption(Arg[At]);
      if (Entry == nullptr)
        throw UsageError{UsageError::UnknownOption, Spelling};
      std::string Value;
      if (Entry->TakesValue)
        Value = At + 1 < Arg.size() ? Arg.substr(At + 1) : NextValue(Spelling);
      if (!Apply.Apply(Entry->Which, Spelling, Value)) return Chosen;
      if (Entry->TakesValue) break;
    }
  }
  Apply.Finish();
  return Chosen;
}

}  // namespace zenkode_tool
