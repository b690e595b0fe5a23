// The built program with the built library, run as a user runs it, on
// cache folders made for each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "page_format.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TProgramRun;
using testing::WriteFile;

using testing::Footer;
using testing::Header;

struct TPage {
  const char* Path;
  std::string Bytes;
};

void MakeCache(const TProgramRun& Run, const std::vector<TPage>& Pages) {
  for (const TPage& Page : Pages)
    WriteFile(Run.Cache() / Page.Path, Page.Bytes);
}

// One page in each encoding the program reads, and files that are not
// pages, in folders.
const std::vector<TPage> MixedCache = {
    // Shift_JIS: テスト, then 日本語の 文章.
    {"a_sjis.htm",
     "<html><body>\r\n<h1>\x83"
     "e\x83X\x83g</h1>\r\n\r\n<p>\x93\xFA\x96{\x8C"
     "\xEA\x82\xCC \x95\xB6\x8F\xCD</p>\r\n</body></html>\r\n"},
    // EUC-JP: みかん りんご, おわり.
    {"b_euc.html",
     "<p>\xA4\xDF\xA4\xAB\xA4\xF3 \xA4\xEA\xA4\xF3\xA4\xB4</p>\r\n\r\n\xA4\xAA"
     "\xA4\xEF\xA4\xEA\r\n"},
    // UTF-8 with a byte-order mark: これはテストです x.
    {"c/d_utf8.htm",
     "\xEF\xBB\xBF<p>\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82"
     "\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99 x</p>\r\n"},
    {"c/e.gif", std::string("GIF89a\0\1", 8)},
    // ISO-2022-JP: ページを保存しました。
    {"f_jis.htm", "<p>\x1B$B%Z!<%8$rJ]B8$7$^$7$?!#\x1B(B</p>\r\n"},
    // UTF-7: 日本語.
    {"g_utf7.htm", "+ZeVnLIqe-\r\n"},
    // 7-bit text that is no UTF-7.
    {"h_plain.htm", "C:\\dir ~user\r\nHello World\r\n"},
    // Not a page, but its folder's name puts ".htm" into its path.
    {"i.htm_files/img.gif", std::string("GIF89a\0\1", 8)},
};

const std::string MixedCacheLines =
    // a_sjis.htm
    "<BR>\r\r\n\x83"
    "e\x83X\x83g<BR>\r\r\n\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\xB6"
    "\x8F\xCD<BR>\r\r\n<BR>\r\r\n"
    // b_euc.html
    "\x82\xDD\x82\xA9\x82\xF1\x82\xE8\x82\xF1\x82\xB2<BR>\r\r\n\x82\xA8\x82\xED"
    "\x82\xE8<BR>\r\r\n"
    // c/d_utf8.htm
    "\x82\xB1\x82\xEA\x82\xCD\x83"
    "e\x83X\x83g\x82\xC5\x82\xB7x<BR>\r\r\n"
    // f_jis.htm
    "\x83y\x81[\x83W\x82\xF0\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x81"
    "B<BR>\r\r\n"
    // g_utf7.htm
    "\x93\xFA\x96{\x8C\xEA<BR>\r\r\n"
    // h_plain.htm
    "C:\\dir~user<BR>\r\r\nHelloWorld<BR>\r\r\n"
    // i.htm_files/img.gif
    "GIF89a<BR>\r\r\n";

TEST(Program, WritesTheReadingPageByteForByteAndOpensItOnce) {
  TProgramRun Run;
  MakeCache(Run, MixedCache);
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  EXPECT_EQ(Run.Stderr, "") << "nothing shown when not on a terminal";
  EXPECT_EQ(Run.Stdout, "");
  EXPECT_EQ(ReadFile(Run.OutputPage()), Header + MixedCacheLines + Footer);
  EXPECT_EQ(Run.Opened, std::vector<std::string>{Run.OutputPage().string()});
}

TEST(Program, ReplacesThePageOfAnEarlierRun) {
  TProgramRun Run;
  WriteFile(Run.OutputPage(), std::string(100000, 'x'));
  WriteFile(Run.Cache() / "page.htm", "fresh\r\n");
  Run.CacheHome = Run.Cache().string();
  Run.Run();
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  EXPECT_EQ(ReadFile(Run.OutputPage()), Header + "fresh<BR>\r\r\n" + Footer);
}

