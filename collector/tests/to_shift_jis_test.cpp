// ToShiftJis against a fake library that records its calls: which
// converter runs for which encoding, with what capacities, and what
// happens when the library cannot convert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "page_text.h"

namespace harvelle {
namespace {

// What the fake entry points saw. Entry points are plain functions, so the
// record is static; each test starts by clearing it.
struct TRecord {
  int CodeType = KC_SJIS;
  std::string Detected;
  int DetectedCount = 0;
  std::vector<std::string> Calls;  // "name capacity"
};
TRecord Record;

void Note(const char* Name, unsigned int Size) {
  Record.Calls.push_back(std::string(Name) + " " + std::to_string(Size));
}

// Byte-to-byte fakes mark their output with a letter and copy the input.
template <char Mark>
int ByteConverter(char* Out, const char* In, unsigned int Size,
                  const char* Name) {
  Note(Name, Size);
  const std::string Result = std::string(1, Mark) + In;
  if (Result.size() >= Size) return -1;
  std::memcpy(Out, Result.c_str(), Result.size() + 1);
  return static_cast<int>(Result.size());
}

// Bytes to UCS-2 one unit each, or -1 for '\' and '~' like a UTF-7 decoder.
int ToUnits(unsigned short* Out, const char* In, unsigned int Size, bool Utf7) {
  const std::size_t N = std::strlen(In);
  if (Utf7 && std::strpbrk(In, "\\~") != nullptr) return -1;
  if (N >= Size) return -1;
  for (std::size_t i = 0; i < N; ++i)
    Out[i] = static_cast<unsigned char>(In[i]);
  Out[N] = 0;
  return static_cast<int>(N);
}

class ToShiftJisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Record = TRecord();
    // The stand-ins take the library's calling convention.
    K.GetKanjiCodeType = [](const char* Text, int Count) ZENKODE_CALL {
      Record.Detected = Text;
      Record.DetectedCount = Count;
      return Record.CodeType;
    };
    K.Iso2022jpToSjis = [](char* Out, const char* In,
                           unsigned int Size) ZENKODE_CALL {
      return ByteConverter<'J'>(Out, In, Size, "Iso2022jpToSjis");
    };
    K.EucToSjis = [](char* Out, const char* In, unsigned int Size)
                      ZENKODE_CALL {
                        return ByteConverter<'E'>(Out, In, Size, "EucToSjis");
                      };
    K.UTF8ToUnicode = [](unsigned short* Out, const char* In, unsigned int Size)
                          ZENKODE_CALL {
                            Note("UTF8ToUnicode", Size);
                            return ToUnits(Out, In, Size, false);
                          };
    K.UTF7ToUnicode = [](unsigned short* Out, const char* In, unsigned int Size)
                          ZENKODE_CALL {
                            Note("UTF7ToUnicode", Size);
                            return ToUnits(Out, In, Size, true);
                          };
    // Units back to bytes, upper-cased so that a conversion shows.
    K.UnicodeToSjis = [](char* Out, const unsigned short* In,
                         unsigned int Size) ZENKODE_CALL {
      Note("UnicodeToSjis", Size);
      unsigned int n = 0;
      for (; In[n] != 0; ++n) {
        if (n + 1 >= Size) return -1;
        const unsigned short U = In[n];
        Out[n] = static_cast<char>(U >= 'a' && U <= 'z' ? U - 'a' + 'A' : U);
      }
      Out[n] = 0;
      return static_cast<int>(n);
    };
  }

  testing::TFakePlatform Platform;
  TKanjiConverter K{Platform};
};

