// The UTF-7 converters' AVX2 kernels (see cpu.h): classifying a window of
// 64 UCS-2 units or 64 bytes at once, and base64 encoding and decoding of
// whole runs with byte shuffles. utf7.cpp calls them only after
// isa::runs(Isa::avx2); its SSE2 and portable paths give the same results.
#ifndef ZENKODE_UTF7_WIDE_H
#define ZENKODE_UTF7_WIDE_H

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/isa.h"
#if defined(ZENKODE_X86)
#include <immintrin.h>
#endif
#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"

#if defined(ZENKODE_X86) && defined(ZENKODE_SSE2) && defined(__x86_64__)
#define ZENKODE_UTF7_WIDE 1
#endif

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

#if defined(ZENKODE_UTF7_WIDE)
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
// cost no branch. Writes the whole encoded run of n units at dst: '+',
// the digits, '-' and a 0 byte.
void encode_run_avx512(u8* dst, const u16* units, std::size_t n) noexcept;

// The most encode_window_avx512 writes for a window: 3 bytes a unit.
constexpr std::size_t kWindowPieces = 3 * 64;

// AVX-512 (BW, VBMI, VBMI2): writes at dst, in one pass, the pieces of the
// units of the window at base (64-byte aligned; direct, sign and end are
// its Window, classified in strict mode) from position `first` (not inside a run) up to its last direct
// unit or its terminator, when every run there is at most 3 units long
// (up to the first longer run otherwise). Each unit's piece ('+', digits,
// '-' or the unit itself) is built in a lane and the lanes are packed
// together. Returns the bytes written (stored exactly; at most
// kWindowPieces) and sets *next after the units done; 0 when it did
// nothing (too little to do that way).
std::size_t encode_window_avx512(u8* dst, const u16* base,
                                 std::uint64_t direct, std::uint64_t sign,
                                 std::uint64_t end, unsigned first,
                                 const u16** next) noexcept;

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

#endif  // ZENKODE_UTF7_WIDE_H
