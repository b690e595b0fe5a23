// The largest output of every string converter, as zenkode.h documents it
// (support/bounds.h): the inputs built to cost most reach it (or come as
// close as the converter's rules allow), no input of up to three units
// exceeds it, nor do long texts of the costliest pieces, and a buffer of
// bound + 1 units converts any of them in one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/bounds.h"
#include "support/guarded.h"
#include "support/zenkode_api.h"

namespace {

using zktest::zk;
using Text = std::u16string;  // for a byte converter, one byte per unit

struct Subject {
  const char* name;  // as in support/bounds.h
  bool reads_units;
  // Measures text; with `one_pass`, also converts it from the end of
  // readable memory into a buffer of bound + 1 units and checks the result.
  std::function<int(const Text& text, bool one_pass)> measure;
};

std::uint64_t bound_of(const char* name, std::uint64_t n) {
  const zktest::OutputBound* bound = zktest::output_bound(name);
  if (bound == nullptr) ADD_FAILURE() << "no bound for " << name;
  return bound != nullptr ? bound->max(n) : 0;
}

template <typename In>
std::basic_string<In> as_input(const Text& text) {
  return std::basic_string<In>(text.begin(), text.end());
}

// f: an export, or a function of the same shape around one.
template <typename Out, typename In, typename F>
Subject subject_of(const char* name, F f) {
  return {name, sizeof(In) == 2, [name, f](const Text& text, bool one_pass) {
            const auto in = as_input<In>(text);
            const int measured = f(nullptr, in.c_str(), 0);
            if (!one_pass || measured < 0) return measured;
            // The buffer a caller sizes from the bound alone, and a fence.
            const auto size =
                static_cast<unsigned>(bound_of(name, in.size()) + 1);
            constexpr Out kCanary = static_cast<Out>(0xA5A5);
            std::vector<Out> out(size + 4, kCanary);
            const auto guarded = zktest::GuardedText::of(in);
            const int result = f(
                out.data(), reinterpret_cast<const In*>(guarded.chars()), size);
            EXPECT_EQ(result, measured) << name << ": one pass into bound + 1";
            if (result >= 0) {
              EXPECT_EQ(out[result], Out{0}) << name;
            }
            for (std::size_t i = size; i < out.size(); ++i) {
              EXPECT_EQ(out[i], kCanary) << name << ": wrote past size";
            }
            return measured;
          }};
}

template <typename Out, typename In>
Subject subject(const char* name,
                int(ZENKODE_CALL* f)(Out*, const In*, unsigned)) {
  return subject_of<Out, In>(name, f);
}

std::vector<Subject> subjects() {
  const auto& z = zk();
  return {
      subject("SjisToUnicode", z.SjisToUnicode),
      subject("UnicodeToSjis", z.UnicodeToSjis),
      subject("SjisToIso2022jp3", z.SjisToIso2022jp3),
      subject("SjisToIso2022jp3Strict", z.SjisToIso2022jp3Strict),
      subject("SjisToIso2022jp3Compatible", z.SjisToIso2022jp3Compatible),
      subject("Iso2022jpToSjis", z.Iso2022jpToSjis),
      subject("SjisToEuc", z.SjisToEuc),
      subject("EucToSjis", z.EucToSjis),
      subject("X0201ToX0208Kana", z.X0201ToX0208Kana),
      subject("WinsjisToSzenkode", z.WinsjisToSzenkode),
      subject("UnicodeToUTF8", z.UnicodeToUTF8),
      subject("UTF8ToUnicode", z.UTF8ToUnicode),
      subject("UnicodeToUTF7", z.UnicodeToUTF7),
      subject("UnicodeToUTF7Strict", z.UnicodeToUTF7Strict),
      subject("UTF7ToUnicode", z.UTF7ToUnicode),
      // The inner UTF-7 routines: a text that is one '+' run, and n units
      // encoded as one run.
      subject_of<unsigned short, char>(
          "_utf7decode",
          [](unsigned short* o, const char* i, unsigned s) {
            return zk()._utf7decode(o, i, s, nullptr);
          }),
      subject_of<char, unsigned short>(
          "_utf7encode",
          [](char* o, const unsigned short* i, unsigned s) {
            int n = 0;
            while (i[n] != 0) ++n;
            return zk()._utf7encode(o, i, s, n);
          }),
  };
}

// n units of a pattern, one unit after another, round and round.
Text cycle(std::size_t n, const Text& pattern) {
  Text text;
  for (std::size_t i = 0; i < n; ++i) text += pattern[i % pattern.size()];
  return text;
}
// n units: `body` repeated and then `last`.
Text ending(std::size_t n, char16_t body, char16_t last) {
  return n == 0 ? Text() : Text(n - 1, body) + last;
}

constexpr char16_t kKana = 0xB1;  // half-width katakana A
constexpr char16_t kHiragana = 0x3042;

struct WorstCase {
  const char* name;
  Text (*input)(std::size_t n);
  // What that input gives where no input reaches the bound; nullptr: the
  // bound itself.
  std::uint64_t (*expected)(std::uint64_t n) = nullptr;
};

const WorstCase kWorstCases[] = {
    // One character per byte, one unit each.
    {"SjisToUnicode", [](std::size_t n) { return Text(n, u'A'); }},
    {"UTF8ToUnicode", [](std::size_t n) { return Text(n, u'A'); }},
    {"UTF7ToUnicode", [](std::size_t n) { return Text(n, u'A'); }},
    {"Iso2022jpToSjis", [](std::size_t n) { return Text(n, u'A'); }},
    // A double-byte code, or three UTF-8 bytes, per unit.
    {"UnicodeToSjis", [](std::size_t n) { return Text(n, kHiragana); }},
    {"UnicodeToUTF8", [](std::size_t n) { return Text(n, kHiragana); }},
    // Every half-width katakana widens to two bytes.
    {"X0201ToX0208Kana", [](std::size_t n) { return Text(n, kKana); }},
    {"WinsjisToSzenkode", [](std::size_t n) { return Text(n, kKana); }},
    // Widened katakana, then a plane-2 lead byte before the terminator: SS3
    // and two bytes for one.
    {"SjisToEuc", [](std::size_t n) { return ending(n, kKana, 0xF0); }},
    // A lead byte before the terminator: two bytes for one.
    {"EucToSjis", [](std::size_t n) { return ending(n, u'A', 0xA4); }},
    // Katakana and ASCII by turns, an escape before every character: the
    // bound for an odd length, one less for an even one.
    {"SjisToIso2022jp3",
     [](std::size_t n) {
       return cycle(n, {kKana, u'A'});
     },
     [](std::uint64_t n) { return 5 * n + n % 2; }},
    {
        "SjisToIso2022jp3Strict",
        [](std::size_t n) {
          return cycle(n, {kKana, u'A'});
        },
    },
    {"SjisToIso2022jp3Compatible",
     [](std::size_t n) {
       return cycle(n, {kKana, u'A'});
     }},
    // One-unit runs between direct characters; an even length ends in a
    // two-unit run.
    {
        "UnicodeToUTF7",
        [](std::size_t n) {
          Text text = cycle(n, {kHiragana, u'a'});
          if (n % 2 == 0 && n > 0) text.back() = kHiragana;
          return text;
        },
    },
    {"UnicodeToUTF7Strict",
     [](std::size_t n) {
       Text text = cycle(n, {kHiragana, u'!'});  // '!' is direct here only
       if (n % 2 == 0 && n > 0) text.back() = kHiragana;
       return text;
     },
     [](std::uint64_t n) {
       // '!' is encoded too: a single run of n units.
       return n == 0 ? 0 : 2 + (8 * n + 2) / 3;
     }},
    {"_utf7encode", [](std::size_t n) { return Text(n, kHiragana); }},
    // "+-" gives one unit for two bytes; a run of digits about three units
    // for eight.
    {"_utf7decode",
     [](std::size_t n) {
       if (n == 2) return Text(u"+-");
       return n == 0 ? Text() : u'+' + Text(n - 1, u'A');
     },
     [](std::uint64_t n) -> std::uint64_t {
       if (n < 2) return 0;
       if (n == 2) return 1;
       const std::uint64_t digits = n - 1;
       return (digits - digits / 4) / 2;
     }},
};

const Subject& find(const std::vector<Subject>& all, const char* name) {
  for (const Subject& s : all) {
    if (std::string(s.name) == name) return s;
  }
  ADD_FAILURE() << "no subject " << name;
  return all.front();
}

TEST(Bounds, EveryConverterHasOneAndAWorstCase) {
  for (const Subject& s : subjects()) {
    EXPECT_NE(zktest::output_bound(s.name), nullptr) << s.name;
    bool found = false;
    for (const WorstCase& w : kWorstCases)
      found |= std::string(w.name) == s.name;
    EXPECT_TRUE(found) << s.name;
  }
}

TEST(Bounds, WorstInputsReachThem) {
  const auto all = subjects();
  for (const WorstCase& w : kWorstCases) {
    const Subject& s = find(all, w.name);
    for (const std::size_t n :
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 33, 100, 1001, 4096}) {
      const Text text = w.input(n);
      ASSERT_EQ(text.size(), n) << w.name;
      const std::uint64_t bound = bound_of(w.name, n);
      const std::uint64_t expected =
          w.expected == nullptr ? bound : w.expected(n);
      const int measured = s.measure(text, true);
      EXPECT_EQ(measured, static_cast<int>(expected))
          << w.name << ", n = " << n;
      EXPECT_LE(expected, bound) << w.name << ", n = " << n;
    }
  }
}

