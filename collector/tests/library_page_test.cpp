// ToShiftJis and ExtractText with the real conversion library, bound the
// way the program binds it: loaded by name from the program's folder.
#include <gtest/gtest.h>

#include "kanji_converter.h"
#include "page_text.h"
#include "platform/posix/posix_platform.h"

namespace harvelle {
namespace {

class LibraryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KanjiConverter.Load())
        << "libzenkode.so beside " << HARVELLE_PROGRAM;
  }
  TPosixPlatform Platform{HARVELLE_PROGRAM};
  TKanjiConverter KanjiConverter{Platform};
};

TEST_F(LibraryPageTest, BindsEveryEntryPoint) {
  const TKanjiConverter& K = KanjiConverter;
  const void* Entries[] = {
      reinterpret_cast<const void*>(K.GetZenkodeVersion),
      reinterpret_cast<const void*>(K.GetKanjiCodeType),
      reinterpret_cast<const void*>(K.SjisToUnicode),
      reinterpret_cast<const void*>(K.UnicodeToSjis),
      reinterpret_cast<const void*>(K.SjisToIso2022jp3),
      reinterpret_cast<const void*>(K.SjisToIso2022jp3Strict),
      reinterpret_cast<const void*>(K.SjisToIso2022jp3Compatible),
      reinterpret_cast<const void*>(K.Iso2022jpToSjis),
      reinterpret_cast<const void*>(K.SjisToEuc),
      reinterpret_cast<const void*>(K.EucToSjis),
      reinterpret_cast<const void*>(K.X0201ToX0208Kana),
      reinterpret_cast<const void*>(K.WinsjisToSzenkode),
      reinterpret_cast<const void*>(K.UnicodeToUTF8),
      reinterpret_cast<const void*>(K.UTF8ToUnicode),
      reinterpret_cast<const void*>(K.UnicodeToUTF7),
      reinterpret_cast<const void*>(K.UnicodeToUTF7Strict),
      reinterpret_cast<const void*>(K.UTF7ToUnicode),
  };
  for (std::size_t i = 0; i < std::size(Entries); ++i)
    EXPECT_NE(Entries[i], nullptr) << "entry point " << i + 1;
  ASSERT_NE(K.GetZenkodeVersion, nullptr);
  EXPECT_EQ(K.GetZenkodeVersion(), 122);
}

TEST_F(LibraryPageTest, BringsEachEncodingToShiftJis) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Expected;
  } Cases[] = {
      {"empty", "", ""},
      {"one byte", "a", "a"},
      {"two bytes are never converted", "\xB4\xC1", "\xB4\xC1"},
      {"Shift_JIS", "\x83\x65\x83\x58\x83\x67\r\n",
       "\x83\x65\x83\x58\x83\x67\r\n"},
      {"EUC-JP", "\xB4\xC1\xBB\xFA\r\n", "\x8A\xBF\x8E\x9A\r\n"},
      {"UTF-8", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\r\n",
       "\x83\x65\x83\x58\x83\x67\r\n"},
      {"ISO-2022-JP", "\x1B$B%F%9%H\x1B(B\r\n", "\x83\x65\x83\x58\x83\x67\r\n"},
      {"7-bit", "Hello\r\n", "Hello\r\n"},
      {"UTF-7", "+ZeVnLIqe-\r\n", "\x93\xFA\x96\x7B\x8C\xEA\r\n"},
      {"7-bit that UTF-7 rejects", "C:\\dir ~user\r\n", "C:\\dir ~user\r\n"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\r\n",
       "\x83\x65\x83\x58\x83\x67\r\n"},
      {"a byte-order mark before one character", "\xEF\xBB\xBF\xE3\x83\x86\r\n",
       "\x83\x65\r\n"},
      {"a byte-order mark before 7-bit text", "\xEF\xBB\xBFHello\r\n",
       "Hello\r\n"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ToShiftJis(KanjiConverter, C.Text), C.Expected) << C.Name;
}

// Pages whose text the tag and blank removal would lose or corrupt if it
// ran before the page is brought to Shift_JIS.
TEST_F(LibraryPageTest, ConvertsBeforeRemovingTagsAndBlanks) {
  const struct {
    const char* Name;
    std::string Page;
    std::string Expected;
  } Cases[] = {
      // "ページを保存しました。" and "自然の中で遊ぶ子供たち": the bytes of
      // "ー" hold '<', those of "自" too.
      {"ISO-2022-JP",
       "<p>\x1B$B%Z!<%8$rJ]B8$7$^$7$?!#\x1B(B</p>\r\n"
       "\x1B$B<+A3$NCf$GM7$V;R6!$?$A\x1B(B\r\n",
       "\x83y\x81[\x83W\x82\xF0\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
       "\x81"
       "B\n"
       "\x8E\xA9\x91R\x82\xCC\x92\x86\x82\xC5\x97V\x82\xD4\x8Eq\x8B\x9F\x82\xBD"
       "\x82\xBF\r\n"},
      // "これはテストです x", "これはテストです", blank line, "おわり":
      // read as Shift_JIS, the last byte of "す" swallows the blank, and
      // the line break after it.
      {"UTF-8",
       "<p>\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83"
       "\x88\xE3\x81\xA7\xE3\x81\x99 x</p>\r\n"
       "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83"
       "\x88"
       "\xE3\x81\xA7\xE3\x81\x99\r\n\r\n"
       "\xE3\x81\x8A\xE3\x82\x8F\xE3\x82\x8A\r\n",
       "\x82\xB1\x82\xEA\x82\xCD\x83"
       "e\x83X\x83g\x82\xC5\x82\xB7x\n"
       "\x82\xB1\x82\xEA\x82\xCD\x83"
       "e\x83X\x83g\x82\xC5\x82\xB7\n"
       "\x82\xA8\x82\xED\x82\xE8\r\n"},
      // "みかん りんご", blank line, "みかん", blank line, "おわり": the
      // second byte of "ん" (F3) looks like a Shift_JIS lead byte.
      {"EUC-JP",
       "<p>\xA4\xDF\xA4\xAB\xA4\xF3 \xA4\xEA\xA4\xF3\xA4\xB4</p>\r\n\r\n"
       "\xA4\xDF\xA4\xAB\xA4\xF3\r\n\r\n"
       "\xA4\xAA\xA4\xEF\xA4\xEA\r\n",
       "\x82\xDD\x82\xA9\x82\xF1\x82\xE8\x82\xF1\x82\xB2\n"
       "\x82\xDD\x82\xA9\x82\xF1\n"
       "\x82\xA8\x82\xED\x82\xE8\r\n"},
      // Tags that only decoding makes.
      {"UTF-7 markup", "+ADw-script+AD4-alert(1)+ADw-/script+AD4-ok\r\n",
       "alert(1)ok\r\n"},
      {"overlong UTF-8 markup",
       "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83"
       "\x88\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\xE3\x81\xA7\xE3"
       "\x81\x99\xC0\xBCscript\xC0\xBE"
       "alert(2)\xC0\xBC/script\xC0\xBE"
       "\xE3\x81\x8A\xE3\x82\x8F\xE3\x82\x8A\r\n",
       "\x82\xB1\x82\xEA\x82\xCD\x83"
       "e\x83X\x83g\x82\xCC\x83y\x81[\x83W\x82"
       "\xC5\x82\xB7"
       "alert(2)\x82\xA8\x82\xED\x82\xE8\r\n"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ExtractText(KanjiConverter, C.Page), C.Expected) << C.Name;
}

}  // namespace
}  // namespace harvelle
