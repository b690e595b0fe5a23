// The UTF-7 character rules that the converter (codecs/utf7.cpp) and the
// tiers' kernels share: which characters go direct, the base64 digits, and
// base64 of whole runs, written exactly into room known to hold them.
#ifndef ZENKODE_CHARS_UTF7_H
#define ZENKODE_CHARS_UTF7_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/types.h"
#include "zenkode/tables/tables.h"

namespace zenkode::utf7 {

// The characters written as they are: classes 1 and 2 of utf7_class_table
// (TAB, LF, CR, and 0x20-0x7D but '+' and '\'), in strict mode class 1 only.
// Everything else, units of 0x80 and above included, goes in a base64 run.
inline constexpr ByteRanges kDirect = {
    {0x09, 0x0A}, {0x0D, 0x0D}, {0x20, 0x2A}, {0x2C, 0x5B}, {0x5D, 0x7D}};
inline constexpr ByteRanges kStrictDirect = {
    {0x09, 0x0A}, {0x0D, 0x0D}, {' ', ' '}, {'\'', ')'},
    {',', ':'},   {'?', 'Z'},   {'a', 'z'}};
inline constexpr ByteRanges kBase64 = {
    {'+', '+'}, {'/', '9'}, {'A', 'Z'}, {'a', 'z'}};

constexpr bool direct(u32 unit, bool strict) noexcept {
  if (unit >= 0x80) return false;
  const unsigned c = tables::utf7_class_table[unit];
  return c == 1 || (c == 2 && !strict);
}

constexpr bool sets_match_tables() noexcept {
  for (unsigned b = 0; b < 0x80; ++b) {
    const auto u = static_cast<u8>(b);
    if (kDirect.contains(u) != direct(b, false) ||
        kStrictDirect.contains(u) != direct(b, true) ||
        kBase64.contains(u) != (tables::base64_value_table[b] != 0xFF)) {
      return false;
    }
  }
  return true;
}
static_assert(sets_match_tables(), "the byte sets disagree with the tables");

constexpr u8 kNotBase64 = 0xFF;

// The 6-bit value of a base64 digit, kNotBase64 for anything else (the
// terminator included).
constexpr u32 base64_value(u8 byte) noexcept {
  return byte < 0x80 ? tables::base64_value_table[byte] : kNotBase64;
}

constexpr u8 base64_digit(u32 bits) noexcept {
  return static_cast<u8>(tables::utf7_alphabet_table[bits & 0x3F]);
}

// Bytes of an encoded run of n units: '+', the digits, '-'.
constexpr std::size_t encoded_length(std::size_t n) noexcept {
  return 2 + (16 * n + 5) / 6;
}

// Units of a run of d base64 digits: a byte for each digit but every
// fourth, a unit for each two bytes.
constexpr std::size_t decoded_units(std::size_t d) noexcept {
  return (d - d / 4) / 2;
}

// A window of 64 units or bytes of a text, classified by a tier's kernels
// (portable/utf7_walk.h), one bit per position: the direct characters, and
// the ones that end a base64 run (the terminator, every position after it,
// and, encoding, the direct ones; decoding, the bytes that are no digit).
struct Window {
  std::uint64_t direct;
  std::uint64_t run_stop;
};

// Two base64 digits for every 12-bit value, first digit in the low byte.
struct DigitPairs {
  u16 pair[4096];
};
constexpr DigitPairs make_digit_pairs() noexcept {
  DigitPairs t{};
  for (u32 v = 0; v < 4096; ++v) {
    t.pair[v] = static_cast<u16>(base64_digit(v >> 6) | base64_digit(v) << 8);
  }
  return t;
}
inline constexpr DigitPairs kDigitPairs = make_digit_pairs();

// Stores the n <= 8 low bytes of v at dst, lowest first.
inline void put_bytes(u8* dst, std::uint64_t v, std::size_t n) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (n >= 4) {  // the first four bytes and the last four
    const auto head = static_cast<std::uint32_t>(v);
    const auto tail = static_cast<std::uint32_t>(v >> (8 * (n - 4)));
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + n - 4, &tail, 4);
    return;
  }
#endif
  for (std::size_t k = 0; k < n; ++k) dst[k] = static_cast<u8>(v >> (8 * k));
}

// The digits of 48 bits: eight, first in the low byte.
inline std::uint64_t digits48(std::uint64_t bits) noexcept {
  std::uint64_t digits = 0;
  for (int k = 0; k < 4; ++k) {
    digits |= std::uint64_t{kDigitPairs.pair[(bits >> (36 - 12 * k)) & 0xFFF]}
              << (16 * k);
  }
  return digits;
}

// Writes the n units at units as base64 digits at dst, the last digit
// filled with zero bits: exactly (16n + 5) / 6 bytes, eight for every three
// units.
inline void put_digits(u8* dst, const u16* units, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, dst += 8) {
    put_bytes(dst,
              digits48(std::uint64_t{units[i]} << 32 |
                       std::uint64_t{units[i + 1]} << 16 | units[i + 2]),
              8);
  }
  // One unit is 3 digits, two are 6: the top of 48 bits.
  if (n - i == 1) put_bytes(dst, digits48(std::uint64_t{units[i]} << 32), 3);
  if (n - i == 2) {
    put_bytes(dst,
              digits48(std::uint64_t{units[i]} << 32 |
                       std::uint64_t{units[i + 1]} << 16),
              6);
  }
}

// '+', the digits of the n units and '-': exactly encoded_length(n) bytes.
// The short runs that most texts have, of one or two units, are 5 or 8
// bytes stored at once.
inline void put_run(u8* dst, const u16* units, std::size_t n) noexcept {
  if (n - 1 < 2) {
    const std::uint64_t bits = std::uint64_t{units[0]} << 32 |
                               (n == 2 ? std::uint64_t{units[1]} << 16 : 0);
    const std::size_t last = 8 * (encoded_length(n) - 1);
    const std::uint64_t mark = std::uint64_t{0xFF} << last;
    const std::uint64_t run =
        (('+' | digits48(bits) << 8) & ~mark) | (std::uint64_t{'-'} << last);
    put_bytes(dst, run, encoded_length(n));
    return;
  }
  dst[0] = '+';
  put_digits(dst + 1, units, n);
  dst[encoded_length(n) - 1] = '-';
}

// Decodes d base64 digits into decoded_units(d) units at dst, exactly: the
// bit string of the digits cut into 16-bit units, the last one filled up
// with zero bits where the digits end one byte into it.
inline void get_units(u16* dst, const u8* digits, std::size_t d) noexcept {
  const std::size_t units = decoded_units(d);
  std::size_t i = 0;
  std::size_t k = 0;
  for (; i + 8 <= d; i += 8, k += 3) {
    std::uint64_t bits = 0;
    for (int j = 0; j < 8; ++j) bits = bits << 6 | base64_value(digits[i + j]);
    dst[k] = static_cast<u16>(bits >> 32);
    dst[k + 1] = static_cast<u16>(bits >> 16);
    dst[k + 2] = static_cast<u16>(bits);
  }
  u32 bits = 0;
  int pending = 0;
  for (; i < d; ++i) {
    bits = bits << 6 | base64_value(digits[i]);
    pending += 6;
    if (pending >= 16) {
      pending -= 16;
      dst[k++] = static_cast<u16>(bits >> pending);
    }
  }
  if (k < units) dst[k] = static_cast<u16>(bits << (16 - pending));
}

}  // namespace zenkode::utf7

#endif  // ZENKODE_CHARS_UTF7_H
