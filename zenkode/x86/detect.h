// The long stretches of the detection scan, 64 positions at a time with
// AVX2 or AVX-512: the 7-bit stretch before the first byte above 0x7F, the
// settled stretch past the first byte above 0x80 and before any NUL, where
// only the pair tests and the odd-high flag are left, and the UCS-2 stretch
// past the first NUL. The settled stretch also with SSE2, for the sse tier.
// codecs/detect.cpp runs everything else and calls these only on the tiers
// that have the instructions (zenkode/engine/isa.h).
//
// The kernels' contract is simpler than the converters' (detection writes
// nothing): each takes the text, the first position to do and the length,
// moves the state it is given over whole blocks of 64 positions for as long
// as a block may be taken, and returns the first position it did not do,
// from which the caller's plain steps go on. A block is refused, with
// nothing of it counted, when it needs a rule the kernel does not apply
// (see each one) or bytes past those it may read. The first position lies
// in 0 .. length, and every bound is written as the bytes left from a
// position (length - i >= n): i + n would overflow for a length near
// INT32_MAX and let a block run past the text.
//
// Built for 32-bit and 64-bit x86 alike: the 64-bit masks go through
// engine/bits.h.
#ifndef ZENKODE_DETECT_WIDE_H
#define ZENKODE_DETECT_WIDE_H

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/codecs/detect_masks.h"
#include "zenkode/internal.h"

#if defined(ZENKODE_X86)
#define ZENKODE_DETECT_WIDE 1

namespace zenkode::detect_wide {

// The settled scan of the positions from i on, 64 at a time, as long as
// bytes up to position + 65 lie inside the text (length - i >= 66) and the
// 64 positions and the byte after them hold no NUL. Returns the first
// position not done.
i32 settled_sse2(const u8* text, i32 i, i32 length, Pairs& st) noexcept;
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

// The UCS-2 scan of the positions from i on (past the first NUL, no
// odd-high byte so far), as long as bytes up to position + 64 lie inside
// the text (length - i >= 65). Past a NUL a position only adds a UCS-2
// line break (CR or LF, then NUL, at an even position) to line_breaks;
// stops at the block that holds a U+0000 unit (NUL NUL at an even
// position) or a byte 0xA0-0xF7 at an odd position, which make the text
// binary, and returns its first position.
i32 ucs2_avx2(const u8* text, i32 i, i32 length, i32& line_breaks) noexcept;
i32 ucs2_avx512(const u8* text, i32 i, i32 length, i32& line_breaks) noexcept;

}  // namespace zenkode::detect_wide

#endif
#endif  // ZENKODE_DETECT_WIDE_H
