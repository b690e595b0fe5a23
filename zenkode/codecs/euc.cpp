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
// Both directions are one loop, written once over the sink and run once
// per pass (counting, then storing); neither keeps anything between
// characters. ASCII and JIS X 0208 / plane-1 pairs, which keep their length
// both ways and map by arithmetic alone, go through the tier's kernels
// (engine/implementation.h); the converter takes the rest a character at a
// time.
#include <cstddef>

#include "zenkode/chars/jis_char.h"
#include "zenkode/codecs/kernel_loop.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace zenkode {

namespace {

constexpr u8 kSs2 = 0x8E;
constexpr u8 kSs3 = 0x8F;

// The row byte after SS3 that belongs to JIS X 0212 rather than to plane 2.
constexpr bool is_x0212_row(u8 row) noexcept {
  return row >= 0xB0 && row <= 0xED;
}

// One character read from Shift_JIS, written as EUC-JP.
template <typename S>
bool put_euc(S& sink, u16 code) noexcept {
  // Everything below 0x8140 is copied: the stray single bytes 0x80, 0xA0,
  // 0xFD-0xFF, and a lead 0x81 with a trail below 0x40.
  if (code < 0x8140) return put_sjis(sink, code);
  const u32 lead = code >> 8;
  const u16 euc = jis::from_sjis(lead, code & 0xFF) | 0x8080;
  // SS3 is a piece of its own: a full buffer may keep it without the two
  // bytes it introduces.
  if (lead >= 0xF0 && !sink.put(kSs3)) return false;
  return sink.put(static_cast<u8>(euc >> 8), static_cast<u8>(euc));
}

// One character that the kernel left (its first byte 0x80 or above),
// written as EUC-JP; false to end the text.
template <typename S>
bool sjis_step(S& sink, const u8*& p) noexcept {
  i32 length = 1;
  const u16 code = sjis::read(p, &length);
  if (!put_euc(sink, code)) return false;
  // A lead byte directly before the terminator took it as its trail.
  if (length == 2 && p[1] == 0) return false;
  p += length;
  return true;
}

// The same the other way. The second byte of an SS2, SS3 or double-byte
// character is only masked, never range-tested: A4 22 reads like A4 A2.
template <typename S>
bool euc_step(S& sink, const u8*& p) noexcept {
  const u32 a = p[0];
  if (a >= 0xA1) {
    // JIS X 0208 / plane 1: always a double-byte SJIS code.
    const u32 cell = p[1];
    const u16 code = jis::plane1_to_sjis(a & 0x7F, cell & 0x7F);
    if (!sink.put(static_cast<u8>(code >> 8), static_cast<u8>(code)) ||
        cell == 0) {
      return false;
    }
    p += 2;
  } else if (a == kSs2) {
    // Half-width katakana, one byte.
    const u8 kana = p[1];
    if (!sink.put(static_cast<u8>(kana | 0x80)) || kana == 0) return false;
    p += 2;
  } else if (a == kSs3) {
    const u8 row = p[1];
    if (row == 0) {
      // SS3 alone before the terminator: a plane-2 or JIS X 0212 character
      // of which nothing is left. It is written as the character without a
      // mapping, '?'.
      put_sjis(sink, 0);
      return false;
    }
    const u8 cell = p[2];
    const u16 code = is_x0212_row(row)
                         ? jis::x0212_to_sjis(row & 0x7F, cell & 0x7F)
                         : jis::plane2_to_sjis(row & 0x7F, cell & 0x7F);
    if (!put_sjis(sink, code) || cell == 0) return false;
    p += 3;
  } else {
    // 0x80-0x8D, 0x90-0xA0: carried as single bytes.
    if (!sink.put(static_cast<u8>(a))) return false;
    ++p;
  }
  return true;
}

}  // namespace

i32 sjis_to_euc(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.sjis_to_euc,
                      [](auto& s, const u8*& p) { return sjis_step(s, p); });
  });
}

i32 euc_to_sjis(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.euc_to_sjis,
                      [](auto& s, const u8*& p) { return euc_step(s, p); });
  });
}

}  // namespace zenkode
