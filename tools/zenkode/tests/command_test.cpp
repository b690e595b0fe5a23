// The built zenkode command, run as a user runs it, against the library
// called directly on the whole text.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zenkode.h"
#include "zenkode/engine/isa.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

void WriteFile(const fs::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

class TempFolder {
 public:
  TempFolder() {
    std::string Pattern =
        (fs::temp_directory_path() / "zenkode-XXXXXX").string();
    Path = ::mkdtemp(Pattern.data());
  }
  ~TempFolder() { fs::remove_all(Path); }
  fs::path Path;
};

struct Result {
  int Status = -1;
  std::string Out, Err;
};

using Variables = std::vector<std::pair<std::string, std::string>>;

// One run of the command.
struct Invocation {
  std::vector<std::string> Args;
  std::string Input;  // on standard input
  fs::path Folder = fs::temp_directory_path();
  // The command runs in the C locale (the test's own locale variables are
  // removed, so that the default output encoding and the language do not
  // depend on who runs the test), then with these set.
  Variables Environment;
  // Standard output goes to this file instead of being captured, or to
  // this descriptor.
  std::string OutputPath;
  int OutputFd = -1;
  // SIGPIPE ignored, as some shells and services leave it.
  bool IgnorePipeSignal = false;
};

Result RunWith(const Invocation& Call) {
  TempFolder Temp;
  WriteFile(Temp.Path / "in", Call.Input);
  const std::string OutPath =
      Call.OutputPath.empty() ? (Temp.Path / "out").string() : Call.OutputPath;
  const pid_t Child = ::fork();
  if (Child == 0) {
    const int In = ::open((Temp.Path / "in").c_str(), O_RDONLY);
    const int Out = Call.OutputFd >= 0
                        ? Call.OutputFd
                        : ::open(OutPath.c_str(), O_WRONLY | O_CREAT, 0600);
    const int Err =
        ::open((Temp.Path / "err").c_str(), O_WRONLY | O_CREAT, 0600);
    ::dup2(In, 0);
    ::dup2(Out, 1);
    ::dup2(Err, 2);
    if (::chdir(Call.Folder.c_str()) != 0) ::_exit(125);
    ::signal(SIGPIPE, Call.IgnorePipeSignal ? SIG_IGN : SIG_DFL);
    for (const char* Name :
         {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE",
          "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LOCPATH"})
      ::unsetenv(Name);
    ::setenv("LC_ALL", "C", 1);
    for (const auto& [Name, Value] : Call.Environment)
      ::setenv(Name.c_str(), Value.c_str(), 1);
    std::vector<char*> Argv{const_cast<char*>(ZENKODE_COMMAND)};
    for (const std::string& Arg : Call.Args)
      Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    ::execv(ZENKODE_COMMAND, Argv.data());
    ::_exit(126);
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  Result R;
  R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  if (Call.OutputPath.empty() && Call.OutputFd < 0)
    R.Out = ReadFile(Temp.Path / "out");
  R.Err = ReadFile(Temp.Path / "err");
  return R;
}

// Runs the command with Args and Input on standard input, in Folder.
Result RunCommand(const std::vector<std::string>& Args,
                  const std::string& Input = "",
                  const fs::path& Folder = fs::temp_directory_path()) {
  Invocation Call;
  Call.Args = Args;
  Call.Input = Input;
  Call.Folder = Folder;
  return RunWith(Call);
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

const std::string A = "\xE3\x81\x82";  // あ in UTF-8

// --- Locales ---------------------------------------------------------------

// A locale the tests run the command under, and how localedef makes it
// where the system lacks it: glibc finds a locale in LOCPATH under its
// name with the codeset normalized (ja_JP.eucJP as ja_JP.eucjp).
struct LocaleSource {
  const char* Name;
  const char* Input;
  const char* Charmap;
  const char* Folder;
};

constexpr LocaleSource LocaleSources[] = {
    {"C.UTF-8", "C", "UTF-8", "C.utf8"},
    {"ja_JP.UTF-8", "ja_JP", "UTF-8", "ja_JP.utf8"},
    {"ja_JP.eucJP", "ja_JP", "EUC-JP", "ja_JP.eucjp"},
    {"ja_JP.SJIS", "ja_JP", "SHIFT_JIS", "ja_JP.sjis"},
};

bool Installed(const char* Name) {
  const bool Found = std::setlocale(LC_ALL, Name) != nullptr;
  std::setlocale(LC_ALL, "C");
  return Found;
}

// The variables that give the command every one of Names: none when the
// system has them all, else LOCPATH naming a folder where localedef made
// them (once, in the build folder); nothing when neither works.
std::optional<Variables> LocalesFor(const std::vector<std::string>& Names) {
  if (std::all_of(Names.begin(), Names.end(), [](const std::string& Name) {
        return Installed(Name.c_str());
      }))
    return Variables{};
  const fs::path Made = ZENKODE_TEST_LOCALES;
  std::error_code Ignored;
  fs::create_directories(Made, Ignored);
  for (const std::string& Name : Names) {
    const auto* Source =
        std::find_if(std::begin(LocaleSources), std::end(LocaleSources),
                     [&](const LocaleSource& S) { return Name == S.Name; });
    if (Source == std::end(LocaleSources)) return std::nullopt;
    const fs::path Folder = Made / Source->Folder;
    if (fs::exists(Folder / "LC_CTYPE")) continue;
    // Made beside and renamed, as several tests may make it at once.
    const fs::path Partial =
        Made / (std::string(Source->Folder) + "." + std::to_string(::getpid()));
    const std::string Command = std::string("localedef -c -i ") +
                                Source->Input + " -f " + Source->Charmap + " " +
                                Partial.string() + " >/dev/null 2>&1";
    // Its status is 1 for warnings, as Shift_JIS's not being a superset
    // of ASCII: what counts is the locale it made.
    (void)std::system(Command.c_str());
    if (!fs::exists(Partial / "LC_CTYPE")) {
      fs::remove_all(Partial, Ignored);
      return std::nullopt;
    }
    fs::rename(Partial, Folder, Ignored);
    fs::remove_all(Partial, Ignored);
    if (!fs::exists(Folder / "LC_CTYPE")) return std::nullopt;
  }
  return Variables{{"LOCPATH", Made.string()}};
}

// --- The library called directly -------------------------------------------

using u16s = std::basic_string<unsigned short>;

// Measures, then converts into exactly that much room; the result has the
// measured length, 0 units included.
template <typename Out, typename In>
std::basic_string<Out> Call(int (*Function)(Out*, const In*, unsigned int),
                            const std::basic_string<In>& Text) {
  const int Count = Function(nullptr, Text.c_str(), 0);
  if (Count < 0) return {};
  std::basic_string<Out> Result(static_cast<std::size_t>(Count) + 1, 0);
  EXPECT_EQ(Function(Result.data(), Text.c_str(), Count + 1), Count);
  Result.resize(static_cast<std::size_t>(Count));
  return Result;
}

struct Case {
  const char* From;
  const char* To;
  // Half-width katakana widened, as the command does unless -x.
  bool Widen = true;
  bool Cp932 = false;
};

bool IsUnicode(const std::string& Name) {
  return Name == "utf8" || Name == "utf7" || Name == "utf7-strict" ||
         Name == "ucs2";
}

// One text, with no NUL, through the library's converters.
std::string ConvertText(const Case& C, const std::string& Text) {
  std::string Sjis;
  u16s Units;
  bool InUnits = false;
  const std::string From = C.From;
  if (From == "sjis") {
    Sjis = C.Cp932 ? Call(WinsjisToSzenkode, Text) : Text;
  } else if (From == "euc") {
    Sjis = Call(EucToSjis, Text);
  } else if (From == "jis") {
    Sjis = Call(Iso2022jpToSjis, Text);
  } else {
    InUnits = true;
    if (From == "utf8") {
      Units = Call(UTF8ToUnicode, Text);
    } else if (From == "utf7") {
      Units = Call(UTF7ToUnicode, Text);
    } else {
      for (std::size_t I = 0; I + 1 < Text.size(); I += 2)
        Units += static_cast<unsigned short>(
            static_cast<unsigned char>(Text[I]) |
            static_cast<unsigned char>(Text[I + 1]) << 8);
    }
  }
  const std::string To = C.To;
  if (InUnits && (C.Widen || !IsUnicode(To))) {
    Sjis = Call(UnicodeToSjis, Units);
    InUnits = false;
  }
  if (!InUnits && C.Widen) Sjis = Call(X0201ToX0208Kana, Sjis);
  if (To == "sjis") return Sjis;
  if (To == "euc") return Call(SjisToEuc, Sjis);
  if (To == "jis") return Call(SjisToIso2022jp3, Sjis);
  if (To == "jis-strict") return Call(SjisToIso2022jp3Strict, Sjis);
  if (To == "jis-compatible") return Call(SjisToIso2022jp3Compatible, Sjis);
  if (!InUnits) Units = Call(SjisToUnicode, Sjis);
  if (To == "utf8") return Call(UnicodeToUTF8, Units);
  if (To == "utf7") return Call(UnicodeToUTF7, Units);
  if (To == "utf7-strict") return Call(UnicodeToUTF7Strict, Units);
  std::string Bytes;
  for (unsigned short U : Units) {
    Bytes += static_cast<char>(U & 0xFF);
    Bytes += static_cast<char>(U >> 8);
  }
  return Bytes;
}

// The whole input: each NUL (a 0 unit in UCS-2) ends one text and is
// written as a NUL of the output.
std::string Expected(const Case& C, const std::string& Input) {
  const bool Ucs2In = std::string(C.From) == "ucs2";
  const std::string Nul =
      std::string(C.To) == "ucs2" ? std::string(2, '\0') : std::string(1, '\0');
  std::string Result, Text;
  const std::size_t Step = Ucs2In ? 2 : 1;
  for (std::size_t I = 0; I < Input.size(); I += Step) {
    const std::string Unit = Input.substr(I, Step);
    if (Unit == std::string(Unit.size(), '\0') && Unit.size() == Step) {
      Result += ConvertText(C, Text) + Nul;
      Text.clear();
    } else {
      Text += Unit;
    }
  }
  return Result + ConvertText(C, Text);
}

std::vector<std::string> Arguments(const Case& C) {
  std::vector<std::string> Args{"-f", C.From, "-t", C.To};
  if (!C.Widen) Args.push_back("-x");
  if (C.Cp932) Args.push_back("--from-cp932");
  return Args;
}

const char* const Sources[] = {"sjis", "euc", "jis", "utf8", "utf7", "ucs2"};
const char* const Targets[] = {
    "sjis", "euc",  "jis",         "jis-strict", "jis-compatible",
    "utf8", "utf7", "utf7-strict", "ucs2"};

// Shift_JIS text with what makes cutting hard: double-byte characters of
// both planes, half-width katakana with sound marks, ASCII between them,
// JIS X 0208 kanji the strict encoder sends as plane 1, and line ends.
std::string SampleSjis() {
  const std::string Line =
      "\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD abc "  // 日本語の文章
      "\xB6\xDE\xB3\xDE\xCA\xDF\xB1 "  // ｶﾞｳﾞﾊﾟｱ
      "\xF0\x9F\xF1\x40 x+y~z\\ "      // plane 2: 宖儈
      "\x88\x9F\x89\x40\xEA\xA4 \x83\x65\x83\x58\x83\x67\r\n"
      "(\xB1)\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8-";
  std::string Text;
  for (int I = 0; I < 6; ++I) Text += Line + std::to_string(I) + "\n";
  return Text;
}

// The sample in each input encoding, made by the library (the half-width
// katakana kept where the library keeps them).
std::string SampleIn(const std::string& From) {
  const std::string Sjis = SampleSjis();
  if (From == "sjis") return Sjis;
  return ConvertText({"sjis", From.c_str(), false}, Sjis);
}

TEST(Command, EveryEncodingToEveryEncodingAsTheLibraryDoes) {
  for (const char* From : Sources) {
    const std::string Input = SampleIn(From);
    for (const char* To : Targets) {
      const Case C{From, To};
      const Result R = RunCommand(Arguments(C), Input);
      EXPECT_EQ(R.Status, 0) << From << " " << To << ": " << R.Err;
      EXPECT_EQ(R.Out, Expected(C, Input)) << From << " -> " << To;
    }
  }
}

// Windows from one byte up put cuts inside every multi-byte character,
// escape sequence and base64 run of the sample.
TEST(Command, SmallWindowsGiveWhatTheWholeTextGives) {
  for (const char* From : Sources) {
    const std::string Input = SampleIn(From);
    for (const char* To : Targets) {
      const Case C{From, To};
      const std::string Want = Expected(C, Input);
      for (int Window : {1, 2, 3, 4, 5, 7, 8, 11, 64}) {
        std::vector<std::string> Args = Arguments(C);
        Args.push_back("--window=" + std::to_string(Window));
        const Result R = RunCommand(Args, Input);
        EXPECT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Out, Want) << From << " -> " << To << ", window " << Window;
      }
    }
  }
}

TEST(Command, KanaWideningAndCodePage932) {
  // ｶﾞ ﾊﾟ ｱ, and NEC's circled 1 (87 40) and IBM's 纊 (FA 5C).
  const std::string Input = "\xB6\xDE\xCA\xDF\xB1 \x87\x40\xFA\x5C\n";
  for (const char* To : Targets)
    for (const Case C :
         {Case{"sjis", To, true, false}, Case{"sjis", To, true, true}})
      for (int Window : {1, 3, 1 << 20}) {
        std::vector<std::string> Args = Arguments(C);
        Args.push_back("--window=" + std::to_string(Window));
        const Result R = RunCommand(Args, Input);
        // Code page 932's characters are the layer's to write, each in a
        // designation or a base64 run of its own in ISO-2022-JP and UTF-7:
        // the same text as the library's, read back.
        const std::string Stateful =
            std::string(To).substr(0, 4) == "utf7"  ? "utf7"
            : std::string(To).substr(0, 3) == "jis" ? "jis"
                                                    : "";
        if (C.Cp932 && !Stateful.empty()) {
          const auto ReadBack = [&](const std::string& Text) {
            return RunCommand({"-f", Stateful, "-t", "utf8"}, Text).Out;
          };
          EXPECT_EQ(ReadBack(R.Out), ReadBack(Expected(C, Input))) << To;
        } else {
          EXPECT_EQ(R.Out, Expected(C, Input)) << To << " " << C.Cp932;
        }
      }
  // Widening from UCS-2 input: through Shift_JIS and back.
  const Case C{"ucs2", "utf8", true};
  const std::string Units("\x76\xFF\x9E\xFF", 4);                  // ｶﾞ
  EXPECT_EQ(RunCommand(Arguments(C), Units).Out, "\xE3\x82\xAC");  // ガ
}

// Where the command says the first character it could not convert is
// (ill-formed, or one the output cannot hold); npos when it converted the
// input.
std::size_t ErrorPosition(const Result& R) {
  const std::string Says = " at position ";
  const std::size_t At = R.Err.find(Says);
  if (R.Status == 0 || At == std::string::npos) return std::string::npos;
  return std::stoul(R.Err.substr(At + Says.size()));
}

// Bytes of every kind: broken characters, escape sequences cut short,
// unknown escapes, stray shifts, lone lead bytes, NULs. Without -c the
// command stops at the first character it cannot convert, which it names
// by its offset: the text before it converts, and what the command wrote
// before it stopped is the start of that. With -c it converts everything,
// the same in any window, and what follows a bad character comes out.
TEST(Command, BrokenInputsAreRefusedOrSubstituted) {
  std::mt19937 Random(20261214);
  // Per source, in even rounds: any byte ("") or the bytes that make
  // ISO-2022-JP and UTF-7 hard. In odd rounds: mostly the bytes of
  // characters, where the last bytes of a window tell a place to cut.
  const std::string Alphabet[2][6] = {
      {"", "", "\x1B$(BOPDI@J\x0E\x0F!~0\x21\x7E\xA1\n \x80", "",
       "+-AZaz09/+- \r\n!.\x41\x42", ""},
      {"\x82\xA0\xB6\xDE\xDF\x88\x9F\x81\x40\xF0\x40 a\n\x80\xA0\xFD",
       "\xA4\xA2\xA4\xA4\x8E\xB6\x8E\xDE\x8F\xA1\xA1\x8F\xB0\xA1 a\n",
       "\x1B$B\x1B(I\x1B(J\x1B$(P\x0E\x0F$\"%%!~ab\n",
       "\xE3\x81\x82\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80\xFC\xBF\x80\xC1 "
       "a\n\xEF\xBD\xB6\xEF\xBE\x9E",
       "+ZeVnLIqe-+AGEAYg-ab +-\r\n", "\x42\x30\x61\x76\xFF\x9E"}};
  int Refused = 0;
  for (int Round = 0; Round < 6; ++Round)
    for (std::size_t S = 0; S < std::size(Sources); ++S) {
      std::string Input;
      const std::string& Letters = Alphabet[Round % 2][S];
      // Short texts: a bad character comes early, and the text before it
      // is what the check below converts.
      for (int I = 0; I < 120; ++I) {
        const unsigned Byte = Random() % 256;
        Input += Letters.empty() ? static_cast<char>(Byte)
                                 : Letters[Byte % Letters.size()];
      }
      if (std::string(Sources[S]) == "utf7") Input[7] = '\0';
      for (const char* To : {"sjis", "jis", "utf8", "utf7", "ucs2"}) {
        const Case C{Sources[S], To};
        const Result Strict = RunCommand(Arguments(C), Input);
        const std::size_t At = ErrorPosition(Strict);
        // In UTF-7 the character at fault may be inside a base64 run, and
        // the text before it then ends inside the run.
        if (Strict.Status != 0 && std::string(Sources[S]) != "utf7") {
          ++Refused;
          ASSERT_NE(At, std::string::npos) << Strict.Err;
          ASSERT_LT(At, Input.size());
          const Result Before = RunCommand(Arguments(C), Input.substr(0, At));
          EXPECT_EQ(Before.Status, 0)
              << Sources[S] << " " << At << ": " << Before.Err;
          EXPECT_EQ(Before.Out.substr(0, Strict.Out.size()), Strict.Out)
              << Sources[S] << " -> " << To << ": " << Strict.Err;
        }
        std::vector<std::string> Args = Arguments(C);
        Args.push_back("-c");
        const Result Whole = RunCommand(Args, Input);
        EXPECT_EQ(Whole.Status, 0) << Whole.Err;
        if (Strict.Status == 0) {
          EXPECT_EQ(Whole.Out, Strict.Out);
        }
        for (int Window : {1, 2, 5, 16}) {
          std::vector<std::string> Windowed = Args;
          Windowed.push_back("--window=" + std::to_string(Window));
          const Result R = RunCommand(Windowed, Input);
          EXPECT_EQ(R.Status, 0) << R.Err;
          EXPECT_EQ(R.Out, Whole.Out)
              << Sources[S] << " -> " << To << ", window " << Window
              << ", round " << Round;
        }
        // A marker after the bad bytes comes out: ASCII in the ASCII set,
        // after a line end that no character takes as its last byte.
        const bool Ucs2 = std::string(Sources[S]) == "ucs2";
        const std::string Marker = Ucs2 ? std::string("\n\0M\0K\0", 6)
                                   : std::string(Sources[S]) == "jis"
                                       ? "\x1B(B\nMK"
                                       : "-\nMK";
        const Result Marked = RunCommand(
            Args,
            Input.substr(0, Ucs2 ? Input.size() & ~1u : Input.size()) + Marker);
        const std::string Tail =
            std::string(To) == "ucs2" ? std::string("M\0K\0", 4) : "MK";
        EXPECT_EQ(Marked.Out.substr(Marked.Out.size() -
                                    std::min(Marked.Out.size(), Tail.size())),
                  Tail)
            << Sources[S] << " -> " << To << ", round " << Round;
      }
    }
  EXPECT_GT(Refused, 20);
}

// Long texts, read in 32-byte blocks where the window holds enough, with
// one byte spoilt at many places: the blocks find the same first
// ill-formed character as the byte-by-byte reading of a small window, and
// the same replacements.
TEST(Command, BlocksAndSmallWindowsAgreeOnSpoiltTexts) {
  std::mt19937 Random(1214);
  const char Spoilers[] = {'\x80', '\xA0', '\xFF', '\x0A',
                           '\x1B', '\x8E', '\xC0', '\0'};
  for (const char* From : {"sjis", "euc", "jis", "utf8"}) {
    std::string Text = SampleIn(From);
    Text += Text;
    for (int Round = 0; Round < 24; ++Round) {
      std::string Input = Text;
      Input[Random() % Input.size()] = Spoilers[Random() % std::size(Spoilers)];
      const Result Whole = RunCommand({"-f", From, "-t", "utf8"}, Input);
      const Result Small =
          RunCommand({"-f", From, "-t", "utf8", "--window=7"}, Input);
      EXPECT_EQ(Whole.Status, Small.Status) << From;
      EXPECT_EQ(ErrorPosition(Whole), ErrorPosition(Small))
          << From << ": " << Whole.Err;
      EXPECT_EQ(Whole.Out, Small.Out) << From;
      const Result WholeC = RunCommand({"-f", From, "-t", "utf8", "-c"}, Input);
      const Result SmallC =
          RunCommand({"-f", From, "-t", "utf8", "-c", "--window=7"}, Input);
      EXPECT_EQ(WholeC.Out, SmallC.Out) << From << ", round " << Round;
    }
  }
}

// Ill-formed characters one by one: what is refused, where, and what -c
// puts in their place, the decoder's state carried over.
TEST(Command, IllFormedCharactersAndTheirReplacements) {
  const struct {
    const char* From;
    const char* To;
    std::string Input;
    std::size_t Position;  // of the first ill-formed character
    std::string Substituted;
  } Cases[] = {
      {"sjis", "utf8", "\x92;A", 0, "\xEF\xBF\xBD;A"},
      {"sjis", "sjis", "a\x80\x82\xA0", 1, "a\x81\xAC\x82\xA0"},
      {"sjis", "euc", "\x82", 0, "\xA2\xAE"},
      {"sjis", "ucs2",
       "\xFF"
       "a",
       0,
       std::string("\xFD\xFF"
                   "a\0",
                   4)},
      {"euc", "sjis", "\xA4\xA2\xA4\x22", 2, "\x82\xA0\x81\xAC\""},
      {"euc", "utf8",
       "\x8E"
       "A",
       0,
       "\xEF\xBF\xBD"
       "A"},
      // The set in force goes on after the bad byte: 亜〓亜.
      {"jis", "utf8",
       "\x1B$B0!\x80"
       "0!",
       5, "\xE4\xBA\x9C\xEF\xBF\xBD\xE4\xBA\x9C"},
      {"jis", "sjis", "\x1B$B0\n0!\x1B(B", 3, "\x81\xAC\n\x88\x9F"},
      // The katakana widened, as by default.
      {"jis", "sjis", "\x1B(I\x31\x60", 4, "\x83\x41\x81\xAC"},
      // An escape sequence that designates nothing is left out whole.
      {"jis", "sjis", "a\x1B$Ab", 1,
       "a\x81\xAC"
       "b"},
      {"utf8", "utf8",
       "\xC0\x80"
       "b",
       0,
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      // A four-byte sequence cut short is one character.
      {"utf8", "sjis", "\xF0\x9F\x98!", 0, "\x81\xAC!"},
      {"utf8", "utf7",
       "a\xFF"
       "b",
       1, "a+//0-b"},
      {"utf7", "utf8", "a\\b", 1,
       "a\xEF\xBF\xBD"
       "b"},
      {"ucs2", "utf8", std::string("a\0b", 3), 2, "a\xEF\xBF\xBD"},
  };
  for (const auto& C : Cases) {
    const Result Strict = RunCommand({"-f", C.From, "-t", C.To}, C.Input);
    EXPECT_EQ(Strict.Status, 1) << C.From << " " << C.Input;
    EXPECT_EQ(ErrorPosition(Strict), C.Position) << Strict.Err;
    EXPECT_NE(
        Strict.Err.find("zenkode: standard input: illegal input sequence"),
        std::string::npos)
        << Strict.Err;
    for (const char* Option : {"-c", "--substitute"}) {
      const Result R = RunCommand({"-f", C.From, "-t", C.To, Option}, C.Input);
      EXPECT_EQ(R.Status, 0) << R.Err;
      EXPECT_EQ(R.Out, C.Substituted)
          << C.From << " -> " << C.To << ": " << C.Input;
    }
  }
  // A UTF-7 run that decodes to U+0000 is a NUL like any other, and the
  // text goes on after it.
  const Result Nul = RunCommand({"-f", "utf7", "-t", "utf8"}, "a+AAA-b");
  EXPECT_EQ(Nul.Status, 0);
  EXPECT_EQ(Nul.Out, std::string("a\0b", 3));
  // After a byte-order mark the position still counts from the file's start.
  EXPECT_EQ(ErrorPosition(RunCommand({"-t", "utf8"},
                                     "\xEF\xBB\xBF"
                                     "ab\x80")),
            5u);
}

// The table of texts in real scripts (fixtures/cases.tsv, made with Python's
// codecs by fixtures/make_fixtures.py): the guess, the converted bytes and
// the status of each.
TEST(Command, TextsInRealScriptsAsPythonConvertsThem) {
  const fs::path Folder = ZENKODE_FIXTURES;
  std::ifstream Table(Folder / "cases.tsv");
  std::string Line;
  int Rows = 0;
  while (std::getline(Table, Line)) {
    std::vector<std::string> Columns;
    std::stringstream Split(Line);
    for (std::string Column; std::getline(Split, Column, '\t');)
      Columns.push_back(Column);
    ASSERT_EQ(Columns.size(), 4u) << Line;
    std::vector<std::string> Args;
    std::stringstream Words(Columns[1]);
    for (std::string Word; Words >> Word;) Args.push_back(Word);
    Args.push_back(Columns[0]);
    std::string Want = Columns[3];
    if (Want == "-") {
      Want.clear();
    } else if (Want[0] == '=') {
      Want = Want.substr(1, Want.size() - 3) + "\n";  // "=NAME\n"
    } else {
      Want = ReadFile(Folder / Want);
    }
    const Result R = RunCommand(Args, "", Folder);
    EXPECT_EQ(R.Status, std::stoi(Columns[2])) << Line << ": " << R.Err;
    EXPECT_EQ(R.Out, Want) << Line;
    if (R.Status != 0) {
      EXPECT_NE(R.Err.find(Columns[0] + ": "), std::string::npos) << R.Err;
    }
    ++Rows;
  }
  EXPECT_GT(Rows, 100);
}

TEST(Command, NulsPassThroughAsNulsOfTheOutput) {
  const std::string Input("a\0\x82\xA0\0\0b", 7);
  EXPECT_EQ(RunCommand({"-f", "sjis", "-t", "utf8"}, Input).Out,
            std::string("a\0\xE3\x81\x82\0\0b", 8));
  EXPECT_EQ(RunCommand({"-f", "sjis", "-t", "ucs2"}, Input).Out,
            std::string("a\0\0\0\x42\x30\0\0\0\0b\0", 12));
  // A NUL is a control character like a line end: the ISO-2022-JP set in
  // force goes on after it.
  const std::string Jis("\x1B$B$\"\0$\"", 8);
  EXPECT_EQ(RunCommand({"-f", "jis", "-t", "sjis"}, Jis).Out,
            std::string("\x82\xA0\0\x82\xA0", 5));
}

TEST(Command, ALargeFileInWindowsIsTheWholeFileConverted) {
  TempFolder Temp;
  std::string Big;
  while (Big.size() < 3 << 20) Big += SampleIn("euc");
  WriteFile(Temp.Path / "big.euc", Big);
  for (const char* To : {"sjis", "jis", "utf7"}) {
    const Case C{"euc", To};
    for (const char* Window : {"--window=4093", "--window=1048576"}) {
      const Result R =
          RunCommand({"-f", "euc", "-t", To, Window, "big.euc"}, "", Temp.Path);
      EXPECT_EQ(R.Status, 0) << R.Err;
      EXPECT_TRUE(R.Out == Expected(C, Big)) << To << " " << Window;
    }
  }
}

TEST(Command, DetectsEachEncodingAndHonoursByteOrderMarks) {
  for (const char* From : Sources) {
    const std::string Input = SampleIn(From);
    const Result R = RunCommand({"-t", "utf8"}, Input);
    EXPECT_EQ(R.Out, Expected({"sjis", "utf8"}, SampleSjis())) << From;
  }
  // The marks are read as marks, not as the character U+FEFF.
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{}, {"-t", "sjis"}}) {
    const std::string Want = Args.empty() ? A : "\x82\xA0";
    std::vector<std::string> Utf8 = Args, Ucs2 = Args;
    Utf8.insert(Utf8.end(), {"-f", "utf8"});
    Ucs2.insert(Ucs2.end(), {"-f", "ucs2"});
    EXPECT_EQ(RunCommand(Args, "\xEF\xBB\xBF" + A).Out, Want);
    EXPECT_EQ(RunCommand(Utf8, "\xEF\xBB\xBF" + A).Out, Want);
    EXPECT_EQ(RunCommand(Args, "\xFF\xFE\x42\x30").Out, Want);
    EXPECT_EQ(RunCommand(Args, "\xFE\xFF\x30\x42").Out, Want);
    EXPECT_EQ(RunCommand(Ucs2, "\xFE\xFF\x30\x42").Out, Want);
  }
}

TEST(Command, GuessNamesTheEncodings) {
  TempFolder Temp;
  const struct {
    const char* From;
    const char* Name;
  } Cases[] = {{"sjis", "Shift_JIS"},
               {"euc", "EUC-JP"},
               {"jis", "ISO-2022-JP"},
               {"utf8", "UTF-8"},
               {"utf7", "UTF-7"}};
  std::vector<std::string> Files{"--guess"};
  std::string Listing;
  for (const auto& C : Cases) {
    WriteFile(Temp.Path / C.From, SampleIn(C.From));
    Files.push_back(C.From);
    Listing += std::string(C.From) + ": " + C.Name + "\n";
    EXPECT_EQ(RunCommand({"--guess"}, SampleIn(C.From)).Out,
              std::string(C.Name) + "\n");
  }
  const Result R = RunCommand(Files, "", Temp.Path);
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Listing);
  EXPECT_EQ(RunCommand({"--guess"}, "plain\n").Out, "ASCII\n");
  EXPECT_EQ(RunCommand({"--guess"}, "a\\b~c\n").Out, "ASCII\n");
  EXPECT_EQ(RunCommand({"--guess"}, "\xEF\xBB\xBFx").Out, "UTF-8 (BOM)\n");
  // The 64 KiB the detection reads end inside a sequence: still UTF-8.
  std::string Cut = "a";
  for (int I = 0; I < 32768; ++I) Cut += "\xC3\xA9";  // é
  EXPECT_EQ(RunCommand({"--guess"}, Cut).Out, "UTF-8\n");
  EXPECT_EQ(RunCommand({"-t", "utf8"}, Cut).Out, Cut);
  // Undecided texts, which auto refuses: well-formed in more than one
  // encoding, in none, or no text at all.
  EXPECT_EQ(RunCommand({"--guess"}, "\xA5\xC6\xA5\xB9\xA5\xC8").Out,
            "ambiguous\n");
  EXPECT_EQ(RunCommand({"--guess"},
                       "a\x80\xFF"
                       "b")
                .Out,
            "unknown\n");
  EXPECT_EQ(RunCommand({"--guess"}, std::string("ab\0\x01\x02\x80", 6)).Out,
            "binary\n");
}

