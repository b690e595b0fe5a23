// The sse2 tier's kernels (see engine/kernel.h for their contract),
// compiled for its instruction set through target attributes.
#ifndef ZENKODE_X86_SSE2_KERNELS_H
#define ZENKODE_X86_SSE2_KERNELS_H

#include <cstddef>

#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/kernel.h"

namespace zenkode::sse2 {

// A converting kernel returns a Step holding the input position it reached, the units it wrote to
// dst and why it stopped.
ZENKODE_TARGET_SSE2 Step<u8> utf8_to_ucs2(const u8* in, u16* dst,
                                          std::size_t capacity) noexcept;
// The count kernels write nothing: Step's written is the number of output units the conversion
// would produce, such as characters for sjis_to_ucs2_count and bytes for ucs2_to_sjis_count.
ZENKODE_TARGET_SSE2 Step<u8> utf8_to_ucs2_count(const u8* in) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf8_count(const u16* in) noexcept;

// Works through the aligned 16-byte blocks that classify() accepts, and hands each rejected block,
// such as one with half-width katakana or the terminator, to plain::sjis_to_ucs2 up to that
// block's end.
ZENKODE_TARGET_SSE2 Step<u8> sjis_to_ucs2(const u8* in, u16* dst,
                                          std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u8> sjis_to_ucs2_count(const u8* in) noexcept;
// Text at an odd address goes wholly to the plain loop, and a non-ASCII block of 8 units is taken
// only while 16 bytes of room remain: with k = 10 and capacity 24, the plain loop converts that
// block exactly.
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_sjis(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_sjis_count(const u16* in) noexcept;

ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf7(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf7_count(const u16* in) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf7_strict(
    const u16* in, u8* dst, std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u16> ucs2_to_utf7_strict_count(const u16* in) noexcept;
ZENKODE_TARGET_SSE2 Step<u8> utf7_to_ucs2(const u8* in, u16* dst,
                                          std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE2 Step<u8> utf7_to_ucs2_count(const u8* in) noexcept;

// The run finders, which the wider tiers' tables share but for span.
ZENKODE_TARGET_SSE2 std::size_t span(const u8* p,
                                     const ByteRanges& set) noexcept;
// Counts bytes 0x01-0x7F from p and stops at the first other byte, the terminator included: for
// "ab" followed by 0x80 it returns 2.
ZENKODE_TARGET_SSE2 std::size_t ascii_run(const u8* p) noexcept;
ZENKODE_TARGET_SSE2 std::size_t ascii_run16(const u16* p) noexcept;
ZENKODE_TARGET_SSE2 std::size_t sjis_run(const u8* p,
                                         const ByteRanges& leads) noexcept;

// Encoding detection's stretches (see engine/implementation.h); the wider
// tiers' kernels finish theirs with these.
ZENKODE_TARGET_SSE2 i32 detect_seven_bit(const u8* text, i32 i, i32 length,
                                         bool plus_stops,
                                         i32& escapes) noexcept;
ZENKODE_TARGET_SSE2 i32 detect_settled(const u8* text, i32 i, i32 length,
                                       detect::PairEvidence& st) noexcept;
ZENKODE_TARGET_SSE2 i32 detect_ucs2(const u8* text, i32 i, i32 length,
                                    i32& line_breaks) noexcept;

}  // namespace zenkode::sse2

#endif  // ZENKODE_X86_SSE2_KERNELS_H
