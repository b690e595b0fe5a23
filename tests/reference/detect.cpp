// Guessing the encoding of a byte text in one pass.
//
// Every candidate gathers evidence at once: counts of byte pairs that look
// like Shift_JIS, EUC-JP or a three-byte UTF-8 sequence, JIS escape
// sequences, UCS-2 line breaks, and whether every '+' run would be valid
// UTF-7. A fixed order of rules then picks the answer.
//
// Position i is looked at as the first byte of the pair (i, i+1) for i up
// to length - 2, so the last byte is only ever a second byte. The escape and
// UTF-8 tests look up to two bytes further; each comparison is made only
// when the one before it held, and a 0x00 fails all of them, so a text
// terminated at position length - 1 or later is never read past its
// terminator.
#include "reference/reference.h"
#include "zenkode/tables/tables.h"

namespace zenkode::reference {
namespace {

constexpr u8 kEsc = 0x1B;

constexpr bool is_base64(u8 b) noexcept {
  return b < 0x80 && tables::base64_value_table[b] != 0xFF;
}

// ESC $ @, ESC $ B, ESC $ ( O and ESC $ ( P: the designations of the JIS
// double-byte sets. The ASCII and Roman returns and plane 2 of 2004 (Q)
// are no evidence.
constexpr bool is_jis_designation(const u8* p) noexcept {
  if (p[0] != kEsc || p[1] != '$') return false;
  if (p[2] == '@' || p[2] == 'B') return true;
  return p[2] == '(' && (p[3] == 'O' || p[3] == 'P');
}

// A lead byte of 0xC0 or above followed by two continuation bytes. Two-byte
// sequences are too easily produced by the other encodings to count.
constexpr bool is_utf8_triple(const u8* p) noexcept {
  return p[0] >= 0xC0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80;
}

constexpr bool is_sjis_pair(u8 lead, u8 trail) noexcept {
  const bool lead_ok =
      (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  const bool trail_ok =
      (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  return lead_ok && trail_ok;
}

constexpr bool is_euc_byte(u8 b) noexcept { return b >= 0xA1 && b <= 0xFE; }

}  // namespace

i32 kanji_code_type(const u8* text, i32 length) noexcept {
  if (length < 2) return kKcUnknown;

  i32 line_breaks = 0;     // CR or LF code units of UCS-2 LE
  bool odd_high = false;   // a byte 0xA0-0xF7 at an odd position
  bool nul = false;        // a 0x00 byte before the last position
  bool seven_bit = true;   // no byte 0x81 or above yet
  bool utf7 = true;        // every '+' run so far is valid UTF-7
  bool in_run = false;     // inside a '+' ... '-' run
  bool eight_bit = false;  // a byte 0x80 or above was seen
  i32 escapes = 0;
  i32 utf8 = 0;
  i32 utf8_skip = 0;
  i32 sjis = 0;
  bool sjis_skip = false;
  i32 euc = 0;
  bool euc_skip = false;

  for (i32 i = 0; i + 1 < length; ++i) {
    const u8* p = text + i;
    const u8 b0 = p[0];
    const u8 b1 = p[1];
    const bool even = i % 2 == 0;

    // A U+0000 code unit (or two NUL bytes of any binary data).
    if (even && b0 == 0 && b1 == 0) return kKcBinary;
    if (b0 == 0) nul = true;
    if (b0 > 0x80) seven_bit = false;
    if (even) {
      if ((b0 == '\r' || b0 == '\n') && b1 == 0) ++line_breaks;
    } else if (b0 >= 0xA0 && b0 <= 0xF7) {
      // The high byte of a UCS-2 character in the Hangul or CJK extension
      // areas, and the common bytes of the 8-bit encodings.
      odd_high = true;
    }
    if (nul) continue;

    if (seven_bit && utf7) {
      if (!in_run) {
        in_run = b0 == '+';
      } else if (b0 == '-') {
        in_run = false;
      } else if (!is_base64(b0)) {
        utf7 = false;
      }
    }

    if (!eight_bit) {
      if (is_jis_designation(p)) {
        ++escapes;
        continue;
      }
      if (b0 > 0x7F) {
        // The first 8-bit byte stands alone: it takes part in no pair.
        eight_bit = true;
        continue;
      }
    }

    if (utf8_skip > 0) {
      --utf8_skip;
      continue;
    }
    if (is_utf8_triple(p)) {
      ++utf8;
      utf8_skip = 2;
      continue;
    }

    if (sjis_skip) {
      sjis_skip = false;
      continue;
    }
    if (is_sjis_pair(b0, b1)) {
      ++sjis;
      sjis_skip = true;
      continue;
    }

    if (euc_skip) {
      euc_skip = false;
      continue;
    }
    if (is_euc_byte(b0) && is_euc_byte(b1)) {
      ++euc;
      euc_skip = true;
    }
  }

  if (line_breaks > 0 && !odd_high) return kKcUnicode;
  if (nul) return kKcBinary;
  if (escapes > 0 && !eight_bit) return kKcJis;
  if (utf8 > sjis && utf8 > euc) return kKcUtf8;
  if (sjis > euc && sjis > utf8) return kKcSjis;
  if (euc > sjis && euc > utf8) return kKcEuc;
  if (sjis > 0 || euc > 0 || utf8 > 0) return kKcUnknown;
  return utf7 ? kKcUtf7 : kKcAscii;
}

}  // namespace zenkode::reference