TEST(Command, FilesAndStandardInputInTurn) {
  TempFolder Temp;
  WriteFile(Temp.Path / "a", SampleIn("euc"));
  WriteFile(Temp.Path / "b", SampleIn("jis"));
  const Result R =
      RunCommand({"-t", "utf8", "a", "-", "b"}, SampleIn("utf7"), Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, Expected({"sjis", "utf8"},
                            SampleSjis() + SampleSjis() + SampleSjis()));
}

TEST(Command, OutputFileIsReplacedOnlyAfterASuccess) {
  TempFolder Temp;
  WriteFile(Temp.Path / "in", "\xA4\xA2\n");
  WriteFile(Temp.Path / "out", "old");
  Result R =
      RunCommand({"-f", "euc", "-t", "sjis", "-o", "out", "in"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(ReadFile(Temp.Path / "out"), "\x82\xA0\n");

  // A second file that is missing is reported; the output holds the first,
  // and no temporary file is left.
  R = RunCommand({"-f", "euc", "-t", "sjis", "-o", "out", "missing", "in"}, "",
                 Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("missing"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "out"), "\x82\xA0\n");
  std::vector<std::string> Left;
  for (const auto& Entry : fs::directory_iterator(Temp.Path))
    Left.push_back(Entry.path().filename().string());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"in", "out"}));

  // Ill-formed input: the output keeps its old content.
  WriteFile(Temp.Path / "bad", "ok\x80");
  R = RunCommand({"-f", "sjis", "-o", "out", "in", "bad"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("bad: illegal input sequence at position 2"),
            std::string::npos)
      << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "out"), "\x82\xA0\n");
  fs::remove(Temp.Path / "bad");

  R = RunCommand({"-o", "no-such-folder/out", "in"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("no-such-folder/out"), std::string::npos) << R.Err;
}

