// Shift_JIS <-> UCS-2 against the plain reference converters on texts built
// around the edges of the block paths: each text is placed at every offset
// of a 64-byte block, with bytes after the terminator that would change the
// result if they were taken, and is converted on every tier this processor
// runs, with the exact size and with room to spare (where whole blocks are
// written). Buffers are compared unit for unit, canary included.
//
// The kernels of every tier this processor runs (engine/implementation.h)
// are also held to their own contract (engine/kernel.h) on the same texts:
// what they take is what the reference makes of it, they stop only where
// they must (or, converting, where a block might not fit in the capacity)
// and say why, and they store nothing past what they report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"
#include "zenkode/chars/sjis_kana.h"
#include "zenkode/chars/sjis_char.h"

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u16;
using zenkode::u32;
using zenkode::u8;

template <typename Out, typename In, typename F, typename G>
void compare(Isa isa, F lib, G ref, const In* text, const std::string& where) {
  const i32 expected = ref(nullptr, text, 0);
  ASSERT_GE(expected, 0) << where;
  const std::string what = where + " on " + zenkode::isa::name(isa);
  ASSERT_EQ(lib(nullptr, text, 0, isa), expected) << what;
  const u32 exact = static_cast<u32>(expected) + 1;
  for (const u32 size :
       {exact / 2, exact - 1, exact, exact + 70, exact + 300}) {
    std::vector<Out> a(size + 8, static_cast<Out>(0x5A5A));
    std::vector<Out> b(a);
    ASSERT_EQ(lib(a.data(), text, size, isa), ref(b.data(), text, size))
        << what << " size " << size;
    ASSERT_EQ(a, b) << what << " size " << size;
  }
}

// A tier's kernel pair.
template <typename In, typename Out>
struct Kernel {
  Isa isa;
  zenkode::Step<In> (*convert)(const In*, Out*, std::size_t) noexcept;
  zenkode::Step<In> (*count)(const In*) noexcept;
  // The most units one block may write: convert() stops before a block
  // when fewer than this are left of its capacity.
  std::size_t block;
};

std::size_t block_units(Isa isa) {
  switch (isa) {
    case Isa::avx512:
      return 64;
    case Isa::avx2:
      return 32;
    case Isa::sse2:
    case Isa::sse4:
      return 16;
    default:
      return 1;
  }
}

Kernel<u8, u16> to_ucs2_of(Isa isa) {
  const auto& k = zenkode::implementation(isa).sjis_to_ucs2;
  return {isa, k.convert, k.count, block_units(isa)};
}

Kernel<u16, u8> from_ucs2_of(Isa isa) {
  const auto& k = zenkode::implementation(isa).ucs2_to_sjis;
  return {isa, k.convert, k.count, block_units(isa)};
}

// The capacities tried: none, around one and two blocks, and around the
// count.
std::vector<std::size_t> capacities(std::size_t count) {
  return {0,     1,          32,         64,         65,         count / 2,
          count, count + 31, count + 32, count + 63, count + 64, count + 199};
}

