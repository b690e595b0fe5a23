// UTF-8 to UCS-2 over whole aligned blocks of 32 bytes (AVX2) or 64 bytes
// (AVX-512), for utf8.cpp. Call a routine only after isa::runs(Isa::avx2) or
// isa::runs(Isa::avx512) said yes.
//
// They take only plain blocks: no terminator, no lead byte of four bytes or
// more, no 0xC0 or 0xE0 (which may decode to 0 and end the text), every
// lead byte followed by exactly its continuation bytes and every
// continuation byte following its lead byte. Then every byte that is not a
// continuation byte begins one character, and the lenient decoder and the
// strict reading agree. Everything else is left to the caller's own steps.
//
// in must stand at the start of a character. The routines read the aligned
// block that holds in, and the next one only when the block before it
// holds no terminator, so they may see bytes around the text but never
// outside the aligned blocks that hold part of it; nothing they give
// depends on those bytes.
#ifndef ZENKODE_UTF8_DECODE_WIDE_H
#define ZENKODE_UTF8_DECODE_WIDE_H

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"

namespace zenkode::utf8_wide {

#if defined(ZENKODE_X86)
// Counts the characters of the plain blocks from in on into chars, moves in
// past them and returns the base of the block it stopped at.
const u8* count_avx2(const u8*& in, std::uint64_t& chars) noexcept;
const u8* count_avx512(const u8*& in, std::uint64_t& chars) noexcept;

// Decodes the plain blocks from in on into dst while a block's most units
// (32 or 64) still fit below limit, moves in past them and returns the
// units written. stop receives the base of the block that was not taken,
// or null when the room ran out first. Stores only dst[0, units written),
// though the AVX2 routine may read the room it was given.
std::size_t decode_avx2(u16* dst, std::size_t limit, const u8*& in,
                        const u8*& stop) noexcept;
std::size_t decode_avx512(u16* dst, std::size_t limit, const u8*& in,
                          const u8*& stop) noexcept;
#endif

}  // namespace zenkode::utf8_wide

#endif  // ZENKODE_UTF8_DECODE_WIDE_H
