// The avx512 tier's kernels (see engine/kernel.h for their contract),
// compiled for its instruction set through target attributes.
#ifndef ZENKODE_X86_AVX512_KERNELS_H
#define ZENKODE_X86_AVX512_KERNELS_H

#include <cstddef>

#include "zenkode/engine/byte_ranges.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/kernel.h"

namespace zenkode::avx512 {

// Each conversion comes in a pair: the plain kernel writes into dst and stops when capacity runs
// short, and its _count twin, given no buffer, walks the same text only to count the output; both
// return a Step with where the input stopped, how many units were made and why it stopped.
ZENKODE_TARGET_AVX512 Step<u8> utf8_to_ucs2(const u8* in, u16* dst,
                                            std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> utf8_to_ucs2_count(const u8* in) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                             std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf8_count(const u16* in) noexcept;

ZENKODE_TARGET_AVX512 Step<u8> sjis_to_ucs2(const u8* in, u16* dst,
                                            std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> sjis_to_ucs2_count(const u8* in) noexcept;
// A text at an odd address goes to the portable encoder instead.
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_sjis(const u16* in, u8* dst,
                                             std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_sjis_count(const u16* in) noexcept;

ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf7(const u16* in, u8* dst,
                                             std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf7_count(const u16* in) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf7_strict(
    const u16* in, u8* dst, std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf7_strict_count(
    const u16* in) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> utf7_to_ucs2(const u8* in, u16* dst,
                                            std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u8> utf7_to_ucs2_count(const u8* in) noexcept;
// Returns a count of bytes in the run; leads lists the lead-byte ranges that end it, and counts of
// 0 and 3 are compiled separately.
ZENKODE_TARGET_AVX512 std::size_t sjis_run(const u8* p,
                                           const ByteRanges& leads) noexcept;
// Encoding detection's stretches (see engine/implementation.h).
ZENKODE_TARGET_AVX512 i32 detect_seven_bit(const u8* text, i32 i, i32 length,
                                           bool plus_stops,
                                           i32& escapes) noexcept;
// The detection stretches take a 32-bit start index and a length, and report through their
// reference arguments: detect_seven_bit tallies ESC $ @, ESC $ B, ESC $ ( O and ESC $ ( P, and
// with plus_stops it also stops at '+'.
ZENKODE_TARGET_AVX512 i32 detect_settled(const u8* text, i32 i, i32 length,
                                         detect::PairEvidence& st) noexcept;
ZENKODE_TARGET_AVX512 i32 detect_ucs2(const u8* text, i32 i, i32 length,
                                      i32& line_breaks) noexcept;

}  // namespace zenkode::avx512

#endif  // ZENKODE_X86_AVX512_KERNELS_H
