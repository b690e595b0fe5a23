// Bit helpers for the masks that vector compares give: how many bits are
// set, and where the lowest and highest set bits are. 64-bit masks (one bit
// per byte of a 512-bit vector) need two 32-bit halves on 32-bit x86, which
// has no 64-bit general-purpose operations; the compiler's builtins do that
// there and take one instruction on x86-64, so these are plain functions
// for both widths.
//
// first_bit and last_bit need a non-zero mask.
#ifndef ZENKODE_ENGINE_BITS_H
#define ZENKODE_ENGINE_BITS_H

#include <cstdint>

namespace zenkode::bits {

// The number of bits set, in a few operations: for the portable and sse2
// loops, which may not use the popcount instruction (the compiler's builtin
// would then call a library function).
constexpr unsigned count_bits(std::uint32_t m) noexcept {
  m = m - ((m >> 1) & 0x55555555u);
  m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
  m = (m + (m >> 4)) & 0x0F0F0F0Fu;
  return (m * 0x01010101u) >> 24;
}
constexpr unsigned count_bits(std::uint64_t m) noexcept {
  return count_bits(static_cast<std::uint32_t>(m)) +
         count_bits(static_cast<std::uint32_t>(m >> 32));
}

#if defined(__GNUC__) || defined(__clang__)
// The popcount instruction where the caller's target has it (the AVX2 and
// AVX-512 kernels): one instruction per 32 bits, or per 64 on x86-64.
constexpr unsigned popcount(std::uint32_t m) noexcept {
  return static_cast<unsigned>(__builtin_popcount(m));
}
constexpr unsigned popcount(std::uint64_t m) noexcept {
  return static_cast<unsigned>(__builtin_popcountll(m));
}
constexpr unsigned first_bit(std::uint32_t m) noexcept {
  return static_cast<unsigned>(__builtin_ctz(m));
}
constexpr unsigned first_bit(std::uint64_t m) noexcept {
  return static_cast<unsigned>(__builtin_ctzll(m));
}
constexpr unsigned last_bit(std::uint32_t m) noexcept {
  return 31 - static_cast<unsigned>(__builtin_clz(m));
}
constexpr unsigned last_bit(std::uint64_t m) noexcept {
  return 63 - static_cast<unsigned>(__builtin_clzll(m));
}
#else
constexpr unsigned popcount(std::uint32_t m) noexcept { return count_bits(m); }
constexpr unsigned popcount(std::uint64_t m) noexcept { return count_bits(m); }
template <typename M>
constexpr unsigned first_bit(M m) noexcept {
  unsigned i = 0;
  while (((m >> i) & 1u) == 0) ++i;
  return i;
}
template <typename M>
constexpr unsigned last_bit(M m) noexcept {
  unsigned i = sizeof(M) * 8 - 1;
  while (((m >> i) & 1u) == 0) --i;
  return i;
}
#endif

// The mask with its lowest set bit cleared.
template <typename M>
constexpr M clear_lowest(M m) noexcept {
  return m & (m - 1);
}

// The lowest n bits set, for n up to the mask's width.
constexpr std::uint64_t low_bits64(unsigned n) noexcept {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}
constexpr std::uint32_t low_bits32(unsigned n) noexcept {
  return n >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
}

}  // namespace zenkode::bits

#endif  // ZENKODE_ENGINE_BITS_H
