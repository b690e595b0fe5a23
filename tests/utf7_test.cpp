// UTF-7 to and from UCS-2 on every tier the processor runs (the routines
// behind the exported ones, given the tier): the worked examples, the ways a
// run or a text ends when the buffer is too small, the reads at the very end of
// the input, the buffer protocol over generated texts, and agreement with
// Python's 'utf-7' codec (fixtures in tests/data/utf7, made by make_fixtures.py
// there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/protocol.h"
#include "zenkode/internal.h"

namespace {

using namespace std::string_literals;
using zenkode::Isa;

// The tier under test, set by each test before it calls anything.
Isa tier = Isa::portable;

zenkode::u8* bytes(char* p) { return reinterpret_cast<zenkode::u8*>(p); }
const zenkode::u8* bytes(const char* p) {
  return reinterpret_cast<const zenkode::u8*>(p);
}

// The exported routines' forms, on the tier under test.
struct OnTier {
  static int ZENKODE_CALL UnicodeToUTF7(char* out, const unsigned short* in,
                                        unsigned int size) {
    return zenkode::utf16_to_utf7(bytes(out), in, size, 0, tier);
  }
  static int ZENKODE_CALL UnicodeToUTF7Strict(char* out,
                                              const unsigned short* in,
                                              unsigned int size) {
    return zenkode::utf16_to_utf7(bytes(out), in, size, 1, tier);
  }
  static int ZENKODE_CALL _utf16toutf7(char* out, const unsigned short* in,
                                       unsigned int size, int strict) {
    return zenkode::utf16_to_utf7(bytes(out), in, size, strict, tier);
  }
  static int ZENKODE_CALL UTF7ToUnicode(unsigned short* out, const char* in,
                                        unsigned int size) {
    return zenkode::utf7_to_unicode(out, bytes(in), size, tier);
  }
  static int ZENKODE_CALL _utf7encode(char* out, const unsigned short* units,
                                      unsigned int size, int n) {
    return zenkode::utf7_encode(bytes(out), units, size, n, tier);
  }
  static int ZENKODE_CALL _utf7decode(unsigned short* out, const char* in,
                                      unsigned int size, int* consumed) {
    return zenkode::utf7_decode(out, bytes(in), size, consumed, tier);
  }
};
OnTier on_tier() { return {}; }

// Every test runs on each tier, named in the test's name; tiers the
// processor lacks are skipped.
class OnEveryTier : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "no " << zenkode::isa::name(GetParam());
    }
    tier = GetParam();
  }
};
std::string tier_name(const testing::TestParamInfo<Isa>& info) {
  return zenkode::isa::name(info.param);
}
#define ZK_ON_EVERY_TIER(suite)                                                \
  class suite : public OnEveryTier {};                                         \
  INSTANTIATE_TEST_SUITE_P(Tiers, suite, testing::ValuesIn(zenkode::kAllIsas), \
                           tier_name)
ZK_ON_EVERY_TIER(Utf7Encode);
ZK_ON_EVERY_TIER(Utf7Decode);
ZK_ON_EVERY_TIER(Utf7Bounds);
ZK_ON_EVERY_TIER(Utf7Protocol);
ZK_ON_EVERY_TIER(Utf7Python);

using EncodeFn = int(ZENKODE_CALL*)(char*, const unsigned short*, unsigned int);

const unsigned short* units(const std::u16string& text) {
  return reinterpret_cast<const unsigned short*>(text.c_str());
}

// What a call left in a buffer of `size` units whose units all start as a
// canary that no output here contains: the units up to the first canary
// (terminators included), after checking that nothing lies past size.
template <typename Char>
struct Stored {
  int result;
  std::basic_string<Char> text;
};

template <typename Char, typename Call>
Stored<Char> call_into(unsigned int size, Call call) {
  constexpr auto canary = static_cast<Char>(0xA5A5);
  std::basic_string<Char> buffer(size + 8, canary);
  const int result = call(buffer.data(), size);
  for (std::size_t i = size; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], canary) << "written past size " << size;
  }
  buffer.resize(std::min<std::size_t>(buffer.find(canary), size));
  return {result, buffer};
}

EncodeFn encoder(bool strict) {
  return strict ? on_tier().UnicodeToUTF7Strict : on_tier().UnicodeToUTF7;
}

Stored<char> to_utf7(const std::u16string& text, unsigned int size,
                     bool strict = false) {
  return call_into<char>(size, [&](char* out, unsigned int n) {
    return encoder(strict)(out, units(text), n);
  });
}