TEST(Command, ErrorsNameTheFileAndFail) {
  TempFolder Temp;
  WriteFile(Temp.Path / "bad.txt", "ok then a\\b");
  WriteFile(Temp.Path / "bad.euc", "\xA5\xC6\xA5\xB9\xA5\xC8");  // テスト
  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* Says;
  } Cases[] = {
      {{"missing.txt"}, 1, "zenkode: missing.txt: No such file or directory"},
      {{"."}, 1, "zenkode: .: Is a directory"},
      {{"-f", "utf7", "bad.txt"},
       1,
       "zenkode: bad.txt: illegal input sequence at position 9 (5C: not UTF-7 "
       "outside a base64 run)"},
      {{"bad.euc"},
       1,
       "zenkode: bad.euc: cannot tell the encoding: it could be Shift_JIS or "
       "EUC-JP; name it with -f\n"},
      {{"-f", "latin1"}, 2, "unknown input encoding \"latin1\""},
      {{"-t", "latin1"}, 2, "unknown output encoding \"latin1\""},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"-f"}, 2, "option -f needs a value"},
      {{"--window=0"}, 2, "--window needs a number"},
  };
  for (const auto& C : Cases) {
    const Result R = RunCommand(C.Args, "", Temp.Path);
    EXPECT_EQ(R.Status, C.Status) << C.Says;
    EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
    if (C.Status == 2) {
      EXPECT_NE(R.Err.find("usage: zenkode"), std::string::npos);
    }
  }
  // UCS-2 with an odd byte at the end.
  const Result R = RunCommand({"-f", "ucs2"}, std::string("a\0b", 3));
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("standard input: illegal input sequence at position 2 "
                       "(62: UTF-16 input ends in the middle"),
            std::string::npos)
      << R.Err;
}

