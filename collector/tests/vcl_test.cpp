// The portable part of the platform layer: texts, string lists, registry
// reading, folder listings and the text-mode output file.
#include "platform/vcl.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "fake_platform.h"

namespace harvelle {
namespace {

using testing::TFakePlatform;

// Expected is a 1-based position, with 0 meaning no match: ".htm" in "a.htm" starts at index 1, so
// 2 is expected.
struct AnsiPosCase {
  const char* Substr;
  const char* S;
  std::size_t Expected;
};

// Only matches that start on a character boundary count. In "\x81<\x81<<", 81 3C and 81 3C are
// each one character, so the first '<' of its own is at index 4, position 5. In
// "\x82\x81\x40\x81\x40", 82 81 is one character and 40 a single byte, so 81 40 starts at index 3,
// position 4.
TEST(AnsiPos, FindsOnlyMatchesThatBeginACharacter) {
  const AnsiPosCase Cases[] = {
      {".htm", "a.htm", 2},
      {".htm", "C:\\cache\\page[1].html", 17},
      {".htm", "PAGE.HTM", 0},
      {".htm", "a.ht", 0},
      {".htm", "", 0},
      {"", "abc", 0},
      // 82 2E is one character: the '.' is its second byte.
      {".htm", "\x82.htm", 0},
      // ...but the same bytes later on, after a whole character, match.
      {".htm", "\x82.htm.htm", 6},
      // 82 20 is one character, 41 a single byte: the blank at 4 is found.
      {" ", "\x82 A ", 4},
      // A lead byte makes the next byte its second one, whatever it is.
      {"<", "\x81<\x81<<", 5},
      // Half-width katakana (A1-DF) are single bytes.
      {".htm", "\xB1.htm", 2},
      {"\x81\x40", "\x82\x81\x40\x81\x40", 4},
  };
  for (const AnsiPosCase& Case : Cases)
    EXPECT_EQ(AnsiPos(Case.Substr, Case.S), Case.Expected)
        << '"' << Case.Substr << "\" in \"" << Case.S << '"';
}

// Everything up to and including the last character listed in Delimiters is kept, and a name with
// no delimiter gives "". In "a\\b/c" with "/" alone, the backslash is no delimiter.
TEST(ExtractFilePath, CutsAfterTheLastDelimiter) {
  struct Case {
    const char* FileName;
    const char* Delimiters;
    const char* Expected;
  };
  const Case Cases[] = {
      {"C:\\Program Files\\Harvelle\\harvelle.exe",
       "\\:", "C:\\Program Files\\Harvelle\\"},
      {"C:harvelle.exe", "\\:", "C:"},
      {"harvelle.exe", "\\:", ""},
      {"/usr/local/bin/harvelle", "/", "/usr/local/bin/"},
      {"/harvelle", "/", "/"},
      {"a\\b/c", "/", "a\\b/"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ExtractFilePath(C.FileName, C.Delimiters), C.Expected)
        << C.FileName;
}

TEST(IntToStr, WritesPlainDecimalDigits) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(7), "7");
  EXPECT_EQ(IntToStr(1200), "1200");
  EXPECT_EQ(IntToStr(-35), "-35");
  // LLONG_MIN cannot be negated as a long long, so this case checks that its digits still come out
  // whole.
  EXPECT_EQ(IntToStr(LLONG_MIN), "-9223372036854775808");
}

// SetText replaces the list, so "old" never remains. CR, LF and CR LF each end one line. LF CR is
// two breaks, and CR CR LF gives an empty line in between. A break at the very end adds no empty
// last line, while blanks and tabs stay inside a line.
TEST(TStringList, TextSetterCutsAtEveryKindOfLineBreak) {
  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
  };
  const Case Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"x y\tz", {"x y\tz"}},
  };
  for (const Case& C : Cases) {
    TStringList List;
    List.Add("old");
    List.SetText(C.Text);
    std::vector<std::string> Lines;
    for (int i = 0; i < List.Count(); ++i) Lines.push_back(List[i]);
    EXPECT_EQ(Lines, C.Lines) << '"' << C.Text << '"';
  }
}

