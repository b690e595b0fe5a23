// Shift_JIS with the JIS X 0213:2000 extensions, one character at a time.
//
//   0x00            terminator
//   0x01-0x7F       single-byte character
//   0x80 0xA0 0xFD-0xFF  single bytes outside Shift_JIS, carried as such
//   0xA1-0xDF       half-width katakana (0xDE, 0xDF: the sound marks)
//   0x81-0x9F 0xE0-0xEF  lead byte, plane 1 (two JIS rows per lead byte)
//   0xF0-0xFC       lead byte, plane 2 (rows 1, 3-5, 8, 12-15, 78-94)
//   0x40-0x7E 0x80-0xFC  trail byte
//
// A double-byte SJIS code is lead * 0x100 + trail; a JIS code is
// row * 0x100 + cell, with a plane number beside it.
#include "reference/reference.h"
#include "zenkode/tables/tables.h"

namespace zenkode::reference {
namespace {

namespace t = tables;

constexpr bool is_lead(u32 b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool is_trail(u32 b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
constexpr bool is_hankana(u32 b) { return b >= 0xA1 && b <= 0xDF; }

// Column of a trail byte within the 188 entries of one lead byte.
constexpr u32 trail_column(u32 trail) {
  return trail <= 0x7E ? trail - 0x40 : trail - 0x41;
}
// Row of a lead byte within the 60 lead bytes.
constexpr u32 lead_row(u32 lead) {
  return lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
}

constexpr bool is_double_byte(u32 code) {
  return is_lead(code >> 8) && is_trail(code & 0xFF);
}

// Voiced (0xDE) and semi-voiced (0xDF) marks merge into the kana before
// them where a combined full-width form exists.
constexpr u16 combined_kana(u32 kana, u32 mark) {
  if (mark == 0xDE) return t::hankana_dakuten_table[kana - 0xA1];
  if (mark == 0xDF) return t::hankana_handakuten_table[kana - 0xA1];
  return 0;
}

}  // namespace

u16 get_sjis(const u8* p, i32* length) noexcept {
  const u32 b0 = p[0];
  if (is_hankana(b0)) {
    // p[1] is at most the terminator, since b0 is not one.
    if (const u16 combined = combined_kana(b0, p[1])) {
      *length = 2;
      return combined;
    }
    *length = 1;
    return t::hankana_table[b0 - 0xA1];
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

u16 sjis_to_ucs2(u32 code) noexcept {
  code &= 0xFFFF;
  if (code <= 0x7F) return static_cast<u16>(code);
  if (is_hankana(code)) return static_cast<u16>(code + 0xFEC0);
  if (!is_double_byte(code)) return 0;
  const u16 unit = t::sjis2unicode_table[lead_row(code >> 8) * 188 +
                                         trail_column(code & 0xFF)];
  return unit != 0 ? unit : u16{0x3013};
}

u16 ucs2_to_sjis(u32 unit) noexcept {
  const u16* page = t::unicode2sjis_pages[(unit >> 8) & 0xFF];
  return page != nullptr ? page[unit & 0xFF] : u16{0};
}

}  // namespace zenkode::reference
