// The portable tier's kernels (see engine/kernel.h for their contract): the
// plain loops, for every processor.
#ifndef ZENKODE_PORTABLE_KERNELS_H
#define ZENKODE_PORTABLE_KERNELS_H

#include <cstddef>

#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/kernel.h"

namespace zenkode::portable {

Step<u8> utf8_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept;
Step<u8> utf8_to_ucs2_count(const u8* in) noexcept;
Step<u16> ucs2_to_utf8(const u16* in, u8* dst, std::size_t capacity) noexcept;
Step<u16> ucs2_to_utf8_count(const u16* in) noexcept;

Step<u8> sjis_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept;
Step<u8> sjis_to_ucs2_count(const u8* in) noexcept;
Step<u16> ucs2_to_sjis(const u16* in, u8* dst, std::size_t capacity) noexcept;
Step<u16> ucs2_to_sjis_count(const u16* in) noexcept;

// Only ASCII and plane-1 pairs. A Shift_JIS lead of 0xF0 or above, or an EUC byte outside
// 0xA1-0xFE, stops with Stop::character. Each _count form runs the same loop without storing, so
// it never stops for room.
Step<u8> sjis_to_euc(const u8* in, u8* dst, std::size_t capacity) noexcept;
Step<u8> sjis_to_euc_count(const u8* in) noexcept;
Step<u8> euc_to_sjis(const u8* in, u8* dst, std::size_t capacity) noexcept;
Step<u8> euc_to_sjis_count(const u8* in) noexcept;

Step<u16> ucs2_to_utf7(const u16* in, u8* dst, std::size_t capacity) noexcept;
Step<u16> ucs2_to_utf7_count(const u16* in) noexcept;
Step<u16> ucs2_to_utf7_strict(const u16* in, u8* dst,
                              std::size_t capacity) noexcept;
Step<u16> ucs2_to_utf7_strict_count(const u16* in) noexcept;
Step<u8> utf7_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept;
Step<u8> utf7_to_ucs2_count(const u8* in) noexcept;
// A pair's second byte is read only after a first byte in range, since anything else may be the
// terminator. The x0208 forms also stop with Stop::character at a pair that jis::in_x0208 rejects
// under the compatible or strict form.
Step<u8> jis_to_sjis(const u8* in, u8* dst, std::size_t capacity) noexcept;
Step<u8> jis_to_sjis_count(const u8* in) noexcept;
Step<u8> sjis_to_jis_plane1(const u8* in, u8* dst,
                            std::size_t capacity) noexcept;
Step<u8> sjis_to_jis_plane1_count(const u8* in) noexcept;
Step<u8> sjis_to_jis_x0208(const u8* in, u8* dst,
                           std::size_t capacity) noexcept;
Step<u8> sjis_to_jis_x0208_count(const u8* in) noexcept;
Step<u8> sjis_to_jis_x0208_strict(const u8* in, u8* dst,
                                  std::size_t capacity) noexcept;
Step<u8> sjis_to_jis_x0208_strict_count(const u8* in) noexcept;

// The length of the run from p of bytes in set. With one or two holes it tests eight bytes at a
// time from a multiple of 8; otherwise it builds a 256-bit table from the ranges.
std::size_t span(const u8* p, const ByteRanges& set) noexcept;
std::size_t ascii_run(const u8* p) noexcept;
std::size_t ascii_run16(const u16* p) noexcept;
std::size_t sjis_run(const u8* p, const ByteRanges& leads) noexcept;

// Encoding detection's stretches (see engine/implementation.h).
i32 detect_seven_bit(const u8* text, i32 i, i32 length, bool plus_stops,
                     i32& escapes) noexcept;
// Each detect_ stretch returns where it stopped, never before i. The counts and evidence are
// copied in and written back once at the end, since the text's bytes may alias them.
i32 detect_settled(const u8* text, i32 i, i32 length,
                   detect::PairEvidence& st) noexcept;
// Moves only from an even i, a two-byte unit at a time. It stops at a NUL unit or an odd-high high
// byte, and counts CR and LF units into line_breaks.
i32 detect_ucs2(const u8* text, i32 i, i32 length, i32& line_breaks) noexcept;

}  // namespace zenkode::portable

#endif  // ZENKODE_PORTABLE_KERNELS_H
