// The avx2 tier's kernels of encoding detection: the blocks of
// x86/detect_loop.h, a block's masks found in two 32-byte halves.
#include <immintrin.h>

#include <cstdint>

#include "zenkode/chars/detect_masks.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/x86/avx2/kernels.h"
#include "zenkode/x86/detect_common.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::avx2 {
namespace {

using u64 = std::uint64_t;

ZENKODE_TARGET_AVX2 inline __m256i load32(const u8* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZENKODE_TARGET_AVX2 inline u64 mask32(__m256i v) noexcept {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// 0xFF where the byte lies in first..last.
ZENKODE_TARGET_AVX2 inline __m256i in32(__m256i v, u8 first, u8 last) noexcept {
  const __m256i d =
      _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(first)));
  return _mm256_cmpeq_epi8(
      _mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(last - first))), d);
}

ZENKODE_TARGET_AVX2 inline __m256i eq32(__m256i v, char c) noexcept {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// Bit k set where byte k of one half is NUL in b0 or b1.
ZENKODE_TARGET_AVX2 inline u64 nul32(__m256i b0, __m256i b1) noexcept {
  return mask32(
      _mm256_cmpeq_epi8(_mm256_min_epu8(b0, b1), _mm256_setzero_si256()));
}

ZENKODE_TARGET_AVX2 inline void classify32(const u8* p, __m256i b0, __m256i b1,
                                           u64 shift,
                                           detect::Classes& c) noexcept {
  const __m256i b2 = load32(p + 2);
  // Continuation bytes 0x80-0xBF are the signed bytes below -64.
  const __m256i below = _mm256_set1_epi8(-64);
  const __m256i triple = _mm256_and_si256(
      in32(b0, 0xC0, 0xFF), _mm256_and_si256(_mm256_cmpgt_epi8(below, b1),
                                             _mm256_cmpgt_epi8(below, b2)));
  // Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC with bit 5 flipped;
  // trail bytes are 0x40-0xFC less 0x7F.
  const __m256i sjis = _mm256_and_si256(
      in32(_mm256_xor_si256(b0, _mm256_set1_epi8(0x20)), 0xA1, 0xDC),
      _mm256_andnot_si256(eq32(b1, 0x7F), in32(b1, 0x40, 0xFC)));
  const __m256i euc =
      _mm256_and_si256(in32(b0, 0xA1, 0xFE), in32(b1, 0xA1, 0xFE));
  c.triple |= mask32(triple) << shift;
  c.sjis |= mask32(sjis) << shift;
  c.euc |= mask32(euc) << shift;
  c.high_byte |= mask32(in32(b0, 0xA0, 0xF7)) << shift;
}

struct Ops {
  // The two halves of a block, and of the bytes after each.
  struct Bytes {
    __m256i lo0, hi0, lo1, hi1;
  };

  ZENKODE_TARGET_AVX2 static Bytes load(const u8* p) noexcept {
    return {load32(p), load32(p + 32), load32(p + 1), load32(p + 33)};
  }
  ZENKODE_TARGET_AVX2 static bool has_nul(const Bytes& b) noexcept {
    return (nul32(b.lo0, b.lo1) | nul32(b.hi0, b.hi1)) != 0;
  }
  ZENKODE_TARGET_AVX2 static bool ascii(const Bytes& b) noexcept {
    return mask32(_mm256_or_si256(b.lo0, b.hi0)) == 0;
  }
  ZENKODE_TARGET_AVX2 static detect::Classes classify(const u8* p,
                                                      const Bytes& b) noexcept {
    detect::Classes c{0, 0, 0, 0};
    classify32(p, b.lo0, b.lo1, 0, c);
    classify32(p + 32, b.hi0, b.hi1, 32, c);
    return c;
  }

  ZENKODE_TARGET_AVX2 static void seven_bit(const u8* p, bool plus_stops,
                                            u64& stop, u64& counted) noexcept {
    // '+' stops only when asked; otherwise the compare finds the NULs,
    // which stop anyway.
    const __m256i plus = _mm256_set1_epi8(plus_stops ? '+' : 0);
    for (int half = 0; half < 64; half += 32) {
      const u8* q = p + half;
      const __m256i b0 = load32(q);
      const __m256i b1 = load32(q + 1);
      // NUL in b0 or b1, a byte above 0x7F (its top bit), or '+'.
      const __m256i s = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(b0, b1),
                                            _mm256_setzero_si256()),
                          _mm256_cmpeq_epi8(b0, plus)),
          b0);
      stop |= mask32(s) << half;
      // Without a branch on ESC: in Japanese text it comes and goes too
      // irregularly to predict.
      const __m256i esc = eq32(b0, 0x1B);
      const __m256i b2 = load32(q + 2);
      const __m256i b3 = load32(q + 3);
      const __m256i d = _mm256_and_si256(
          _mm256_and_si256(esc, eq32(b1, '$')),
          _mm256_or_si256(
              _mm256_or_si256(eq32(b2, '@'), eq32(b2, 'B')),
              _mm256_and_si256(eq32(b2, '('),
                               _mm256_or_si256(eq32(b3, 'O'), eq32(b3, 'P')))));
      counted |= mask32(d) << half;
    }
  }

  ZENKODE_TARGET_AVX2 static detect::Ucs2Masks ucs2(const u8* p) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    detect::Ucs2Masks m{0, 0, 0, 0};
    for (int half = 0; half < 64; half += 32) {
      const u8* q = p + half;
      const __m256i b0 = load32(q);
      m.nul0 |= mask32(_mm256_cmpeq_epi8(b0, zero)) << half;
      m.nul1 |= mask32(_mm256_cmpeq_epi8(load32(q + 1), zero)) << half;
      m.crlf |= mask32(_mm256_or_si256(eq32(b0, '\r'), eq32(b0, '\n'))) << half;
      m.high |= mask32(in32(b0, 0xA0, 0xF7)) << half;
    }
    return m;
  }
};

}  // namespace

#define ZENKODE_DETECT_TARGET ZENKODE_TARGET_AVX2
#include "zenkode/x86/detect_loop.h"
#undef ZENKODE_DETECT_TARGET

}  // namespace zenkode::avx2
