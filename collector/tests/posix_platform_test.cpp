// The POSIX backend of the platform layer, on the real system.
#include "platform/posix/posix_platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "form1.h"
#include "platform/vcl.h"
#include "program_runner.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TTempFolder;
using testing::WriteFile;

// Sets or clears an environment variable for the life of the object.
class TEnvironment {
 public:
  // A nullopt Value unsets the variable rather than setting it empty, because the cases below
  // treat unset and empty as two different inputs.
  TEnvironment(const char* Name, std::optional<std::string> Value)
      : Name(Name) {
    // getenv gives null for an unset variable; Saved then stays empty and the destructor unsets
    // the variable again.
    if (const char* Old = std::getenv(Name)) Saved = Old;
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  // Objects made in a loop body are destroyed at the end of each pass, last made first, so every
  // case starts from the environment the test had before it.
  ~TEnvironment() {
    if (Saved)
      ::setenv(Name, Saved->c_str(), 1);
    else
      ::unsetenv(Name);
  }

 private:
  // Only the pointer is stored, so the name must outlive the object; every use here passes a
  // literal.
  const char* Name;
  std::optional<std::string> Saved;
};

constexpr char ShellFolders[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The Cache value is XDG_CACHE_HOME when that is absolute and non-empty, and HOME + "/.cache"
// otherwise. Trailing slashes are dropped except on the root: "/srv/cache//" gives "/srv/cache",
// while "relative/cache" falls back to "/home/u/.cache".
TEST(PosixRegistry, TheCacheValueIsTheXdgCacheFolder) {
  const struct {
    std::optional<std::string> Xdg, Home;
    std::string Expected;
  } Cases[] = {
      {"/srv/cache", "/home/u", "/srv/cache"},
      {std::nullopt, "/home/u", "/home/u/.cache"},
      {"", "/home/u", "/home/u/.cache"},
      {"relative/cache", "/home/u", "/home/u/.cache"},
      {"/srv/cache//", "/home/u", "/srv/cache"},
      {"/", "/home/u", "/"},
  };
  TPosixPlatform Platform("/opt/harvelle/harvelle");
  for (const auto& C : Cases) {
    TEnvironment Xdg("XDG_CACHE_HOME", C.Xdg);
    TEnvironment Home("HOME", C.Home);
    // The registry is made inside the loop, after both variables are set for the case.
    TRegistry Registry(Platform);
    ASSERT_TRUE(Registry.OpenKey(ShellFolders, false));
    EXPECT_EQ(Registry.ReadString("Cache"), C.Expected)
        << C.Xdg.value_or("(unset)");
    // Value names match whatever their case; any other name, such as History, reads as an empty
    // string.
    EXPECT_EQ(Registry.ReadString("cache"), C.Expected);
    EXPECT_EQ(Registry.ReadString("History"), "");
  }
}

TEST(PosixRegistry, HasNoOtherKeys) {
  TPosixPlatform Platform("/opt/harvelle/harvelle");
  TRegistry Registry(Platform);
  EXPECT_FALSE(Registry.OpenKey("\\Software\\Microsoft", false));
  // With another RootKey, even the known path does not open.
  Registry.RootKey = 0x80000002u;
  EXPECT_FALSE(Registry.OpenKey(ShellFolders, false));
}

class PosixFilesTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& Name) const { return Temp.Path() / Name; }
  TTempFolder Temp;
  TPosixPlatform Platform{"/opt/harvelle/harvelle"};
};