Stored<char16_t> from_utf7(const std::string& text, unsigned int size) {
  return call_into<char16_t>(size, [&](char16_t* out, unsigned int n) {
    return on_tier().UTF7ToUnicode(reinterpret_cast<unsigned short*>(out),
                                   text.c_str(), n);
  });
}

int measure_from_utf7(const std::string& text, unsigned int size = 0) {
  return on_tier().UTF7ToUnicode(nullptr, text.c_str(), size);
}

// A text converted into a buffer of `size` units, and what that leaves.
template <typename Text, typename Char>
struct Sized {
  Text text;
  unsigned int size;
  std::basic_string<Char> stored;  // '\0' where a terminator is stored
  int result;
};

template <typename Text, typename Char, typename Convert>
void expect_sized(const std::vector<Sized<Text, Char>>& cases,
                  Convert convert) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(c.stored) << ", size " << c.size);
    const Stored<Char> stored = convert(c.text, c.size);
    EXPECT_EQ(stored.result, c.result);
    EXPECT_EQ(stored.text, c.stored);
  }
}

// ---------------------------------------------------------------------------
// Encoding

struct EncodeExample {
  std::u16string text;
  std::string normal;
  std::string strict;
};

TEST_P(Utf7Encode, Examples) {
  const EncodeExample examples[] = {
      {u"", "", ""},
      {u"日本語", "+ZeVnLIqe-", "+ZeVnLIqe-"},
      {u"a日本", "a+ZeVnLA-", "a+ZeVnLA-"},
      {u"Hi Mom -\u263A-!", "Hi Mom -+Jjo--!", "Hi Mom -+Jjo--+ACE-"},
      {u"A\u2262\u0391.", "A+ImIDkQ-.", "A+ImIDkQ-."},
      {u"1+1", "1+-1", "1+-1"},
      {u"x!y", "x!y", "x+ACE-y"},
      {u"~", "+AH4-", "+AH4-"},
      {u"\\", "+AFw-", "+AFw-"},
      {u"a\u00E9b", "a+AOk-b", "a+AOk-b"},
      {u"a+日", "a+-+ZeU-", "a+-+ZeU-"},
      {u"日+", "+ZeUAKw-", "+ZeUAKw-"},  // '+' within a run stays in it
      {u"日-", "+ZeU--", "+ZeU--"},
      {u"日!", "+ZeU-!", "+ZeUAIQ-"},  // strict: '!' extends the run
      {u"\U0001F600", "+2D3eAA-", "+2D3eAA-"},
      {u"a@b", "a@b", "a@b"},  // the at sign is direct in both modes
      {u"\t\r\n ", "\t\r\n ", "\t\r\n "},
      {u"a\001b\177", "a+AAE-b+AH8-", "a+AAE-b+AH8-"},
  };
  for (const auto& e : examples) {
    for (const bool strict : {false, true}) {
      const std::string& expected = strict ? e.strict : e.normal;
      SCOPED_TRACE(testing::Message()
                   << "strict " << strict << ", " << expected);
      const auto measured = static_cast<unsigned int>(expected.size());
      EXPECT_EQ(encoder(strict)(nullptr, units(e.text), 0),
                static_cast<int>(measured));
      const auto stored = to_utf7(e.text, measured + 1, strict);
      EXPECT_EQ(stored.result, static_cast<int>(measured));
      EXPECT_EQ(stored.text, expected + '\0');
    }
  }
}

TEST_P(Utf7Encode, OnlyTheLowByteOfTheStrictFlagCounts) {
  const std::u16string text = u"x!y";
  EXPECT_EQ(on_tier()._utf16toutf7(nullptr, units(text), 0, 0), 3);
  EXPECT_EQ(on_tier()._utf16toutf7(nullptr, units(text), 0, 1), 7);
  EXPECT_EQ(on_tier()._utf16toutf7(nullptr, units(text), 0, 0x100), 3);
  EXPECT_EQ(on_tier()._utf16toutf7(nullptr, units(text), 0, 0x1FF), 7);
}

