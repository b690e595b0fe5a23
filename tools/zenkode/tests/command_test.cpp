// The built zenkode command, run as a user runs it, against the library
// called directly on the whole text.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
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

// Runs the command with Args and Input on standard input, in Folder.
Result RunCommand(const std::vector<std::string>& Args,
                  const std::string& Input = "",
                  const fs::path& Folder = fs::temp_directory_path()) {
  TempFolder Temp;
  WriteFile(Temp.Path / "in", Input);
  const pid_t Child = ::fork();
  if (Child == 0) {
    const int In = ::open((Temp.Path / "in").c_str(), O_RDONLY);
    const int Out =
        ::open((Temp.Path / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    const int Err =
        ::open((Temp.Path / "err").c_str(), O_WRONLY | O_CREAT, 0600);
    ::dup2(In, 0);
    ::dup2(Out, 1);
    ::dup2(Err, 2);
    if (::chdir(Folder.c_str()) != 0) ::_exit(125);
    std::vector<char*> Argv{const_cast<char*>(ZENKODE_COMMAND)};
    for (const std::string& Arg : Args)
      Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    ::execv(ZENKODE_COMMAND, Argv.data());
    ::_exit(126);
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  Result R;
  R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  R.Out = ReadFile(Temp.Path / "out");
  R.Err = ReadFile(Temp.Path / "err");
  return R;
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
  bool Widen = false;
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
  if (C.Widen) Args.push_back("--widen-kana");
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
      "\xF0\x40\xFC\xFC x+y~z\\ "      // plane 2
      "\x88\x9F\x89\x40\xEA\xA4 \x83\x65\x83\x58\x83\x67\r\n"
      "(\xB1)\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8-";
  std::string Text;
  for (int I = 0; I < 6; ++I) Text += Line + std::to_string(I) + "\n";
  return Text;
}

// The sample in each input encoding, made by the library.
std::string SampleIn(const std::string& From) {
  const std::string Sjis = SampleSjis();
  if (From == "sjis") return Sjis;
  return ConvertText({"sjis", From.c_str()}, Sjis);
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
         {Case{"sjis", To, true, false}, Case{"sjis", To, false, true},
          Case{"sjis", To, true, true}})
      for (int Window : {1, 3, 1 << 20}) {
        std::vector<std::string> Args = Arguments(C);
        Args.push_back("--window=" + std::to_string(Window));
        const Result R = RunCommand(Args, Input);
        EXPECT_EQ(R.Out, Expected(C, Input)) << To << " " << C.Widen << C.Cp932;
      }
  // Widening from UCS-2 input: through Shift_JIS and back.
  const Case C{"ucs2", "utf8", true};
  const std::string Units("\x76\xFF\x9E\xFF", 4);                  // ｶﾞ
  EXPECT_EQ(RunCommand(Arguments(C), Units).Out, "\xE3\x82\xAC");  // ガ
}

// Where the command says the first ill-formed character is; npos when it
// converted the input.
std::size_t ErrorPosition(const Result& R) {
  const std::string Says = "illegal input sequence at position ";
  const std::size_t At = R.Err.find(Says);
  if (R.Status == 0 || At == std::string::npos) return std::string::npos;
  return std::stoul(R.Err.substr(At + Says.size()));
}

// Bytes of every kind: broken characters, escape sequences cut short,
// unknown escapes, stray shifts, lone lead bytes, NULs. Without -c the
// command converts what is well-formed as the library does and stops at the
// first ill-formed character, which it names by its offset: the text before
// it converts. With -c it converts everything, the same in any window, and
// what follows a bad character comes out.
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
        if (Strict.Status == 0) {
          EXPECT_EQ(Strict.Out, Expected(C, Input))
              << Sources[S] << " -> " << To;
        } else {
          ++Refused;
          ASSERT_NE(At, std::string::npos) << Strict.Err;
          ASSERT_LT(At, Input.size());
          const Result Before = RunCommand(Arguments(C), Input.substr(0, At));
          EXPECT_EQ(Before.Status, 0)
              << Sources[S] << " " << At << ": " << Before.Err;
          EXPECT_EQ(Before.Out, Expected(C, Input.substr(0, At)));
        }
        std::vector<std::string> Args = Arguments(C);
        Args.push_back("-c");
        const Result Whole = RunCommand(Args, Input);
        EXPECT_EQ(Whole.Status, 0) << Whole.Err;
        if (Strict.Status == 0) EXPECT_EQ(Whole.Out, Strict.Out);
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
      {"jis", "sjis", "\x1B(I\x31\x60", 4, "\xB1\x81\xAC"},
      {"jis", "sjis", "a\x1B$Ab", 1, "a\x81\xAC$Ab"},
      {"utf8", "utf8",
       "\xC0\x80"
       "b",
       0,
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      {"utf8", "sjis", "\xF0\x9F\x98\x80!", 0, "\x81\xAC!"},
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
  // A UTF-7 run that decodes to U+0000 would end the library's text: it
  // gives U+FFFD and the text goes on.
  const Result Nul = RunCommand({"-f", "utf7", "-t", "utf8"}, "a+AAA-b");
  EXPECT_EQ(Nul.Status, 0);
  EXPECT_EQ(Nul.Out,
            "a\xEF\xBF\xBD"
            "b");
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
  // An ISO-2022-JP designation does not reach past a NUL.
  const std::string Jis("\x1B$B$\"\0$\"", 8);
  EXPECT_EQ(RunCommand({"-f", "jis", "-t", "sjis"}, Jis).Out,
            std::string("\x82\xA0\0$\"", 5));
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
  const std::string Utf8 = "\xE3\x81\x82";  // あ
  EXPECT_EQ(RunCommand({}, "\xEF\xBB\xBF" + Utf8).Out, "\x82\xA0");
  EXPECT_EQ(RunCommand({"-f", "utf8"}, "\xEF\xBB\xBF" + Utf8).Out, "\x82\xA0");
  EXPECT_EQ(RunCommand({}, std::string("\xFF\xFE\x42\x30", 4)).Out, "\x82\xA0");
  EXPECT_EQ(RunCommand({}, std::string("\xFE\xFF\x30\x42", 4)).Out, "\x82\xA0");
  EXPECT_EQ(RunCommand({"-f", "ucs2"}, std::string("\xFE\xFF\x30\x42", 4)).Out,
            "\x82\xA0");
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
  // Undecided texts: guessed as unknown, refused by auto.
  EXPECT_EQ(RunCommand({"--guess"}, "\xA5\xC6\xA5\xB9\xA5\xC8").Out,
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
  Result R = RunCommand({"-f", "euc", "-o", "out", "in"}, "", Temp.Path);
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(ReadFile(Temp.Path / "out"), "\x82\xA0\n");

  // A second file that is missing: the output keeps its old content and
  // no temporary file is left.
  R = RunCommand({"-f", "euc", "-t", "utf8", "-o", "out", "in", "missing"}, "",
                 Temp.Path);
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find("missing"), std::string::npos) << R.Err;
  EXPECT_EQ(ReadFile(Temp.Path / "out"), "\x82\xA0\n");
  std::vector<std::string> Left;
  for (const auto& Entry : fs::directory_iterator(Temp.Path))
    Left.push_back(Entry.path().filename().string());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"in", "out"}));

  // Ill-formed input: the same.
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
       "zenkode: bad.euc: cannot tell the encoding (the detection says "
       "unknown); name it with -f"},
      {{"-f", "latin1"}, 2, "unknown input encoding \"latin1\""},
      {{"-t", "utf16"}, 2, "unknown output encoding \"utf16\""},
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
                       "(62: UCS-2 input ends in the middle"),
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

}  // namespace
