// The Shift_JIS character primitives (the JIS X 0213:2000 extensions
// included). The byte classes and the routines that the converters inline
// are in sjis_char.h; a JIS code is row * 0x100 + cell, with a plane number
// beside it.
#include "zenkode/internal.h"
#include "zenkode/sjis_char.h"
#include "zenkode/tables/tables.h"

namespace zenkode {
namespace {

namespace t = tables;
using sjis::is_double_byte;
using sjis::trail_column;

}  // namespace

u16 get_sjis(const u8* p, i32* length) noexcept {
  return sjis::read(p, length);
}

i32 set_mbyte(u8* out, u32 code) noexcept {
  code &= 0xFFFF;
  if (code >= 0x100) {
    if (out != nullptr) {
      out[0] = static_cast<u8>(code >> 8);
      out[1] = static_cast<u8>(code);
    }
    return 2;
  }
  if (out != nullptr) *out = code == 0 ? u8{'?'} : static_cast<u8>(code);
  return 1;
}

u16 sjis_to_jis(u32 code, i32* plane) noexcept {
  const u32 lead = (code >> 8) & 0xFF;
  const u32 trail = code & 0xFF;
  const bool second_half = trail > 0x9E;  // the even row of the pair
  if (plane != nullptr) *plane = lead < 0xF0 ? 1 : 2;

  // Plane 2's rows are not consecutive on lead bytes 0xF0-0xF4: the table
  // gives the plane-1 lead byte whose rows are the ones wanted.
  u32 base = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    base = t::plane2_lead_table[(lead - 0xF0) * 2 + (second_half ? 1 : 0)];
  } else if (lead >= 0xF5) {
    base = lead - 0x0D;
  }
  u32 row = base <= 0x9F ? 2 * (base - 0x71) + 1 : 2 * (base - 0xB1) + 1;
  if (second_half) ++row;

  const u32 t2 = trail > 0x7F ? trail - 1 : trail;
  const u32 cell = t2 < 0x9E ? t2 - 0x1F : t2 - 0x7D;
  return static_cast<u16>(((row & 0xFF) << 8) | (cell & 0xFF));
}

u16 jis_to_sjis(u32 code, i32 plane) noexcept {
  u32 row = (code >> 8) & 0xFF;
  const u32 cell = code & 0xFF;
  if (plane == 2) {
    // Only these plane-2 rows have a Shift_JIS form; move them onto the
    // rows that land on lead bytes 0xF0-0xFC.
    if (row == 0x21 || (row >= 0x23 && row <= 0x25)) {
      row += 0x5E;
    } else if (row == 0x28 || (row >= 0x2C && row <= 0x2F)) {
      row += 0x58;
    } else if (row >= 0x6E) {
      row += 0x1A;
    } else {
      return 0;
    }
  }
  u32 trail = (row & 1) != 0 ? cell + 0x1F : cell + 0x7D;
  if (trail >= 0x7F) ++trail;
  u32 lead = (row - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  return static_cast<u16>(((lead & 0xFF) << 8) | (trail & 0xFF));
}

u16 x0212_to_sjis(u32 code) noexcept {
  const u32 row = (code >> 8) & 0xFF;
  const u32 cell = code & 0xFF;
  if (row < 0x30 || row > 0x6D || cell < 0x21 || cell > 0x7D) return 0;
  return t::x0212_2sjis_table[(row - 0x30) * 93 + (cell - 0x21)];
}

i32 sjis_class(u32 code) noexcept {
  code &= 0xFFFF;
  if (!is_double_byte(code)) return 0;
  struct Range {
    u32 first, last;
    i32 value;
  };
  constexpr Range kanji[] = {
      {0x889F, 0x9872, 0x01}, {0x989F, 0xEAA4, 0x02}, {0x87A0, 0x889D, 0x04},
      {0x9874, 0x989D, 0x04}, {0xEAA6, 0xEFF7, 0x04}, {0xF040, 0xFCF4, 0x08},
  };
  for (const Range& r : kanji) {
    if (code >= r.first && code <= r.last) return r.value;
  }
  if (code >= 0x8140 && code <= 0x879E) {
    const u32 lead = code >> 8;
    return static_cast<i32>(
        t::sjisplane_table[(lead - 0x81) * 188 + trail_column(code & 0xFF)]);
  }
  return 0;
}

i32 is_x0208_pullout(u32 code) noexcept {
  code &= 0xFFFF;
  if (code < 0x889F) return 0;
  for (const u16 entry : t::x0208pullout_table) {
    if (entry == code) return 1;
  }
  return 0;
}

u16 sjis_to_ucs2(u32 code) noexcept { return sjis::to_ucs2(code); }

u16 ucs2_to_sjis(u32 unit) noexcept { return sjis::from_ucs2(unit); }

}  // namespace zenkode