TEST(Command, HelpAndVersion) {
  for (const char* Option : {"--help", "-h"}) {
    const Result R = RunCommand({Option});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out.rfind("usage: zenkode", 0), 0u) << R.Out;
  }
  char Version[32];
  std::snprintf(Version, sizeof Version, "zenkode %d.%02d\n",
                GetZenkodeVersion() / 100, GetZenkodeVersion() % 100);
  EXPECT_EQ(std::string(Version), "zenkode 1.22\n");
  // The second line names the instruction-set tier the library runs on,
  // which ZENKODE_ISA lowers.
  const std::string Tier = zenkode::isa::name(zenkode::isa::chosen());
  for (const char* Option : {"--version", "-V"}) {
    const Result R = RunCommand({Option});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, Version + ("instruction set: " + Tier + "\n"));
  }
  for (zenkode::Isa Isa : zenkode::kAllIsas) {
    if (!zenkode::isa::runs(Isa)) continue;
    ::setenv("ZENKODE_ISA", zenkode::isa::name(Isa), 1);
    const Result R = RunCommand({"--version"});
    ::unsetenv("ZENKODE_ISA");
    EXPECT_EQ(R.Out, Version + std::string("instruction set: ") +
                         zenkode::isa::name(Isa) + "\n");
  }
}

