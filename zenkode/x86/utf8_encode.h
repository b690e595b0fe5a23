// UCS-2 to UTF-8 with AVX2 or AVX-512, in whole blocks of units (see cpu.h
// for how these are chosen). Each unit is its own sequence of one to three
// bytes; the caller goes on with the narrower paths where these stop.
//
// All of them read only aligned blocks of 16, 32 or 64 bytes from in on
// (in must be 16-aligned), so they may look at units past the terminator
// inside the block that holds it, never past it (an aligned block never
// crosses a page); what they return never depends on those units.
#ifndef ZENKODE_UTF8_ENCODE_WIDE_H
#define ZENKODE_UTF8_ENCODE_WIDE_H

#include <cstddef>

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"

#if defined(ZENKODE_X86)
namespace zenkode::utf8_wide {

// The bytes that the units from in on take, in blocks of 8 units up to a
// 64-byte boundary and of 32 from there, up to the first block that holds
// the terminator; moves in past them.
ZENKODE_TARGET_AVX2 std::size_t measure_avx2(const u16*& in) noexcept;

// Encodes whole blocks of 16 units from in on, at most `blocks` of them,
// up to the first block that holds the terminator, into dst (room for 48
// bytes a block); moves in past them and returns the bytes written. It
// stores nothing at or past dst plus that count.
ZENKODE_TARGET_AVX2 std::size_t encode_avx2(u8* dst, const u16*& in,
                                            std::size_t blocks) noexcept;

#if defined(__x86_64__)
#define ZENKODE_UTF8_WIDE_512 1
// The same with AVX-512 (VBMI2). Measuring takes blocks of 8 units up to
// a 64-byte boundary, then of 32. Encoding takes blocks of 16 units from a
// 32-byte boundary on: where in is not on one, the first block is the 8
// units up to it, and the last one of the `blocks` is then 8 units too, so
// that 16 * `blocks` units are taken unless the terminator comes first.
ZENKODE_TARGET_AVX512 std::size_t measure_avx512(const u16*& in) noexcept;
ZENKODE_TARGET_AVX512 std::size_t encode_avx512(u8* dst, const u16*& in,
                                                std::size_t blocks) noexcept;
#endif

}  // namespace zenkode::utf8_wide
#endif

#endif  // ZENKODE_UTF8_ENCODE_WIDE_H