// Entries come sorted by name, with "." and "..". A leading dot marks an entry hidden, a link
// reports the attributes of its target, and a broken link reports 0.
TEST_F(PosixFilesTest, ListsAFolderSortedWithTheAttributesOfWhatLinksLeadTo) {
  WriteFile(At("d/b.htm"), "");
  WriteFile(At("d/a.htm"), "");
  WriteFile(At("d/.hidden.htm"), "");
  WriteFile(At("d/sub/x"), "");
  fs::create_directory_symlink(At("d/sub"), At("d/link"));
  fs::create_symlink(At("nowhere"), At("d/broken"));

  TSearchRec F;
  std::vector<std::pair<std::string, int>> Entries;
  // FindFirst and FindNext return 0 while they find an entry; FindClose ends the search.
  for (int Found = FindFirst(Platform, At("d").string() + "/*.*", faAnyFile, F);
       Found == 0; Found = FindNext(F))
    Entries.emplace_back(F.Name, F.Attr);
  FindClose(F);
  EXPECT_EQ(Entries, (std::vector<std::pair<std::string, int>>{
                         {".", faDirectory},
                         {"..", faDirectory},
                         {".hidden.htm", faHidden},
                         {"a.htm", 0},
                         {"b.htm", 0},
                         {"broken", 0},
                         {"link", faDirectory},
                         {"sub", faDirectory},
                     }));

  std::vector<std::string> Pages;
  // With attribute mask 0 only plain entries match: ".hidden.htm" fits the pattern but is left out
  // because it is hidden.
  for (int Found = FindFirst(Platform, At("d").string() + "/*.htm", 0, F);
       Found == 0; Found = FindNext(F))
    Pages.push_back(F.Name);
  EXPECT_EQ(Pages, (std::vector<std::string>{"a.htm", "b.htm"}));

  // A folder that does not exist gives a nonzero result rather than an empty listing.
  EXPECT_NE(FindFirst(Platform, At("none").string() + "/*.*", faAnyFile, F), 0);
}

// FolderIdentity is the same for a folder and for a link to it, and differs for its parent. It is
// empty for a file or a missing path.
TEST_F(PosixFilesTest, AFolderAndALinkToItAreOneFolder) {
  WriteFile(At("d/sub/x"), "");
  fs::create_directory_symlink(At("d/sub"), At("d/link"));
  const std::string Sub = Platform.FolderIdentity(At("d/sub/").string());
  EXPECT_FALSE(Sub.empty());
  EXPECT_EQ(Platform.FolderIdentity(At("d/link/").string()), Sub);
  EXPECT_NE(Platform.FolderIdentity(At("d/").string()), Sub);
  EXPECT_EQ(Platform.FolderIdentity(At("d/sub/x").string()), "");
  EXPECT_EQ(Platform.FolderIdentity(At("none/").string()), "");
}

// Only regular files are read; the embedded NUL checks that the bytes come back whole. A FIFO with
// no writer would block a plain open for reading, so it has to be refused. On every failure Bytes
// stays as it was and Error says why.
TEST_F(PosixFilesTest, ReadsOrdinaryFilesOnly) {
  WriteFile(At("page.htm"), std::string("a\0b", 3));
  fs::create_directory(At("folder.htm"));
  ASSERT_EQ(::mkfifo(At("pipe.htm").c_str(), 0600), 0);

  std::string Bytes, Error;
  ASSERT_TRUE(Platform.ReadWholeFile(At("page.htm").string(), Bytes, Error));
  EXPECT_EQ(Bytes, std::string("a\0b", 3));
  for (const char* Name : {"folder.htm", "pipe.htm", "missing.htm"}) {
    Bytes = "kept";
    Error.clear();
    EXPECT_FALSE(Platform.ReadWholeFile(At(Name).string(), Bytes, Error))
        << Name;
    EXPECT_EQ(Bytes, "kept");
    EXPECT_FALSE(Error.empty()) << Name;
  }
}

// An existing, longer file is truncated, so no old bytes remain after the new ones. A folder in
// the way makes creation fail with a reason.
TEST_F(PosixFilesTest, WritesFilesAndSaysWhyOneCannotBeCreated) {
  WriteFile(At("out.html"), "an older and longer page");
  std::string Error;
  auto Writer = Platform.CreateFileWriter(At("out.html").string(), Error);
  ASSERT_NE(Writer, nullptr) << Error;
  ASSERT_TRUE(Writer->Write("new\r\n", 5, Error));
  ASSERT_TRUE(Writer->Close(Error));
  EXPECT_EQ(ReadFile(At("out.html")), "new\r\n");

  fs::create_directory(At("taken.html"));
  EXPECT_EQ(Platform.CreateFileWriter(At("taken.html").string(), Error),
            nullptr);
  EXPECT_FALSE(Error.empty());
}

