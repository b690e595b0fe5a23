// The kernels of GetKanjiCodeType's long stretches, every tier's entries of
// its table (engine/implementation.h): each against the plain steps it
// stands for, state and counts included (a wrong count seldom changes the
// decision), and taking its stretch as far as its blocks go; and the whole
// routine on every tier against the frozen reference on long random texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "support/guarded.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/internal.h"
#include "zenkode/zenkode.h"

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u32;
using zenkode::u8;

// Random texts from a few bytes, weighted towards the byte classes that
// meet in the pair tests.
struct Alphabet {
  const char* name;
  std::string bytes;
};

const std::vector<Alphabet> kAlphabets = {
    // Shift_JIS leads and trails, also ones that start UTF-8 triples.
    {"Shift_JIS", std::string("\x82\xA0\x83\x88\x9F\xE0\xEA\x40\x7E\x7F\x80"
                              "\xBF\xC8\xFC\xFD a\n")},
    // EUC bytes, some of them Shift_JIS leads as well.
    {"EUC", std::string("\xA4\xA5\xB0\xC6\xE0\xF4\xFE\xA1\xFF\x8E\x80 a")},
    // UTF-8 leads and continuation bytes, ASCII between.
    {"UTF-8", std::string("\xE3\x81\x82\x83\xBF\xC2\xF0\x80\xEF a-")},
    // Every class at once, rare ASCII.
    {"mixed", std::string("\x81\x9F\xA1\xC0\xE0\xFC\xFE\xFF\x80\xBF\x40\x7F"
                          "\xA4\xE3")},
    // 7-bit text with escape sequences and UTF-7 runs.
    {"7-bit", std::string("\x1B$B@(OPQ+-/aZ! \r\n")},
    // UCS-2 LE kana, kanji, CR LF, U+3000, U+9FFF and U+F8FF by whole
    // units (see random_units), now and then U+0000, U+A000, U+F7FF or
    // U+AC00, which make the text binary.
    {"UCS-2", std::string("B0\x9CN\r\0\n\0\0"
                          "0A\0\xFF\x9F\xFF\xF8"
                          "\0\0\0\xA0\xFF\xF7\0\xAC",
                          24)},
};

// Random UCS-2 units: pairs of the alphabet's bytes, the last four of them
// (the ones that make the text binary) only one in bad_one_in.
std::string random_units(std::mt19937& rng, const std::string& alphabet,
                         std::size_t length, int bad_one_in) {
  const std::size_t units = alphabet.size() / 2;
  std::string text;
  std::uniform_int_distribution<std::size_t> good(0, units - 5);
  std::uniform_int_distribution<int> bad(0, bad_one_in);
  while (text.size() < length) {
    const std::size_t k = bad(rng) == 0 ? units - 4 + rng() % 4 : good(rng);
    text += alphabet.substr(2 * k, 2);
  }
  text.resize(length);
  return text;
}

// Random 7-bit text with designations among its characters: the counted
// ones, plane 2 and the one-byte returns, which are not, and a designation
// cut short.
std::string random_tokens(std::mt19937& rng, std::size_t length) {
  static const char* const kTokens[] = {
      "\x1B$B", "\x1B$@", "\x1B$(O", "\x1B$(P", "\x1B$(Q", "\x1B(B",
      "\x1B$",  "$B",     "+",       "-",       "a",       "Z",
      " ",      "\r\n",   "@(",      "/",       "\x1B",    "0"};
  std::uniform_int_distribution<std::size_t> pick(
      0, sizeof kTokens / sizeof kTokens[0] - 1);
  std::string text;
  while (text.size() < length) text += kTokens[pick(rng)];
  text.resize(length);
  return text;
}

std::string random_text(std::mt19937& rng, const std::string& alphabet,
                        std::size_t length, int nul_one_in) {
  std::string text(length, 'a');
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> nul(0, nul_one_in);
  for (auto& c : text) {
    c = nul_one_in > 0 && nul(rng) == 0 ? '\0' : alphabet[pick(rng)];
  }
  return text;
}

using zenkode::detect::PairEvidence;

// The pair steps and the odd-high flag of the settled scan, position by
// position, as the plain routine takes them.
struct PlainPairs {
  PairEvidence st;