// A run is one piece that the run's encoder checks against the room left:
// a run that does not fit keeps the '+' and the digits that fitted, with no
// terminator. Direct characters and "+-" follow the ordinary rule.
TEST_P(Utf7Encode, SmallBuffers) {
  expect_sized<std::u16string, char>(
      {{u"a日本", 10, "a+ZeVnLA-\0"s, 9},
       {u"a日本", 9, "a+ZeVnLA", -1},
       {u"a日本", 3, "a+", -1},
       {u"a日本", 2, "a", -1},  // one byte of room: the run writes nothing
       {u"a日本", 1, "\0"s, -1},
       {u"a日本", 0, "", -1},
       {u"ab", 2, "a\0"s, -1},
       {u"1+1", 3, "1\0"s, -1},
       {u"1+1", 2, "1", -1},
       // The run's own terminator after its '-' is the one left when the
       // next character ends exactly at the end of the buffer.
       {u"日a", 6, "+ZeU-\0"s, -1},
       {u"日a", 7, "+ZeU-a\0"s, 6},
       {u"", 1, "\0"s, 0},
       {u"", 0, "", -1}},
      [](const std::u16string& text, unsigned int size) {
        return to_utf7(text, size);
      });
}

struct RunCase {
  std::u16string text;
  int n;
  unsigned int size;
  std::string stored;
  int result;
};

