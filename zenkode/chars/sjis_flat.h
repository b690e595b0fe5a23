// Direct-index forms of the Shift_JIS <-> UCS-2 tables, computed at compile
// time from the generated tables, so that a converter's inner loop reads
// one entry per character with no range tests:
//
//   double_to_ucs2[code - 0x8000]  what sjis::to_ucs2 gives for a code with
//                                  lead byte 0x81-0xFF (a trail byte outside
//                                  the trail range gives 0, as there); the
//                                  first 256 entries, which 0x80 (never a
//                                  lead byte) would use, hold the UCS-2 of
//                                  single bytes instead: an ASCII byte
//                                  itself, and 0 at 0x80-0xFF, so a block
//                                  reader can index one table either way;
//   ucs2_to_bytes[unit]            the SJIS code that UnicodeToSjis writes
//                                  for a unit: sjis::from_ucs2, with '?'
//                                  (0x3F) where that is 0.
//
// Each table ends with one unused entry, so that a 4-byte read at its last
// entry (a vector gather of 16-bit entries) stays inside it.
#ifndef ZENKODE_SJIS_FLAT_H
#define ZENKODE_SJIS_FLAT_H

#include "zenkode/engine/types.h"
#include "zenkode/chars/sjis_char.h"

namespace zenkode::sjis {

struct DoubleToUcs2 {
  u16 unit[0x8000];
  u16 end;
};
struct Ucs2ToBytes {
  u16 code[0x10000];
  u16 end;
};

constexpr DoubleToUcs2 make_double_to_ucs2() noexcept {
  DoubleToUcs2 table{};
  for (u32 code = 0x8000; code <= 0xFFFF; ++code) {
    table.unit[code - 0x8000] = to_ucs2(code);
  }
  for (u32 byte = 0; byte < 0x80; ++byte)
    table.unit[byte] = static_cast<u16>(byte);
  return table;
}

constexpr Ucs2ToBytes make_ucs2_to_bytes() noexcept {
  Ucs2ToBytes table{};
  for (u32 unit = 0; unit <= 0xFFFF; ++unit) {
    const u16 code = from_ucs2(unit);
    table.code[unit] = code != 0 ? code : u16{'?'};
  }
  return table;
}

inline constexpr DoubleToUcs2 double_to_ucs2 = make_double_to_ucs2();
inline constexpr Ucs2ToBytes ucs2_to_bytes = make_ucs2_to_bytes();

}  // namespace zenkode::sjis

#endif  // ZENKODE_SJIS_FLAT_H
