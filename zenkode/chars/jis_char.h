// JIS row and cell to and from Shift_JIS (JIS X 0213:2000 planes 1 and 2,
// and JIS X 0212 by its table), as small direct-index tables for the inner
// loops of the EUC-JP and ISO-2022-JP converters and for the exported
// primitives in sjis.cpp. Every table is filled at compile time over every
// byte value, so malformed input gives the same in all of them.
//
//   Shift_JIS lead byte, half      row    (half: trail above 0x9E, the even
//                                          row of the pair)
//   Shift_JIS trail byte           cell
//   JIS row                        lead byte (plane 1)
//   JIS row parity, cell           trail byte
//   plane-2 row                    the plane-1 row it is written as, or 0
//                                  for a row without a Shift_JIS form
#ifndef ZENKODE_JIS_CHAR_H
#define ZENKODE_JIS_CHAR_H

#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/types.h"
#include "zenkode/tables/tables.h"
#include "zenkode/zenkode.h"

namespace zenkode::jis {

struct Tables {
  u8 row[256][2];       // by Shift_JIS lead byte and half
  u8 cell[256];         // by Shift_JIS trail byte
  u8 lead[256];         // by row
  u8 trail[2][256];     // by row parity (1: odd row) and cell
  u16 plane2_row[256];  // by plane-2 row
};

constexpr Tables make_tables() noexcept {
  Tables t{};
  for (u32 b = 0; b < 256; ++b) {
    for (u32 half = 0; half < 2; ++half) {
      u32 base = b;
      if (b >= 0xF0 && b <= 0xF4) {
        base = tables::plane2_lead_table[(b - 0xF0) * 2 + half];
      } else if (b >= 0xF5) {
        base = b - 0x0D;
      }
      const u32 row =
          (base <= 0x9F ? 2 * (base - 0x71) + 1 : 2 * (base - 0xB1) + 1) + half;
      t.row[b][half] = static_cast<u8>(row);
    }
    const u32 t2 = b > 0x7F ? b - 1 : b;
    t.cell[b] = static_cast<u8>(t2 < 0x9E ? t2 - 0x1F : t2 - 0x7D);

    u32 lead = (b - 0x21) / 2 + 0x81;
    if (lead > 0x9F) lead += 0x40;
    t.lead[b] = static_cast<u8>(lead);
    for (u32 odd = 0; odd < 2; ++odd) {
      u32 trail = odd != 0 ? b + 0x1F : b + 0x7D;
      if (trail >= 0x7F) ++trail;
      t.trail[odd][b] = static_cast<u8>(trail);
    }

    u32 moved = 0;
    if (b == 0x21 || (b >= 0x23 && b <= 0x25)) {
      moved = b + 0x5E;
    } else if (b == 0x28 || (b >= 0x2C && b <= 0x2F)) {
      moved = b + 0x58;
    } else if (b >= 0x6E) {
      moved = b + 0x1A;
    }
    t.plane2_row[b] = static_cast<u16>(moved);
  }
  return t;
}

inline constexpr Tables kTables = make_tables();

// The JIS code (row << 8 | cell) of a double-byte SJIS code; its plane is
// 2 for lead bytes 0xF0 and above.
constexpr u16 from_sjis(u32 lead, u32 trail) noexcept {
  return static_cast<u16>(kTables.row[lead][trail > 0x9E ? 1 : 0] << 8 |
                          kTables.cell[trail]);
}

// The SJIS code of a plane-1 row and cell (each 0x00-0xFF).
constexpr u16 plane1_to_sjis(u32 row, u32 cell) noexcept {
  return static_cast<u16>(kTables.lead[row] << 8 |
                          kTables.trail[row & 1][cell]);
}

// The SJIS code of a plane-2 row and cell, 0 for a row that Shift_JIS
// cannot hold. Rows above 0x93 move past 0xFF, where the lead byte wraps
// as the arithmetic does.
constexpr u16 plane2_to_sjis(u32 row, u32 cell) noexcept {
  const u32 moved = kTables.plane2_row[row];
  if (moved == 0) return 0;
  u32 lead = (moved - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  return static_cast<u16>((lead & 0xFF) << 8 | kTables.trail[moved & 1][cell]);
}

// The SJIS code of a JIS X 0212 row and cell, 0 for none.
constexpr u16 x0212_to_sjis(u32 row, u32 cell) noexcept {
  if (row < 0x30 || row > 0x6D || cell < 0x21 || cell > 0x7D) return 0;
  return tables::x0212_2sjis_table[(row - 0x30) * 93 + (cell - 0x21)];
}

// Whether a well-formed plane-1 double-byte SJIS code is a JIS X 0208
// character.
constexpr bool is_x0208(u32 code) noexcept {
  if (code >= 0x889F && code <= 0x9872) return true;  // level-1 kanji
  if (code >= 0x989F && code <= 0xEAA4) return true;  // level-2 kanji
  if (code > 0x879E) return false;
  const u32 index =
      sjis::lead_row(code >> 8) * 188 + sjis::trail_column(code & 0xFF);
  return (tables::sjisplane_table[index] & SJC_X0208_MASK) != 0;
}

}  // namespace zenkode::jis

#endif  // ZENKODE_JIS_CHAR_H
