// Half-width katakana read from Shift_JIS as SjisToUnicode reads them:
// widened to the full-width forms, and merged with a voiced or semi-voiced
// sound mark that follows where the full-width form has one.
#ifndef ZENKODE_CHARS_SJIS_KANA_H
#define ZENKODE_CHARS_SJIS_KANA_H

#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/types.h"
#include "zenkode/tables/tables.h"

namespace zenkode::sjis {

// UCS-2 of each half-width katakana byte 0xA1-0xDF: alone, and merged with
// a following voiced or semi-voiced sound mark (0 where there is no
// combined form).
struct WideKana {
  u16 alone[63];
  u16 voiced[63];
  u16 semi_voiced[63];
};

constexpr WideKana make_wide_kana() noexcept {
  WideKana kana{};
  for (u32 i = 0; i < 63; ++i) {
    kana.alone[i] = to_ucs2(tables::hankana_table[i]);
    const u16 voiced = tables::hankana_dakuten_table[i];
    const u16 semi_voiced = tables::hankana_handakuten_table[i];
    kana.voiced[i] = voiced != 0 ? to_ucs2(voiced) : u16{0};
    kana.semi_voiced[i] = semi_voiced != 0 ? to_ucs2(semi_voiced) : u16{0};
  }
  return kana;
}

inline constexpr WideKana kWideKana = make_wide_kana();

// The half-width katakana b0 (0xA1-0xDF) followed by b1, widened: the unit,
// and in `bytes` 2 where it merged with b1, else 1.
constexpr u16 widen_kana(u32 b0, u32 b1, unsigned& bytes) noexcept {
  const u32 i = b0 - 0xA1;
  const u16 merged = b1 == 0xDE   ? kWideKana.voiced[i]
                     : b1 == 0xDF ? kWideKana.semi_voiced[i]
                                  : u16{0};
  bytes = merged != 0 ? 2 : 1;
  return merged != 0 ? merged : kWideKana.alone[i];
}

}  // namespace zenkode::sjis

#endif  // ZENKODE_CHARS_SJIS_KANA_H
