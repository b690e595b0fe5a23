// Shift_JIS <-> UCS-2 against the plain reference converters on texts built
// around the edges of the block paths: each text is placed at every offset
// of a 64-byte block, with bytes after the terminator that would change the
// result if they were taken, and is converted with the exact size and with
// room to spare (where whole blocks are written). Buffers are compared unit
// for unit, canary included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "reference/reference.h"
#include "zenkode/internal.h"

namespace {

using zenkode::i32;
using zenkode::u16;
using zenkode::u32;
using zenkode::u8;

template <typename Out, typename In, typename F, typename G>
void compare(F lib, G ref, const In* text, const std::string& what) {
  const i32 measured = lib(nullptr, text, 0);
  ASSERT_EQ(measured, ref(nullptr, text, 0)) << what;
  ASSERT_GE(measured, 0) << what;
  const u32 exact = static_cast<u32>(measured) + 1;
  for (const u32 size : {exact / 2, exact - 1, exact, exact + 70, exact + 300}) {
    std::vector<Out> a(size + 8, static_cast<Out>(0x5A5A));
    std::vector<Out> b(a);
    ASSERT_EQ(lib(a.data(), text, size), ref(b.data(), text, size))
        << what << " size " << size;
    ASSERT_EQ(a, b) << what << " size " << size;
  }
}

// Places `text` (terminated, then `after`) at every offset of a 64-byte
// block, stepping by `step` bytes, and compares the converters there.
template <typename Unit, typename Out, typename F, typename G>
void at_every_offset(const std::basic_string<Unit>& text,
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
    compare<Out>(lib, ref, p,
                 "length " + std::to_string(text.size()) + " shift " +
                     std::to_string(shift));
    if (testing::Test::HasFatalFailure()) return;
  }
}

void check_sjis(const std::string& text) {
  static const std::string after = "\x82\xA0\x81\xDE" + std::string(70, 'z');
  at_every_offset<char, u16>(
      text, after, 1,
      [](u16* out, const char* in, u32 size) {
        return zenkode::sjis_to_unicode(out, reinterpret_cast<const u8*>(in),
                                        size);
      },
      [](u16* out, const char* in, u32 size) {
        return zenkode::reference::sjis_to_unicode(
            out, reinterpret_cast<const u8*>(in), size);
      });
}

void check_ucs2(const std::u16string& text) {
  static const std::u16string after = u"\x3042z\xFF76" + std::u16string(40, 'z');
  at_every_offset<char16_t, u8>(
      text, after, 2,
      [](u8* out, const char16_t* in, u32 size) {
        return zenkode::unicode_to_sjis(out, reinterpret_cast<const u16*>(in),
                                        size);
      },
      [](u8* out, const char16_t* in, u32 size) {
        return zenkode::reference::unicode_to_sjis(
            out, reinterpret_cast<const u16*>(in), size);
      });
}

// Something that ends a block path's run, or moves the character
// boundaries, placed at every position of a text of double-byte characters
// and ASCII.
TEST(SjisWide, SjisToUnicodeAroundEveryBlockEdge) {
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
  const std::string fillers[] = {"\x82\xA0", "\x88\x9F\x82\xA0" "a", "ab"};
  for (const std::string& filler : fillers) {
    for (const std::string& event : events) {
      for (unsigned at = 0; at < 140; at += 3) {
        std::string text;
        while (text.size() < at) text += filler;
        text += event;
        std::string tail;
        while (tail.size() < 70) tail += filler;
        check_sjis(text);
        check_sjis(text + tail);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Long runs of lead-range bytes, whose parity decides every boundary, at
// every length and position.
TEST(SjisWide, SjisToUnicodeLongLeadRuns) {
  for (unsigned ascii = 0; ascii < 3; ++ascii) {
    for (unsigned run = 1; run < 150; run += 1) {
      std::string text(ascii, 'a');
      text += std::string(run, '\x81');
      text += "\x40\x82\xA0";
      check_sjis(text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SjisWide, UnicodeToSjisAroundEveryBlockEdge) {
  const std::u16string events[] = {
      u"",                    // the text runs into the terminator
      u"\xFF76\xFF9E",        // half-width katakana: one byte each
      u"\x00A5\x203E",        // yen sign, overline
      u"\x0100\xD800\xFFFF",  // no Shift_JIS code: '?'
      u"\x0080\x00FF",        // just above ASCII
  };
  const std::u16string fillers[] = {u"\x3042", u"\x3042\x4E9C" u"a", u"ab"};
  for (const std::u16string& filler : fillers) {
    for (const std::u16string& event : events) {
      for (unsigned at = 0; at < 70; at += 1) {
        std::u16string text;
        while (text.size() < at) text += filler;
        text += event;
        std::u16string tail;
        while (tail.size() < 40) tail += filler;
        check_ucs2(text);
        check_ucs2(text + tail);
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