TEST_P(Utf7Encode, SingleRuns) {
  const RunCase cases[] = {
      {u"日", 1, 6, "+ZeU-\0"s, 5},
      {u"日本", 1, 6, "+ZeU-\0"s, 5},  // only n units are taken
      {u"日本語", 3, 11, "+ZeVnLIqe-\0"s, 10},
      {u"", 0, 3, "+-\0"s, 2},
      {u"日", -5, 3, "+-\0"s, 2},  // a negative count encodes nothing
      {u"日", 1, 5, "+ZeU", -1},   // no '-' without room for a terminator
      {u"日", 1, 2, "+", -1},
      {u"日", 1, 1, "", -1},
      {u"日", 1, 0, "", -1},
      {u"", 0, 1, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << ", size " << c.size);
    const auto stored = call_into<char>(c.size, [&](char* out, unsigned s) {
      return on_tier()._utf7encode(out, units(c.text), s, c.n);
    });
    EXPECT_EQ(stored.result, c.result);
    EXPECT_EQ(stored.text, c.stored);
  }
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeExample {
  std::string text;
  std::u16string units;
};

TEST_P(Utf7Decode, Examples) {
  const DecodeExample examples[] = {
      {"", u""},
      {"Hi Mom -+Jjo--!", u"Hi Mom -\u263A-!"},
      {"+ZeVnLIqe-", u"日本語"},
      {"A+ImIDkQ.", u"A\u2262\u0391."},
      {"+-", u"+"},
      {"a+-b", u"a+b"},
      {"+AGE", u"a"},   // the odd byte is dropped
      {"+AGF-", u"a"},  // so are leftover bits that are not zero
      {"+AGE--", u"a-"},
      {"+", u""},
      {"+ x", u" x"},  // '+' before neither base64 nor '-' vanishes
      {"+2D3eAA-", u"\U0001F600"},
      {"\t\r\n", u"\t\r\n"},
      {"!\"#$%&*;<=>[]^_`{|}@", u"!\"#$%&*;<=>[]^_`{|}@"},
      // Each digit is read with the one after it, zero when there is none,
      // so runs of 2, 5 and 7 digits complete one more unit.
      {"+AB-", u"\u0010"},
      {"+AGEAY-", u"a`"},
      {"+AGEAYgB-", u"ab@"},
      {"+ZeUA-", u"日"},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(e.text);
    const auto measured = static_cast<unsigned int>(e.units.size());
    EXPECT_EQ(measure_from_utf7(e.text), static_cast<int>(measured));
    const auto stored = from_utf7(e.text, measured + 1);
    EXPECT_EQ(stored.result, static_cast<int>(measured));
    EXPECT_EQ(stored.text, e.units + u'\0');
  }
}

// Bytes that may stand only inside a run refuse the whole text, also when
// measuring. What was stored stays, without a terminator of its own; a run
// that ended before leaves its own.
TEST_P(Utf7Decode, RefusesBytesOutsideRuns) {
  const DecodeExample cases[] = {
      {"a~b", u"a"},      {"a\\b", u"a"},        {"a\001b", u"a"},
      {"a\200b", u"a"},   {"a\xFF", u"a"},       {"\x7F", u""},
      {"+AGE~", u"a\0"s}, {"+AGE\x80", u"a\0"s}, {"+AGE-\x1F", u"a\0"s},
      {"+\x80", u"\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(measure_from_utf7(c.text), -1);
    EXPECT_EQ(measure_from_utf7(c.text, 100), -1);
    const auto stored = from_utf7(c.text, 16);
    EXPECT_EQ(stored.result, -1);
    EXPECT_EQ(stored.text, c.units);
  }
}

// A direct character that does not fit leaves no terminator; a unit of a
// run that ends exactly at the end of the buffer leaves the run's.
TEST_P(Utf7Decode, SmallBuffers) {
  expect_sized<std::string, char16_t>(
      {{"Hi+AGEAYg-", 5, u"Hiab\0"s, 4},
       {"Hi+AGEAYg-", 4, u"Hia\0"s, -1},
       {"Hi+AGEAYg-", 3, u"Hi\0"s, -1},
       {"Hi+AGEAYg-", 2, u"H", -1},
       {"Hi+AGEAYg-", 1, u"", -1},
       {"Hi+AGEAYg-", 0, u"", -1},
       {"a+-", 3, u"a+\0"s, 2},
       {"a+-", 2, u"a\0"s, -1},
       {"+ZeU-a", 2, u"日\0"s, -1},  // the run's terminator, not the text's
       {"ab", 2, u"a", -1},
       {"", 1, u"\0"s, 0},
       {"", 0, u"", -1}},
      [](const std::string& text, unsigned int size) {
        return from_utf7(text, size);
      });
}

struct RunDecode {
  std::string text;
  unsigned int size;
  std::u16string stored;
  int result;
  int measured;
  int consumed;
};

TEST_P(Utf7Decode, SingleRuns) {
  const RunDecode cases[] = {
      {"abc", 4, u"\0"s, 0, 0, 0},  // not a run
      {"abc", 0, u"", -1, 0, 0},
      {"+-x", 2, u"+\0"s, 1, 1, 2},
      {"+-", 1, u"\0"s, -1, 1, 2},
      {"+-", 0, u"", -1, 1, 2},
      {"+AGE-x", 8, u"a\0"s, 1, 1, 5},  // the '-' is used up
      {"+AGE x", 8, u"a\0"s, 1, 1, 4},  // the space is left to the caller
      {"+AGE+-", 8, u"a\0"s, 1, 1, 6},  // '+' is a base64 digit
      {"+ x", 8, u"\0"s, 0, 0, 1},
      {"+", 8, u"\0"s, 0, 0, 1},
      {"+ZeVnLIqe-", 4, u"日本語\0"s, 3, 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << ", size " << c.size);
    int consumed = -7;
    const auto stored =
        call_into<char16_t>(c.size, [&](char16_t* out, unsigned int s) {
          return on_tier()._utf7decode(reinterpret_cast<unsigned short*>(out),
                                       c.text.c_str(), s, &consumed);
        });
    EXPECT_EQ(stored.result, c.result);
    EXPECT_EQ(stored.text, c.stored);
    EXPECT_EQ(consumed, c.consumed);
    int measured_consumed = -7;
    EXPECT_EQ(on_tier()._utf7decode(nullptr, c.text.c_str(), c.size,
                                    &measured_consumed),
              c.measured);
    EXPECT_EQ(measured_consumed, c.consumed);
    EXPECT_EQ(on_tier()._utf7decode(nullptr, c.text.c_str(), 0, nullptr),
              c.measured);
  }
}

TEST_P(Utf7Decode, OverflowInsideARunKeepsTheUnitsThatFitted) {
  const std::string text = "+AGEAYgBj-";  // "abc"
  const auto stored = call_into<char16_t>(3, [&](char16_t* out, unsigned s) {
    return on_tier()._utf7decode(reinterpret_cast<unsigned short*>(out),
                                 text.c_str(), s, nullptr);
  });
  EXPECT_EQ(stored.result, -1);
  EXPECT_EQ(stored.text, u"ab\0"s);
}

// ---------------------------------------------------------------------------
// Reads at the end of the input: every text sits at the end of a readable
// page, so a read past its terminator faults.

TEST_P(Utf7Bounds, DecodersStopAtTheTerminator) {
  const std::string texts[] = {"",     "+",         "a+", "+A",    "+AG",
                               "+AGE", "+AB",       "+-", "a+-",   "+AGE-",
                               "abc",  "+ZeVnLIqe", "+ ", "+AGE~", "~"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto guarded = zktest::GuardedText::bytes(text);
    const int measured = on_tier().UTF7ToUnicode(nullptr, guarded.chars(), 0);
    EXPECT_EQ(measured, measure_from_utf7(text));
    std::vector<unsigned short> out(text.size() + 2);
    EXPECT_EQ(on_tier().UTF7ToUnicode(out.data(), guarded.chars(),
                                      static_cast<unsigned int>(out.size())),
              measured);

    int consumed = -7;
    int plain_consumed = -7;
    EXPECT_EQ(
        on_tier()._utf7decode(out.data(), guarded.chars(),
                              static_cast<unsigned int>(out.size()), &consumed),
        on_tier()._utf7decode(nullptr, text.c_str(), 0, &plain_consumed));
    EXPECT_EQ(consumed, plain_consumed);
    EXPECT_EQ(on_tier()._utf7decode(nullptr, guarded.chars(), 0, nullptr),
              on_tier()._utf7decode(nullptr, text.c_str(), 0, nullptr));
  }
}

TEST_P(Utf7Bounds, EncodersStopAtTheTerminator) {
  const std::u16string texts[] = {u"",  u"日",     u"a日", u"+",  u"a",
                                  u"!", u"日本語", u"日a", u"a~", u"日!"};
  for (const auto& text : texts) {
    for (const bool strict : {false, true}) {
      const auto guarded = zktest::GuardedText::of(text);
      const int measured = encoder(strict)(nullptr, guarded.units(), 0);
      EXPECT_EQ(measured, encoder(strict)(nullptr, units(text), 0));
      std::string out(static_cast<std::size_t>(measured) + 1, '\0');
      EXPECT_EQ(encoder(strict)(out.data(), guarded.units(),
                                static_cast<unsigned int>(out.size())),
                measured);
      EXPECT_EQ(on_tier()._utf16toutf7(nullptr, guarded.units(), 0, strict),
                measured);
    }
    // The run encoder reads exactly the units it is given.
    const auto guarded = zktest::GuardedText::of(text);
    const int n = static_cast<int>(text.size());
    const int measured = on_tier()._utf7encode(nullptr, guarded.units(), 0, n);
    std::string out(static_cast<std::size_t>(measured) + 1, '\0');
    EXPECT_EQ(on_tier()._utf7encode(out.data(), guarded.units(),
                                    static_cast<unsigned int>(out.size()), n),
              measured);
  }
}

// ---------------------------------------------------------------------------
// The buffer protocol over generated texts.

// One piece of output: its length, and whether the terminator is stored
// when the piece ends exactly at the end of the buffer.
struct Piece {
  unsigned int length;
  bool terminated_when_exact;
};

// The protocol's checks for a converter whose pieces differ in how they end
// an overflow: both passes count alike, measured + 1 units succeed, size is
// ignored when measuring, 0xFFFFFFFF works as unlimited, and every smaller
// size keeps exactly the whole pieces that end before the buffer's last
// unit, followed by a terminator only as the piece that did not fit says,
// with nothing written past size.
template <typename Unit>
void check_pieces(const zktest::Convert<Unit>& convert,
                  const std::vector<Piece>& pieces) {
  unsigned int total = 0;
  for (const auto& p : pieces) total += p.length;
  const int measured = static_cast<int>(total);
  EXPECT_EQ(convert(nullptr, 0), measured);
  EXPECT_EQ(convert(nullptr, 1), measured);
  EXPECT_EQ(convert(nullptr, 0xFFFFFFFFu), measured);

  constexpr auto canary1 = static_cast<Unit>(0xA5A5);
  constexpr auto canary2 = static_cast<Unit>(0x5A5A);
  std::vector<Unit> full;
  EXPECT_EQ(zktest::run_into(convert, total + 1, full, canary1), measured);
  EXPECT_EQ(full[total], Unit{0});
  full.resize(total + 1);
  std::vector<Unit> unlimited(total + 1, canary1);
  EXPECT_EQ(convert(unlimited.data(), 0xFFFFFFFFu), measured);
  EXPECT_EQ(unlimited, full);

  for (unsigned int size = 0; size <= total; ++size) {
    unsigned int kept = 0;
    bool terminated = false;
    for (const auto& p : pieces) {
      if (kept + p.length >= size) {
        terminated = p.terminated_when_exact && kept + p.length == size;
        break;
      }
      kept += p.length;
    }
    for (const Unit canary : {canary1, canary2}) {
      std::vector<Unit> out;
      EXPECT_EQ(zktest::run_into(convert, size, out, canary), -1)
          << "size " << size;
      for (unsigned int i = 0; i < size; ++i) {
        const Unit expected =
            i < kept ? full[i] : (i == kept && terminated ? Unit{0} : canary);
        if (out[i] != expected) {
          ADD_FAILURE() << "size " << size << ": unit " << i << " is "
                        << +out[i] << ", expected " << +expected << " (kept "
                        << kept << ", terminated " << terminated << ")";
          break;
        }
      }
    }
  }
}

bool is_base64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The pieces of encoder output: a direct character and the pair "+-" end
// an overflow by the ordinary rule; each byte of a run is a piece that never
// leaves a terminator, because the run checks its own room.
std::vector<Piece> encoded_pieces(const std::string& utf7) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < utf7.size();) {
    if (utf7[i] != '+') {
      pieces.push_back({1, true});
      ++i;
    } else if (utf7[i + 1] == '-') {
      pieces.push_back({2, true});
      i += 2;
    } else {
      std::size_t end = i + 1;
      while (is_base64(utf7[end])) ++end;
      pieces.insert(pieces.end(), end + 1 - i, Piece{1, false});  // '-' too
      i = end + 1;
    }
  }
  return pieces;
}

