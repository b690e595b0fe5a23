// The sse2 tier's Shift_JIS blocks: the characters of 16 bytes found at
// once from the masks of their bytes (sjis::lead_bytes of
// chars/sjis_block.h). With half-width katakana the rule breaks (one may
// merge with the sound mark after it), so a block where one begins a
// character is left to the plain loop, as is a block with the terminator.
//
// classify() reads the aligned block holding a text position (an aligned
// block never crosses a page boundary; see engine/ascii.h), so callers pass
// the block's base and the offset of the first character in it.
#ifndef ZENKODE_X86_SSE2_SJIS_BLOCK_H
#define ZENKODE_X86_SSE2_SJIS_BLOCK_H

#include <emmintrin.h>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/types.h"

namespace zenkode::sse2 {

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
ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN inline bool classify(
    const u8* base, unsigned offset, Block& block) noexcept {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  const unsigned from = 0xFFFFu << offset & 0xFFFFu;
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & from;
  const unsigned zero = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  if (zero & from) return false;
  if (high == 0) {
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
  const unsigned in_lead =
      static_cast<unsigned>(_mm_movemask_epi8(lead)) & from;
  const unsigned leads = sjis::lead_bytes(in_lead);
  const unsigned starts = ~(leads << 1 | ~from) & 0xFFFFu;
  if (static_cast<unsigned>(_mm_movemask_epi8(kana)) & starts) return false;
  const unsigned carry = leads >> 15;
  if (carry != 0 && base[16] == 0) return false;
  block = {starts, leads, 16 + carry, false};
  return true;
}

}  // namespace zenkode::sse2

#endif  // ZENKODE_X86_SSE2_SJIS_BLOCK_H