TEST_F(ToShiftJisTest, PicksTheConverterByTheDetectedEncoding) {
  struct Case {
    int CodeType;
    std::string Expected;
    std::vector<std::string> Calls;
  };
  // The text is 7 bytes long: every capacity is 14.
  const Case Cases[] = {
      {KC_JIS, "Jpage\r\n!", {"Iso2022jpToSjis 14"}},
      {KC_EUC, "Epage\r\n!", {"EucToSjis 14"}},
      {KC_UTF8, "PAGE\r\n!", {"UTF8ToUnicode 14", "UnicodeToSjis 14"}},
      {KC_UTF7, "PAGE\r\n!", {"UTF7ToUnicode 14", "UnicodeToSjis 14"}},
      {KC_SJIS, "page\r\n!", {}},
      {KC_ASCII, "page\r\n!", {}},
      {KC_UNKNOWN, "page\r\n!", {}},
      {KC_BINARY, "page\r\n!", {}},
  };
  for (const Case& C : Cases) {
    Record = TRecord();
    Record.CodeType = C.CodeType;
    EXPECT_EQ(ToShiftJis(K, "page\r\n!"), C.Expected) << C.CodeType;
    EXPECT_EQ(Record.Calls, C.Calls) << C.CodeType;
    EXPECT_EQ(Record.Detected, "page\r\n!");
    EXPECT_EQ(Record.DetectedCount, 6) << "the length less one";
  }
}

TEST_F(ToShiftJisTest, ReadsUcs2TextUpToAZeroUnitOfItsOwn) {
  Record.CodeType = KC_UNICODE;
  // "ab" as UCS-2 LE, then an odd byte: the units are 'a', 'b', 'c'.
  EXPECT_EQ(ToShiftJis(K, std::string("a\0b\0c", 5)), "ABC");
  EXPECT_EQ(Record.Calls, std::vector<std::string>{"UnicodeToSjis 10"});
}

TEST_F(ToShiftJisTest, KeepsATextTheUtf7DecoderRejects) {
  Record.CodeType = KC_UTF7;
  EXPECT_EQ(ToShiftJis(K, "C:\\dir ~x\r\n"), "C:\\dir ~x\r\n");
  EXPECT_EQ(Record.Calls, std::vector<std::string>{"UTF7ToUnicode 22"});
}

TEST_F(ToShiftJisTest, KeepsTheTextWhenAnEntryPointIsMissing) {
  const struct {
    int CodeType;
    void (*Remove)(TKanjiConverter&);
  } Cases[] = {
      {KC_JIS, [](TKanjiConverter& C) { C.Iso2022jpToSjis = nullptr; }},
      {KC_EUC, [](TKanjiConverter& C) { C.EucToSjis = nullptr; }},
      {KC_UTF8, [](TKanjiConverter& C) { C.UTF8ToUnicode = nullptr; }},
      {KC_UTF7, [](TKanjiConverter& C) { C.UTF7ToUnicode = nullptr; }},
      {KC_UTF8, [](TKanjiConverter& C) { C.UnicodeToSjis = nullptr; }},
      {KC_UNICODE, [](TKanjiConverter& C) { C.UnicodeToSjis = nullptr; }},
      {KC_JIS, [](TKanjiConverter& C) { C.GetKanjiCodeType = nullptr; }},
  };
  for (const auto& C : Cases) {
    SetUp();
    Record.CodeType = C.CodeType;
    C.Remove(K);
    EXPECT_EQ(ToShiftJis(K, "text\r\n"), "text\r\n") << C.CodeType;
  }
}

TEST_F(ToShiftJisTest, AByteOrderMarkMakesTheTextUtf8AndIsDropped) {
  Record.CodeType = KC_SJIS;
  EXPECT_EQ(ToShiftJis(K, "\xEF\xBB\xBFpage\r\n"), "PAGE\r\n");
  EXPECT_TRUE(Record.Detected.empty()) << "no detection needed";
  EXPECT_EQ(Record.Calls,
            (std::vector<std::string>{"UTF8ToUnicode 12", "UnicodeToSjis 12"}));
}

TEST_F(ToShiftJisTest, ShortTextsPassThroughTheLibraryToo) {
  for (const std::string Text : {"", "a", "ab"}) {
    Record = TRecord();
    Record.CodeType = KC_UNKNOWN;
    EXPECT_EQ(ToShiftJis(K, Text), Text);
    EXPECT_EQ(Record.DetectedCount, static_cast<int>(Text.size()) - 1);
  }
}

}  // namespace
}  // namespace harvelle