// Runs the Shift_JIS text p through one kernel pair: counting, and into
// every capacity.
void check_kernel(const Kernel<u8, u16>& kernel, const u8* p,
                  const std::string& where) {
  const std::string what = where + " " + zenkode::isa::name(kernel.isa);
  const zenkode::Step<u8> count = kernel.count(p);
  const u8* const counted_to = count.in;
  const std::size_t counted = count.written;
  // At the end of the text, or before what the converter takes itself:
  // half-width katakana.
  const u32 b0 = counted_to[0];
  if (count.stop == zenkode::Stop::end) {
    ASSERT_TRUE(b0 == 0 || (zenkode::sjis::is_lead(b0) && counted_to[1] == 0))
        << what << ": stopped at " << b0;
  } else {
    ASSERT_EQ(count.stop, zenkode::Stop::character) << what;
    ASSERT_TRUE(zenkode::sjis::is_hankana(b0)) << what << ": stopped at " << b0;
  }
  // Where characters begin in what it took.
  std::vector<const u8*> starts;
  for (const u8* q = p; q < counted_to;) {
    starts.push_back(q);
    unsigned bytes = 1;
    if (zenkode::sjis::is_lead(*q)) {
      bytes = 2;
    } else if (zenkode::sjis::is_hankana(*q)) {
      zenkode::sjis::widen_kana(*q, q[1], bytes);
    }
    q += bytes;
  }
  starts.push_back(counted_to);
  ASSERT_EQ(counted, starts.size() - 1) << what;
  const std::string prefix(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(counted_to - p));
  std::vector<u16> expected(counted + 1);
  ASSERT_EQ(zenkode::reference::sjis_to_unicode(
                expected.data(), reinterpret_cast<const u8*>(prefix.c_str()),
                static_cast<u32>(counted + 1)),
            static_cast<i32>(counted))
      << what;
  for (const std::size_t capacity : capacities(counted)) {
    std::vector<u16> out(capacity + 80, 0x5A5A);
    const zenkode::Step<u8> step = kernel.convert(p, out.data(), capacity);
    const std::size_t n = step.written;
    ASSERT_LE(n, counted) << what << " capacity " << capacity;
    ASSERT_LE(n, capacity) << what << " capacity " << capacity;
    ASSERT_EQ(step.in, starts[n]) << what << " capacity " << capacity;
    if (capacity >= counted + kernel.block) {
      ASSERT_EQ(n, counted) << what << " capacity " << capacity;
      ASSERT_EQ(step.stop, count.stop) << what << " capacity " << capacity;
    } else if (n < counted) {
      ASSERT_EQ(step.stop, zenkode::Stop::room)
          << what << " capacity " << capacity;
    }
    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + n, out.begin()))
        << what << " capacity " << capacity;
    ASSERT_TRUE(std::all_of(out.begin() + n, out.end(),
                            [](u16 u) { return u == 0x5A5A; }))
        << what << " capacity " << capacity;
  }
}

// The same for a UCS-2 text and a kernel pair to Shift_JIS, which takes
// all of it up to the terminator.
void check_kernel(const Kernel<u16, u8>& kernel, const u16* p,
                  const std::string& where) {
  const std::string what = where + " " + zenkode::isa::name(kernel.isa);
  const zenkode::Step<u16> count = kernel.count(p);
  const std::size_t counted = count.written;
  ASSERT_EQ(*count.in, 0) << what;
  ASSERT_EQ(count.stop, zenkode::Stop::end) << what;
  std::vector<u8> expected(counted + 1);
  ASSERT_EQ(zenkode::reference::unicode_to_sjis(expected.data(), p,
                                                static_cast<u32>(counted + 1)),
            static_cast<i32>(counted))
      << what;
  for (const std::size_t capacity : capacities(counted)) {
    std::vector<u8> out(capacity + 80, 0x5A);
    const zenkode::Step<u16> step = kernel.convert(p, out.data(), capacity);
    const std::size_t n = step.written;
    std::size_t bytes = 0;
    for (const u16* q = p; q < step.in; ++q) {
      bytes += zenkode::reference::ucs2_to_sjis(*q) > 0xFF ? 2 : 1;
    }
    ASSERT_EQ(n, bytes) << what << " capacity " << capacity;
    ASSERT_LE(n, capacity) << what << " capacity " << capacity;
    if (capacity >= counted + kernel.block) {
      ASSERT_EQ(step.in, count.in) << what << " capacity " << capacity;
    }
    ASSERT_EQ(step.stop,
              step.in == count.in ? zenkode::Stop::end : zenkode::Stop::room)
        << what << " capacity " << capacity;
    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + n, out.begin()))
        << what << " capacity " << capacity;
    ASSERT_TRUE(
        std::all_of(out.begin() + n, out.end(), [](u8 b) { return b == 0x5A; }))
        << what << " capacity " << capacity;
  }
}

// Places `text` (terminated, then `after`) at every offset of a 64-byte
// block, stepping by `step` bytes, and compares the converters there.
template <typename Unit, typename Out, typename F, typename G>
void at_every_offset(Isa isa, const std::basic_string<Unit>& text,
                     const std::basic_string<Unit>& after, unsigned step, F lib,
                     G ref) {
  std::vector<u8> storage((text.size() + after.size()) * sizeof(Unit) + 256);
  const auto aligned = (reinterpret_cast<std::uintptr_t>(storage.data()) + 63) &
                       ~std::uintptr_t{63};
  for (unsigned shift = 0; shift < 64; shift += step) {
    auto* p = reinterpret_cast<Unit*>(aligned + shift);
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    std::copy(after.begin(), after.end(), p + text.size() + 1);
    const std::string what = "length " + std::to_string(text.size()) +
                             " shift " + std::to_string(shift);
    compare<Out>(isa, lib, ref, p, what);
    if constexpr (sizeof(Unit) == 1) {
      check_kernel(to_ucs2_of(isa), reinterpret_cast<const u8*>(p), what);
    } else {
      check_kernel(from_ucs2_of(isa), reinterpret_cast<const u16*>(p), what);
    }
    if (testing::Test::HasFatalFailure()) return;
  }
}

