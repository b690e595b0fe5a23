// The program from start to end on the fake platform: the output page's
// bytes, the progress captions, the shell's open, and how a run fails.
#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "form1.h"
#include "page_format.h"

namespace harvelle {
namespace {

using testing::TFakePlatform;
using Texts = std::vector<std::string>;

// The exact bytes of the output page around the pages' lines.
using testing::Footer;
using testing::Header;
// The progress captions as the platform receives them; the installed library calls every text
// Shift_JIS, so they reach PaintLabel unconverted. "Generating" is followed by the number of pages
// still to go.
const std::string Searching = "\x8C\x9F\x8D\xF5\x92\x86...";
const std::string Generating = "\x90\xB6\x90\xAC\x92\x86 ";
const std::string Done = "\x8A\xAE\x97\xB9";
// The output page goes into the folder of Exe, so with the default Exe it lands beside the
// program.
const std::string Output = "C:\\Program Files\\Harvelle\\temp.html";

class FormTest : public ::testing::Test {
 protected:
  // Every test starts with the library present, the registry naming C:\Cache, and that folder
  // existing and empty.
  void SetUp() override {
    testing::InstallShiftJisLibrary(Platform);
    Platform.SetCacheFolder("C:\\Cache");
    Platform.AddFolder("C:\\Cache");
  }
  // HarvelleMain's result: zero for a run that wrote and opened its page, non-zero after an error
  // message.
  int Run() { return HarvelleMain(Platform); }

  TFakePlatform Platform;
};

// With no pages there is no "Generating" caption between the search and the end.
TEST_F(FormTest, WithoutPagesWritesHeaderAndFooterAndOpensThePage) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Platform.Written[Output], Header + Footer);
  EXPECT_EQ(Platform.Captions, (Texts{Searching, Done}));
  EXPECT_EQ(Platform.Opened, Texts{Output});
  EXPECT_EQ(Platform.Shown, Texts{"Harvelle"});
  EXPECT_TRUE(Platform.Messages.empty());
  EXPECT_EQ(Platform.LibrariesLoaded, 1);
  EXPECT_EQ(Platform.LibrariesFreed, 1);
}

TEST_F(FormTest, WritesEachLineWithBrAndTheStreamsLineEnd) {
  Platform.AddFile("C:\\Cache\\1.htm", "<p>ab</p>\r\ncd\n");
  // Percent signs pass through untouched, while the space between the two words is gone from the
  // expected line.
  Platform.AddFile("C:\\Cache\\2.htm", "100%d %s\r\n");
  // An empty page adds no line at all, unlike a page of tags alone.
  Platform.AddFile("C:\\Cache\\3.htm", "");
  Platform.AddFile("C:\\Cache\\4.htm", "<html><body></body></html>");
  // The explicit length keeps the NUL: "x\ry" splits at the lone CR into two lines, and the text
  // stops at the NUL, so "z" never appears.
  Platform.AddFile("C:\\Cache\\5.htm", std::string("x\ry\0z\r\n", 7));

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Platform.Written[Output],
            Header +
                "ab<BR>\r\r\ncd<BR>\r\r\n"
                "100%d%s<BR>\r\r\n"
                // A page of nothing but tags leaves one empty line.
                "<BR>\r\r\n"
                "x<BR>\r\r\ny<BR>\r\r\n" +
                Footer);
}

// The countdown starts at the number of pages found, the unreadable one included, and the message
// pump runs once per page.
TEST_F(FormTest, CountsDownThePagesAndSkipsOnesThatCannotBeRead) {
  Platform.AddFile("C:\\Cache\\1.htm", "one");
  Platform.AddUnreadableFile("C:\\Cache\\2.htm");
  Platform.AddFile("C:\\Cache\\3.htm", "three");

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Platform.Written[Output],
            Header + "one<BR>\r\r\nthree<BR>\r\r\n" + Footer);
  EXPECT_EQ(Platform.Captions,
            (Texts{Searching, Generating + "3", Generating + "2",
                   Generating + "1", Done}));
  EXPECT_EQ(Platform.MessagesProcessed, 3);
  EXPECT_EQ(Platform.Opened, Texts{Output});
  EXPECT_TRUE(Platform.Messages.empty()) << "a skipped page is not reported";
}