// --- Names --------------------------------------------------------------

// あ in each encoding, under each name people give it: read with -f and
// written with -t.
TEST(Command, EncodingNamesInAnyCaseWithTheirAliases) {
  const struct {
    std::vector<const char*> Names;
    std::string Bytes;
  } Encodings[] = {
      {{"utf8", "UTF-8", "utf-8", "Utf_8"}, A},
      {{"sjis", "SJIS", "Shift_JIS", "shift-jis", "ShiftJIS", "x-sjis",
        "SHIFT_JISX0213"},
       "\x82\xA0"},
      {{"euc", "EUC-JP", "eucJP", "euc_jp", "X-EUC-JP", "EUC-JISX0213"},
       "\xA4\xA2"},
      {{"utf16le", "UTF-16LE", "utf_16le"}, "\x42\x30"},
      {{"utf16be", "UTF-16BE"}, "\x30\x42"},
      {{"ucs2", "UCS-2", "ucs_2"}, "\x42\x30"},
      {{"utf7", "UTF-7"}, "+MEI-"},
  };
  for (const auto& E : Encodings)
    for (const char* Name : E.Names) {
      Result R = RunCommand({"-f", Name, "-t", "utf8"}, E.Bytes);
      EXPECT_EQ(R.Status, 0) << Name << ": " << R.Err;
      EXPECT_EQ(R.Out, A) << "-f " << Name;
      R = RunCommand({"-f", "utf8", "-t", Name}, A);
      EXPECT_EQ(R.Status, 0) << Name << ": " << R.Err;
      EXPECT_EQ(R.Out, E.Bytes) << "-t " << Name;
    }
  // ISO-2022-JP is read with every designation and written as
  // ISO-2022-JP-3, under each of its names.
  const std::string Jis = RunCommand({"-f", "utf8", "-t", "jis"}, A).Out;
  EXPECT_EQ(Jis.substr(0, 2), "\x1B$") << Jis;
  for (const char* Name :
       {"ISO-2022-JP", "iso2022jp", "ISO-2022-JP-3", "Iso_2022_Jp", "JIS"}) {
    EXPECT_EQ(RunCommand({"-f", Name, "-t", "utf8"}, "\x1B$B$\"\x1B(B").Out, A)
        << Name;
    EXPECT_EQ(RunCommand({"-f", "utf8", "-t", Name}, A).Out, Jis) << Name;
  }
  // UTF-16: read little-endian unless a mark says otherwise, written
  // little-endian after a mark.
  for (const char* Name : {"utf16", "UTF-16", "utf_16"}) {
    EXPECT_EQ(RunCommand({"-f", Name, "-t", "utf8"}, "\x42\x30").Out, A);
    EXPECT_EQ(RunCommand({"-f", Name, "-t", "utf8"}, "\xFE\xFF\x30\x42").Out,
              A);
    EXPECT_EQ(RunCommand({"-f", "utf8", "-t", Name}, A).Out,
              "\xFF\xFE\x42\x30");
  }
  // Code page 932 is read as Windows reads it (FA 40 is the small roman
  // numeral one, a kanji of plane 2 in Shift_JIS), and only read.
  const std::string RomanOne = "\xE2\x85\xB0";
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{"-f", "cp932"},
                                             {"-f", "CP932"},
                                             {"-f", "Windows-31J"},
                                             {"-f", "MS932"},
                                             {"--from-cp932"}}) {
    std::vector<std::string> WithTarget = Args;
    WithTarget.insert(WithTarget.end(), {"-t", "utf8"});
    const Result R = RunCommand(WithTarget, "\xFA\x40");
    EXPECT_EQ(R.Status, 0) << Args[0] << ": " << R.Err;
    EXPECT_EQ(R.Out, RomanOne) << Args.back();
  }
  EXPECT_NE(RunCommand({"-f", "sjis", "-t", "utf8"}, "\xFA\x40").Out, RomanOne);
}

// Names that are unknown, or known but on the wrong side.
TEST(Command, EncodingNamesThatAreRefused) {
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } Cases[] = {
      {{"-f", "latin1"}, "unknown input encoding \"latin1\""},
      {{"-f", ""}, "unknown input encoding \"\""},
      {{"-f", "utf-8x"}, "unknown input encoding \"utf-8x\""},
      {{"-t", "utf9"}, "unknown output encoding \"utf9\""},
      {{"-t", "cp932"}, "\"cp932\" is an input encoding only"},
      {{"-t", "AUTO"}, "\"AUTO\" is an input encoding only"},
      {{"-f", "jis-strict"}, "\"jis-strict\" is an output encoding only"},
      {{"-f", "UTF7-Strict"}, "\"UTF7-Strict\" is an output encoding only"},
      {{"-t", "sjis", "--bom"}, "--bom needs UTF-8 or UTF-16 output"},
      {{"--bom", "-t", "ucs2"}, "--bom needs UTF-8 or UTF-16 output"},
      {{"--bom", "-t", "jis"}, "--bom needs UTF-8 or UTF-16 output"},
  };
  for (const auto& C : Cases) {
    const Result R = RunCommand(C.Args, "a");
    EXPECT_EQ(R.Status, 2) << C.Says;
    EXPECT_EQ(R.Out, "");
    EXPECT_TRUE(Contains(R.Err, std::string("zenkode: ") + C.Says)) << R.Err;
    EXPECT_TRUE(Contains(R.Err, "usage: zenkode")) << R.Err;
  }
}

// --list gives one encoding a line with its names: every name it gives is
// taken on the side it is for and refused on the other.
TEST(Command, ListGivesTheNamesTheOptionsTake) {
  const Result R = RunCommand({"--list"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(RunCommand({"-l"}).Out, R.Out);
  std::stringstream Lines(R.Out);
  std::vector<std::string> Firsts;
  for (std::string Line; std::getline(Lines, Line);) {
    bool Reads = true, Writes = true;
    for (const auto& [Note, Side] :
         {std::pair<std::string, bool*>{" (input only)", &Writes},
          std::pair<std::string, bool*>{" (output only)", &Reads}}) {
      const std::size_t At = Line.find(Note);
      if (At == std::string::npos) continue;
      *Side = false;
      Line.erase(At);
    }
    std::vector<std::string> Names;
    for (std::size_t At = 0; At <= Line.size();) {
      const std::size_t Comma = std::min(Line.find(", ", At), Line.size());
      Names.push_back(Line.substr(At, Comma - At));
      At = Comma + 2;
    }
    Firsts.push_back(Names[0]);
    for (const std::string& Name : Names) {
      // Empty input is well-formed in every encoding.
      EXPECT_EQ(RunCommand({"-f", Name, "-t", "utf8"}).Status, Reads ? 0 : 2)
          << "-f " << Name;
      EXPECT_EQ(RunCommand({"-f", "utf8", "-t", Name}).Status, Writes ? 0 : 2)
          << "-t " << Name;
    }
  }
  for (const char* Name :
       {"auto", "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UCS-2", "UTF-7",
        "Shift_JIS", "CP932", "EUC-JP", "ISO-2022-JP"})
    EXPECT_NE(std::find(Firsts.begin(), Firsts.end(), Name), Firsts.end())
        << Name << " in\n"
        << R.Out;
}

// The option letters and spellings people use.
TEST(Command, OptionsAsPeopleWriteThem) {
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{
           {"-f", "euc", "-t", "sjis"},
           {"-feuc", "-tsjis"},
           {"--from=euc", "--to=sjis"},
           {"--from", "euc", "--to", "sjis"},
           {"-cf", "euc", "-t", "sjis"},
           {"-xcfeuc", "-tShift_JIS"},
           {"-t", "utf8", "-f", "euc", "-t", "sjis"}}) {
    const Result R = RunCommand(Args, "\xA4\xA2");
    EXPECT_EQ(R.Status, 0) << Args[0] << ": " << R.Err;
    EXPECT_EQ(R.Out, "\x82\xA0") << Args[0] << " " << Args[1];
  }
  // After "--" a name that looks like an option is a file.
  TempFolder Temp;
  WriteFile(Temp.Path / "-x", "\xA4\xA2");
  EXPECT_EQ(
      RunCommand({"-f", "euc", "-t", "sjis", "--", "-x"}, "", Temp.Path).Out,
      "\x82\xA0");
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } Mistakes[] = {
      {{"-q"}, "unknown option -q"},
      {{"-cq"}, "unknown option -q"},
      {{"--from"}, "option --from needs a value"},
      {{"-t"}, "option -t needs a value"},
      {{"--substitute=yes"}, "option --substitute takes no value"},
      {{"-o", ""}, "empty output file name"},
      {{"--window=12x"}, "--window needs a number of bytes"},
      {{"--window=-1"}, "--window needs a number of bytes"},
  };
  for (const auto& M : Mistakes) {
    const Result R = RunCommand(M.Args);
    EXPECT_EQ(R.Status, 2) << M.Says;
    EXPECT_TRUE(Contains(R.Err, std::string("zenkode: ") + M.Says)) << R.Err;
  }
}