  void run(const u8* text, i32 from, i32 to) {
    for (i32 i = from; i < to; ++i) {
      const u8* p = text + i;
      if (i % 2 == 1 && p[0] >= 0xA0 && p[0] <= 0xF7) st.odd_high = true;
      if (st.utf8_skip > 0) {
        --st.utf8_skip;
        continue;
      }
      if (p[0] >= 0xC0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        ++st.utf8;
        st.utf8_skip = 2;
        continue;
      }
      if (st.sjis_skip) {
        st.sjis_skip = false;
        continue;
      }
      const bool lead = (p[0] >= 0x81 && p[0] <= 0x9F) || p[0] >= 0xE0;
      const bool trail = p[1] >= 0x40 && p[1] != 0x7F;
      if (lead && p[0] <= 0xFC && trail && p[1] <= 0xFC) {
        ++st.sjis;
        st.sjis_skip = true;
        continue;
      }
      if (st.euc_skip) {
        st.euc_skip = false;
        continue;
      }
      if (p[0] >= 0xA1 && p[0] <= 0xFE && p[1] >= 0xA1 && p[1] <= 0xFE) {
        ++st.euc;
        st.euc_skip = true;
      }
    }
  }
};

bool operator==(const PairEvidence& a, const PairEvidence& b) {
  return a.utf8_skip == b.utf8_skip && a.sjis_skip == b.sjis_skip &&
         a.euc_skip == b.euc_skip && a.utf8 == b.utf8 && a.sjis == b.sjis &&
         a.euc == b.euc && a.odd_high == b.odd_high;
}

std::string show(const PairEvidence& s) {
  return "skips " + std::to_string(s.utf8_skip) + "/" +
         std::to_string(s.sjis_skip) + "/" + std::to_string(s.euc_skip) +
         " counts " + std::to_string(s.utf8) + "/" + std::to_string(s.sjis) +
         "/" + std::to_string(s.euc) + " odd-high " +
         std::to_string(s.odd_high);
}

// How far each tier's kernels must take their stretch, by the last blocks
// they take (the wider tiers end with the sse2 tier's): a kernel stops only
// where fewer than `need` bytes are left from its position, or where the
// `block` positions from there (for the settled stretch: their bytes and
// the byte after them) hold one that needs the plain steps. The sse tier's
// 7-bit blocks take the positions up to such a one; the portable UCS-2
// kernel goes a code unit at a time from even positions only.
struct Blocks {
  i32 block;
  i32 need;
};

struct Reach {
  Isa isa;
  Blocks settled;
  Blocks seven_bit;
  Blocks ucs2;
  bool ucs2_from_even_only;
};

constexpr Reach kReaches[] = {
    {Isa::portable, {8, 10}, {8, 11}, {2, 3}, true},
    {Isa::sse2, {16, 18}, {1, 19}, {16, 17}, false},
    {Isa::sse4, {16, 18}, {1, 19}, {16, 17}, false},
    {Isa::avx2, {16, 18}, {1, 19}, {16, 17}, false},
    {Isa::avx512, {16, 18}, {1, 19}, {16, 17}, false},
};

const Reach& reach_of(Isa isa) {
  for (const Reach& r : kReaches) {
    if (r.isa == isa) return r;
  }
  ADD_FAILURE() << "no reach given for " << zenkode::isa::name(isa);
  return kReaches[0];
}

class DetectKernels : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(GetParam());
    }
  }
  const zenkode::Implementation& kernels() const {
    return zenkode::implementation(GetParam());
  }
  const char* tier() const { return zenkode::isa::name(GetParam()); }
};

// Whether a NUL lies among bytes from .. to of the text.
bool nul_among(const std::string& text, i32 from, i32 to) {
  for (i32 k = from; k <= to && k < static_cast<i32>(text.size()); ++k) {
    if (text[static_cast<std::size_t>(k)] == '\0') return true;
  }
  return false;
}

// Every start state, start position parity, alphabet and some NULs: the
// settled kernels move the state and counts exactly as the plain steps,
// never take a position with a NUL byte, and stop only where their next
// block would hold one or run past the text.
TEST_P(DetectKernels, SettledFollowsThePlainSteps) {
  const Blocks settled = reach_of(GetParam()).settled;
  std::mt19937 rng(9);
  for (const auto& alphabet : kAlphabets) {
    for (int round = 0; round < 200; ++round) {
      const int nul_one_in = round % 4 == 0 ? 3000 : 0;
      const std::string text =
          random_text(rng, alphabet.bytes, 70 + round * 7 % 900, nul_one_in);
      const auto guarded = zktest::GuardedText::unterminated(text);
      const auto* p = reinterpret_cast<const u8*>(guarded.chars());
      const i32 length = static_cast<i32>(text.size());
      PairEvidence start;
      start.utf8_skip = static_cast<u32>(round % 3);
      start.sjis_skip = round / 3 % 2 == 1;
      start.euc_skip = round / 6 % 2 == 1;
      start.utf8 = 5;
      start.sjis = 6;
      start.euc = 7;
      const i32 from = round % 5;
      PairEvidence found = start;
      const i32 end = kernels().detect_settled(p, from, length, found);
      const auto where = [&] {
        return std::string(tier()) + ", " + alphabet.name + ", round " +
               std::to_string(round) + ", from " + std::to_string(from) +
               " to " + std::to_string(end);
      };
      ASSERT_GE(end, from) << where();
      // Positions from .. end - 1 read bytes from .. end.
      ASSERT_FALSE(end > from && nul_among(text, from, end)) << where();
      ASSERT_TRUE(length - end < settled.need ||
                  nul_among(text, end, end + settled.block))
          << where() << ": stopped short";
      PlainPairs plain{start};
      plain.run(p, from, end);
      ASSERT_TRUE(found == plain.st) << where() << ": kernel " << show(found)
                                     << ", plain " << show(plain.st);
    }
  }
}

