// Shift_JIS <-> UCS-2 over whole 64-byte blocks with AVX-512 (BW, VBMI,
// VBMI2) or 32-byte ones with AVX2, for the converters of unicode.cpp once
// the tier they were given is avx512 or avx2. Built into every x86 library,
// 32-bit included, each function for its own instruction set.
//
// Each direction is a kernel pair of engine/sink.h's contract: convert()
// takes whole characters from in on into dst, never more than capacity
// units (it stops before a block whose units might not fit), and count()
// is the same walk without stores. They return where they stopped and the
// units written (or counted). Results never depend on bytes past the
// terminator, though the aligned block holding it is read (see ascii.h).
#ifndef ZENKODE_SJIS_WIDE_H
#define ZENKODE_SJIS_WIDE_H

#include <cstddef>

#include "zenkode/codecs/sjis_char.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/tier.h"
#include "zenkode/internal.h"

#if defined(ZENKODE_X86) && defined(ZENKODE_SSE2)
#define ZENKODE_SJIS_WIDE 1

#include "zenkode/engine/sink.h"

namespace zenkode::sjis {

// Shift_JIS to UCS-2. Stops before the first character it does not take
// (stops_kernel() below), or before a block when the room is short.
Step<u8> to_ucs2_avx512(const u8* in, u16* dst, std::size_t capacity) noexcept;
Step<u8> count_to_ucs2_avx512(const u8* in) noexcept;
Step<u8> to_ucs2_avx2(const u8* in, u16* dst, std::size_t capacity) noexcept;
Step<u8> count_to_ucs2_avx2(const u8* in) noexcept;

// UCS-2 to Shift_JIS (units without a code become '?'). Stops at the
// terminator, or before a block when the room is short; takes nothing
// from a text at an odd address.
Step<u16> from_ucs2_avx512(const u16* in, u8* dst,
                           std::size_t capacity) noexcept;
Step<u16> count_from_ucs2_avx512(const u16* in) noexcept;
Step<u16> from_ucs2_avx2(const u16* in, u8* dst, std::size_t capacity) noexcept;
Step<u16> count_from_ucs2_avx2(const u16* in) noexcept;

// Whether the Shift_JIS kernels stop at p whatever the room: at the
// terminator, a lead byte the terminator cuts off, or a half-width
// katakana (which may merge with the sound mark after it). p is a
// character boundary.
inline bool stops_kernel(const u8* p) noexcept {
  const u32 b = p[0];
  return b == 0 || is_hankana(b) || (is_lead(b) && p[1] == 0);
}

}  // namespace zenkode::sjis

#endif

#endif  // ZENKODE_SJIS_WIDE_H