// --- The locale ------------------------------------------------------------

struct LocaleCase {
  const char* Label;
  Variables Environment;  // on top of LC_ALL=C
  std::vector<std::string> Needs;
  // What "-f euc" writes for あ, and whether messages are in Japanese.
  std::string Default;
  bool Japanese;
};

std::ostream& operator<<(std::ostream& Out, const LocaleCase& C) {
  return Out << C.Label;
}

class Locale : public testing::TestWithParam<LocaleCase> {};

// The locale's codeset chooses the output encoding; the first of LC_ALL,
// LC_MESSAGES and LANG that is set chooses the language, where the
// codeset can show Japanese.
TEST_P(Locale, ChoosesTheDefaultOutputAndTheLanguage) {
  const LocaleCase& C = GetParam();
  std::optional<Variables> Environment = LocalesFor(C.Needs);
  if (!Environment)
    GTEST_SKIP() << "the system lacks a locale of the case and localedef "
                    "cannot make it";
  Environment->insert(Environment->end(), C.Environment.begin(),
                      C.Environment.end());
  Invocation Call;
  Call.Args = {"-f", "euc"};
  Call.Input = "\xA4\xA2";
  Call.Environment = *Environment;
  Result R = RunWith(Call);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, C.Default);
  Call.Args = {"-f", "latin1"};
  R = RunWith(Call);
  EXPECT_EQ(R.Status, 2);
  // The Japanese text in the codeset of the locale: the default output's.
  std::string Unknown = "unknown input encoding \"latin1\"";
  std::string Usage = "usage: zenkode";
  if (C.Japanese) {
    if (C.Default == A) {
      Unknown = "不明な入力の文字コードです: \"latin1\"";
      Usage = "使い方: zenkode";
    } else if (C.Default == "\xA4\xA2") {
      Unknown =
          "\xC9\xD4\xCC\xC0\xA4\xCA\xC6\xFE\xCE\xCF\xA4\xCE\xCA\xB8\xBB\xFA"
          "\xA5\xB3\xA1\xBC\xA5\xC9\xA4\xC7\xA4\xB9: \"latin1\"";
      Usage = "\xBB\xC8\xA4\xA4\xCA\xFD: zenkode";
    } else {
      Unknown =
          "\x95\x73\x96\xBE\x82\xC8\x93\xFC\x97\xCD\x82\xCC\x95\xB6\x8E\x9A"
          "\x83\x52\x81\x5B\x83\x68\x82\xC5\x82\xB7: \"latin1\"";
      Usage = "\x8E\x67\x82\xA2\x95\xFB: zenkode";
    }
  }
  EXPECT_TRUE(Contains(R.Err, "zenkode: " + Unknown)) << R.Err;
  EXPECT_TRUE(Contains(R.Err, Usage)) << R.Err;
  // What other programs read stays as it is.
  Call.Args = {"--guess"};
  Call.Input = "plain\n";
  EXPECT_EQ(RunWith(Call).Out, "ASCII\n");
  Call.Args = {"--version"};
  EXPECT_TRUE(Contains(RunWith(Call).Out, "\ninstruction set: "));
}

const LocaleCase LocaleCases[] = {
    {"C", {}, {}, A, false},
    {"POSIX", {{"LC_ALL", "POSIX"}}, {}, A, false},
    {"C_UTF8", {{"LC_ALL", "C.UTF-8"}}, {"C.UTF-8"}, A, false},
    // A locale the system does not have is the C locale: no Japanese.
    {"MissingJapanese", {{"LC_ALL", "ja_XX.UTF-8"}}, {}, A, false},
    {"JapaneseUtf8", {{"LC_ALL", "ja_JP.UTF-8"}}, {"ja_JP.UTF-8"}, A, true},
    {"JapaneseEuc",
     {{"LC_ALL", "ja_JP.eucJP"}},
     {"ja_JP.eucJP"},
     "\xA4\xA2",
     true},
    {"JapaneseShiftJis",
     {{"LC_ALL", "ja_JP.SJIS"}},
     {"ja_JP.SJIS"},
     "\x82\xA0",
     true},
    {"JapaneseByLang",
     {{"LC_ALL", ""}, {"LANG", "ja_JP.eucJP"}},
     {"ja_JP.eucJP"},
     "\xA4\xA2",
     true},
    {"EnglishByMessages",
     {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}},
     {"ja_JP.UTF-8"},
     A,
     false},
    {"JapaneseByMessages",
     {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}},
     {"C.UTF-8", "ja_JP.UTF-8"},
     A,
     true},
    {"EnglishByAll",
     {{"LC_ALL", "C.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
     {"C.UTF-8", "ja_JP.UTF-8"},
     A,
     false},
};

INSTANTIATE_TEST_SUITE_P(Command, Locale, testing::ValuesIn(LocaleCases),
                         [](const testing::TestParamInfo<LocaleCase>& Info) {
                           return std::string(Info.param.Label);
                         });

// Every message the command can give, in Japanese (UTF-8).
TEST(Command, MessagesInJapanese) {
  std::optional<Variables> Environment = LocalesFor({"ja_JP.UTF-8"});
  if (!Environment)
    GTEST_SKIP() << "no ja_JP.UTF-8 locale, and localedef cannot make it";
  Environment->emplace_back("LC_ALL", "ja_JP.UTF-8");
  TempFolder Temp;
  WriteFile(Temp.Path / "bad.sjis", "ab\x80");
  const struct {
    std::vector<std::string> Args;
    std::string Input;
    int Status;
    std::string Says;
  } Cases[] = {
      {{"-q"}, "", 2, "zenkode: 不明なオプションです: -q\n使い方: zenkode"},
      {{"-t", "cp932"}, "", 2, "zenkode: \"cp932\" は入力にだけ使えます"},
      {{"-f", "sjis", "bad.sjis"},
       "",
       1,
       "zenkode: bad.sjis: 位置 2 に不正な入力があります (80: "},
      {{"-f", "utf8", "-t", "sjis"},
       "ab\xD7\x90",
       1,
       "zenkode: 標準入力: 位置 2 の U+05D0 は Shift_JIS に変換できません\n"},
      {{"-f", "sjis", "-c", "bad.sjis"},
       "",
       0,
       "zenkode: bad.sjis: 1 文字を置き換えました\n"},
      {{"-f", "sjis", "-c"},
       "\x80\x80",
       0,
       "zenkode: 標準入力: 2 文字を置き換えました\n"},
      {{},
       "\xC6\xFC\xCB\xDC",
       1,
       "zenkode: 標準入力: 文字コードを判別できません"},
  };
  for (const auto& C : Cases) {
    Invocation Call;
    Call.Args = C.Args;
    Call.Input = C.Input;
    Call.Folder = Temp.Path;
    Call.Environment = *Environment;
    const Result R = RunWith(Call);
    EXPECT_EQ(R.Status, C.Status) << C.Says;
    EXPECT_TRUE(Contains(R.Err, C.Says)) << R.Err;
  }
  Invocation Call;
  Call.Args = {"--help"};
  Call.Environment = *Environment;
  const Result Help = RunWith(Call);
  EXPECT_EQ(Help.Out.rfind("使い方: zenkode", 0), 0u) << Help.Out;
  EXPECT_TRUE(Contains(Help.Out, "半角カタカナ")) << Help.Out;
}

// --- Several files ---------------------------------------------------------

// A file that cannot be read, or whose encoding cannot be told, is
// reported and the others are converted: the output holds the first and
// the third, and the status says that one was left out.
TEST(Command, AFileThatCannotBeReadIsReportedAndTheOthersConverted) {
  TempFolder Temp;
  WriteFile(Temp.Path / "one.euc", "\xA4\xA2\n");          // あ
  WriteFile(Temp.Path / "three.euc", "\xA4\xA4\n");        // い
  WriteFile(Temp.Path / "one.jis", "\x1B$B$\"\x1B(B\n");   // あ
  WriteFile(Temp.Path / "three.utf8", "\xE3\x81\x84\n");   // い
  WriteFile(Temp.Path / "japan.euc", "\xC6\xFC\xCB\xDC");  // 日本: refused
  const std::string Both = "\xE3\x81\x82\n\xE3\x81\x84\n";
  const struct {
    std::vector<std::string> Files;
    const char* Says;
  } Cases[] = {
      {{"one.jis", "missing", "three.utf8"},
       "zenkode: missing: No such file or directory\n"},
      {{"-f", "euc", "one.euc", "missing", "three.euc"},
       "zenkode: missing: No such file or directory\n"},
      // A folder opens, and fails at the first read: before the detection,
      // or with -f once the conversion has begun.
      {{"one.jis", ".", "three.utf8"}, "zenkode: .: Is a directory\n"},
      {{"-f", "euc", "one.euc", ".", "three.euc"},
       "zenkode: .: Is a directory\n"},
      {{"one.jis", "japan.euc", "three.utf8"},
       "zenkode: japan.euc: cannot tell the encoding"},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Args{"-t", "utf8"};
    Args.insert(Args.end(), C.Files.begin(), C.Files.end());
    Result R = RunCommand(Args, "", Temp.Path);
    EXPECT_EQ(R.Status, 1) << C.Says;
    EXPECT_EQ(R.Out, Both) << C.Says;
    EXPECT_EQ(R.Err.rfind(C.Says, 0), 0u) << R.Err;
    // With -o the text of the others is kept as well.
    Args.insert(Args.begin(), {"-o", "out"});
    R = RunCommand(Args, "", Temp.Path);
    EXPECT_EQ(R.Status, 1) << C.Says;
    EXPECT_EQ(ReadFile(Temp.Path / "out"), Both) << C.Says;
    EXPECT_EQ(R.Err.rfind(C.Says, 0), 0u) << R.Err;
    fs::remove(Temp.Path / "out");
  }
  // Input that cannot be converted stops the command there: the third is
  // not converted.
  WriteFile(Temp.Path / "bad.euc", "\xA4\xA6\xA4");
  const Result R =
      RunCommand({"-f", "euc", "-t", "utf8", "one.euc", "bad.euc", "three.euc"},
                 "", Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "\xE3\x81\x82\n\xE3\x81\x86");
  EXPECT_TRUE(Contains(R.Err,
                       "zenkode: bad.euc: illegal input sequence at "
                       "position 2"))
      << R.Err;
  EXPECT_FALSE(Contains(R.Err, "three.euc")) << R.Err;
}

// With -c, each file's count of replaced characters comes at the end, on
// standard error; the status stays 0.
TEST(Command, SubstitutionsAreCountedPerFile) {
  TempFolder Temp;
  WriteFile(Temp.Path / "one.sjis",
            "a\x80"
            "b");
  WriteFile(Temp.Path / "none.sjis", "ok");
  WriteFile(Temp.Path / "three.sjis", "\x80x\xFDy\xA0");
  Result R = RunCommand(
      {"-f", "sjis", "-t", "utf8", "-c", "one.sjis", "none.sjis", "three.sjis"},
      "", Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out,
            "a\xEF\xBF\xBD"
            "bok\xEF\xBF\xBDx\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(R.Err,
            "zenkode: one.sjis: 1 character substituted\n"
            "zenkode: three.sjis: 3 characters substituted\n");
  // A character the output cannot hold counts as one too; without -c it
  // stops the conversion, naming it and its offset.
  const std::string Text =
      "a\xD7\x90\xC2\xA5"
      "b";  // a, alef, yen sign, b
  R = RunCommand({"-f", "utf8", "-t", "sjis", "-c"}, Text);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out,
            "a\x81\xAC\x81\xAC"
            "b");
  EXPECT_EQ(R.Err, "zenkode: standard input: 2 characters substituted\n");
  R = RunCommand({"-f", "utf8", "-t", "sjis"}, Text);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "a");
  EXPECT_EQ(R.Err,
            "zenkode: standard input: cannot convert U+05D0 to Shift_JIS at "
            "position 1\n");
}