// The pieces UTF7ToUnicode makes of a text: one per unit. A unit of a run
// (or the '+' of "+-") that does not fit leaves the run's terminator when
// it ends exactly at the end of the buffer. A direct character leaves none
// of its own, but the first one after a '+' sequence lands where that
// sequence stored its terminator, which then stays. A run of d digits
// yields a byte for each digit but every fourth, and a unit for each two
// bytes. nullopt for a text that is refused.
std::optional<std::vector<Piece>> decoded_pieces(const std::string& text) {
  std::vector<Piece> pieces;
  bool after_run = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '+') {
      after_run = true;
      if (text[i + 1] == '-') {
        pieces.push_back({1, true});
        i += 2;
        continue;
      }
      std::size_t digits = 0;
      for (++i; is_base64(text[i]); ++i) ++digits;
      pieces.insert(pieces.end(), (digits - digits / 4) / 2, Piece{1, true});
      if (text[i] == '-') ++i;
      continue;
    }
    const bool allowed = (b >= 0x20 && b < 0x7F && b != '\\' && b != '~') ||
                         b == '\t' || b == '\r' || b == '\n';
    if (!allowed) return std::nullopt;
    pieces.push_back({1, after_run});
    after_run = false;
    ++i;
  }
  return pieces;
}

std::u16string random_ucs2(std::mt19937& rng) {
  static const std::u16string pools[] = {
      u"ABCXYZabcxyz0189'(),-./:? \t\r\n@",
      u"!\"#$%&*;<=>[]^_`{|}",
      u"+",
      u"\\~\x7F\x01\x1F\x0B",
      u"日本語かなカナ。\u00E9\u263A\u2262\uFEFF\uFFFF",
      u"\xD83D\xDE00\xDC00\xD800",
  };
  std::u16string text;
  const int length = static_cast<int>(rng() % 24);
  for (int i = 0; i < length; ++i) {
    const auto& pool = pools[rng() % std::size(pools)];
    text += pool[rng() % pool.size()];
  }
  return text;
}