// "up" leads back to the cache root and "self" to its own folder. The walk must still end and list
// each page once, in order. XDG_CACHE_HOME points the scan at this cache.
TEST_F(PosixFilesTest, TheWalkEndsOnLinksThatFormACycle) {
  WriteFile(At("cache/a/1.htm"), "");
  WriteFile(At("cache/b/2.htm"), "");
  fs::create_directory_symlink(At("cache"), At("cache/a/up"));
  fs::create_directory_symlink(At("cache/b"), At("cache/b/self"));
  TEnvironment Xdg("XDG_CACHE_HOME", At("cache").string());

  TPosixPlatform Program(HARVELLE_PROGRAM);
  TApplication Application(Program);
  TForm1 Form(Application);
  Form.ScanCacheFolder();
  std::vector<std::string> Pages;
  for (int i = 0; i < Form.PageFiles.Count(); ++i)
    Pages.push_back(Form.PageFiles[i]);
  const std::string Cache = At("cache").string();
  EXPECT_EQ(Pages,
            (std::vector<std::string>{Cache + "/a/1.htm", Cache + "/b/2.htm"}));
}

TEST(PosixLibraries, LoadsTheLibraryFromTheProgramsFolderFirst) {
  TPosixPlatform Platform(HARVELLE_PROGRAM);
  // The Windows name resolves to the library beside the program; the version 122 is the one the
  // library tests also expect.
  HMODULE Module = Platform.LoadLibraryA("zenkode.dll");
  ASSERT_NE(Module, nullptr);
  auto Version = reinterpret_cast<int (*)()>(
      Platform.GetProcAddress(Module, "GetZenkodeVersion"));
  ASSERT_NE(Version, nullptr);
  EXPECT_EQ(Version(), 122);
  // An unknown entry point gives null.
  EXPECT_EQ(Platform.GetProcAddress(Module, "NoSuchEntry"), nullptr);
  EXPECT_TRUE(Platform.FreeLibrary(Module));
}

TEST(PosixLibraries, FindsNothingWhereThereIsNoLibrary) {
  TTempFolder Empty;
  TPosixPlatform Platform((Empty.Path() / "harvelle").string());
  // A program in an empty folder has no library to load.
  EXPECT_EQ(Platform.LoadLibraryA("zenkode.dll"), nullptr);
}

// TerminalText turns a Shift_JIS caption into the terminal's encoding; for Ascii it gives the
// English caption.
TEST(PosixDialog, WritesCaptionsInTheTerminalsEncoding) {
  using E = TPosixPlatform::TTerminalEncoding;
  const std::string Searching = "\x8C\x9F\x8D\xF5\x92\x86...";  // 検索中...
  const struct {
    E Encoding;
    std::string Expected;
  } Cases[] = {
      {E::ShiftJis, Searching},
      {E::Utf8, "\xE6\xA4\x9C\xE7\xB4\xA2\xE4\xB8\xAD..."},
      {E::EucJp, "\xB8\xA1\xBA\xF7\xC3\xE6..."},
      {E::Ascii, "Searching..."},
  };
  {
    // The inner block destroys this platform before Alone is made.
    TPosixPlatform Platform(HARVELLE_PROGRAM);
    for (const auto& C : Cases)
      EXPECT_EQ(Platform.TerminalText(Searching, C.Encoding), C.Expected)
          << static_cast<int>(C.Encoding);
  }
  // The library is released with the platform above; a platform whose
  // program has no library beside it finds none.
  TTempFolder Empty;
  TPosixPlatform Alone((Empty.Path() / "harvelle").string());
  EXPECT_EQ(Alone.TerminalText(Searching, E::Utf8), "Searching...")
      << "without the library, English";
}

