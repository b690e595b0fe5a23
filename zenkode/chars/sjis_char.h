// Shift_JIS with the JIS X 0213:2000 extensions, one character at a time,
// as inline functions for the converters' inner loops (sjis.cpp exports
// the same routines out of line).
//
//   0x00            terminator
//   0x01-0x7F       single-byte character
//   0x80 0xA0 0xFD-0xFF  single bytes outside Shift_JIS, carried as such
//   0xA1-0xDF       half-width katakana (0xDE, 0xDF: the sound marks)
//   0x81-0x9F 0xE0-0xEF  lead byte, plane 1 (two JIS rows per lead byte)
//   0xF0-0xFC       lead byte, plane 2 (rows 1, 3-5, 8, 12-15, 78-94)
//   0x40-0x7E 0x80-0xFC  trail byte
//
// A double-byte SJIS code is lead * 0x100 + trail.
#ifndef ZENKODE_SJIS_CHAR_H
#define ZENKODE_SJIS_CHAR_H

#include "zenkode/engine/types.h"
#include "zenkode/tables/tables.h"

namespace zenkode::sjis {

constexpr bool is_lead(u32 b) noexcept {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool is_trail(u32 b) noexcept {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
constexpr bool is_hankana(u32 b) noexcept { return b >= 0xA1 && b <= 0xDF; }

// Column of a trail byte within the 188 entries of one lead byte.
constexpr u32 trail_column(u32 trail) noexcept {
  return trail <= 0x7E ? trail - 0x40 : trail - 0x41;
}
// Row of a lead byte within the 60 lead bytes.
constexpr u32 lead_row(u32 lead) noexcept {
  return lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
}

constexpr bool is_double_byte(u32 code) noexcept {
  return is_lead(code >> 8) && is_trail(code & 0xFF);
}

// Voiced (0xDE) and semi-voiced (0xDF) marks merge into the kana before
// them where a combined full-width form exists.
constexpr u16 combined_kana(u32 kana, u32 mark) noexcept {
  if (mark == 0xDE) return tables::hankana_dakuten_table[kana - 0xA1];
  if (mark == 0xDF) return tables::hankana_handakuten_table[kana - 0xA1];
  return 0;
}

// The next character of a Shift_JIS text and its length in bytes, 1 or 2;
// half-width katakana come back widened (with a following sound mark
// merged in where a combined form exists). 0 at the terminator.
inline u16 read(const u8* p, i32* length) noexcept {
  const u32 b0 = p[0];
  if (is_hankana(b0)) {
    // p[1] is at most the terminator, since b0 is not one.
    if (const u16 combined = combined_kana(b0, p[1])) {
      *length = 2;
      return combined;
    }
    *length = 1;
    return tables::hankana_table[b0 - 0xA1];
  }
  if (is_lead(b0)) {
    // The trail byte is not checked: a lead byte takes whatever follows,
    // the terminator included, and the caller stops after it.
    *length = 2;
    return static_cast<u16>(b0 << 8 | p[1]);
  }
  *length = 1;
  return static_cast<u16>(b0);
}

// UCS-2 of an SJIS code: U+3013 for a well-formed double-byte code without
// a mapping, 0 for a code that is not Shift_JIS.
constexpr u16 to_ucs2(u32 code) noexcept {
  code &= 0xFFFF;
  if (code <= 0x7F) return static_cast<u16>(code);
  if (is_hankana(code)) return static_cast<u16>(code + 0xFEC0);
  if (!is_double_byte(code)) return 0;
  const u16 unit = tables::sjis2unicode_table[lead_row(code >> 8) * 188 +
                                              trail_column(code & 0xFF)];
  return unit != 0 ? unit : u16{0x3013};
}

// SJIS code of a UCS-2 unit, 0 for none.
constexpr u16 from_ucs2(u32 unit) noexcept {
  const u32 page = tables::unicode2sjis_page_number[(unit >> 8) & 0xFF];
  return page != 0xFF ? tables::unicode2sjis_page_data[page][unit & 0xFF]
                      : u16{0};
}

}  // namespace zenkode::sjis

#endif  // ZENKODE_SJIS_CHAR_H
