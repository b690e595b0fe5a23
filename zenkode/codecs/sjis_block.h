// Shift_JIS characters found a block at a time.
//
// Where characters begin cannot be read off one byte: a trail byte may lie
// in the lead-byte range. But a byte outside the lead range always ends a
// character (it is a trail, or a single-byte character), so inside a run of
// lead-range bytes the lead bytes sit at the even offsets from the start of
// the run, and the last one of an odd-length run takes the byte after the
// run. lead_bytes() applies that rule to a mask of any width; the 16-byte
// blocks below (SSE2) and the 32- and 64-byte kernels of x86/sjis.cpp all
// find their characters with it. With half-width katakana the rule breaks
// (one may merge with the sound mark after it), so a block where one begins
// a character is left to the piecewise reader, as is a block with the
// terminator.
//
// classify() reads the aligned block holding a text position (see ascii.h
// for why that is safe), so callers pass the block's base and the offset of
// the first character in it.
#ifndef ZENKODE_SJIS_BLOCK_H
#define ZENKODE_SJIS_BLOCK_H

#include <cstdint>

#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"

namespace zenkode::sjis {

// The lead bytes among the lead-range bytes in_lead (one bit per byte, the
// lowest bit at a character boundary): in each run of them, those at even
// distances from the run's start. Adding a run's first bit carries through
// the whole run, which marks the runs that begin at even offsets; there the
// even bits are lead bytes, elsewhere the odd ones. Mask is an unsigned
// type; bits above the text's end must be clear.
template <typename Mask>
constexpr Mask lead_bytes(Mask in_lead) noexcept {
  constexpr Mask kEven = static_cast<Mask>(0x5555555555555555ull);
  const Mask run_starts = in_lead & static_cast<Mask>(~(in_lead << 1));
  const Mask even_runs =
      static_cast<Mask>((in_lead + (run_starts & kEven)) ^ in_lead) & in_lead;
  return (even_runs & kEven) |
         (in_lead & static_cast<Mask>(~even_runs) & static_cast<Mask>(~kEven));
}

#if defined(ZENKODE_SSE2)
inline namespace ZENKODE_TIER_INLINE {

struct Block {
  unsigned starts;  // bit i: a character begins at base[i]
  unsigned leads;   // bit i: a double-byte character begins at base[i]
  unsigned next;    // offset of the next character from base: 16, or 17
                    // when the last lead byte's trail is base[16]
  bool ascii;       // all 16 bytes are ASCII (starts is then 0xFFFF)
};

// Classifies the characters of the 16-byte block at base (16-aligned) that
// begin at base + offset (offset < 16, a character boundary). False when
// the block holds the terminator, a half-width katakana that begins a
// character, or a last lead byte whose trail is the terminator.
ZENKODE_NO_ASAN inline bool classify(const u8* base, unsigned offset,
                                     Block& block) noexcept {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  const unsigned from = 0xFFFFu << offset & 0xFFFFu;
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & from;
  if (high == 0) {
    // ASCII only; a 0 byte among them is the terminator.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & from) {
      return false;
    }
    block = {from, 0, 16, offset == 0};
    return true;
  }
  // Bytes as signed values less 0x80: lead bytes 0x81-0x9F are 0x01-0x1F,
  // 0xE0-0xFC are 0x60-0x7C; half-width katakana 0xA1-0xDF are 0x21-0x5F.
  const __m128i x = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i lead =
      _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x00)),
                                 _mm_cmplt_epi8(x, _mm_set1_epi8(0x20))),
                   _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x5F)),
                                 _mm_cmplt_epi8(x, _mm_set1_epi8(0x7D))));
  const __m128i kana = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)),
                                     _mm_cmplt_epi8(x, _mm_set1_epi8(0x60)));
  const unsigned zero = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  if (zero & from) return false;

  const unsigned in_lead =
      static_cast<unsigned>(_mm_movemask_epi8(lead)) & from;
  const unsigned leads = lead_bytes(in_lead);
  const unsigned starts = ~(leads << 1 | ~from) & 0xFFFFu;
  if (static_cast<unsigned>(_mm_movemask_epi8(kana)) & starts) return false;
  const unsigned carry = leads >> 15;
  if (carry != 0 && base[16] == 0) return false;
  block = {starts, leads, 16 + carry, false};
  return true;
}

}  // namespace ZENKODE_TIER_INLINE
#endif  // ZENKODE_SSE2

}  // namespace zenkode::sjis

#endif  // ZENKODE_SJIS_BLOCK_H
