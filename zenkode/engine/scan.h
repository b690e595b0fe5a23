// Finding the end of a run of bytes or 16-bit units that a converter passes
// on unchanged (text between escape sequences, direct UTF-7 characters,
// base64 digits), 16 bytes at a time with SSE2 and one at a time elsewhere;
// both paths give the same lengths.
//
// A run is described by a Stop class with two members:
//   static bool unit(U u)                    true where the run ends;
//   static unsigned block(__m128i v)         (SSE2) bit i set where byte i
//                                            of v ends the run (for 16-bit
//                                            units: both bits of the unit).
// The terminator must end every run.
//
// The SSE2 path reads aligned 16-byte blocks, as ascii.h does: it may look
// at bytes past the terminator inside the block that holds it, never
// outside it, and its results never depend on them.
#ifndef ZENKODE_SCAN_H
#define ZENKODE_SCAN_H

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/ascii.h"
#include "zenkode/engine/types.h"
#include "zenkode/engine/tier.h"

namespace zenkode::scan {
inline namespace ZENKODE_TIER_INLINE {

// The number of units from p before the first one that ends the run.
template <typename Stop, typename U>
ZENKODE_NO_ASAN inline std::size_t until(const U* p) noexcept {
#if defined(ZENKODE_SSE2)
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
  if (offset % sizeof(U) == 0) {
    const u8* block = reinterpret_cast<const u8*>(p) - offset;
    unsigned mask =
        Stop::block(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >>
        offset;
    while (mask == 0) {
      block += 16;
      mask =
          Stop::block(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
      if (mask != 0) {
        return (static_cast<std::size_t>(block -
                                         reinterpret_cast<const u8*>(p)) +
                bits::first_bit(mask)) /
               sizeof(U);
      }
    }
    return bits::first_bit(mask) / sizeof(U);
  }
#endif
  std::size_t n = 0;
  while (!Stop::unit(p[n])) ++n;
  return n;
}

#if defined(ZENKODE_SSE2)
// Bit i set where byte i equals b.
inline unsigned bytes_equal(__m128i v, char b) noexcept {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(b))));
}

// Bit i set where byte i lies outside first..last (both 0x00-0x7F);
// bytes 0x80 and above are outside.
inline unsigned bytes_outside(__m128i v, char first, char last) noexcept {
  const __m128i inside = _mm_and_si128(
      _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
      _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
  return ~static_cast<unsigned>(_mm_movemask_epi8(inside)) & 0xFFFFu;
}

// Whether 16 bytes may be loaded from p without touching another page
// than the one p lies in.
inline bool within_page(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
}
#endif

}  // namespace ZENKODE_TIER_INLINE
}  // namespace zenkode::scan

#endif  // ZENKODE_SCAN_H
