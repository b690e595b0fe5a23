// JIS X 0208 runs between Shift_JIS, EUC-JP and ISO-2022-JP, a vector at a
// time (see jis_pairs.h). One loop (jis_pairs_loop.h) is compiled three
// times, each with the operations of its vector width below:
//
//   sse     16 bytes, SSE2;
//   avx2    32 bytes;
//   avx512  64 bytes (BW and VBMI), with masked stores.
//
// Masks of one bit per byte are 64-bit numbers at every width (the upper
// bits 0 below 64 bytes); on 32-bit x86 the compiler takes them in halves.
#include "zenkode/x86/jis_pairs.h"

#if defined(ZENKODE_X86)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "zenkode/codecs/jis_char.h"
#include "zenkode/engine/bits.h"
#include "zenkode/tables/tables.h"

namespace zenkode::jis_pairs {
namespace {

// Which plane-1 double-byte codes each JIS X 0208 form takes: one bit per
// code from 0x8100 (lead bytes 0x81-0xEF), set for well-formed codes only.
constexpr std::size_t kFormWords = (0xF000 - 0x8100) / 32;

struct FormBits {
  std::uint32_t words[2][kFormWords];  // [0]: x0208, [1]: x0208_strict
};

constexpr FormBits make_form_bits() noexcept {
  FormBits f{};
  for (u32 code = 0x8100; code < 0xF000; ++code) {
    if (!sjis::is_double_byte(code) || !jis::is_x0208(code)) continue;
    const u32 i = code - 0x8100;
    f.words[0][i / 32] |= std::uint32_t{1} << (i % 32);
    f.words[1][i / 32] |= std::uint32_t{1} << (i % 32);
  }
  for (const u16 code : tables::x0208pullout_table) {
    const u32 i = code - 0x8100u;
    f.words[1][i / 32] &= ~(std::uint32_t{1} << (i % 32));
  }
  return f;
}

constexpr FormBits kFormBits = make_form_bits();

// Whether a well-formed plane-1 code (lead 0x81-0xEF) goes out in form f
// (x0208 or x0208_strict).
inline bool takes(Form f, u32 code) noexcept {
  const u32 i = code - 0x8100;
  return (kFormBits.words[static_cast<int>(f) - 1][i / 32] >> (i % 32) & 1) !=
         0;
}

// Bit i set at even offsets from the start of each run of set bits of m:
// where a run of bytes that each may open a character does open one.
constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
constexpr std::uint64_t kOddBits = ~kEvenBits;
inline std::uint64_t run_openers(std::uint64_t m) noexcept {
  // Adding a run's lowest bit carries through the run and clears it; only
  // runs that start at an odd bit get one.
  const std::uint64_t odd_starts = m & ~(m << 1) & kOddBits;
  const std::uint64_t odd_runs = m & ~(m + odd_starts);
  return (odd_runs & kOddBits) | (m & ~odd_runs & kEvenBits);
}

}  // namespace

// ---------------------------------------------------------------------------
// 16 bytes.

namespace sse {
namespace {
#define ZENKODE_JIS_TARGET ZENKODE_TARGET_SSE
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
}  // namespace sse

// ---------------------------------------------------------------------------
// 32 bytes.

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
  ZENKODE_JIS_TARGET static void store_prefix(u8* d, Vec v,
                                              std::size_t n) noexcept {
    const __m128i low = _mm256_castsi256_si128(v);
    const __m128i high = _mm256_extracti128_si256(v, 1);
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
  ZENKODE_JIS_TARGET static Vec but(Vec a, Vec m) noexcept {
    return _mm256_andnot_si256(m, a);
  }
  ZENKODE_JIS_TARGET static Vec avg(Vec a, Vec b) noexcept {
    return _mm256_avg_epu8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec eq(Vec a, Vec b) noexcept {
    return _mm256_cmpeq_epi8(a, b);
  }
  ZENKODE_JIS_TARGET static Vec above(Vec a, u8 b) noexcept {
    return _mm256_cmpgt_epi8(_mm256_xor_si256(a, set1(0x80)),
                             set1(static_cast<u8>(b ^ 0x80)));
  }
  ZENKODE_JIS_TARGET static Vec select(Vec m, Vec a, Vec b) noexcept {
    return _mm256_blendv_epi8(b, a, m);
  }
  ZENKODE_JIS_TARGET static std::uint64_t mask(Vec m) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
  }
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
  ZENKODE_JIS_TARGET static Vec before(Vec v) noexcept {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
  }
  ZENKODE_JIS_TARGET static Vec after(Vec v) noexcept {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 1);
  }
};
}  // namespace
#include "zenkode/x86/jis_pairs_loop.h"
#undef ZENKODE_JIS_TARGET
}  // namespace avx2

// ---------------------------------------------------------------------------
// 64 bytes.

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

#endif
