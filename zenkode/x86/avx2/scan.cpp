// The avx2 tier's run finders over a set of byte ranges and over ASCII,
// 32 bytes at a time. Aligned 32-byte blocks never cross a page boundary; as in
// the sse2 folder, the bytes past the terminator inside its block never change
// the result, and the routine is not instrumented.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/avx2/kernels.h"

namespace zenkode::avx2 {

namespace {

// b lies in first..last when b - first, wrapping, is at most last - first.
struct OutsideSet {
  __m256i first[ByteRanges::kMost];
  __m256i width[ByteRanges::kMost];
  unsigned count;

  ZENKODE_TARGET_AVX2 explicit OutsideSet(const ByteRanges& set) noexcept
      : count(set.count) {
    for (unsigned r = 0; r < count; ++r) {
      first[r] = _mm256_set1_epi8(static_cast<char>(set.first[r]));
      width[r] =
          _mm256_set1_epi8(static_cast<char>(set.last[r] - set.first[r]));
    }
  }
  ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN std::uint32_t operator()(
      const u8* block) const noexcept {
    const __m256i v =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
    __m256i in = _mm256_setzero_si256();
    for (unsigned r = 0; r < count; ++r) {
      const __m256i d = _mm256_sub_epi8(v, first[r]);
      in = _mm256_or_si256(
          in, _mm256_cmpeq_epi8(_mm256_max_epu8(d, width[r]), width[r]));
    }
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(in));
  }
};

// The bytes outside a set of all but 0 and kCount single bytes: one
// equality test each.
template <unsigned kCount>
struct Holes {
  __m256i bytes[kCount];

  ZENKODE_TARGET_AVX2 explicit Holes(const u8* holes) noexcept {
    for (unsigned i = 0; i < kCount; ++i) {
      bytes[i] = _mm256_set1_epi8(static_cast<char>(holes[i]));
    }
  }
  ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN std::uint32_t operator()(
      const u8* block) const noexcept {
    const __m256i v =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
    __m256i out = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
    for (unsigned i = 0; i < kCount; ++i) {
      out = _mm256_or_si256(out, _mm256_cmpeq_epi8(v, bytes[i]));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(out));
  }
};

// The run of bytes from p that `outside` leaves, 32 at a time.
template <typename Outside>
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline std::size_t until(
    const u8* p, const Outside& outside) noexcept {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 31;
  const u8* block = p - offset;
  std::uint32_t mask = outside(block) >> offset;
  if (mask != 0) return bits::first_bit(mask);
  for (;;) {
    block += 32;
    mask = outside(block);
    if (mask != 0)
      return static_cast<std::size_t>(block - p) + bits::first_bit(mask);
  }
}

// 0x01-0x7F are the bytes above 0 as signed values.
struct NotAscii {
  ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN std::uint32_t operator()(
      const u8* block) const noexcept {
    const __m256i v =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(v, _mm256_setzero_si256())));
  }
};

}  // namespace

ZENKODE_TARGET_AVX2 std::size_t ascii_run(const u8* p) noexcept {
  return until(p, NotAscii());
}

ZENKODE_TARGET_AVX2 std::size_t span(const u8* p,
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

}  // namespace zenkode::avx2
