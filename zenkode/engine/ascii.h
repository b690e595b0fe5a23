// Finding runs of ASCII characters (0x01-0x7F: the terminator ends a run),
// 16 bytes at a time with SSE2, a word of 8 bytes at a time elsewhere. Both
// paths give the same lengths.
//
// Both read aligned blocks (16 or 8 bytes), so they may look at bytes past
// the terminator inside the block that holds it, never outside it: an
// aligned block never crosses a page boundary. The results never depend on
// those bytes. AddressSanitizer cannot tell this from an overflow, so these
// routines are not instrumented.
#ifndef ZENKODE_ASCII_H
#define ZENKODE_ASCII_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/engine/types.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/tier.h"

namespace zenkode::ascii {
inline namespace ZENKODE_TIER_INLINE {

#if defined(ZENKODE_SSE2)
// Bit i set for every byte of the block that is not 0x01-0x7F: those are
// the bytes that are not above 0 as signed values.
inline unsigned stops(__m128i block) noexcept {
  return ~static_cast<unsigned>(
             _mm_movemask_epi8(_mm_cmpgt_epi8(block, _mm_setzero_si128()))) &
         0xFFFFu;
}

// Two bits for every unit of the block that is not 0x0001-0x007F.
inline unsigned stops16(__m128i block) noexcept {
  const __m128i below = _mm_subs_epu16(_mm_sub_epi16(block, _mm_set1_epi16(1)),
                                       _mm_set1_epi16(0x7E));
  return ~static_cast<unsigned>(
             _mm_movemask_epi8(_mm_cmpeq_epi16(below, _mm_setzero_si128()))) &
         0xFFFFu;
}
#endif

#if defined(ZENKODE_SSE2)
// Whether all 16 bytes of the aligned block at base are 0x01-0x7F.
ZENKODE_NO_ASAN inline bool whole_block(const u8* base) noexcept {
  return stops(_mm_load_si128(reinterpret_cast<const __m128i*>(base))) == 0;
}
#endif

#if defined(ZENKODE_SSE2)
// For the aligned block of 8 units at base: 0 if one is the terminator,
// else 1 if all are ASCII, else 2.
ZENKODE_NO_ASAN inline unsigned classify_units(const u16* base) noexcept {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0) return 0;
  return stops16(v) == 0 ? 1 : 2;
}
#endif

// The number of bytes from p that are 0x01-0x7F.
ZENKODE_NO_ASAN inline std::size_t run(const u8* p) noexcept {
#if defined(ZENKODE_SSE2)
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
  const u8* block = p - offset;
  unsigned mask =
      stops(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >> offset;
  if (mask != 0) return bits::first_bit(mask);
  for (;;) {
    block += 16;
    mask = stops(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
    if (mask != 0)
      return static_cast<std::size_t>(block - p) + bits::first_bit(mask);
  }
#else
  // A word of 8 bytes at a time from a multiple of 8 (a word never crosses
  // a page boundary): no high bit, and no zero byte, whose borrow would set
  // its high bit.
  std::size_t n = 0;
  for (; (reinterpret_cast<std::uintptr_t>(p + n) & 7) != 0; ++n) {
    if (p[n] < 0x01 || p[n] > 0x7F) return n;
  }
  for (;; n += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + n, 8);
    if (((x | (x - 0x0101010101010101u)) & 0x8080808080808080u) != 0) break;
  }
  while (p[n] >= 0x01 && p[n] <= 0x7F) ++n;
  return n;
#endif
}

// The number of units from p that are 0x0001-0x007F.
ZENKODE_NO_ASAN inline std::size_t run(const u16* p) noexcept {
#if defined(ZENKODE_SSE2)
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
  if ((offset & 1) == 0) {
    const u8* block = reinterpret_cast<const u8*>(p) - offset;
    unsigned mask =
        stops16(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >>
        offset;
    if (mask != 0) return bits::first_bit(mask) / 2;
    for (;;) {
      block += 16;
      mask = stops16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
      if (mask != 0) {
        return (static_cast<std::size_t>(block -
                                         reinterpret_cast<const u8*>(p)) +
                bits::first_bit(mask)) /
               2;
      }
    }
  }
#endif
  std::size_t n = 0;
  if ((reinterpret_cast<std::uintptr_t>(p) & 1) == 0) {
    // Four units at a time from a multiple of 8, as above.
    for (; (reinterpret_cast<std::uintptr_t>(p + n) & 7) != 0; ++n) {
      if (p[n] < 0x01 || p[n] > 0x7F) return n;
    }
    for (;; n += 4) {
      std::uint64_t x;
      std::memcpy(&x, p + n, 8);
      if (((x | (x - 0x0001000100010001u)) & 0xFF80FF80FF80FF80u) != 0) break;
    }
  }
  while (p[n] >= 0x01 && p[n] <= 0x7F) ++n;
  return n;
}

}  // namespace ZENKODE_TIER_INLINE
}  // namespace zenkode::ascii

#endif  // ZENKODE_ASCII_H
