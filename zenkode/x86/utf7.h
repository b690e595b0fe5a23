// The UTF-7 converters' AVX2 and AVX-512 kernels: classifying a window of
// 64 UCS-2 units or 64 bytes at once, and base64 encoding and decoding of
// whole runs with byte shuffles. codecs/utf7.cpp calls them on the avx2
// and avx512 tiers only; its sse and portable loops give the same results.
// Compiled for the sse tier class only, on x86 of either width.
#ifndef ZENKODE_X86_UTF7_H
#define ZENKODE_X86_UTF7_H

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"

namespace zenkode::utf7 {

// A window of 64 units (or bytes) from a 32-byte aligned base, one bit per
// position. `end` marks the terminator and every position past the
// aligned 32-byte block that holds it (those are never read); zero units
// (bytes) before position `first` of the window do not count.
struct Window {
  std::uint64_t direct;  // written as they are
  std::uint64_t digit;   // base64 digits (bytes only)
  std::uint64_t sign;    // '+' among units, '-' among bytes
  std::uint64_t end;
};

#if defined(ZENKODE_SSE2)
// Units: direct = class 1 (strict) or classes 1 and 2 (normal).
Window classify_units_avx2(const u16* base, unsigned first,
                           bool strict) noexcept;

// Bytes: direct = classes 1 and 2; digit = base64 digits.
Window classify_bytes_avx2(const u8* base, unsigned first) noexcept;

// Writes the base64 digits of the first units of a run of n >= 6 units at
// dst, 8 for every 3 units, and returns how many units it took: all but
// the last n % 3. Stores nothing past those digits.
std::size_t encode_units_avx2(u8* dst, const u16* units,
                              std::size_t n) noexcept;

// Decodes the first digits of a run of d base64 digits into units at dst
// and returns how many digits it took (a multiple of 16); the units are
// 6 for every 16 digits. It may store the unit after the last one, and
// only where the run's digits spell another unit after the ones decoded.
std::size_t decode_digits_avx2(u16* dst, const u8* digits,
                               std::size_t d) noexcept;

// The classifications with AVX-512, of a window from a 64-byte aligned
// base; `end` then marks every position past the aligned 64-byte block
// that holds the terminator.
Window classify_units_avx512(const u16* base, unsigned first,
                             bool strict) noexcept;
Window classify_bytes_avx512(const u8* base, unsigned first) noexcept;

// AVX-512 (BW, VL, VBMI): masked loads and stores make the end of a run
// cost no branch. Writes the encoded run of n units at dst: '+', the
// digits and '-', exactly 2 + (16n + 5) / 6 bytes.
void encode_run_avx512(u8* dst, const u16* units, std::size_t n) noexcept;

// n >= 1 units, all below 0x80, to n bytes; stores exactly dst[0..n).
void narrow_avx512(u8* dst, const u16* src, std::size_t n) noexcept;

// n >= 1 bytes to n units; stores exactly dst[0..n).
void widen_avx512(u16* dst, const u8* src, std::size_t n) noexcept;

// Decodes d base64 digits into units (d - d / 4) / 2 of them (see
// utf7.cpp); stores exactly dst[0..units).
void decode_run_avx512(u16* dst, const u8* digits, std::size_t d,
                       std::size_t units) noexcept;
#endif

}  // namespace zenkode::utf7

#endif  // ZENKODE_X86_UTF7_H