// Known captions are translated, a trailing count included ("Generating 12"). Any other non-ASCII
// byte is written as its hex value in angle brackets.
TEST(PosixDialog, CaptionsInEnglishWhereJapaneseCannotBeShown) {
  using E = TPosixPlatform::TTerminalEncoding;
  TPosixPlatform Platform(HARVELLE_PROGRAM);
  const std::pair<std::string, std::string> Cases[] = {
      {"\x8C\x9F\x8D\xF5\x92\x86...", "Searching..."},
      {"\x90\xB6\x90\xAC\x92\x86 12", "Generating 12"},
      {"\x8A\xAE\x97\xB9", "Done"},
      {"plain", "plain"},
      // Another text: never a question mark for what cannot be shown.
      {"a\x82\xA0"
       "b",
       "a<82><A0>b"},
  };
  for (const auto& [Sjis, Shown] : Cases)
    EXPECT_EQ(Platform.TerminalText(Sjis, E::Ascii), Shown) << Shown;
  EXPECT_EQ(Platform.TerminalText("\x8A\xAE\x97\xB9", E::Utf8),
            "\xE5\xAE\x8C\xE4\xBA\x86");  // 完了
}

// Codeset names are matched across case and spelling variants; unknown and empty names fall back
// to Ascii.
TEST(PosixDialog, KnowsTheCommonCharacterSetNames) {
  using E = TPosixPlatform::TTerminalEncoding;
  const std::pair<const char*, E> Cases[] = {
      {"UTF-8", E::Utf8},         {"utf8", E::Utf8},
      {"EUC-JP", E::EucJp},       {"eucJP", E::EucJp},
      {"EUC-JISX0213", E::EucJp}, {"SHIFT_JIS", E::ShiftJis},
      {"SJIS", E::ShiftJis},      {"SHIFT_JISX0213", E::ShiftJis},
      {"CP932", E::ShiftJis},     {"ANSI_X3.4-1968", E::Ascii},
      {"ISO-8859-1", E::Ascii},   {"", E::Ascii},
  };
  for (const auto& [Name, Expected] : Cases)
    EXPECT_EQ(TPosixPlatform::EncodingOfCodeset(Name), Expected) << Name;
}

// "open" starts xdg-open with the path as one argument, space included; "print" starts nothing, so
// the log gets one line.
TEST(PosixShell, OpenStartsXdgOpenOnTheFile) {
  TTempFolder Temp;
  const fs::path Log = Temp.Path() / "log";
  WriteFile(Temp.Path() / "xdg-open",
            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + Log.string() + "'\n");
  fs::permissions(Temp.Path() / "xdg-open", fs::perms::owner_all);
  TPosixPlatform Platform(HARVELLE_PROGRAM);
  {
    // The stub comes first on PATH and appends its arguments to the log.
    TEnvironment Path("PATH", Temp.Path().string() + ":/usr/bin:/bin");
    Platform.ShellExecuteA(nullptr, "open", "/tmp/a page.html", nullptr,
                           nullptr, SW_SHOWNORMAL);
    Platform.ShellExecuteA(nullptr, "print", "/tmp/other.html", nullptr,
                           nullptr, SW_SHOWNORMAL);
  }
  int Status = 0;
  // The test process is the stub's parent; once waitpid returns, the stub has exited and its log
  // line is written.
  ASSERT_GT(::waitpid(-1, &Status, 0), 0);
  EXPECT_EQ(ReadFile(Log), "/tmp/a page.html\n");

  // Where there is no xdg-open nothing happens.
  TEnvironment Path("PATH", Temp.Path().string() + "/none");
  Platform.ShellExecuteA(nullptr, "open", "/tmp/x.html", nullptr, nullptr,
                         SW_SHOWNORMAL);
  // With WNOHANG, 0 means a child is still running and -1 means there are no children; a result
  // below 1 shows that no child has ended.
  EXPECT_LT(::waitpid(-1, &Status, WNOHANG), 1);
}

}  // namespace
}  // namespace harvelle
