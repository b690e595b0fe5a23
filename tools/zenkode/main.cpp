// zenkode: converts files between the Japanese encodings. See zenkode.1.
//
// The inputs are converted in turn into one output. An input that cannot
// be read, or whose encoding the detection cannot tell, is reported and
// the others are converted all the same (the status is then 1); input that
// cannot be converted stops the command where it is, as the text after it
// would be converted without it: standard output keeps what was converted
// before, and a file that -o replaces is left as it was.
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "convert.h"
#include "files.h"
#include "messages.h"
#include "options.h"
#include "zenkode.h"
#include "zenkode/engine/isa.h"

namespace zenkode_tool {
namespace {

// How much of each input the detection looks at (all of a smaller one).
constexpr std::size_t DetectBytes = 1 << 16;

void Complain(const std::string& Line) { std::fputs(Line.c_str(), stderr); }

// A reader that went away (the command's output piped into head, with
// SIGPIPE ignored) is no error worth a message.
void ComplainOfWriting(const WriteError& Error, const Messages& Say) {
  if (Error.Code != EPIPE) Complain(Say.System(Error));
}

// --help, --list and --version: a failed write counts as any other.
int Print(const std::string& Text, const Messages& Say) {
  try {
    Destination Out("", Say.StandardOutput());
    Out.Write(Text.data(), Text.size());
    Out.Commit();
    return 0;
  } catch (const WriteError& Error) {
    ComplainOfWriting(Error, Say);
    return 1;
  }
}

int Guess(const Options& Chosen, const Messages& Say) {
  int Status = 0;
  try {
    Destination Out("", Say.StandardOutput());
    for (const std::string& File : Chosen.Files) {
      try {
        Input In(File, Say.StandardInput());
        std::vector<char> Sample;
        const bool Whole = In.ReadUpTo(Sample, DetectBytes);
        const Detected Found = Detect(Sample.data(), Sample.size(), Whole);
        std::string Line = Chosen.Files.size() > 1 ? In.Name() + ": " : "";
        Line += Found.Name;
        Line += '\n';
        Out.Write(Line.data(), Line.size());
      } catch (const ReadError& Error) {
        Complain(Say.System(Error));
        Status = 1;
      }
    }
    Out.Commit();
  } catch (const WriteError& Error) {
    ComplainOfWriting(Error, Say);
    return 1;
  }
  return Status;
}

// The conversion of the inputs into one output.
class Conversion {
 public:
  Conversion(const Options& Chosen, const Messages& Say, Destination& Out)
      : Chosen(Chosen), Say(Say), Out(Out) {}

  // Converts every input; the status. Throws ConversionError (with the
  // name of the file in Current) and WriteError.
  int Run() {
    for (const std::string& File : Chosen.Files) {
      try {
        Input In(File, Say.StandardInput());
        Current = In.Name();
        One(In);
      } catch (const ReadError& Error) {
        Complain(Say.System(Error));
        Status = 1;
      }
    }
    return Status;
  }

  // The input a ConversionError was in.
  const std::string& File() const { return Current; }

  // -c's count of each file that had characters replaced.
  void SaySubstitutions() const {
    for (const auto& [Name, Count] : Substitutions)
      if (Count > 0) Complain(Say.Substituted(Name, Count));
  }

