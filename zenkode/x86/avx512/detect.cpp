// The avx512 tier's kernels of encoding detection: the blocks of
// x86/detect_loop.h, a block's masks found in one 64-byte register.
#include <immintrin.h>

#include <cstdint>

#include "zenkode/chars/detect_masks.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/x86/avx512/kernels.h"
#include "zenkode/x86/detect_common.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::avx512 {
namespace {

using u64 = std::uint64_t;

ZENKODE_TARGET_AVX512 inline __m512i load64(const u8* p) noexcept {
  return _mm512_loadu_si512(p);
}

ZENKODE_TARGET_AVX512 inline u64 in64(__m512i v, u8 first, u8 last) noexcept {
  return _mm512_cmple_epu8_mask(
      _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(first))),
      _mm512_set1_epi8(static_cast<char>(last - first)));
}

ZENKODE_TARGET_AVX512 inline u64 eq64(__m512i v, char c) noexcept {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}

struct Ops {
  // A block's bytes and the bytes after each.
  struct Bytes {
    __m512i b0, b1;
  };

  ZENKODE_TARGET_AVX512 static Bytes load(const u8* p) noexcept {
    return {load64(p), load64(p + 1)};
  }
  ZENKODE_TARGET_AVX512 static bool has_nul(const Bytes& b) noexcept {
    const __m512i low = _mm512_min_epu8(b.b0, b.b1);
    return _mm512_test_epi8_mask(low, low) != ~0ull;
  }
  ZENKODE_TARGET_AVX512 static bool ascii(const Bytes& b) noexcept {
    return _mm512_movepi8_mask(b.b0) == 0;
  }
  ZENKODE_TARGET_AVX512 static detect::Classes classify(
      const u8* p, const Bytes& b) noexcept {
    const __m512i b0 = b.b0;
    const __m512i b1 = b.b1;
    const __m512i b2 = load64(p + 2);
    // Continuation bytes 0x80-0xBF are the signed bytes below -64.
    const __m512i below = _mm512_set1_epi8(-64);
    detect::Classes c;
    c.triple = in64(b0, 0xC0, 0xFF) & _mm512_cmplt_epi8_mask(b1, below) &
               _mm512_cmplt_epi8_mask(b2, below);
    // Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC with bit 5 flipped;
    // trail bytes are 0x40-0xFC less 0x7F.
    c.sjis = in64(_mm512_xor_si512(b0, _mm512_set1_epi8(0x20)), 0xA1, 0xDC) &
             in64(b1, 0x40, 0xFC) & ~eq64(b1, 0x7F);
    c.euc = in64(b0, 0xA1, 0xFE) & in64(b1, 0xA1, 0xFE);
    c.high_byte = in64(b0, 0xA0, 0xF7);
    return c;
  }

  ZENKODE_TARGET_AVX512 static void seven_bit(const u8* p, bool plus_stops,
                                              u64& stop,
                                              u64& counted) noexcept {
    // '+' stops only when asked; otherwise the compare finds the NULs,
    // which stop anyway.
    const __m512i plus = _mm512_set1_epi8(plus_stops ? '+' : 0);
    const __m512i b0 = load64(p);
    const __m512i b1 = load64(p + 1);
    const __m512i low = _mm512_min_epu8(b0, b1);
    stop = ~_mm512_test_epi8_mask(low, low) | _mm512_movepi8_mask(b0) |
           _mm512_cmpeq_epi8_mask(b0, plus);
    const u64 esc = eq64(b0, 0x1B);
    counted = 0;
    if (esc != 0) {
      const __m512i b2 = load64(p + 2);
      const __m512i b3 = load64(p + 3);
      // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P.
      counted = esc & eq64(b1, '$') &
                (eq64(b2, '@') | eq64(b2, 'B') |
                 (eq64(b2, '(') & (eq64(b3, 'O') | eq64(b3, 'P'))));
    }
  }

  ZENKODE_TARGET_AVX512 static detect::Ucs2Masks ucs2(const u8* p) noexcept {
    const __m512i b0 = load64(p);
    const __m512i b1 = load64(p + 1);
    return {_mm512_testn_epi8_mask(b0, b0), _mm512_testn_epi8_mask(b1, b1),
            eq64(b0, '\r') | eq64(b0, '\n'), in64(b0, 0xA0, 0xF7)};
  }
};

}  // namespace

#define ZENKODE_DETECT_TARGET ZENKODE_TARGET_AVX512
#include "zenkode/x86/detect_loop.h"
#undef ZENKODE_DETECT_TARGET

}  // namespace zenkode::avx512