// The 7-bit kernels stop at the first NUL, byte above 0x7F or (when asked)
// '+', or before it, and count the designations before where they stop.
TEST_P(DetectKernels, SevenBitStopsAndCountsAsThePlainSteps) {
  const Blocks seven_bit = reach_of(GetParam()).seven_bit;
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    std::string text = random_tokens(rng, 20 + round * 13 % 700);
    // One stopping byte, late or never.
    std::uniform_int_distribution<std::size_t> at(0, text.size() * 2);
    const std::size_t stop_at = at(rng);
    if (stop_at < text.size()) text[stop_at] = "\x00\x80\xC3"[round % 3];
    const bool plus_stops = round % 2 == 0;
    const auto guarded = zktest::GuardedText::unterminated(text);
    const auto* p = reinterpret_cast<const u8*>(guarded.chars());
    const i32 length = static_cast<i32>(text.size());
    // The first stopping position.
    i32 stop = 0;
    while (stop + 1 < length) {
      const u8* q = p + stop;
      if (q[0] == 0 || q[1] == 0 || q[0] > 0x7F ||
          (plus_stops && q[0] == '+')) {
        break;
      }
      ++stop;
    }
    const i32 from = round % 3 < stop ? round % 3 : 0;
    i32 escapes = 3;
    const i32 end =
        kernels().detect_seven_bit(p, from, length, plus_stops, escapes);
    const std::string where =
        std::string(tier()) + ", round " + std::to_string(round) + ", stop " +
        std::to_string(stop) + ", end " + std::to_string(end);
    ASSERT_GE(end, from) << where;
    ASSERT_LE(end, stop) << where;
    ASSERT_TRUE(length - end < seven_bit.need || stop < end + seven_bit.block)
        << where << ": stopped short";
    i32 expected_escapes = 3;
    for (i32 i = from; i < end; ++i) {
      const u8* q = p + i;
      if (q[0] == 0x1B && q[1] == '$' &&
          (q[2] == '@' || q[2] == 'B' ||
           (q[2] == '(' && (q[3] == 'O' || q[3] == 'P')))) {
        ++expected_escapes;
      }
    }
    ASSERT_EQ(escapes, expected_escapes) << where;
  }
}

