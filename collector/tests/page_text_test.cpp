// Reduction of a page to its text: tag removal and CompactText, on pages
// that the (fake) library leaves unconverted.
#include "page_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fake_platform.h"
#include "platform/vcl.h"

namespace harvelle {
namespace {

using Lines = std::vector<std::string>;

std::string Join(const Lines& PageLines) {
  TStringList List;
  for (const std::string& Line : PageLines) List.Add(Line);
  return List.Text();
}

Lines Split(const std::string& Text) {
  TStringList List;
  List.SetText(Text);
  Lines Result;
  for (int i = 0; i < List.Count(); ++i) Result.push_back(List[i]);
  return Result;
}

class ExtractTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallShiftJisLibrary(Platform);
    ASSERT_TRUE(KanjiConverter.Load());
  }
  testing::TFakePlatform Platform;
  TKanjiConverter KanjiConverter{Platform};
};

TEST_F(ExtractTextTest, ReducesPagesLineByLine) {
  struct Case {
    Lines Page;
    std::string Compacted;
    Lines Again;
  };
  const Case Cases[] = {
      {{"a<b>c"}, "ac\r\n", {"ac"}},
      {{"x<a<b>c>y"}, "xy\r\n", {"xy"}},
      {{"text<unclosed", "more"}, "text", {"text"}},
      {{"a", "", "b"}, "a\r\nb\r\n", {"a", "b"}},
      {{"ab", "", "cd", "", "ef"}, "ab\ncd\nef\r\n", {"ab", "cd", "ef"}},
      {{"a", "  ", "b"}, "a\n\r\nb\r\n", {"a", "", "b"}},
      {{"<p>", "line"}, "\nline\r\n", {"", "line"}},
      {{"x", "", ""}, "x\r\n\r\n", {"x", ""}},
      {{"Hello World"}, "HelloWorld\r\n", {"HelloWorld"}},
      {{"a\tb > c"}, "abc\r\n", {"abc"}},
      {{"<"}, "", {}},
      {{}, "", {}},
      {{"\x81\x40\x82\xA0\x81\x40"}, "\x82\xA0\r\n", {"\x82\xA0"}},
      // The blank is the second byte of 82 20 and stays.
      {{"\x82 x y"}, "\x82 xy\r\n", {"\x82 xy"}},
      {{"<a href=\"x\">link</a> <b>bold</b>"}, "linkbold\r\n", {"linkbold"}},
  };
  for (const Case& C : Cases) {
    const std::string Text = ExtractText(KanjiConverter, Join(C.Page));
    EXPECT_EQ(Text, C.Compacted) << Join(C.Page);
    EXPECT_EQ(Split(Text), C.Again) << Join(C.Page);
  }
}

TEST(CompactText, MergedLineBreaksVanishEvenAfterALoneLeadByte) {
  // A line that ends in a lead byte without its second byte (a cut
  // character): the break merged away must not turn into a visible '<'.
  EXPECT_EQ(CompactText("x\x82\r\n\r\ny\r\n"), "x\x82\r\ny\r\n");
  EXPECT_EQ(CompactText("ab\x82\r\n\r\n\r\ncd\r\n"), "ab\x82\ncd\r\n");
}

TEST(RemoveTags, TakesEveryTagWithItsBrackets) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case Cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a>b", "a>b"},
      {"<", ""},
      {"a<", "a"},
      {"<>", ""},
      {"a<>b", "ab"},
      {"<<>>x", "x"},
      {"<<>x", ""},
      {"1<a>2<b>3", "123"},
      {"x<a<b>c>y<z", "xy"},
      {"<p>\r\nline", "\r\nline"},
      {"\x82<b>", "\x82"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(RemoveTags(C.Text), C.Expected) << C.Text;
}

// Tag removal as first written: remove the tag found, step back, and scan
// on from there.
std::string RemoveTagsByErasing(std::string T) {
  std::size_t p = 1;
  while (p <= T.size()) {
    if (T[p - 1] == '<') {
      const std::size_t Start = p;
      int Depth = 0;
      std::size_t Count = 2;
      ++p;
      while (p < T.size() && !(Depth == 0 && T[p - 1] == '>')) {
        if (T[p - 1] == '<') ++Depth;
        if (T[p - 1] == '>' && Depth > 0) --Depth;
        ++p;
        ++Count;
      }
      T.erase(Start - 1, Count);
      p -= Count;
    }
    ++p;
  }
  return T;
}

// CompactText as first written: overwrite merged line breaks with a marker,
// then search from the start and remove one byte at a time. The markers are
// dropped before the searches, as the program does.
std::string CompactTextBySearching(const std::string& Text) {
  constexpr int Marker = 0x100;
  std::vector<int> B(Text.begin(), Text.end());
  for (int& Byte : B) Byte &= 0xFF;
  const auto Break = [](int Byte) { return Byte == '\r' || Byte == '\n'; };
  const long L = static_cast<long>(B.size());
  for (long i = 1; i < L - 4; ++i) {
    if (Break(B[i - 1]) && Break(B[i])) {
      if (Break(B[i + 1]) && Break(B[i + 2])) {
        B[i - 1] = B[i] = Marker;
      } else {
        B[i - 1] = Marker;
      }
    }
  }
  std::string T;
  for (int Byte : B)
    if (Byte != Marker) T += static_cast<char>(Byte);
  for (;;) {
    std::size_t p = 0;
    for (const char* Blank : {" ", "<", ">", "\t"})
      if ((p = AnsiPos(Blank, T)) != 0) break;
    if (p == 0) break;
    T.erase(p - 1, 1);
  }
  for (std::size_t p; (p = AnsiPos("\x81\x40", T)) != 0;) T.erase(p - 1, 2);
  return T;
}

TEST(PageText, OnePassGivesWhatRepeatedSearchesGive) {
  const unsigned char Alphabet[] = {'<', '>',  '\r', '\n', ' ',  '\t',
                                    'a', 0x81, 0x40, 0x82, 0xE0, 0xA0};
  std::mt19937 Random(20240611);
  std::uniform_int_distribution<std::size_t> Length(0, 40);
  std::uniform_int_distribution<std::size_t> Pick(0, sizeof Alphabet - 1);
  for (int Round = 0; Round < 20000; ++Round) {
    std::string Text(Length(Random), '\0');
    for (char& Byte : Text) Byte = static_cast<char>(Alphabet[Pick(Random)]);
    ASSERT_EQ(RemoveTags(Text), RemoveTagsByErasing(Text)) << Text;
    ASSERT_EQ(CompactText(Text), CompactTextBySearching(Text)) << Text;
  }
}

}  // namespace
}  // namespace harvelle
