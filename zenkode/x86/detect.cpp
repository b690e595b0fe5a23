// The wide stretches of the detection scan (see detect.h), with the mask
// arithmetic of codecs/detect_masks.h.
//
// The mask arithmetic is the same whatever the vectors: SSE2 gives the
// masks of a block in four quarters, AVX2 in two halves, AVX-512 at once.
// The 7-bit and UCS-2 stretches need no state between blocks: their masks
// tell where the scan must stop and what it counts.
#include "zenkode/x86/detect.h"

#include "zenkode/engine/bits.h"

#if defined(ZENKODE_DETECT_WIDE)

namespace zenkode::detect_wide {
namespace {

// Asks for the bytes 1 KB ahead. The scan waits on memory otherwise once
// the text no longer fits in the cache: measured on 8 MB of Japanese text,
// the processor's own prefetching kept only a tenth of the speed. A
// prefetch never faults, also past the end of the text.
inline void prefetch_ahead(const u8* p) noexcept {
  _mm_prefetch(reinterpret_cast<const char*>(p + 1024), _MM_HINT_T0);
}

// ---- SSE2: a block is four 16-byte quarters.

inline __m128i load16(const u8* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline u64 mask16(__m128i v) noexcept {
  return static_cast<u32>(_mm_movemask_epi8(v));
}

// 0xFF where the byte lies in first..last.
inline __m128i in16(__m128i v, u8 first, u8 last) noexcept {
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first)));
  return _mm_cmpeq_epi8(
      _mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(last - first))), d);
}

// Classifies the 16 positions at p into bits shift .. shift + 15 of c;
// false when a NUL among their bytes or the byte after them needs the
// plain steps.
inline bool classify16(const u8* p, u64 shift, Classes& c) noexcept {
  const __m128i b0 = load16(p);
  const __m128i b1 = load16(p + 1);
  if (_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_min_epu8(b0, b1), _mm_setzero_si128())) != 0) {
    return false;
  }
  const __m128i b2 = load16(p + 2);
  // Continuation bytes 0x80-0xBF are the signed bytes below -64.
  const __m128i below = _mm_set1_epi8(-64);
  const __m128i triple = _mm_and_si128(
      in16(b0, 0xC0, 0xFF),
      _mm_and_si128(_mm_cmplt_epi8(b1, below), _mm_cmplt_epi8(b2, below)));
  // Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC with bit 5 flipped;
  // trail bytes are 0x40-0xFC less 0x7F.
  const __m128i sjis =
      _mm_and_si128(in16(_mm_xor_si128(b0, _mm_set1_epi8(0x20)), 0xA1, 0xDC),
                    _mm_andnot_si128(_mm_cmpeq_epi8(b1, _mm_set1_epi8(0x7F)),
                                     in16(b1, 0x40, 0xFC)));
  const __m128i euc = _mm_and_si128(in16(b0, 0xA1, 0xFE), in16(b1, 0xA1, 0xFE));
  c.triple |= mask16(triple) << shift;
  c.sjis |= mask16(sjis) << shift;
  c.euc |= mask16(euc) << shift;
  c.high_byte |= mask16(in16(b0, 0xA0, 0xF7)) << shift;
  return true;
}

// ---- AVX2: a block is two 32-byte halves.

ZENKODE_TARGET_AVX2 inline __m256i load32(const u8* p) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ZENKODE_TARGET_AVX2 inline u64 mask32(__m256i v) noexcept {
  return static_cast<u32>(_mm256_movemask_epi8(v));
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
                                           u64 shift, Classes& c) noexcept {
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

// ---- AVX-512: one register per block.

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

// Counts the designations before the first stop; returns the positions
// done (64 when nothing stops).
ZENKODE_TARGET_AVX2 inline i32 seven_bit_end(u64 stop, u64 counted,
                                             i32& escapes) noexcept {
  if (stop == 0) {
    escapes += static_cast<i32>(bits::popcount(counted));
    return 64;
  }
  const unsigned n = bits::first_bit(stop);
  escapes += static_cast<i32>(bits::popcount(counted & bits::low_bits64(n)));
  return static_cast<i32>(n);
}

}  // namespace