TEST(Program, WithoutTheLibraryReportsItAndWritesNothing) {
  TProgramRun Run(/*WithLibrary=*/false);
  WriteFile(Run.Cache() / "page.htm", "text\r\n");
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  EXPECT_NE(Run.ExitStatus, 0);
  // The original message, then which file was looked for where.
  EXPECT_EQ(Run.Stderr,
            "Error: zenkode.dll isn't exist\n"
            "libzenkode.so was looked for in " +
                Run.Bin().string() +
                "/ (the program's folder) and then in the system's library "
                "path (LD_LIBRARY_PATH, /etc/ld.so.cache, /lib, /usr/lib)\n");
  EXPECT_FALSE(fs::exists(Run.OutputPage()));
  EXPECT_TRUE(Run.Opened.empty());
}

TEST(Program, ALibraryThatCannotBeLoadedIsNamedWithTheReason) {
  TProgramRun Run(/*WithLibrary=*/false);
  WriteFile(Run.Bin() / "libzenkode.so", "not a library");
  Run.CacheHome = Run.Cache().string();
  Run.Run();
  EXPECT_NE(Run.ExitStatus, 0);
  EXPECT_EQ(Run.Stderr.rfind("Error: zenkode.dll isn't exist\n" +
                                 (Run.Bin() / "libzenkode.so").string() + ":",
                             0),
            0u)
      << Run.Stderr;
}

TEST(Program, WithoutACacheFolderSaysWhichAndWritesAndOpensAnEmptyPage) {
  // The notice follows the locale: English in the C locale, Japanese in a
  // UTF-8 one.
  const struct {
    const char* Language;
    std::string Says;
  } Cases[] = {
      {"C", "No cache folder, no pages found: "},
      {"C.UTF-8",
       "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA5"
       "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x81\x8C"
       "\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"
       "\xE3\x80\x82\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xAF"
       "\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B\xE3\x82\x8A\xE3\x81\xBE"
       "\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F: "},
  };
  for (const auto& C : Cases) {
    TProgramRun Run;
    Run.Language = C.Language;
    // No XDG_CACHE_HOME, and the home folder has no .cache.
    Run.Run();
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
    EXPECT_EQ(Run.Stderr, C.Says + (Run.Home() / ".cache").string() + "\n");
    EXPECT_EQ(ReadFile(Run.OutputPage()), Header + Footer);
    EXPECT_EQ(Run.Opened.size(), 1u);
  }
}

