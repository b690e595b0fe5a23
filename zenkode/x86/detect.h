// The two long stretches of the detection scan, 64 positions at a time with
// AVX2 or AVX-512 (chosen at run time, see cpu.h): the 7-bit stretch before
// the first byte above 0x7F, and the settled stretch past the first byte
// above 0x80 and before any NUL, where only the pair tests and the odd-high
// flag are left. detect.cpp runs everything else.
//
// Only on x86-64: the kernels work on 64-bit masks.
#ifndef ZENKODE_DETECT_WIDE_H
#define ZENKODE_DETECT_WIDE_H

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"

#if defined(ZENKODE_X86) && defined(__x86_64__)
#define ZENKODE_DETECT_WIDE 1

namespace zenkode::detect_wide {

// What the settled stretch keeps: the skip state of the pair tests, the
// three counts and the odd-high flag.
struct Pairs {
  u32 utf8_skip;  // 0-2
  bool sjis_skip;
  bool euc_skip;
  i32 utf8;
  i32 sjis;
  i32 euc;
  bool odd_high;
};

// The settled scan of the positions from i on, 64 at a time, as long as
// bytes up to position + 65 lie inside the text (i + 66 <= length) and the
// 64 positions and the byte after them hold no NUL. Returns the first
// position not done.
i32 settled_avx2(const u8* text, i32 i, i32 length, Pairs& st) noexcept;
i32 settled_avx512(const u8* text, i32 i, i32 length, Pairs& st) noexcept;

// The 7-bit scan of the positions from i on (no byte above 0x7F so far, no
// NUL, not inside a UTF-7 run), as long as bytes up to position + 66 lie
// inside the text. There a position only counts a JIS designation, unless
// its first byte is NUL or above 0x7F, its second byte is NUL, or (when
// plus_stops, that is while the UTF-7 test runs) its first byte is '+'.
// Stops at the first such position and returns it.
i32 seven_bit_avx2(const u8* text, i32 i, i32 length, bool plus_stops,
                   i32& escapes) noexcept;
i32 seven_bit_avx512(const u8* text, i32 i, i32 length, bool plus_stops,
                     i32& escapes) noexcept;

}  // namespace zenkode::detect_wide

#endif
#endif  // ZENKODE_DETECT_WIDE_H