std::string random_utf7(std::mt19937& rng) {
  static const std::string direct =
      "ABCXYZabcxyz0189'(),-./:? \t\r\n@!\"#$%&*;<=>[]^_`{|}";
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const std::string refused = "~\\\x01\x1F\x7F\x80\xFF";
  std::string text;
  const int segments = static_cast<int>(rng() % 8);
  for (int s = 0; s < segments; ++s) {
    switch (rng() % 8) {
      case 0:
        text += "+-";
        break;
      case 1:
      case 2:
      case 3: {
        text += '+';
        for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
          text += digits[rng() % digits.size()];
        }
        if (rng() % 2 != 0) text += '-';
        break;
      }
      default:
        text += rng() % 40 == 0 ? refused[rng() % refused.size()]
                                : direct[rng() % direct.size()];
    }
  }
  return text;
}

TEST_P(Utf7Protocol, EncodingGeneratedTexts) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::u16string text = random_ucs2(rng);
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ", strict " << strict);
      const zktest::Convert<char> convert = [&](char* out, unsigned size) {
        return encoder(strict)(out, units(text), size);
      };
      const int measured = convert(nullptr, 0);
      ASSERT_GE(measured, 0);
      std::string utf7(static_cast<std::size_t>(measured) + 1, '\0');
      ASSERT_EQ(convert(utf7.data(), measured + 1), measured);
      utf7.pop_back();
      check_pieces(convert, encoded_pieces(utf7));
      EXPECT_EQ(on_tier()._utf16toutf7(nullptr, units(text), 0, strict),
                measured);

      // Whatever the mode, the decoder gives the text back.
      const auto back = from_utf7(utf7, measured + 1);
      EXPECT_EQ(back.text, text + u'\0') << utf7;
    }
  }
}

