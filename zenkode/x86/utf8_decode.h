// UTF-8 to UCS-2 over whole aligned blocks of 32 bytes (AVX2) or 64 bytes
// (AVX-512), for codecs/utf8.cpp. Call a routine only on a tier that has
// its instructions (Isa::avx2, Isa::avx512).
//
// They take only plain blocks: no terminator, no lead byte of four bytes or
// more, no 0xC0 or 0xE0 (which may decode to 0 and end the text), every
// lead byte followed by exactly its continuation bytes and every
// continuation byte following its lead byte. Then every byte that is not a
// continuation byte begins one character, and the lenient decoder and the
// strict reading agree. Everything else is left to the caller's own steps.
//
// Each is a kernel pair of engine/sink.h: decode_*(in, dst, capacity)
// converts, count_*(in) counts. in must stand at the start of a character.
// Both stop inside the aligned block that they did not take (or, decoding,
// the first one whose units might not fit in capacity), so the caller knows
// that block from where they stopped. The routines read the aligned block
// that holds in, and the next one only when the block before it holds no
// terminator, so they may see bytes around the text but never outside the
// aligned blocks that hold part of it; nothing they give depends on those
// bytes.
#ifndef ZENKODE_UTF8_DECODE_WIDE_H
#define ZENKODE_UTF8_DECODE_WIDE_H

#include <cstddef>

#include "zenkode/engine/sink.h"
#include "zenkode/engine/tier.h"
#include "zenkode/internal.h"

#if defined(ZENKODE_SSE2)
namespace zenkode::utf8_wide {

// The characters of the plain blocks from in on: where they end and how
// many units they make.
ZENKODE_TARGET_AVX2 Step<u8> count_avx2(const u8* in) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> count_avx512(const u8* in) noexcept;

// Decodes the plain blocks from in on into dst while a block's most units
// (32 or 64) still fit in capacity. Stores only dst[0, units written),
// though the AVX2 routine may read the room it was given.
ZENKODE_TARGET_AVX2 Step<u8> decode_avx2(const u8* in, u16* dst,
                                         std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> decode_avx512(const u8* in, u16* dst,
                                             std::size_t capacity) noexcept;

}  // namespace zenkode::utf8_wide
#endif

#endif  // ZENKODE_UTF8_DECODE_WIDE_H