// CR LF follows every line, the last one included, so an empty list gives "" while one empty line
// gives "\r\n".
TEST(TStringList, TextGetterEndsEveryLineWithCrLf) {
  TStringList List;
  EXPECT_EQ(List.Text(), "");
  List.Add("");
  EXPECT_EQ(List.Text(), "\r\n");
  List.Add("ab");
  List.Add("c");
  EXPECT_EQ(List.Text(), "\r\nab\r\nc\r\n");
}

// Everything after the NUL is dropped, including the "three" and "four" that follow later line
// breaks.
TEST(TStringList, LoadFromFileCutsAtTheFirstNul) {
  TFakePlatform Platform;
  Platform.AddFile("C:\\a.htm", std::string("one\r\ntwo\0three\r\nfour", 20));
  TStringList List;
  List.LoadFromFile(Platform, "C:\\a.htm");
  EXPECT_EQ(List.Text(), "one\r\ntwo\r\n");
}

// An unreadable file and a missing one both throw EFOpenError, and the list keeps its earlier
// lines.
TEST(TStringList, FailedLoadLeavesTheListAsItWas) {
  TFakePlatform Platform;
  Platform.AddUnreadableFile("C:\\locked.htm");
  TStringList List;
  List.Add("kept");
  EXPECT_THROW(List.LoadFromFile(Platform, "C:\\locked.htm"), EFOpenError);
  EXPECT_THROW(List.LoadFromFile(Platform, "C:\\missing.htm"), EFOpenError);
  EXPECT_EQ(List.Text(), "kept\r\n");
}

// ReadString gives "" when no key is open, when the value is missing, or when the last OpenKey
// failed. A value that holds no string throws, and a string value is cut at its first NUL. A key
// with a leading backslash is opened from the root, one without it from the open key. Passing true
// for creation still opens nothing new, and the failed open also closes the key that was open.
TEST(TRegistry, ReadsStringValuesOfAnOpenKey) {
  TFakePlatform Platform;
  Platform.Registry["Software\\Maker"]["Name"] = std::string("a\0b", 3);
  Platform.Registry["Software\\Maker"]["Number"] = std::nullopt;
  Platform.Registry["Software\\Maker\\Sub"]["Deep"] = "deep";

  TRegistry Registry(Platform);
  EXPECT_EQ(Registry.ReadString("Name"), "") << "no key open";
  EXPECT_FALSE(Registry.OpenKey("\\Software\\Nobody", false));
  EXPECT_EQ(Registry.ReadString("Name"), "");
  ASSERT_TRUE(Registry.OpenKey("\\Software\\Maker", false));
  EXPECT_EQ(Registry.ReadString("Name"), "a") << "cut at the NUL";
  EXPECT_EQ(Registry.ReadString("Missing"), "");
  EXPECT_THROW(Registry.ReadString("Number"), ERegistryException);
  ASSERT_TRUE(Registry.OpenKey("Sub", false)) << "relative to the open key";
  EXPECT_EQ(Registry.ReadString("Deep"), "deep");
  EXPECT_FALSE(Registry.OpenKey("\\Software\\Created", true))
      << "keys are never created";
  EXPECT_EQ(Registry.ReadString("Deep"), "") << "a failed open leaves none";
}

// Names are collected while FindFirst or FindNext returns 0. FindClose is called twice on purpose,
// so each listing also closes a record that is already closed.
std::vector<std::string> List(TPlatform& Platform, const std::string& Pattern,
                              int Attr) {
  std::vector<std::string> Names;
  TSearchRec F;
  for (int Found = FindFirst(Platform, Pattern, Attr, F); Found == 0;
       Found = FindNext(F))
    Names.push_back(F.Name);
  FindClose(F);
  FindClose(F);
  return Names;
}