TEST_P(Utf7Protocol, EncodingGeneratedRuns) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const std::u16string text = random_ucs2(rng);
    const int n = static_cast<int>(text.size());
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int measured = zktest::check_protocol<char>(
        [&](char* out, unsigned int size) {
          return on_tier()._utf7encode(out, units(text), size, n);
        },
        zktest::Termination::strict);
    // '+' and '-' around 8 digits per three units and 3 or 6 for the rest.
    EXPECT_EQ(measured, 2 + n / 3 * 8 + (n % 3) * 3);
  }
}

TEST_P(Utf7Protocol, DecodingGeneratedTexts) {
  std::mt19937 rng(5);
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_utf7(rng);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ": " << testing::PrintToString(text));
    const auto pieces = decoded_pieces(text);
    if (!pieces) {
      ++refused;
      EXPECT_EQ(measure_from_utf7(text), -1);
      EXPECT_EQ(from_utf7(text, 64).result, -1);
      continue;
    }
    check_pieces<unsigned short>(
        [&](unsigned short* out, unsigned int size) {
          return on_tier().UTF7ToUnicode(out, text.c_str(), size);
        },
        *pieces);
  }
  EXPECT_GT(refused, 10);  // the generator does make refused texts
}

TEST_P(Utf7Protocol, DecodingGeneratedRuns) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    const std::string text = "+" + random_utf7(rng);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ": " << testing::PrintToString(text));
    int measured_consumed = -7;
    const int measured =
        on_tier()._utf7decode(nullptr, text.c_str(), 0, &measured_consumed);
    zktest::check_protocol<unsigned short>(
        [&](unsigned short* out, unsigned int size) {
          return on_tier()._utf7decode(out, text.c_str(), size, nullptr);
        },
        zktest::Termination::standard);
    int consumed = -7;
    std::vector<unsigned short> out(static_cast<std::size_t>(measured) + 1);
    EXPECT_EQ(
        on_tier()._utf7decode(out.data(), text.c_str(),
                              static_cast<unsigned int>(out.size()), &consumed),
        measured);
    EXPECT_EQ(consumed, measured_consumed);
    EXPECT_GE(consumed, 1);
    EXPECT_LE(static_cast<std::size_t>(consumed), text.size());
  }
}

// ---------------------------------------------------------------------------
// Agreement with Python's 'utf-7' codec.

std::string data_path(const char* name) {
  return std::string(ZENKODE_SOURCE_DIR) + "/tests/data/utf7/" + name;
}

// Hex digits, two per byte or four per unit; "-" for an empty text.
template <typename Char>
std::basic_string<Char> from_hex(const std::string& hex) {
  constexpr std::size_t digits = 2 * sizeof(Char);
  std::basic_string<Char> text;
  if (hex == "-") return text;
  for (std::size_t i = 0; i + digits <= hex.size(); i += digits) {
    text += static_cast<Char>(std::stoul(hex.substr(i, digits), nullptr, 16));
  }
  return text;
}

std::vector<std::vector<std::string>> read_fixture(const char* name) {
  std::ifstream file(data_path(name));
  EXPECT_TRUE(file) << "cannot read " << data_path(name);
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    if (!row.empty()) lines.push_back(row);
  }
  return lines;
}

// Python leaves out the '-' after a run when the next character is neither
// a base64 digit nor '-'; this encoder always writes it.
std::string without_optional_dashes(const std::string& utf7) {
  std::string out;
  std::size_t i = 0;
  while (i < utf7.size()) {
    if (utf7[i] != '+') {
      out += utf7[i++];
    } else if (utf7[i + 1] == '-') {
      out += "+-";
      i += 2;
    } else {
      std::size_t end = i + 1;
      while (is_base64(utf7[end])) ++end;
      out.append(utf7, i, end - i);     // '+' and the digits
      const char next = utf7[end + 1];  // after the run's '-'
      if (next == '\0' || is_base64(next) || next == '-') out += '-';
      i = end + 1;
    }
  }
  return out;
}