i32 settled_sse2(const u8* text, i32 i, i32 length, Pairs& st) noexcept {
  Chains ch(st);
  for (; length - i >= 66; i += 64) {
    const u8* p = text + i;
    prefetch_ahead(p);
    // A block of bytes below 0x80 (and no NUL) has no pair.
    const __m128i any =
        _mm_or_si128(_mm_or_si128(load16(p), load16(p + 16)),
                     _mm_or_si128(load16(p + 32), load16(p + 48)));
    if (_mm_movemask_epi8(any) == 0) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(
              _mm_min_epu8(_mm_min_epu8(load16(p), load16(p + 16)),
                           _mm_min_epu8(load16(p + 32), load16(p + 48))),
              _mm_setzero_si128())) != 0 ||
          p[64] == 0) {
        break;
      }
      ch.ascii();
      continue;
    }
    Classes c{0, 0, 0, 0};
    if (!classify16(p, 0, c) || !classify16(p + 16, 16, c) ||
        !classify16(p + 32, 32, c) || !classify16(p + 48, 48, c)) {
      break;
    }
    ch.block<WordCount>(c, odd_bits(i));
  }
  ch.store(st);
  return i;
}

ZENKODE_TARGET_AVX2 i32 settled_avx2(const u8* text, i32 i, i32 length,
                                     Pairs& st) noexcept {
  Chains ch(st);
  for (; length - i >= 66; i += 64) {
    const u8* p = text + i;
    prefetch_ahead(p);
    const __m256i lo0 = load32(p);
    const __m256i hi0 = load32(p + 32);
    const __m256i lo1 = load32(p + 1);
    const __m256i hi1 = load32(p + 33);
    if ((nul32(lo0, lo1) | nul32(hi0, hi1)) != 0) break;
    if (mask32(_mm256_or_si256(lo0, hi0)) == 0) {
      ch.ascii();
      continue;
    }
    Classes c{0, 0, 0, 0};
    classify32(p, lo0, lo1, 0, c);
    classify32(p + 32, hi0, hi1, 32, c);
    ch.block<PopcntCount>(c, odd_bits(i));
  }
  ch.store(st);
  return i;
}

ZENKODE_TARGET_AVX512 i32 settled_avx512(const u8* text, i32 i, i32 length,
                                         Pairs& st) noexcept {
  Chains ch(st);
  for (; length - i >= 66; i += 64) {
    const u8* p = text + i;
    prefetch_ahead(p);
    const __m512i b0 = load64(p);
    const __m512i b1 = load64(p + 1);
    if (_mm512_test_epi8_mask(_mm512_min_epu8(b0, b1),
                              _mm512_min_epu8(b0, b1)) != ~0ull) {
      break;
    }
    if (_mm512_movepi8_mask(b0) == 0) {
      ch.ascii();
      continue;
    }
    const __m512i b2 = load64(p + 2);
    const __m512i below = _mm512_set1_epi8(-64);
    Classes c;
    c.triple = in64(b0, 0xC0, 0xFF) & _mm512_cmplt_epi8_mask(b1, below) &
               _mm512_cmplt_epi8_mask(b2, below);
    c.sjis = in64(_mm512_xor_si512(b0, _mm512_set1_epi8(0x20)), 0xA1, 0xDC) &
             in64(b1, 0x40, 0xFC) & ~eq64(b1, 0x7F);
    c.euc = in64(b0, 0xA1, 0xFE) & in64(b1, 0xA1, 0xFE);
    c.high_byte = in64(b0, 0xA0, 0xF7);
    ch.block<PopcntCount>(c, odd_bits(i));
  }
  ch.store(st);
  return i;
}

ZENKODE_TARGET_AVX2 i32 seven_bit_avx2(const u8* text, i32 i, i32 length,
                                       bool plus_stops, i32& escapes) noexcept {
  // '+' stops only when asked; otherwise the compare finds the NULs, which
  // stop anyway.
  const __m256i plus = _mm256_set1_epi8(plus_stops ? '+' : 0);
  for (; length - i >= 67; i += 64) {
    prefetch_ahead(text + i);
    u64 stop = 0;
    u64 counted = 0;
    for (int half = 0; half < 64; half += 32) {
      const u8* p = text + i + half;
      const __m256i b0 = load32(p);
      const __m256i b1 = load32(p + 1);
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
      const __m256i b2 = load32(p + 2);
      const __m256i b3 = load32(p + 3);
      const __m256i d = _mm256_and_si256(
          _mm256_and_si256(esc, eq32(b1, '$')),
          _mm256_or_si256(
              _mm256_or_si256(eq32(b2, '@'), eq32(b2, 'B')),
              _mm256_and_si256(eq32(b2, '('),
                               _mm256_or_si256(eq32(b3, 'O'), eq32(b3, 'P')))));
      counted |= mask32(d) << half;
    }
    const i32 n = seven_bit_end(stop, counted, escapes);
    if (n < 64) return i + n;
  }
  return i;
}