// The UCS-2 kernels count the line breaks of the positions they take and
// stop before the first U+0000 unit or odd-high byte, from either parity.
TEST_P(DetectKernels, Ucs2StopsAndCountsAsThePlainSteps) {
  const Reach& reach = reach_of(GetParam());
  std::mt19937 rng(17);
  for (int round = 0; round < 400; ++round) {
    const std::string text =
        random_units(rng, kAlphabets.back().bytes, 20 + round * 11 % 900,
                     round % 2 == 0 ? 200 : 5000);
    const auto guarded = zktest::GuardedText::unterminated(text);
    const auto* p = reinterpret_cast<const u8*>(guarded.chars());
    const i32 length = static_cast<i32>(text.size());
    const i32 from = round % 3;
    // Whether position i makes the text binary.
    const auto binary = [&](i32 i) {
      return i % 2 == 0 ? p[i] == 0 && p[i + 1] == 0
                        : p[i] >= 0xA0 && p[i] <= 0xF7;
    };
    i32 stop = from;
    while (stop + 1 < length && !binary(stop)) ++stop;
    i32 breaks = 7;
    const i32 end = kernels().detect_ucs2(p, from, length, breaks);
    const std::string where =
        std::string(tier()) + ", round " + std::to_string(round) + ", from " +
        std::to_string(from) + ", stop " + std::to_string(stop) + ", end " +
        std::to_string(end);
    ASSERT_GE(end, from) << where;
    ASSERT_LE(end, stop) << where;
    if (reach.ucs2_from_even_only && from % 2 != 0) {
      ASSERT_EQ(end, from) << where;
    } else {
      ASSERT_TRUE(length - end < reach.ucs2.need ||
                  stop < end + reach.ucs2.block)
          << where << ": stopped short";
    }
    i32 expected_breaks = 7;
    for (i32 i = from; i < end; ++i) {
      if (i % 2 == 0 && (p[i] == '\r' || p[i] == '\n') && p[i + 1] == 0) {
        ++expected_breaks;
      }
    }
    ASSERT_EQ(breaks, expected_breaks) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, DetectKernels,
                         testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

// The whole routine, on whatever this machine offers, against the
// reference: long texts that switch between the alphabets, every length
// near the ends of the wide blocks.
TEST(DetectOnEveryTier, LongTextsDetectAsTheReference) {
  std::mt19937 rng(13);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::uniform_int_distribution<std::size_t> which(0, kAlphabets.size() - 1);
    std::uniform_int_distribution<std::size_t> stretch(1, 300);
    // Every fourth text is mostly UCS-2, which needs a NUL early on.
    const bool ucs2 = round % 4 == 1;
    while (text.size() < 1500) {
      const Alphabet& a =
          ucs2 && rng() % 4 != 0 ? kAlphabets.back() : kAlphabets[which(rng)];
      text += a.name == kAlphabets.back().name
                  ? random_units(rng, a.bytes,
                                 ucs2 ? stretch(rng) * 4 : stretch(rng), 3000)
                  : random_text(rng, a.bytes, stretch(rng),
                                round % 8 == 0 ? 2000 : 0);
    }
    const auto guarded = zktest::GuardedText::bytes(text);
    const auto* p = reinterpret_cast<const u8*>(guarded.chars());
    for (const zenkode::Isa isa : zenkode::kAllIsas) {
      if (!zenkode::isa::runs(isa)) continue;
      for (i32 length = 60; length <= static_cast<i32>(text.size()) + 1;
           length += length < 200 ? 1 : 61) {
        ASSERT_EQ(zenkode::kanji_code_type(p, length, isa),
                  zenkode::reference::kanji_code_type(p, length))
            << zenkode::isa::name(isa) << ", round " << round << ", length "
            << length;
      }
    }
  }
}

// Texts whose counts tie, so that one pair counted too many or too few
// changes the decision: a random settled text, then ASCII, which clears the
// skips, then as many UTF-8, Shift_JIS and EUC characters as bring the
// three counts level, or one of them one ahead. Long NUL-free stretches
// like these are where the sse2 tier walks four chains at once.
TEST(DetectOnEveryTier, CountsTieOnEveryTier) {
  std::mt19937 rng(19);
  const int winner[3] = {KC_UTF8, KC_SJIS, KC_EUC};
  const std::string extra[3] = {
      "\xE3\x81\x82"
      "a",
      "\x83\x65"
      "a",
      "\xB4\xC1"
      "a"};
  for (int round = 0; round < 200; ++round) {
    // The first byte is 8-bit: it stands alone, and the rest is settled.
    std::string body = "\x81";
    std::uniform_int_distribution<std::size_t> which(0, 4);
    std::uniform_int_distribution<std::size_t> stretch(1, 200);
    const std::size_t size = 100 + static_cast<std::size_t>(round) * 37 % 3000;
    while (body.size() < size) {
      body += random_text(rng, kAlphabets[which(rng)].bytes, stretch(rng), 0);
    }
    body += "aa";
    PlainPairs plain{};
    plain.run(reinterpret_cast<const u8*>(body.data()), 1,
              static_cast<i32>(body.size()));
    const i32 counts[3] = {plain.st.utf8, plain.st.sjis, plain.st.euc};
    const i32 level = std::max({counts[0], counts[1], counts[2]});
    for (int ahead = -1; ahead < 3; ++ahead) {
      std::string text = body;
      for (int k = 0; k < 3; ++k) {
        for (i32 n = counts[k]; n < level + (k == ahead ? 1 : 0); ++n) {
          text += extra[k];
        }
      }
      const auto guarded = zktest::GuardedText::bytes(text);
      const auto* p = reinterpret_cast<const u8*>(guarded.chars());
      const i32 length = static_cast<i32>(text.size());
      const i32 expected = zenkode::reference::kanji_code_type(p, length);
      ASSERT_EQ(expected, ahead < 0 ? KC_UNKNOWN : winner[ahead])
          << "round " << round;
      for (const zenkode::Isa isa : zenkode::kAllIsas) {
        if (!zenkode::isa::runs(isa)) continue;
        ASSERT_EQ(zenkode::kanji_code_type(p, length, isa), expected)
            << zenkode::isa::name(isa) << ", round " << round << ", ahead "
            << ahead;
      }
    }
  }
}

}  // namespace