// --- Byte-order marks and kana ---------------------------------------------

TEST(Command, ByteOrderMarksOnOutput) {
  const std::string Mark8 = "\xEF\xBB\xBF";
  const struct {
    std::vector<std::string> Args;
    std::string Input, Want;
  } Cases[] = {
      {{"-t", "utf8", "--bom"}, A, Mark8 + A},
      {{"-t", "utf8"}, A, A},
      {{"-t", "utf16"}, A, "\xFF\xFE\x42\x30"},
      {{"-t", "UTF-16", "--bom"}, A, "\xFF\xFE\x42\x30"},
      {{"-t", "utf16le"}, A, "\x42\x30"},
      {{"-t", "utf16le", "--bom"}, A, "\xFF\xFE\x42\x30"},
      {{"--bom", "-t", "utf16be"}, A, "\xFE\xFF\x30\x42"},
      {{"-t", "utf16be"}, A, "\x30\x42"},
      // The input's mark is read as one, not carried over as U+FEFF.
      {{"-t", "utf8"}, Mark8 + A, A},
      {{"-t", "utf8", "--bom"}, Mark8 + A, Mark8 + A},
      {{"-t", "utf16be", "--bom"}, "\xFF\xFE\x42\x30", "\xFE\xFF\x30\x42"},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Args = C.Args;
    const Result R = RunCommand(Args, C.Input);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, C.Want) << Args[0] << " " << Args[1];
  }
  // One mark for the whole output, not one per file: a mark between two
  // texts would read as the character U+FEFF.
  TempFolder Temp;
  WriteFile(Temp.Path / "a", A);
  const Result R =
      RunCommand({"-f", "utf8", "-t", "utf16", "a", "-", "a"}, A, Temp.Path);
  EXPECT_EQ(R.Out, "\xFF\xFE\x42\x30\x42\x30\x42\x30");
}

// Half-width katakana are widened, a sound mark merged, unless -x keeps
// them where the output holds them.
TEST(Command, HalfWidthKatakanaAreWidenedUnlessKept) {
  const std::string Kana = "\xB6\xDE\xB1";  // ｶﾞｱ in Shift_JIS
  const struct {
    const char* To;
    std::string Widened, Kept;
  } Cases[] = {
      {"utf8", "\xE3\x82\xAC\xE3\x82\xA2",
       "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB1"},
      {"sjis", "\x83\x4B\x83\x41", Kana},
      {"euc", "\xA5\xAC\xA5\xA2", "\x8E\xB6\x8E\xDE\x8E\xB1"},
      {"utf16le", "\xAC\x30\xA2\x30", "\x76\xFF\x9E\xFF\x71\xFF"},
      {"utf16be", "\x30\xAC\x30\xA2", "\xFF\x76\xFF\x9E\xFF\x71"},
  };
  for (const auto& C : Cases) {
    for (const char* Option : {"", "--widen-kana"}) {
      std::vector<std::string> Args{"-f", "sjis", "-t", C.To};
      if (*Option) Args.push_back(Option);
      const Result R = RunCommand(Args, Kana);
      EXPECT_EQ(R.Status, 0) << R.Err;
      EXPECT_EQ(R.Out, C.Widened) << C.To << " " << Option;
    }
    for (const char* Option : {"-x", "--keep-kana"}) {
      const Result R = RunCommand({"-f", "sjis", "-t", C.To, Option}, Kana);
      EXPECT_EQ(R.Status, 0) << R.Err;
      EXPECT_EQ(R.Out, C.Kept) << C.To << " " << Option;
    }
  }
  // ISO-2022-JP holds them too, under ESC ( I: read back, they are the
  // half-width katakana.
  const Result Jis = RunCommand({"-f", "sjis", "-t", "jis", "-x"}, Kana);
  EXPECT_EQ(Jis.Out.substr(0, 3), "\x1B(I");
  EXPECT_EQ(RunCommand({"-f", "jis", "-t", "utf8", "-x"}, Jis.Out).Out,
            Cases[0].Kept);
}

// --- The output file -------------------------------------------------------

struct stat StatusOf(const fs::path& Path, bool FollowLink = true) {
  struct stat Status {};
  if (FollowLink)
    EXPECT_EQ(::stat(Path.c_str(), &Status), 0) << Path;
  else
    EXPECT_EQ(::lstat(Path.c_str(), &Status), 0) << Path;
  return Status;
}

