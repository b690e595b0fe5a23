// The Shift_JIS character primitives (the JIS X 0213:2000 extensions
// included). The byte classes and the routines that the converters inline
// are in sjis_char.h; a JIS code is row * 0x100 + cell, with a plane number
// beside it.
#include "zenkode/internal.h"
#include "zenkode/chars/jis_char.h"
#include "zenkode/chars/sjis_char.h"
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

// The JIS arithmetic lives in jis_char.h, whose tables the EUC-JP and
// ISO-2022-JP converters read too; these take and give whole 16-bit codes.
u16 sjis_to_jis(u32 code, i32* plane) noexcept {
  const u32 lead = (code >> 8) & 0xFF;
  if (plane != nullptr) *plane = lead < 0xF0 ? 1 : 2;
  return jis::from_sjis(lead, code & 0xFF);
}

u16 jis_to_sjis(u32 code, i32 plane) noexcept {
  const u32 row = (code >> 8) & 0xFF;
  const u32 cell = code & 0xFF;
  // Only some plane-2 rows have a Shift_JIS form; the others give 0.
  return plane == 2 ? jis::plane2_to_sjis(row, cell)
                    : jis::plane1_to_sjis(row, cell);
}

u16 x0212_to_sjis(u32 code) noexcept {
  return jis::x0212_to_sjis((code >> 8) & 0xFF, code & 0xFF);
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
