// The sse2 tier's run finders, 16 bytes at a time.
//
// They read aligned 16-byte blocks, which may hold bytes past the
// terminator, never another page: an aligned block never crosses a page
// boundary, and the results never depend on those bytes. AddressSanitizer
// cannot tell this from an overflow, so these routines are not
// instrumented.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

// The number of units of U from p before the first whose bytes `ends`
// marks (a bit per byte of each aligned block), p aligned to U.
template <typename U, typename Ends>
ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN inline std::size_t until(
    const U* p, const Ends& ends) noexcept {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
  const u8* block = reinterpret_cast<const u8*>(p) - offset;
  unsigned mask =
      ends(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >> offset;
  while (mask == 0) {
    block += 16;
    mask = ends(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
    if (mask != 0) {
      return (static_cast<std::size_t>(block - reinterpret_cast<const u8*>(p)) +
              bits::first_bit(mask)) /
             sizeof(U);
    }
  }
  return bits::first_bit(mask) / sizeof(U);
}

}  // namespace

namespace {

// A byte b lies in first..last when b - first, wrapping, is at most
// last - first: an unsigned comparison, which SSE2 makes with a maximum.
struct OutsideSet {
  __m128i first[ByteRanges::kMost];
  __m128i width[ByteRanges::kMost];
  unsigned count;

  ZENKODE_TARGET_SSE2 explicit OutsideSet(const ByteRanges& set) noexcept
      : count(set.count) {
    for (unsigned r = 0; r < count; ++r) {
      first[r] = _mm_set1_epi8(static_cast<char>(set.first[r]));
      width[r] = _mm_set1_epi8(static_cast<char>(set.last[r] - set.first[r]));
    }
  }
  ZENKODE_TARGET_SSE2 unsigned operator()(__m128i v) const noexcept {
    __m128i in = _mm_setzero_si128();
    for (unsigned r = 0; r < count; ++r) {
      const __m128i d = _mm_sub_epi8(v, first[r]);
      in =
          _mm_or_si128(in, _mm_cmpeq_epi8(_mm_max_epu8(d, width[r]), width[r]));
    }
    return ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu;
  }
};

// The bytes outside a set of all but 0 and kCount single bytes: one
// equality test each.
template <unsigned kCount>
struct Holes {
  __m128i bytes[kCount];

  ZENKODE_TARGET_SSE2 explicit Holes(const u8* holes) noexcept {
    for (unsigned i = 0; i < kCount; ++i) {
      bytes[i] = _mm_set1_epi8(static_cast<char>(holes[i]));
    }
  }
  ZENKODE_TARGET_SSE2 unsigned operator()(__m128i v) const noexcept {
    __m128i out = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    for (unsigned i = 0; i < kCount; ++i) {
      out = _mm_or_si128(out, _mm_cmpeq_epi8(v, bytes[i]));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(out));
  }
};

// 0x01-0x7F are the bytes above 0 as signed values.
struct NotAscii {
  ZENKODE_TARGET_SSE2 unsigned operator()(__m128i v) const noexcept {
    return ~static_cast<unsigned>(
               _mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_setzero_si128()))) &
           0xFFFFu;
  }
};

// u - 1 is 0x0000-0x007E for the units 0x0001-0x007F.
struct NotAscii16 {
  ZENKODE_TARGET_SSE2 unsigned operator()(__m128i v) const noexcept {
    const __m128i below = _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(1)),
                                         _mm_set1_epi16(0x7E));
    return ~static_cast<unsigned>(
               _mm_movemask_epi8(_mm_cmpeq_epi16(below, _mm_setzero_si128()))) &
           0xFFFFu;
  }
};

}  // namespace

ZENKODE_TARGET_SSE2 std::size_t span(const u8* p,
                                     const ByteRanges& set) noexcept {
  u8 holes[ByteRanges::kMost];
  switch (set.holes(holes)) {
    case 1:
      return until(p, Holes<1>(holes));
    case 2:
      return until(p, Holes<2>(holes));
    default:
      return until(p, OutsideSet(set));
  }
}

ZENKODE_TARGET_SSE2 std::size_t ascii_run(const u8* p) noexcept {
  return until(p, NotAscii());
}

ZENKODE_TARGET_SSE2 std::size_t ascii_run16(const u16* p) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(p) & 1) != 0) {
    std::size_t n = 0;
    while (p[n] >= 0x01 && p[n] <= 0x7F) ++n;
    return n;
  }
  return until(p, NotAscii16());
}

}  // namespace zenkode::sse2