 private:
  void One(Input& In) {
    Settings Setting;
    Setting.To = Chosen.To;
    Setting.KeepKana = Chosen.KeepKana;
    Setting.Substitute = Chosen.Substitute;
    // One mark at the start of the output, not one per input: a mark
    // between two texts would read as the character U+FEFF.
    Setting.Mark = Chosen.Mark && !Marked;
    // The converter skips a byte-order mark at the start of its input
    // itself, so the detection's sample goes to it whole.
    std::vector<char> Sample;
    bool Ended = false;
    if (Chosen.From) {
      Setting.From = *Chosen.From;
    } else {
      Ended = In.ReadUpTo(Sample, DetectBytes);
      const Detected Found = Detect(Sample.data(), Sample.size(), Ended);
      if (Found.Result == Detected::Undecided) {
        Complain(Say.Undecided(In.Name(), Found));
        Status = 1;
        return;
      }
      Setting.From = Found.From;
    }
    Converter Convert(Setting, Out);
    Marked = true;
    Substitutions.emplace_back(In.Name(), 0);
    const std::size_t Window = Chosen.Window;
    try {
      for (std::size_t At = 0; At < Sample.size(); At += Window)
        Convert.Feed(Sample.data() + At, std::min(Window, Sample.size() - At));
      // The rest is read straight into the first step's text.
      while (!Ended) {
        char* Into = Convert.Space(Window);
        std::size_t Got = 0;
        try {
          Got = In.Read(Into, Window);
        } catch (const ReadError&) {
          Convert.Commit(0);
          throw;
        }
        Convert.Commit(Got);
        Ended = Got == 0;
      }
    } catch (const ReadError& Error) {
      Complain(Say.System(Error));
      Status = 1;
      // What was read is converted, and the output of this input ends as
      // a text does (an ISO-2022-JP output back in ASCII), so that the
      // next input's text reads right after it. A character cut off by
      // the failed read is not worth a second message.
      try {
        Convert.Finish();
      } catch (const ConversionError&) {
      }
      Substitutions.back().second = Convert.Substituted();
      return;
    }
    Convert.Finish();
    Substitutions.back().second = Convert.Substituted();
  }

  const Options& Chosen;
  const Messages& Say;
  Destination& Out;
  int Status = 0;
  bool Marked = false;
  std::string Current;
  std::vector<std::pair<std::string, std::size_t>> Substitutions;
};

int Convert(const Options& Chosen, const Messages& Say) {
  std::unique_ptr<Destination> Out;
  try {
    Out =
        std::make_unique<Destination>(Chosen.OutputFile, Say.StandardOutput());
  } catch (const WriteError& Error) {
    Complain(Say.System(Error));
    return 1;
  }
  // Nothing is written yet: refused, the file keeps its text.
  for (const std::string& File : Chosen.Files)
    if (Out->WritesInPlaceTo(File)) {
      Complain(Say.SameFile(File == "-" ? Say.StandardInput() : File));
      return 1;
    }
  Conversion Converting(Chosen, Say, *Out);
  int Status = 1;
  try {
    try {
      Status = Converting.Run();
      Out->Commit();
    } catch (const ConversionError& Error) {
      Complain(Say.Conversion(Converting.File(), Error, Chosen.To));
      Out->Abandon();
    }
  } catch (const WriteError& Error) {
    ComplainOfWriting(Error, Say);
    Status = 1;
  }
  Converting.SaySubstitutions();
  return Status;
}

int Run(int Argc, char** Argv) {
  std::setlocale(LC_ALL, "");
  const Messages Say = Messages::ForLocale();
  try {
    Options Chosen;
    try {
      Chosen = Parse(Argc, Argv, TargetForCodeset(nl_langinfo(CODESET)));
    } catch (const UsageError& Error) {
      Complain(Say.Mistake(Error));
      return 2;
    }
    switch (Chosen.Do) {
      case Action::Help:
        return Print(Say.Help(), Say);
      case Action::Version:
        return Print(Say.Version(GetZenkodeVersion(),
                                 zenkode::isa::name(zenkode::isa::chosen())),
                     Say);
      case Action::List:
        return Print(Say.List(), Say);
      case Action::Guess:
        return Guess(Chosen, Say);
      case Action::Convert:
        break;
    }
    return Convert(Chosen, Say);
  } catch (const std::bad_alloc&) {
    Complain(Say.OutOfMemory());
    return 1;
  }
}

}  // namespace
}  // namespace zenkode_tool

int main(int Argc, char** Argv) { return zenkode_tool::Run(Argc, Argv); }
