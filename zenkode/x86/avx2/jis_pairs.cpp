// The avx2 tier's kernels of JIS X 0208 runs between Shift_JIS, EUC-JP and
// ISO-2022-JP (see x86/jis_pairs.h): the loop of jis_pairs_loop.h over the
// operations of 32 bytes, AVX2.
//
// Masks of one bit per byte are 64-bit numbers at every width (the upper
// bits 0 below 64 bytes); on 32-bit x86 the compiler takes them in halves.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "zenkode/x86/jis_pairs_common.h"

namespace zenkode::jis_pairs {

namespace avx2 {
namespace {
#define ZENKODE_JIS_TARGET ZENKODE_TARGET_AVX2
struct Ops {
  using Vec = __m256i;
  static constexpr std::size_t kWidth = 32;

  ZENKODE_JIS_TARGET ZENKODE_NO_ASAN static Vec load(const u8* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  ZENKODE_JIS_TARGET static void store(u8* d, Vec v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
  }
  // Writes exactly the first n bytes of v at d and nothing past them; other values of n go through
  // an aligned stack copy and memcpy.
  ZENKODE_JIS_TARGET static void store_prefix(u8* d, Vec v,
                                              std::size_t n) noexcept {
    const __m128i low = _mm256_castsi256_si128(v);
    const __m128i high = _mm256_extracti128_si256(v, 1);
    // Two overlapping 16-byte stores cover 31 bytes: the first writes bytes 0-15, and alignr of
    // the two halves by 15 gives bytes 15-30, stored at d + 15.
    if (n == 31) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 15),
                       _mm_alignr_epi8(high, low, 15));
      return;
    }
    alignas(32) u8 block[32];
    store(block, v);
    std::memcpy(d, block, n);
  }
  ZENKODE_JIS_TARGET static Vec set1(u8 b) noexcept {
    return _mm256_set1_epi8(static_cast<char>(b));
  }
  ZENKODE_JIS_TARGET static Vec add(Vec a, Vec b) noexcept {
    return _mm256_add_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec sub(Vec a, Vec b) noexcept {
    return _mm256_sub_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec and_(Vec a, Vec b) noexcept {
    return _mm256_and_si256(a, b);
  }
  ZENKODE_JIS_TARGET static Vec or_(Vec a, Vec b) noexcept {
    return _mm256_or_si256(a, b);
  }
  ZENKODE_JIS_TARGET static Vec xor_(Vec a, Vec b) noexcept {
    return _mm256_xor_si256(a, b);
  }
  // The bits of a where m is clear; andnot takes the cleared operand first.
  ZENKODE_JIS_TARGET static Vec but(Vec a, Vec m) noexcept {
    return _mm256_andnot_si256(m, a);
  }
  ZENKODE_JIS_TARGET static Vec avg(Vec a, Vec b) noexcept {
    return _mm256_avg_epu8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec eq(Vec a, Vec b) noexcept {
    return _mm256_cmpeq_epi8(a, b);
  }
  // Flipping the top bit of both sides turns the signed compare into an unsigned one: with b =
  // 0x9F, a byte 0xA0 becomes 0x20 and 0x1F becomes the bound, so 0x20 > 0x1F holds.
  ZENKODE_JIS_TARGET static Vec above(Vec a, u8 b) noexcept {
    return _mm256_cmpgt_epi8(_mm256_xor_si256(a, set1(0x80)),
                             set1(static_cast<u8>(b ^ 0x80)));
  }
  // blendv takes its second operand where a mask byte's top bit is set, so a is chosen where m is
  // set and b elsewhere.
  ZENKODE_JIS_TARGET static Vec select(Vec m, Vec a, Vec b) noexcept {
    return _mm256_blendv_epi8(b, a, m);
  }
  ZENKODE_JIS_TARGET static std::uint64_t mask(Vec m) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
  }
  // Only the low 32 bits of m count; byte k of t holds byte k/8 of m, and select_bit keeps bit
  // k%8, so bit 9 of m sets byte 9 of the result.
  ZENKODE_JIS_TARGET static Vec from_bits(std::uint64_t m) noexcept {
    const __m256i spread =
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                         2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i t = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(m))),
        spread);
    const __m256i select_bit = _mm256_set1_epi64x(0x8040201008040201ll);
    return _mm256_cmpeq_epi8(_mm256_and_si256(t, select_bit), select_bit);
  }
  // Byte k becomes byte k-1 and byte 0 becomes zero; the permute gives the high lane the low
  // lane's byte 15, and the zeroed low lane supplies the zero.
  ZENKODE_JIS_TARGET static Vec before(Vec v) noexcept {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
  }
  // Byte k becomes byte k+1 and byte 31 becomes zero; the permute gives the low lane byte 16 and
  // the high lane a zero.
  ZENKODE_JIS_TARGET static Vec after(Vec v) noexcept {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 1);
  }
};
}  // namespace
#include "zenkode/x86/jis_pairs_loop.h"
#undef ZENKODE_JIS_TARGET
}  // namespace avx2

}  // namespace zenkode::jis_pairs