// Bytes and units that each converter tells apart: ASCII, escape and shift
// bytes, UTF-7 specials, every kind of lead and trail byte, half-width
// katakana and sound marks; units of every UTF-8 length and UTF-7 class.
const std::vector<char16_t> kBytes = {
    0x01, 0x0E, 0x0F, 0x1B, '$',  '(',  '@',  'A',  'B',  'D',  'I',
    'J',  'O',  'P',  '+',  '-',  '/',  '!',  '~',  0x7F, 0x80, 0x81,
    0x8E, 0x8F, 0x9F, 0xA0, 0xA1, 0xA4, 0xB0, 0xB3, 0xB6, 0xC0, 0xDE,
    0xDF, 0xE0, 0xE3, 0xED, 0xEE, 0xF0, 0xF5, 0xFA, 0xFC, 0xFD, 0xFF};
const std::vector<char16_t> kUnits = {
    'A',    'a',    '!',    '+',    '-',    '@',    '~',    '\\',   0x0001,
    0x007F, 0x0080, 0x00A5, 0x07FF, 0x0800, 0x3042, 0xFF71, 0xD800, 0xFFFF};

// Calls f(text) for every text of up to `length` units drawn from `alphabet`.
template <typename F>
void for_each_text(const std::vector<char16_t>& alphabet, std::size_t length,
                   const Text& prefix, F f) {
  f(prefix);
  if (prefix.size() == length) return;
  for (const char16_t c : alphabet)
    for_each_text(alphabet, length, prefix + c, f);
}

