// The plain Shift_JIS <-> UCS-2 kernels: the portable tier's, and the
// loops the sse2 tier's run between its blocks. Header-only so that each
// tier compiles them for its own instruction set. They read the
// direct-index tables of chars/sjis_flat.h.
#ifndef ZENKODE_PORTABLE_SJIS_H
#define ZENKODE_PORTABLE_SJIS_H

#include <cstddef>

#include "zenkode/chars/sjis_kana.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/chars/sjis_flat.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/utf8.h"

namespace zenkode::plain {

// Why a kernel of whole blocks, which takes every byte but half-width
// katakana and the terminator, stopped before `at`: at
// the terminator or a lead byte it cuts off (the end), before a half-width
// katakana (a character), or else for room.
inline Stop sjis_block_stop(const u8* at) noexcept {
  const u32 b0 = at[0];
  if (b0 == 0 || (sjis::is_lead(b0) && at[1] == 0)) return Stop::end;
  return sjis::is_hankana(b0) ? Stop::character : Stop::room;
}

// Shift_JIS to UCS-2, everything up to the terminator as SjisToUnicode
// reads it: ASCII, double-byte codes (a lead byte takes the byte after it,
// whatever it is but the terminator), half-width katakana widened and
// merged with a sound mark, and the single bytes outside Shift_JIS (0
// units); up to `limit` from p on (null for none). ASCII goes a
// word at a time where p is a multiple of 8; limit, when there is one, is a
// multiple of 16.
ZENKODE_NO_ASAN inline Step<u8> sjis_to_ucs2(
    const u8* p, u16* dst, std::size_t capacity,
    const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 b0 = *p;
    if (b0 - 1 < 0x7F) {
      const unsigned n = take_ascii(p, dst + k, capacity - k);
      if (n == 0) return {p, k, Stop::room};
      p += n;
      k += n;
      continue;
    }
    if (b0 == 0) return {p, k, Stop::end};
    if (sjis::is_hankana(b0)) {
      if (k == capacity) return {p, k, Stop::room};
      unsigned bytes = 1;
      dst[k++] = sjis::widen_kana(b0, p[1], bytes);
      p += bytes;
      continue;
    }
    if (!sjis::is_lead(b0)) {
      // 0x80, 0xA0, 0xFD-0xFF are not Shift_JIS: a 0 unit each.
      if (k == capacity) return {p, k, Stop::room};
      dst[k++] = 0;
      ++p;
      continue;
    }
    // A run of double-byte codes, the common case in Japanese text.
    u32 lead = b0;
    do {
      if (p[1] == 0) return {p, k, Stop::end};
      if (k == capacity) return {p, k, Stop::room};
      dst[k++] = sjis::double_to_ucs2.unit[(lead << 8 | p[1]) - 0x8000];
      p += 2;
      lead = *p;
    } while (sjis::is_lead(lead) && (limit == nullptr || p < limit));
  }
  return {p, k, Stop::character};
}

ZENKODE_NO_ASAN inline Step<u8> sjis_to_ucs2_count(
    const u8* p, const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 b0 = *p;
    if (b0 - 1 < 0x7F) {
      const unsigned n = count_ascii(p);
      p += n;
      k += n;
      continue;
    }
    if (b0 == 0) return {p, k, Stop::end};
    if (sjis::is_hankana(b0)) {
      unsigned bytes = 1;
      sjis::widen_kana(b0, p[1], bytes);
      p += bytes;
    } else if (!sjis::is_lead(b0)) {
      ++p;
    } else {
      if (p[1] == 0) return {p, k, Stop::end};
      p += 2;
    }
    ++k;
  }
  return {p, k, Stop::character};
}

// UCS-2 to Shift_JIS: every unit up to the terminator (or to limit), as
// the table has it: one byte, two, or '?' for a unit without a code.
ZENKODE_NO_ASAN inline Step<u16> ucs2_to_sjis(
    const u16* p, u8* dst, std::size_t capacity,
    const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 unit = *p;
    if (unit - 1 < 0x7F && aligned8(p) && k + 4 <= capacity && ascii_units(p)) {
      for (unsigned i = 0; i < 4; ++i) dst[k + i] = static_cast<u8>(p[i]);
      p += 4;
      k += 4;
      continue;
    }
    if (unit == 0) return {p, k, Stop::end};
    const u32 code = sjis::ucs2_to_bytes.code[unit];
    if (code > 0xFF) {
      if (k + 2 > capacity) return {p, k, Stop::room};
      dst[k] = static_cast<u8>(code >> 8);
      dst[k + 1] = static_cast<u8>(code);
      k += 2;
    } else {
      if (k == capacity) return {p, k, Stop::room};
      dst[k++] = static_cast<u8>(code);
    }
    ++p;
  }
  return {p, k, Stop::character};
}

ZENKODE_NO_ASAN inline Step<u16> ucs2_to_sjis_count(
    const u16* p, const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 unit = *p;
    if (unit - 1 < 0x7F && aligned8(p) && ascii_units(p)) {
      p += 4;
      k += 4;
      continue;
    }
    if (unit == 0) return {p, k, Stop::end};
    k += sjis::ucs2_to_bytes.code[unit] > 0xFF ? 2 : 1;
    ++p;
  }
  return {p, k, Stop::character};
}

}  // namespace zenkode::plain

#endif  // ZENKODE_PORTABLE_SJIS_H