// The files in Folder, by name.
std::vector<std::string> Listing(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// -o on a symbolic link writes the file it names (a dangling link: the
// file is created), and the link stays.
TEST(Command, OutputThroughASymbolicLinkWritesItsTarget) {
  TempFolder Temp;
  fs::create_directories(Temp.Path / "data");
  fs::create_directories(Temp.Path / "links");
  WriteFile(Temp.Path / "in", "\xA4\xA2");
  WriteFile(Temp.Path / "data" / "real", "old");
  const struct {
    const char* Link;
    const char* Points;  // relative to the link's folder
    const char* Target;  // relative to the test's folder
  } Cases[] = {
      {"links/relative", "../data/real", "data/real"},
      {"links/dangling", "../data/new", "data/new"},
      {"links/chain", "relative", "data/real"},
  };
  for (const auto& C : Cases) {
    fs::create_symlink(C.Points, Temp.Path / C.Link);
    const Result R = RunCommand({"-f", "euc", "-t", "utf8", "-o", C.Link, "in"},
                                "", Temp.Path);
    EXPECT_EQ(R.Status, 0) << C.Link << ": " << R.Err;
    EXPECT_TRUE(fs::is_symlink(Temp.Path / C.Link)) << C.Link;
    EXPECT_EQ(fs::read_symlink(Temp.Path / C.Link), C.Points);
    EXPECT_EQ(ReadFile(Temp.Path / C.Target), A) << C.Link;
    WriteFile(Temp.Path / "data" / "real", "old");
  }
  EXPECT_EQ(Listing(Temp.Path / "data"),
            (std::vector<std::string>{"new", "real"}));
}

// The file replaced keeps its mode, and its owner and group; a new file
// gets what the umask leaves of 0666.
TEST(Command, OutputKeepsTheModeAndOwnerOfTheFileItReplaces) {
  TempFolder Temp;
  WriteFile(Temp.Path / "in", "\xA4\xA2");
  for (const mode_t Mode : {0600, 0640, 0751, 0444}) {
    const fs::path Out = Temp.Path / "out";
    WriteFile(Out, "old");
    ASSERT_EQ(::chmod(Out.c_str(), Mode), 0);
    const Result R = RunCommand({"-f", "euc", "-t", "utf8", "-o", "out", "in"},
                                "", Temp.Path);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Out), A);
    EXPECT_EQ(StatusOf(Out).st_mode & 07777, Mode) << std::oct << Mode;
    fs::remove(Out);
  }
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  EXPECT_EQ(RunCommand({"-f", "euc", "-o", "new", "in"}, "", Temp.Path).Status,
            0);
  EXPECT_EQ(StatusOf(Temp.Path / "new").st_mode & 07777, 0666 & ~Mask);
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file another owner needs root";
  WriteFile(Temp.Path / "owned", "old");
  ASSERT_EQ(::chown((Temp.Path / "owned").c_str(), 4321, 4322), 0);
  EXPECT_EQ(
      RunCommand({"-f", "euc", "-o", "owned", "in"}, "", Temp.Path).Status, 0);
  EXPECT_EQ(StatusOf(Temp.Path / "owned").st_uid, 4321u);
  EXPECT_EQ(StatusOf(Temp.Path / "owned").st_gid, 4322u);
}

// A file with other hard links is written in place, so that every name
// sees the new text; so is what is no regular file.
TEST(Command, OutputToAFileWithOtherLinksOrNoRegularFileIsWrittenInPlace) {
  TempFolder Temp;
  WriteFile(Temp.Path / "in", "\xA4\xA2");
  WriteFile(Temp.Path / "one", "old text");
  fs::create_hard_link(Temp.Path / "one", Temp.Path / "two");
  const ino_t Inode = StatusOf(Temp.Path / "one").st_ino;
  Result R =
      RunCommand({"-f", "euc", "-t", "utf8", "-o", "one", "in"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "one"), A);
  EXPECT_EQ(ReadFile(Temp.Path / "two"), A);
  EXPECT_EQ(StatusOf(Temp.Path / "one").st_ino, Inode);
  // Written as it is converted: a failure leaves what came before it.
  WriteFile(Temp.Path / "bad", "\xA4\xA4\xA4");
  R = RunCommand({"-f", "euc", "-t", "utf8", "-o", "two", "bad"}, "",
                 Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(ReadFile(Temp.Path / "one"), "\xE3\x81\x84");
  // An input that is the file written in place would be emptied before it
  // is read: refused, and the file keeps its text.
  R = RunCommand({"-f", "utf8", "-o", "one", "in", "two"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_TRUE(Contains(R.Err, "zenkode: two: input file is the output file"))
      << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "one"), "\xE3\x81\x84");
  // A file replaced may be an input: it is read before it changes.
  WriteFile(Temp.Path / "self", "\xA4\xA2");
  R = RunCommand({"-f", "euc", "-t", "utf8", "-o", "self", "self"}, "",
                 Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "self"), A);

  // A device stays the device.
  R = RunCommand({"-f", "euc", "-o", "/dev/null", "in"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_TRUE(S_ISCHR(StatusOf("/dev/null").st_mode));
  // A FIFO is written to its reader.
  ASSERT_EQ(::mkfifo((Temp.Path / "fifo").c_str(), 0600), 0);
  const pid_t Reader = ::fork();
  if (Reader == 0) {
    std::ifstream Fifo(Temp.Path / "fifo", std::ios::binary);
    std::ofstream(Temp.Path / "read", std::ios::binary) << Fifo.rdbuf();
    ::_exit(0);
  }
  R = RunCommand({"-f", "euc", "-t", "utf8", "-o", "fifo", "in"}, "",
                 Temp.Path);
  int Status = 0;
  ::waitpid(Reader, &Status, 0);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "read"), A);
  EXPECT_TRUE(S_ISFIFO(StatusOf(Temp.Path / "fifo", false).st_mode));
}

// A replaced file is left as it was when the conversion fails, through a
// link too, and no temporary file stays behind.
TEST(Command, AFailedConversionLeavesTheOutputFileAsItWas) {
  TempFolder Temp;
  WriteFile(Temp.Path / "bad", "\xA4\xA2\xA4");
  WriteFile(Temp.Path / "out", "old");
  ASSERT_EQ(::chmod((Temp.Path / "out").c_str(), 0640), 0);
  fs::create_symlink("out", Temp.Path / "link");
  for (const char* Output : {"out", "link"}) {
    const Result R =
        RunCommand({"-f", "euc", "-o", Output, "bad"}, "", Temp.Path);
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(Contains(R.Err,
                         "zenkode: bad: illegal input sequence at "
                         "position 2"))
        << R.Err;
    EXPECT_EQ(ReadFile(Temp.Path / "out"), "old");
    EXPECT_EQ(StatusOf(Temp.Path / "out").st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(Temp.Path),
              (std::vector<std::string>{"bad", "link", "out"}));
  }
}

// --- Write errors ----------------------------------------------------------

// A full disk is an error for everything the command writes.
TEST(Command, EveryWriteErrorCounts) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string Long;
  while (Long.size() < 1 << 18) Long += "\xA4\xA2\xA4\xA4\n";
  const struct {
    std::vector<std::string> Args;
    std::string Input;
  } Cases[] = {
      {{"--help"}, ""},      {{"-h"}, ""},       {{"--version"}, ""},
      {{"--list"}, ""},      {{"--guess"}, "a"}, {{"-f", "euc"}, "\xA4\xA2"},
      {{"-f", "euc"}, Long},
  };
  for (const auto& C : Cases) {
    Invocation Call;
    Call.Args = C.Args;
    Call.Input = C.Input;
    Call.OutputPath = "/dev/full";
    const Result R = RunWith(Call);
    EXPECT_EQ(R.Status, 1) << C.Args[0];
    EXPECT_EQ(R.Err, "zenkode: standard output: No space left on device\n")
        << C.Args[0];
  }
}

// A reader that goes away ends the command quietly: SIGPIPE ends it, as it
// ends any filter, or where SIGPIPE is ignored, the failed write ends it
// with status 1 and no message.
TEST(Command, AReaderThatGoesAwayEndsTheCommandQuietly) {
  std::string Long;
  while (Long.size() < 1 << 20) Long += "\xA4\xA2\xA4\xA4\n";
  for (const bool Ignored : {false, true}) {
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    ::close(Pipe[0]);
    Invocation Call;
    Call.Args = {"-f", "euc"};
    Call.Input = Long;
    Call.OutputFd = Pipe[1];
    Call.IgnorePipeSignal = Ignored;
    const Result R = RunWith(Call);
    ::close(Pipe[1]);
    EXPECT_EQ(R.Status, Ignored ? 1 : 128 + SIGPIPE);
    EXPECT_EQ(R.Err, "");
  }
}

// The command's refusals of a text whose encoding cannot be told: the
// encodings it could be, or what it looks like.
TEST(Command, UndecidedTextsAreRefusedWithAHint) {
  Result R = RunCommand({"-t", "utf8"}, "\xC6\xFC\xCB\xDC");  // 日本 in EUC-JP
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.Err,
            "zenkode: standard input: cannot tell the encoding: it could be "
            "Shift_JIS or EUC-JP; name it with -f\n");
  R = RunCommand({"-t", "utf8"}, std::string("ab\0\x01\x02\x80\xFF", 7));
  EXPECT_EQ(R.Status, 1);
  EXPECT_TRUE(Contains(R.Err,
                       "zenkode: standard input: cannot tell the "
                       "encoding (binary); name it with -f, e.g. -f "
                       "sjis, -f euc or -f utf8\n"))
      << R.Err;
}

}  // namespace
