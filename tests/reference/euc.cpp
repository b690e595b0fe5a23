// EUC-JP in its JIS X 0213 form, to and from Shift_JIS.
//
// Byte structure of EUC-JP as read and written here:
//   0x00-0x7F        ASCII (and control bytes), one byte
//   0xA1-0xFE 0xA1-0xFE
//                    JIS X 0208 / JIS X 0213 plane 1: row and cell with the
//                    high bit set (the JIS code OR 0x8080)
//   0x8F r c         SS3: JIS X 0213 plane 2, or JIS X 0212 when r is
//                    0xB0-0xED (rows 16-77, the kanji rows of JIS X 0212;
//                    the plane-2 rows that Shift_JIS can hold lie at 0xA1,
//                    0xA3-0xA5, 0xA8, 0xAC-0xAF and 0xEE-0xFE, so the two
//                    never meet)
//   0x8E k           SS2: half-width katakana k (0xA1-0xDF)
//
// Both directions are a single pass through the shared Sink; neither keeps
// anything between characters.
#include "reference/reference.h"
#include "reference/sink.h"
#include "reference/sjis_text.h"

namespace zenkode::reference {

namespace {

constexpr u8 kSs2 = 0x8E;
constexpr u8 kSs3 = 0x8F;

// The row byte after SS3 that belongs to JIS X 0212 rather than to plane 2.
constexpr bool is_x0212_row(u8 row) noexcept {
  return row >= 0xB0 && row <= 0xED;
}

// Row and cell bytes of EUC back to a JIS code. The second byte is only
// masked, never range-tested: A4 22 reads like A4 A2.
constexpr u32 jis_of(u8 row, u8 cell) noexcept {
  return static_cast<u32>(row & 0x7F) << 8 | (cell & 0x7F);
}

}  // namespace

i32 sjis_to_euc(u8* out, const u8* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  for_each_sjis(in, [&](u16 code) {
    // Everything below 0x8140 is copied: ASCII, the stray single bytes 0x80,
    // 0xA0, 0xFD-0xFF, and a lead 0x81 with a trail below 0x40.
    if (code < 0x8140) return put_sjis(sink, code);
    i32 plane = 1;
    const u16 euc = sjis_to_jis(code, &plane) | 0x8080;
    // SS3 is a piece of its own: a full buffer may keep it without the two
    // bytes it introduces.
    if (plane == 2 && !sink.put({kSs3})) return false;
    return sink.put({static_cast<u8>(euc >> 8), static_cast<u8>(euc)});
  });
  return sink.finish();
}

i32 euc_to_sjis(u8* out, const u8* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  for (;;) {
    const u8 a = *in++;
    if (a == 0) break;
    u32 code = a;
    // The last byte this character consumed; 0 when the terminator cut it
    // short and completed it.
    u8 last = a;
    if (a == kSs2) {
      last = *in++;
      code = last | 0x80;
    } else if (a == kSs3) {
      const u8 row = *in++;
      if (row == 0) {
        // SS3 alone before the terminator: a plane-2 or JIS X 0212
        // character of which nothing is left. It is written as the
        // character without a mapping, '?'.
        put_sjis(sink, 0);
        break;
      }
      last = *in++;
      code = is_x0212_row(row) ? x0212_to_sjis(jis_of(row, last))
                               : jis_to_sjis(jis_of(row, last), 2);
    } else if (a >= 0xA1) {
      last = *in++;
      code = jis_to_sjis(jis_of(a, last), 1);
    }
    if (!put_sjis(sink, code) || last == 0) break;
  }
  return sink.finish();
}

}  // namespace zenkode::reference
