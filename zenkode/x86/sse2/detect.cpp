// The sse2 tier's kernels of encoding detection (see
// engine/implementation.h). The settled stretch goes 64 positions at a
// time on the bit masks of chars/detect_masks.h, a block's masks found in
// four quarters; its last few positions go in blocks of 16, each position
// classified (UTF-8 triple, Shift_JIS pair, EUC pair) and the pair table
// moving the skips and counts two positions per read. The 7-bit and UCS-2
// stretches go 16 positions at a time; the avx2 and avx512 tiers take the
// positions their 64-position blocks leave with these too.
#include <emmintrin.h>

#include <cstdint>

#include "zenkode/chars/detect_masks.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/bits.h"
#include "zenkode/x86/detect_common.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

using detect::PairEvidence;
using u64 = std::uint64_t;

ZENKODE_TARGET_SSE2 inline __m128i load16(const u8* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ZENKODE_TARGET_SSE2 inline u64 mask16(__m128i v) noexcept {
  return static_cast<u32>(_mm_movemask_epi8(v));
}

// 0xFF where the byte lies in first..last.
ZENKODE_TARGET_SSE2 inline __m128i in16(__m128i v, u8 first, u8 last) noexcept {
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first)));
  return _mm_cmpeq_epi8(
      _mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(last - first))), d);
}

ZENKODE_TARGET_SSE2 inline __m128i eq16(__m128i v, char c) noexcept {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// The pair tests of the 16 positions whose bytes are b0, their second
// bytes b1 and third bytes b2, one vector each.
struct Classes16 {
  __m128i triple;
  __m128i sjis;
  __m128i euc;
};

ZENKODE_TARGET_SSE2 inline Classes16 classes16(__m128i b0, __m128i b1,
                                               __m128i b2) noexcept {
  // Continuation bytes 0x80-0xBF are the signed bytes below -64.
  const __m128i below = _mm_set1_epi8(-64);
  const __m128i triple = _mm_and_si128(
      in16(b0, 0xC0, 0xFF),
      _mm_and_si128(_mm_cmplt_epi8(b1, below), _mm_cmplt_epi8(b2, below)));
  // Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC with bit 5 flipped;
  // trail bytes are 0x40-0xFC less 0x7F.
  const __m128i sjis =
      _mm_and_si128(in16(_mm_xor_si128(b0, _mm_set1_epi8(0x20)), 0xA1, 0xDC),
                    _mm_andnot_si128(eq16(b1, 0x7F), in16(b1, 0x40, 0xFC)));
  const __m128i euc = _mm_and_si128(in16(b0, 0xA1, 0xFE), in16(b1, 0xA1, 0xFE));
  return {triple, sjis, euc};
}

// Whether a byte of b0 or b1 is NUL.
ZENKODE_TARGET_SSE2 inline bool has_nul16(__m128i b0, __m128i b1) noexcept {
  return _mm_movemask_epi8(
             _mm_cmpeq_epi8(_mm_min_epu8(b0, b1), _mm_setzero_si128())) != 0;
}

// Classifies the 16 positions at p into bits shift .. shift + 15 of c;
// false when a NUL among their bytes or the byte after them needs the
// plain steps.
ZENKODE_TARGET_SSE2 inline bool classify_quarter(const u8* p, u64 shift,
                                                 detect::Classes& c) noexcept {
  const __m128i b0 = load16(p);
  const __m128i b1 = load16(p + 1);
  if (has_nul16(b0, b1)) return false;
  const Classes16 k = classes16(b0, b1, load16(p + 2));
  c.triple |= mask16(k.triple) << shift;
  c.sjis |= mask16(k.sjis) << shift;
  c.euc |= mask16(k.euc) << shift;
  c.high_byte |= mask16(in16(b0, 0xA0, 0xF7)) << shift;
  return true;
}

// The settled stretch from position i, 64 positions at a time, as long as
// bytes up to position + 65 lie inside the text and a block's positions
// and the byte after them hold no NUL.
ZENKODE_TARGET_SSE2 i32 settled_blocks(const u8* text, i32 i, i32 length,
                                       PairEvidence& st) noexcept {
  detect::Chains ch(st);
  for (; length - i >= 66; i += 64) {
    const u8* p = text + i;
    detect::prefetch_ahead(p);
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
    detect::Classes c{0, 0, 0, 0};
    if (!classify_quarter(p, 0, c) || !classify_quarter(p + 16, 16, c) ||
        !classify_quarter(p + 32, 32, c) || !classify_quarter(p + 48, 48, c)) {
      break;
    }
    ch.block<detect::WordCount>(c, detect::odd_bits(i));
  }
  ch.store(st);
  return i;
}

// Positions i .. i + 15 of the settled stretch through the pair table.
// Reads bytes i .. i + 17, which must lie inside the text; false, with
// nothing changed, when a NUL among bytes i .. i + 16 needs the plain
// steps.
ZENKODE_TARGET_SSE2 inline bool settled_block(PairEvidence& st, const u8* text,
                                              i32 i) noexcept {
  const u8* p = text + i;
  const __m128i b0 = load16(p);
  const __m128i b1 = load16(p + 1);
  if (has_nul16(b0, b1)) return false;
  if (_mm_movemask_epi8(b0) == 0) {
    // Sixteen positions without a pair leave no skip pending.
    detect::set_skips(st, 0);
    return true;
  }
  const unsigned odd = (i % 2 == 0) ? 0xAAAAu : 0x5555u;
  if ((static_cast<unsigned>(_mm_movemask_epi8(in16(b0, 0xA0, 0xF7))) & odd) !=
      0) {
    st.odd_high = true;
  }
  const Classes16 k = classes16(b0, b1, load16(p + 2));
  const __m128i bits = _mm_or_si128(
      _mm_and_si128(k.triple, _mm_set1_epi8(detect::kTriple)),
      _mm_or_si128(_mm_and_si128(k.sjis, _mm_set1_epi8(detect::kSjisPair)),
                   _mm_and_si128(k.euc, _mm_set1_epi8(detect::kEucPair))));
  // Two positions per 16-bit lane: first | second << 3.
  const __m128i pair_bits = _mm_or_si128(
      _mm_and_si128(bits, _mm_set1_epi16(7)),
      _mm_and_si128(_mm_srli_epi16(bits, 5), _mm_set1_epi16(0x38)));
  alignas(16) u8 index[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(index),
                  _mm_packus_epi16(pair_bits, _mm_setzero_si128()));
  detect::walk_pairs(st, index, 8);
  return true;
}

// Positions i .. i + 15 of the 7-bit stretch; stops before the first that
// needs the plain steps. Reads bytes i .. i + 18, which must lie inside the
// text; returns the number of positions done.
ZENKODE_TARGET_SSE2 inline i32 seven_bit_block(const u8* text, i32 i,
                                               bool plus_stops,
                                               i32& escapes) noexcept {
  const u8* p = text + i;
  const __m128i b0 = load16(p);
  const __m128i b1 = load16(p + 1);
  const __m128i b2 = load16(p + 2);
  const __m128i b3 = load16(p + 3);
  const __m128i zero = _mm_setzero_si128();
  __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b0, b1), zero),
                              _mm_cmplt_epi8(b0, zero));
  if (plus_stops) stop = _mm_or_si128(stop, eq16(b0, '+'));
  // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P.
  const __m128i designation = _mm_and_si128(
      _mm_and_si128(eq16(b0, 0x1B), eq16(b1, '$')),
      _mm_or_si128(_mm_or_si128(eq16(b2, '@'), eq16(b2, 'B')),
                   _mm_and_si128(eq16(b2, '('),
                                 _mm_or_si128(eq16(b3, 'O'), eq16(b3, 'P')))));
  const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
  unsigned counted = static_cast<unsigned>(_mm_movemask_epi8(designation));
  i32 n = 16;
  if (stops != 0) {
    n = static_cast<i32>(bits::first_bit(stops));
    counted &= bits::low_bits32(static_cast<unsigned>(n));
  }
  escapes += static_cast<i32>(bits::count_bits(counted));
  return n;
}