std::optional<std::u16string> decode_or_refuse(const std::string& utf7) {
  const int measured = measure_from_utf7(utf7);
  if (measured < 0) return std::nullopt;
  const auto stored = from_utf7(utf7, static_cast<unsigned int>(measured) + 1);
  EXPECT_EQ(stored.result, measured);
  return stored.text.substr(0, static_cast<std::size_t>(measured));
}

std::string encode_all(const std::u16string& text) {
  const int measured = on_tier().UnicodeToUTF7(nullptr, units(text), 0);
  const auto stored = to_utf7(text, static_cast<unsigned int>(measured) + 1);
  EXPECT_EQ(stored.result, measured);
  return stored.text.substr(0, static_cast<std::size_t>(measured));
}

TEST_P(Utf7Python, RandomTextsAgree) {
  const auto lines = read_fixture("python_random.txt");
  ASSERT_GE(lines.size(), 100u);
  for (const auto& row : lines) {
    ASSERT_EQ(row.size(), 2u);
    const std::u16string text = from_hex<char16_t>(row[0]);
    const std::string python = from_hex<char>(row[1]);
    SCOPED_TRACE(testing::PrintToString(python));
    EXPECT_EQ(without_optional_dashes(encode_all(text)), python);
    EXPECT_EQ(decode_or_refuse(python), text);
  }
}

// Where the two deliberately part. Python has no strict mode.
template <typename Text, typename Result>
struct Difference {
  Text text;
  Result ours;
  Result python;
};

const Difference<std::u16string, std::string> kEncodeDifferences[] = {
    // Every run is closed by '-'.
    {u"A\u2262\u0391.", "A+ImIDkQ-.", "A+ImIDkQ."},
};

// nullopt: refused (-1) by ours, an error in Python.
const Difference<std::string, std::optional<std::u16string>>
    kDecodeDifferences[] = {
        // Leftover bits are dropped whatever their value.
        {"+AGF-", u"a", std::nullopt},
        {"+ZeUA-", u"日", std::nullopt},
        // A digit's missing successor counts as zero bits.
        {"+AB-", u"\u0010", std::nullopt},
        {"+AGEAY-", u"a`", std::nullopt},
        {"+AGEAYgB-", u"ab@", std::nullopt},
        // A '+' before neither base64 nor '-' is dropped.
        {"+ x", u" x", std::nullopt},
        // Bytes that UTF-7 keeps inside runs are refused outside them.
        {"a~b", std::nullopt, u"a~b"},
        {"a\\b", std::nullopt, u"a\\b"},
        {"a\001b", std::nullopt, u"a\001b"},
        {"+AGE~", std::nullopt, u"a~"},
};

// Ours and Python's agree on text, unless it is listed as a difference:
// then each is as listed. Returns whether it was listed.
template <typename Text, typename Result, std::size_t N>
bool agrees_or_differs_as_listed(const Text& text, const Result& ours,
                                 const Result& python,
                                 const Difference<Text, Result> (&listed)[N]) {
  const auto* d = std::find_if(std::begin(listed), std::end(listed),
                               [&](const auto& d) { return d.text == text; });
  if (d == std::end(listed)) {
    EXPECT_EQ(ours, python);
    return false;
  }
  EXPECT_EQ(ours, d->ours);
  EXPECT_EQ(python, d->python);
  return true;
}

std::optional<std::u16string> python_units(const std::string& field) {
  if (field == "error") return std::nullopt;
  return from_hex<char16_t>(field);
}

TEST_P(Utf7Python, HandPickedCasesAgreeOrDifferAsListed) {
  std::size_t differences_seen = 0;
  for (const auto& row : read_fixture("python_cases.txt")) {
    ASSERT_EQ(row.size(), 3u);
    SCOPED_TRACE(row[0] + " " + row[1]);
    if (row[0] == "E") {
      const std::u16string text = from_hex<char16_t>(row[1]);
      differences_seen += agrees_or_differs_as_listed(
          text, encode_all(text), from_hex<char>(row[2]), kEncodeDifferences);
    } else {
      ASSERT_EQ(row[0], "D");
      const std::string text = from_hex<char>(row[1]);
      differences_seen +=
          agrees_or_differs_as_listed(text, decode_or_refuse(text),
                                      python_units(row[2]), kDecodeDifferences);
    }
  }
  // Every listed difference is backed by the fixture.
  EXPECT_EQ(differences_seen,
            std::size(kEncodeDifferences) + std::size(kDecodeDifferences));
}

}  // namespace