TEST(Program, HelpAndVersionPrintWithoutARun) {
  const struct {
    std::vector<std::string> Arguments;
    int Status;
    std::string Stdout, Stderr;
  } Cases[] = {
      {{"--version"}, 0, "harvelle 1.22.0\n", ""},
      {{"--help"}, 0, "usage: harvelle [--help | --version]\n", ""},
      {{"-x"}, 2, "", "harvelle: unexpected argument \"-x\"\n"},
      {{"--help", "--version"},
       2,
       "",
       "harvelle: unexpected argument \"--help\"\n"},
      {{""}, 2, "", "harvelle: unexpected argument \"\"\n"},
  };
  for (const auto& C : Cases) {
    TProgramRun Run;
    WriteFile(Run.Cache() / "page.htm", "text\r\n");
    Run.CacheHome = Run.Cache().string();
    Run.Arguments = C.Arguments;
    Run.Run();
    EXPECT_EQ(Run.ExitStatus, C.Status) << C.Arguments[0];
    EXPECT_EQ(Run.Stdout.substr(0, C.Stdout.size()), C.Stdout);
    EXPECT_EQ(Run.Stderr.substr(0, C.Stderr.size()), C.Stderr);
    if (C.Status != 0) {
      EXPECT_NE(Run.Stderr.find("usage: harvelle"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Run.OutputPage())) << "no run";
    EXPECT_TRUE(Run.Opened.empty());
  }
}

TEST(Program, TheCacheFolderDefaultsToDotCacheInTheHomeFolder) {
  TProgramRun Run;
  WriteFile(Run.Home() / ".cache" / "web" / "page.htm", "home\r\n");
  Run.Run();
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  EXPECT_EQ(ReadFile(Run.OutputPage()), Header + "home<BR>\r\r\n" + Footer);
}

TEST(Program, AnOutputPageThatCannotBeCreatedIsReportedWithItsPath) {
  TProgramRun Run;
  WriteFile(Run.Cache() / "page.htm", "text\r\n");
  // A folder where the page should go: no one, root included, can create
  // the file.
  fs::create_directory(Run.OutputPage());
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  EXPECT_NE(Run.ExitStatus, 0);
  EXPECT_NE(Run.Stderr.find(Run.OutputPage().string()), std::string::npos)
      << Run.Stderr;
  EXPECT_TRUE(Run.Opened.empty());
}

TEST(Program, EndsOnFolderLinksThatFormACycle) {
  TProgramRun Run;
  WriteFile(Run.Cache() / "a" / "1.htm", "one\r\n");
  WriteFile(Run.Cache() / "b" / "2.htm", "two\r\n");
  fs::create_directory_symlink(Run.Cache(), Run.Cache() / "a" / "up");
  fs::create_directory_symlink(Run.Cache() / "b", Run.Cache() / "b" / "self");
  fs::create_directory_symlink(Run.Cache() / "a", Run.Cache() / "b" / "side");
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  // b/side is a second way into a, not a cycle, so a's page comes twice.
  EXPECT_EQ(ReadFile(Run.OutputPage()),
            Header + "one<BR>\r\r\ntwo<BR>\r\r\none<BR>\r\r\n" + Footer);
}

TEST(Program, NothingFromAPageReachesTheReadingPageAsMarkup) {
  TProgramRun Run;
  MakeCache(
      Run,
      {
          // '<' right after a lead byte, nested and unclosed tags.
          {"1.htm",
           "\x82<script>alert(1)</script>\x82<b>bold</b>\r\n"
           "x<a<b>c>y <<i>>z\r\n"
           "\x82\r\n\r\n>\x82>tail\r\n"},
          {"5.htm", "end<unclosed\r\nmore<b>\r\n"},
          // Markup that only decoding makes: UTF-7...
          {"2.htm",
           "+ADw-script+AD4-alert(2)+ADw-/script+AD4-\r\n+ADw-b+AD4-x\r\n"},
          // ...and overlong UTF-8 (C0 BC is '<', C0 BE is '>').
          {"3.htm",
           "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3"
           "\x83\x88\xC0\xBCscript\xC0\xBE"
           "alert(3)\xC0\xBC/script\xC0\xBE"
           "\r\n\xC0\xBCimg src=x\r\n"},
          // A character of ISO-2022-JP whose bytes hold '<': ー.
          {"4.htm", "\x1B$B%Z!<%8\x1B(B <b>\r\n"},
      });
  Run.CacheHome = Run.Cache().string();
  Run.Run();
  ASSERT_EQ(Run.ExitStatus, 0) << Run.Stderr;

  const std::string Page = ReadFile(Run.OutputPage());
  ASSERT_EQ(Page.compare(0, Header.size(), Header), 0);
  ASSERT_GE(Page.size(), Header.size() + Footer.size());
  ASSERT_EQ(Page.compare(Page.size() - Footer.size(), Footer.size(), Footer),
            0);
  std::string Body =
      Page.substr(Header.size(), Page.size() - Header.size() - Footer.size());
  const std::string LineEnd = "<BR>\r\r\n";
  std::vector<std::string> Lines;
  for (std::size_t End; (End = Body.find(LineEnd)) != std::string::npos;) {
    Lines.push_back(Body.substr(0, End));
    Body.erase(0, End + LineEnd.size());
  }
  EXPECT_EQ(Body, "") << "every line ends with <BR>";
  for (const std::string& Line : Lines)
    EXPECT_EQ(Line.find('<'), std::string::npos) << Line;
  // The text around the markup is all there.
  EXPECT_NE(Page.find("alert(1)"), std::string::npos);
  EXPECT_NE(Page.find("alert(2)"), std::string::npos);
  EXPECT_NE(Page.find("alert(3)"), std::string::npos);
  EXPECT_NE(Page.find("xyz"), std::string::npos);
  EXPECT_NE(Page.find("\x83y\x81[\x83W"), std::string::npos) << "ページ";
}

TEST(Program, CollectsTheBundledExamples) {
  TProgramRun Run;
  Run.CacheHome = HARVELLE_SOURCE_DIR "/examples/cache";
  Run.Run();
  ASSERT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  const std::string Page = ReadFile(Run.OutputPage());
  // Each example page says which encoding it was written in, in Japanese,
  // and holds the same sentence: 吾輩は猫である。
  const std::string Sentence =
      "\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82"
      "\xA0\x82\xE9\x81\x42";
  std::size_t Count = 0;
  for (std::size_t At = Page.find(Sentence); At != std::string::npos;
       At = Page.find(Sentence, At + 1))
    ++Count;
  EXPECT_EQ(Count, 5u) << "one for each of the five encodings";
  EXPECT_EQ(Run.Opened.size(), 1u);
}

}  // namespace
}  // namespace harvelle