// Positions i .. i + 15 of the UCS-2 stretch. Even and odd positions are
// tested at once and told apart by a mask. Reads bytes i .. i + 16, which
// must lie inside the text; false, with nothing changed, for a block that
// makes the text binary.
ZENKODE_TARGET_SSE2 inline bool ucs2_block(const u8* text, i32 i,
                                           i32& line_breaks) noexcept {
  const u8* p = text + i;
  const __m128i b0 = load16(p);
  const __m128i b1 = load16(p + 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i nul1 = _mm_cmpeq_epi8(b1, zero);
  const unsigned even = i % 2 == 0 ? 0x5555u : 0xAAAAu;
  const unsigned binary =
      (static_cast<unsigned>(
           _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b0, zero), nul1))) &
       even) |
      (static_cast<unsigned>(_mm_movemask_epi8(in16(b0, 0xA0, 0xF7))) & ~even);
  if (binary != 0) return false;
  const __m128i crlf = _mm_or_si128(eq16(b0, '\r'), eq16(b0, '\n'));
  line_breaks += static_cast<i32>(bits::count_bits(
      static_cast<u32>(_mm_movemask_epi8(_mm_and_si128(crlf, nul1))) & even));
  return true;
}

}  // namespace

ZENKODE_TARGET_SSE2 i32 detect_seven_bit(const u8* text, i32 i, i32 length,
                                         bool plus_stops,
                                         i32& escapes) noexcept {
  // The counts stay in registers: the text's bytes may alias what the
  // caller's references name.
  i32 found = escapes;
  while (length - i >= 19) {
    const i32 n = seven_bit_block(text, i, plus_stops, found);
    i += n;
    if (n < 16) break;
  }
  escapes = found;
  return i;
}

ZENKODE_TARGET_SSE2 i32 detect_settled(const u8* text, i32 i, i32 length,
                                       PairEvidence& st) noexcept {
  // The 64-position blocks stop only where fewer than 66 bytes are left or
  // at a block with a NUL; blocks of 16 positions then take what they can.
  PairEvidence found = st;
  i = settled_blocks(text, i, length, found);
  while (length - i >= 18 && settled_block(found, text, i)) i += 16;
  st = found;
  return i;
}

ZENKODE_TARGET_SSE2 i32 detect_ucs2(const u8* text, i32 i, i32 length,
                                    i32& line_breaks) noexcept {
  i32 found = line_breaks;
  while (length - i >= 17 && ucs2_block(text, i, found)) i += 16;
  line_breaks = found;
  return i;
}

}  // namespace zenkode::sse2