void check_bound(const Subject& s, const Text& text) {
  const int measured = s.measure(text, false);
  if (measured < 0) return;  // UTF-7 refuses the text
  const std::uint64_t bound = bound_of(s.name, text.size());
  if (static_cast<std::uint64_t>(measured) > bound) {
    ADD_FAILURE() << s.name << ": " << measured << " units from "
                  << ::testing::PrintToString(
                         std::vector<int>(text.begin(), text.end()))
                  << ", bound " << bound;
  }
}

TEST(Bounds, HoldForEveryShortInput) {
  for (const Subject& s : subjects()) {
    SCOPED_TRACE(s.name);
    if (s.reads_units) {
      // Every single unit, and up to four units of the telling ones.
      for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
        check_bound(s, Text(1, static_cast<char16_t>(unit)));
      }
      for_each_text(kUnits, 4, Text(),
                    [&](const Text& t) { check_bound(s, t); });
    } else {
      // Every text of one or two bytes, and three of the telling ones.
      for (char16_t a = 1; a <= 0xFF; ++a) {
        check_bound(s, Text(1, a));
        for (char16_t b = 1; b <= 0xFF; ++b) check_bound(s, Text{a, b});
      }
      for_each_text(kBytes, 3, Text(),
                    [&](const Text& t) { check_bound(s, t); });
    }
  }
}

// Long texts of the telling bytes or units and of whole characters and
// escape sequences, converted in one pass into bound + 1 units.
TEST(Bounds, HoldForLongTextsInOnePass) {
  const std::vector<Text> byte_pieces = {
      u"\x1B$B",   u"\x1B$(O",      u"\x1B$(P",  u"\x1B$(D",  u"\x1B(I",
      u"\x1B(B",   u"\x8F\xA1\xA1", u"\x8E\xB1", u"\xF0\x40", u"\x82\xA0",
      u"\xB6\xDE", u"\xB1",         u"+AB-",     u"+-",       u"+ZeVnLIqe"};
  std::mt19937 rng(2026);
  for (const Subject& s : subjects()) {
    SCOPED_TRACE(s.name);
    for (int round = 0; round < 200; ++round) {
      Text text;
      const int pieces = std::uniform_int_distribution<int>(1, 400)(rng);
      for (int i = 0; i < pieces; ++i) {
        if (s.reads_units) {
          text += kUnits[rng() % kUnits.size()];
        } else if (rng() % 3 == 0) {
          text += byte_pieces[rng() % byte_pieces.size()];
        } else {
          text += kBytes[rng() % kBytes.size()];
        }
      }
      const int measured = s.measure(text, true);
      if (measured >= 0) {
        EXPECT_LE(static_cast<std::uint64_t>(measured),
                  bound_of(s.name, text.size()));
      }
    }
  }
}

}  // namespace
