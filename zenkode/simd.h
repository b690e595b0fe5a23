// Whether SSE2 may be used (x86-64 always; 32-bit x86 only when the build
// asks for it), and the marker for routines that read whole aligned blocks
// around a text (see ascii.h).
#ifndef ZENKODE_SIMD_H
#define ZENKODE_SIMD_H

#if defined(__SSE2__) || defined(_M_X64) || \
    (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define ZENKODE_SSE2 1
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZENKODE_NO_ASAN __attribute__((no_sanitize("address", "thread")))
#else
#define ZENKODE_NO_ASAN
#endif

namespace zenkode {

// Number of bits set in a 16-bit mask.
constexpr unsigned count_bits(unsigned m) noexcept {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}

}  // namespace zenkode

#endif  // ZENKODE_SIMD_H