// A missing library stops the run before any search, caption, dialog or listing.
TEST_F(FormTest, WithoutTheLibraryEndsWithAnErrorAndWritesNothing) {
  Platform.LibraryPresent = false;
  Platform.AddFile("C:\\Cache\\1.htm", "one");

  EXPECT_NE(Run(), 0);
  ASSERT_EQ(Platform.Messages.size(), 1u);
  EXPECT_EQ(Platform.Messages[0].Text, "zenkode.dll isn't exist");
  EXPECT_EQ(Platform.Messages[0].Caption, "Error");
  EXPECT_EQ(Platform.Messages[0].Flags, MB_ICONERROR);
  EXPECT_TRUE(Platform.Written.empty());
  EXPECT_TRUE(Platform.Opened.empty());
  EXPECT_TRUE(Platform.Captions.empty());
  EXPECT_TRUE(Platform.Shown.empty());
  EXPECT_TRUE(Platform.Listed.empty());
}

// Creation fails after the search, so only the search caption was painted, and the library is
// still freed once.
TEST_F(FormTest, AnOutputPageThatCannotBeCreatedEndsTheRunWithItsName) {
  Platform.AddFile("C:\\Cache\\1.htm", "one");
  Platform.Uncreatable.push_back(Output);

  EXPECT_NE(Run(), 0);
  ASSERT_EQ(Platform.Messages.size(), 1u);
  EXPECT_NE(Platform.Messages[0].Text.find(Output), std::string::npos)
      << Platform.Messages[0].Text;
  EXPECT_EQ(Platform.Messages[0].Flags, MB_ICONERROR);
  EXPECT_TRUE(Platform.Opened.empty());
  EXPECT_EQ(Platform.Captions, Texts{Searching});
  EXPECT_EQ(Platform.LibrariesFreed, 1);
}

TEST_F(FormTest, AFailedWriteEndsTheRunAndThePageIsNotOpened) {
  Platform.AddFile("C:\\Cache\\1.htm", "one");
  Platform.AddFile("C:\\Cache\\2.htm", std::string(1000, 'x'));
  // The header and "one<BR>\r\r\n" (10 bytes) fit under the limit, but the 1000-byte line does
  // not, so a write fails partway through the second page.
  Platform.WriteLimit = Header.size() + 100;

  EXPECT_NE(Run(), 0);
  ASSERT_EQ(Platform.Messages.size(), 1u);
  EXPECT_NE(Platform.Messages[0].Text.find(Output), std::string::npos);
  EXPECT_TRUE(Platform.Opened.empty());
  EXPECT_NE(Platform.Captions.back(), Done);
}

TEST_F(FormTest, AnErrorDuringTheScanEndsTheRun) {
  // nullopt makes the Cache value a non-string, which the scan reports by naming the value.
  Platform.Registry[testing::ShellFoldersKey]["Cache"] = std::nullopt;

  EXPECT_NE(Run(), 0);
  ASSERT_EQ(Platform.Messages.size(), 1u);
  EXPECT_EQ(Platform.Messages[0].Text, "Invalid data type for 'Cache'");
  EXPECT_TRUE(Platform.Written.empty());
  EXPECT_TRUE(Platform.Opened.empty());
}

TEST_F(FormTest, WithoutACacheFolderStillWritesAndOpensTheEmptyPage) {
  // With no registry key there is no cache folder, so a page elsewhere on the drive is not
  // collected and the empty page is still produced.
  Platform.Registry.clear();
  Platform.AddFile("C:\\anywhere.htm", "not collected");

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Platform.Written[Output], Header + Footer);
  EXPECT_EQ(Platform.Opened, Texts{Output});
}

TEST_F(FormTest, ThePageGoesIntoTheProgramsFolder) {
  // A drive-relative name: ':' is one of the platform's path delimiters, so the program's folder
  // is "D:" and the page becomes "D:temp.html".
  Platform.Exe = "D:harvelle.exe";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Platform.Opened, Texts{"D:temp.html"});
  EXPECT_EQ(Platform.Written.count("D:temp.html"), 1u);
}

}  // namespace
}  // namespace harvelle
