// The sse2 tier's kernels of JIS X 0208 runs between Shift_JIS, EUC-JP and
// ISO-2022-JP (see x86/jis_pairs.h): the loop of jis_pairs_loop.h over the
// operations of 16 bytes, SSE2.
//
// Masks of one bit per byte are 64-bit numbers at every width (the upper
// bits 0 below 64 bytes); on 32-bit x86 the compiler takes them in halves.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "zenkode/x86/jis_pairs_common.h"

namespace zenkode::jis_pairs {

namespace sse2 {
namespace {
#define ZENKODE_JIS_TARGET ZENKODE_TARGET_SSE2
struct Ops {
  using Vec = __m128i;
  static constexpr std::size_t kWidth = 16;

  ZENKODE_JIS_TARGET ZENKODE_NO_ASAN static Vec load(const u8* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  ZENKODE_JIS_TARGET static void store(u8* d, Vec v) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  }
  // The first n bytes of v (0 < n < 16) at d, nothing past them.
  ZENKODE_JIS_TARGET static void store_prefix(u8* d, Vec v,
                                              std::size_t n) noexcept {
    if (n == 15) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 7), _mm_srli_si128(v, 7));
      return;
    }
    alignas(16) u8 block[16];
    store(block, v);
    std::memcpy(d, block, n);
  }
  ZENKODE_JIS_TARGET static Vec set1(u8 b) noexcept {
    return _mm_set1_epi8(static_cast<char>(b));
  }
  ZENKODE_JIS_TARGET static Vec add(Vec a, Vec b) noexcept {
    return _mm_add_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec sub(Vec a, Vec b) noexcept {
    return _mm_sub_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec and_(Vec a, Vec b) noexcept {
    return _mm_and_si128(a, b);
  }
  ZENKODE_JIS_TARGET static Vec or_(Vec a, Vec b) noexcept {
    return _mm_or_si128(a, b);
  }
  ZENKODE_JIS_TARGET static Vec xor_(Vec a, Vec b) noexcept {
    return _mm_xor_si128(a, b);
  }
  // a & ~m
  ZENKODE_JIS_TARGET static Vec but(Vec a, Vec m) noexcept {
    return _mm_andnot_si128(m, a);
  }
  ZENKODE_JIS_TARGET static Vec avg(Vec a, Vec b) noexcept {
    return _mm_avg_epu8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec eq(Vec a, Vec b) noexcept {
    return _mm_cmpeq_epi8(a, b);
  }
  // All ones where a > b as unsigned bytes.
  ZENKODE_JIS_TARGET static Vec above(Vec a, u8 b) noexcept {
    return _mm_cmpgt_epi8(_mm_xor_si128(a, set1(0x80)),
                          set1(static_cast<u8>(b ^ 0x80)));
  }
  ZENKODE_JIS_TARGET static Vec select(Vec m, Vec a, Vec b) noexcept {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
  }
  ZENKODE_JIS_TARGET static std::uint64_t mask(Vec m) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(m));
  }
  ZENKODE_JIS_TARGET static Vec from_bits(std::uint64_t m) noexcept {
    __m128i t = _mm_cvtsi32_si128(static_cast<int>(m & 0xFFFF));
    t = _mm_unpacklo_epi8(t, t);
    t = _mm_unpacklo_epi16(t, t);
    t = _mm_unpacklo_epi32(t, t);
    const __m128i select_bit = _mm_set1_epi64x(0x8040201008040201ll);
    return _mm_cmpeq_epi8(_mm_and_si128(t, select_bit), select_bit);
  }
  // Byte i of the result is byte i - 1 (0 for i = 0), or byte i + 1 (0 for
  // the last).
  ZENKODE_JIS_TARGET static Vec before(Vec v) noexcept {
    return _mm_slli_si128(v, 1);
  }
  ZENKODE_JIS_TARGET static Vec after(Vec v) noexcept {
    return _mm_srli_si128(v, 1);
  }
};
}  // namespace
#include "zenkode/x86/jis_pairs_loop.h"
#undef ZENKODE_JIS_TARGET
}  // namespace sse2

}  // namespace zenkode::jis_pairs
