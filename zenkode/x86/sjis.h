// Shift_JIS <-> UCS-2 over whole 64-byte blocks with AVX-512 (BW, VBMI,
// VBMI2) or 32-byte ones with AVX2, for the converters of unicode.cpp once
// isa::runs(Isa::avx512) or isa::runs(Isa::avx2) said yes.
//
// Each routine takes whole blocks from *in on and stops where the piecewise
// converter has to take over; it stores into dst only units of whole
// characters, contiguously from dst[0], while their count plus one block
// stays below room (so a terminator still fits), and returns how many it
// stored. With dst == nullptr it stores nothing, never stops for room and
// returns the count (the measuring pass). Results never depend on bytes
// past the terminator, though the aligned block holding it is read (see
// ascii.h).
#ifndef ZENKODE_SJIS_WIDE_H
#define ZENKODE_SJIS_WIDE_H

#include <cstddef>

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"

#if defined(ZENKODE_X86) && defined(ZENKODE_SSE2) && \
    defined(__x86_64__)
#define ZENKODE_SJIS_WIDE 1

namespace zenkode::sjis {

// Shift_JIS to UCS-2. Stops before the first character it does not take:
// the terminator, a lead byte the terminator cuts off, a half-width
// katakana, or the next block when the room is short. *retry is where the
// caller may call again: just past *in, or a block on when the room was
// short.
std::size_t to_ucs2_avx512(u16* dst, std::size_t room, const u8*& in,
                           const u8*& retry) noexcept;

// UCS-2 to Shift_JIS (units without a code become '?'). Stops at the
// terminator, or before a block when the room is short; takes nothing
// from a text at an odd address.
std::size_t from_ucs2_avx512(u8* dst, std::size_t room,
                             const u16*& in) noexcept;

// The same with AVX2, 32 bytes at a time.
std::size_t to_ucs2_avx2(u16* dst, std::size_t room, const u8*& in,
                         const u8*& retry) noexcept;
std::size_t from_ucs2_avx2(u8* dst, std::size_t room, const u16*& in) noexcept;

}  // namespace zenkode::sjis

#endif

#endif  // ZENKODE_SJIS_WIDE_H