void check_sjis(Isa isa, const std::string& text) {
  static const std::string after = "\x82\xA0\x81\xDE" + std::string(70, 'z');
  at_every_offset<char, u16>(
      isa, text, after, 1,
      [](u16* out, const char* in, u32 size, Isa isa) {
        return zenkode::sjis_to_unicode(out, reinterpret_cast<const u8*>(in),
                                        size, isa);
      },
      [](u16* out, const char* in, u32 size) {
        return zenkode::reference::sjis_to_unicode(
            out, reinterpret_cast<const u8*>(in), size);
      });
}

void check_ucs2(Isa isa, const std::u16string& text) {
  static const std::u16string after =
      u"\x3042z\xFF76" + std::u16string(40, 'z');
  at_every_offset<char16_t, u8>(
      isa, text, after, 2,
      [](u8* out, const char16_t* in, u32 size, Isa isa) {
        return zenkode::unicode_to_sjis(out, reinterpret_cast<const u16*>(in),
                                        size, isa);
      },
      [](u8* out, const char16_t* in, u32 size) {
        return zenkode::reference::unicode_to_sjis(
            out, reinterpret_cast<const u16*>(in), size);
      });
}

// Each case on one tier: the converter, and the tier's kernels where it
// has them.
class SjisWide : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(GetParam());
    }
  }
};

// Something that ends a block path's run, or moves the character
// boundaries, placed at every position of a text of double-byte characters
// and ASCII.
TEST_P(SjisWide, SjisToUnicodeAroundEveryBlockEdge) {
  const std::string events[] = {
      "",                  // nothing: the text runs into the terminator
      "\xB6",              // half-width katakana
      "\xB6\xDE",          // with a voiced sound mark
      "\xCA\xDF",          // with a semi-voiced one
      "\xDE",              // a sound mark alone
      "\x81\x81\x81\x81",  // trail bytes in the lead range
      "\x81\x81\x81",      // a run of lead-range bytes of odd length
      "\x80\xA0\xFD\xFF",  // single bytes outside Shift_JIS
      "\x81\x20",          // a lead byte with a trail outside the range
      "\xF0\x40\xFC\xFC",  // plane 2
      "\x81",              // a lead byte the terminator cuts off (at the end)
  };
  const std::string fillers[] = {"\x82\xA0",
                                 "\x88\x9F\x82\xA0"
                                 "a",
                                 "ab"};
  for (const std::string& filler : fillers) {
    for (const std::string& event : events) {
      for (unsigned at = 0; at < 140; at += 3) {
        std::string text;
        while (text.size() < at) text += filler;
        text += event;
        std::string tail;
        while (tail.size() < 70) tail += filler;
        check_sjis(GetParam(), text);
        check_sjis(GetParam(), text + tail);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Long runs of lead-range bytes, whose parity decides every boundary, at
// every length and position.
TEST_P(SjisWide, SjisToUnicodeLongLeadRuns) {
  for (unsigned ascii = 0; ascii < 3; ++ascii) {
    for (unsigned run = 1; run < 150; run += 1) {
      std::string text(ascii, 'a');
      text += std::string(run, '\x81');
      text += "\x40\x82\xA0";
      check_sjis(GetParam(), text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_P(SjisWide, UnicodeToSjisAroundEveryBlockEdge) {
  const std::u16string events[] = {
      u"",                    // the text runs into the terminator
      u"\xFF76\xFF9E",        // half-width katakana: one byte each
      u"\x00A5\x203E",        // yen sign, overline
      u"\x0100\xD800\xFFFF",  // no Shift_JIS code: '?'
      u"\x0080\x00FF",        // just above ASCII
  };
  const std::u16string fillers[] = {u"\x3042",
                                    u"\x3042\x4E9C"
                                    u"a",
                                    u"ab"};
  for (const std::u16string& filler : fillers) {
    for (const std::u16string& event : events) {
      for (unsigned at = 0; at < 70; at += 1) {
        std::u16string text;
        while (text.size() < at) text += filler;
        text += event;
        std::u16string tail;
        while (tail.size() < 40) tail += filler;
        check_ucs2(GetParam(), text);
        check_ucs2(GetParam(), text + tail);
        if (HasFatalFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, SjisWide, testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

}  // namespace
