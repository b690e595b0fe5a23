// The avx512 tier's kernels of JIS X 0208 runs between Shift_JIS, EUC-JP and
// ISO-2022-JP (see x86/jis_pairs.h): the loop of jis_pairs_loop.h over the
// operations of 64 bytes, AVX-512 (BW and VBMI), with masked stores.
//
// Masks of one bit per byte are 64-bit numbers at every width (the upper
// bits 0 below 64 bytes); on 32-bit x86 the compiler takes them in halves.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "zenkode/x86/jis_pairs_common.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC's own AVX-512 headers start some conversions from an undefined
// register, which its flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zenkode::jis_pairs {

namespace avx512 {
namespace {
#define ZENKODE_JIS_TARGET ZENKODE_TARGET_AVX512

struct Shifts {
  u8 before[64];
  u8 after[64];
};
constexpr Shifts make_shifts() noexcept {
  Shifts s{};
  for (u32 i = 0; i < 64; ++i) {
    s.before[i] = static_cast<u8>(i == 0 ? 0 : i - 1);
    s.after[i] = static_cast<u8>(i == 63 ? 63 : i + 1);
  }
  return s;
}
alignas(64) constexpr Shifts kShifts = make_shifts();

struct Ops {
  using Vec = __m512i;
  static constexpr std::size_t kWidth = 64;

  ZENKODE_JIS_TARGET ZENKODE_NO_ASAN static Vec load(const u8* p) noexcept {
    return _mm512_loadu_si512(p);
  }
  ZENKODE_JIS_TARGET static void store(u8* d, Vec v) noexcept {
    _mm512_storeu_si512(d, v);
  }
  ZENKODE_JIS_TARGET static void store_prefix(u8* d, Vec v,
                                              std::size_t n) noexcept {
    const __mmask64 keep = bits::low_bits64(static_cast<unsigned>(n));
    _mm512_mask_storeu_epi8(d, keep, v);
  }
  ZENKODE_JIS_TARGET static Vec set1(u8 b) noexcept {
    return _mm512_set1_epi8(static_cast<char>(b));
  }
  ZENKODE_JIS_TARGET static Vec add(Vec a, Vec b) noexcept {
    return _mm512_add_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec sub(Vec a, Vec b) noexcept {
    return _mm512_sub_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec and_(Vec a, Vec b) noexcept {
    return _mm512_and_si512(a, b);
  }
  ZENKODE_JIS_TARGET static Vec or_(Vec a, Vec b) noexcept {
    return _mm512_or_si512(a, b);
  }
  ZENKODE_JIS_TARGET static Vec xor_(Vec a, Vec b) noexcept {
    return _mm512_xor_si512(a, b);
  }
  ZENKODE_JIS_TARGET static Vec but(Vec a, Vec m) noexcept {
    // a & ~m; the andnot intrinsic draws a false warning from GCC 12.
    return _mm512_ternarylogic_epi64(a, m, m, 0x30);
  }
  ZENKODE_JIS_TARGET static Vec avg(Vec a, Vec b) noexcept {
    return _mm512_avg_epu8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec eq(Vec a, Vec b) noexcept {
    return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b));
  }
  ZENKODE_JIS_TARGET static Vec above(Vec a, u8 b) noexcept {
    return _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(a, set1(b)));
  }
  ZENKODE_JIS_TARGET static Vec select(Vec m, Vec a, Vec b) noexcept {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(m), b, a);
  }
  ZENKODE_JIS_TARGET static std::uint64_t mask(Vec m) noexcept {
    return _mm512_movepi8_mask(m);
  }
  ZENKODE_JIS_TARGET static Vec from_bits(std::uint64_t m) noexcept {
    return _mm512_movm_epi8(static_cast<__mmask64>(m));
  }
  ZENKODE_JIS_TARGET static Vec before(Vec v) noexcept {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{1},
                                         _mm512_load_si512(kShifts.before), v);
  }
  ZENKODE_JIS_TARGET static Vec after(Vec v) noexcept {
    return _mm512_maskz_permutexvar_epi8(~(__mmask64{1} << 63),
                                         _mm512_load_si512(kShifts.after), v);
  }
};
}  // namespace
#include "zenkode/x86/jis_pairs_loop.h"
#undef ZENKODE_JIS_TARGET
}  // namespace avx512

}  // namespace zenkode::jis_pairs