// With faAnyFile, "." and ".." and folders are listed too. With 0, only plain and read-only files
// are listed. faHidden adds hidden.htm but not system.htm, which is hidden and system both, so
// faSysFile would also be needed.
TEST(FindFirst, LeavesOutOnlyTheSpecialEntriesNotAskedFor) {
  TFakePlatform Platform;
  Platform.AddFile("C:\\d\\plain.htm", "");
  Platform.AddFile("C:\\d\\hidden.htm", "", faHidden);
  Platform.AddFile("C:\\d\\system.htm", "", faSysFile | faHidden);
  Platform.AddFolder("C:\\d\\sub");
  Platform.AddFile("C:\\d\\readonly.htm", "", faReadOnly);

  EXPECT_EQ(List(Platform, "C:\\d\\*.*", faAnyFile),
            (std::vector<std::string>{".", "..", "plain.htm", "hidden.htm",
                                      "system.htm", "sub", "readonly.htm"}));
  EXPECT_EQ(List(Platform, "C:\\d\\*.*", 0),
            (std::vector<std::string>{"plain.htm", "readonly.htm"}));
  EXPECT_EQ(
      List(Platform, "C:\\d\\*.*", faHidden),
      (std::vector<std::string>{"plain.htm", "hidden.htm", "readonly.htm"}));
}

// FindNext and FindClose are still called on the record of a failed FindFirst, and FindNext fails
// as well.
TEST(FindFirst, FailsForAFolderThatCannotBeListed) {
  TFakePlatform Platform;
  TSearchRec F;
  EXPECT_NE(FindFirst(Platform, "C:\\nowhere\\*.*", faAnyFile, F), 0);
  EXPECT_NE(FindNext(F), 0);
  FindClose(F);
}

// Each LF becomes CR LF, even one already preceded by CR, so "a\r\n" is stored as "a\r\r\n". A
// lone CR and "%d%s" are copied as they are, and an empty write adds nothing.
TEST(TTextFile, StoresEachLfAsCrLfAndEverythingElseAsItIs) {
  TFakePlatform Platform;
  {
    TTextFile File(Platform, "C:\\out.html");
    File.Write("head");
    File.Write("a\r\nb\n");
    File.Write("\n%d%s\r");
    File.Write("");
    File.Close();
  }
  EXPECT_EQ(Platform.Written["C:\\out.html"], "heada\r\r\nb\r\n\r\n%d%s\r");
}

// Opening the file drops what was stored before: "old contents" is gone after the first write.
TEST(TTextFile, ReplacesAnEarlierFile) {
  TFakePlatform Platform;
  Platform.Written["C:\\out.html"] = "old contents";
  TTextFile File(Platform, "C:\\out.html");
  File.Write("new");
  File.Close();
  EXPECT_EQ(Platform.Written["C:\\out.html"], "new");
}

// EFCreateError's message names the path, and nothing is stored under it.
TEST(TTextFile, NamesTheFileItCannotCreate) {
  TFakePlatform Platform;
  Platform.Uncreatable.push_back("C:\\ro\\out.html");
  try {
    TTextFile File(Platform, "C:\\ro\\out.html");
    FAIL() << "created";
  } catch (const EFCreateError& E) {
    EXPECT_NE(std::string(E.what()).find("C:\\ro\\out.html"), std::string::npos)
        << E.what();
  }
  EXPECT_EQ(Platform.Written.count("C:\\ro\\out.html"), 0u);
}

// With a limit of 4 bytes, "abc" fits, but "de" would make 5, so it fails and none of it is
// stored. From then on every Write and Close throws EWriteError.
TEST(TTextFile, WritesNothingMoreAfterAFailedWrite) {
  TFakePlatform Platform;
  Platform.WriteLimit = 4;
  TTextFile File(Platform, "C:\\out.html");
  File.Write("abc");
  EXPECT_THROW(File.Write("de"), EWriteError);
  EXPECT_THROW(File.Write("f"), EWriteError);
  EXPECT_THROW(File.Close(), EWriteError);
  EXPECT_EQ(Platform.Written["C:\\out.html"], "abc");
}

}  // namespace
}  // namespace harvelle