ZENKODE_TARGET_AVX512 i32 seven_bit_avx512(const u8* text, i32 i, i32 length,
                                           bool plus_stops,
                                           i32& escapes) noexcept {
  const __m512i plus = _mm512_set1_epi8(plus_stops ? '+' : 0);
  for (; length - i >= 67; i += 64) {
    const u8* p = text + i;
    prefetch_ahead(p);
    const __m512i b0 = load64(p);
    const __m512i b1 = load64(p + 1);
    const __m512i low = _mm512_min_epu8(b0, b1);
    const u64 stop = ~_mm512_test_epi8_mask(low, low) |
                     _mm512_movepi8_mask(b0) | _mm512_cmpeq_epi8_mask(b0, plus);
    const u64 esc = eq64(b0, 0x1B);
    u64 counted = 0;
    if (esc != 0) {
      const __m512i b2 = load64(p + 2);
      const __m512i b3 = load64(p + 3);
      // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P.
      counted = esc & eq64(b1, '$') &
                (eq64(b2, '@') | eq64(b2, 'B') |
                 (eq64(b2, '(') & (eq64(b3, 'O') | eq64(b3, 'P'))));
    }
    const i32 n = seven_bit_end(stop, counted, escapes);
    if (n < 64) return i + n;
  }
  return i;
}

// The UCS-2 stretch: the masks of one block of 64 positions, from the byte
// at each position (b0) and the byte after it (b1). Even positions (of the
// text) may start a U+0000 unit or a line break, odd ones hold the high
// bytes.
struct Ucs2Masks {
  u64 nul0;  // b0 is NUL
  u64 nul1;  // b1 is NUL
  u64 crlf;  // b0 is CR or LF
  u64 high;  // b0 is 0xA0-0xF7
};

// Adds the block's line breaks; false, with nothing added, when the block
// makes the text binary.
inline bool ucs2_block(const Ucs2Masks& m, i32 i, i32& line_breaks) noexcept {
  const u64 even = i % 2 == 0 ? kEven : ~kEven;
  if (((m.nul0 & m.nul1 & even) | (m.high & ~even)) != 0) return false;
  line_breaks += static_cast<i32>(bits::popcount(m.crlf & m.nul1 & even));
  return true;
}

ZENKODE_TARGET_AVX2 i32 ucs2_avx2(const u8* text, i32 i, i32 length,
                                  i32& line_breaks) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  for (; length - i >= 65; i += 64) {
    prefetch_ahead(text + i);
    Ucs2Masks m{0, 0, 0, 0};
    for (int half = 0; half < 64; half += 32) {
      const u8* p = text + i + half;
      const __m256i b0 = load32(p);
      m.nul0 |= mask32(_mm256_cmpeq_epi8(b0, zero)) << half;
      m.nul1 |= mask32(_mm256_cmpeq_epi8(load32(p + 1), zero)) << half;
      m.crlf |= mask32(_mm256_or_si256(eq32(b0, '\r'), eq32(b0, '\n'))) << half;
      m.high |= mask32(in32(b0, 0xA0, 0xF7)) << half;
    }
    if (!ucs2_block(m, i, line_breaks)) break;
  }
  return i;
}

ZENKODE_TARGET_AVX512 i32 ucs2_avx512(const u8* text, i32 i, i32 length,
                                      i32& line_breaks) noexcept {
  for (; length - i >= 65; i += 64) {
    const u8* p = text + i;
    prefetch_ahead(p);
    const __m512i b0 = load64(p);
    const __m512i b1 = load64(p + 1);
    const Ucs2Masks m{_mm512_testn_epi8_mask(b0, b0),
                      _mm512_testn_epi8_mask(b1, b1),
                      eq64(b0, '\r') | eq64(b0, '\n'), in64(b0, 0xA0, 0xF7)};
    if (!ucs2_block(m, i, line_breaks)) break;
  }
  return i;
}

}  // namespace zenkode::detect_wide

#endif
