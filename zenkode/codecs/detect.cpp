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
//
// The scan spends nearly all its time in one of three situations. Before
// the first byte above 0x7F (the 7-bit stretch) a position only counts a
// JIS designation, unless it is NUL, 8-bit or '+'. Past the first byte
// above 0x80 (so the UTF-7 test and the escape count have stopped) and
// before any NUL (the settled stretch) only the pair tests and the odd-high
// flag are left. Past the first NUL (the UCS-2 stretch) only the UCS-2 line
// breaks count, and a U+0000 unit or an odd-high byte ends the scan.
//
// Each of those stretches goes through the tier's kernel for it
// (engine/implementation.h), which takes what it can in blocks; the plain
// steps here take the positions a kernel leaves and everything else.
//
// Every bound on a position is written as the bytes left from it,
// length - i >= n, with i never past length: as i + n <= length it would
// overflow for a length within n of INT32_MAX and let a block read past
// the text.
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/internal.h"
#include "zenkode/tables/tables.h"
#include "zenkode/zenkode.h"

namespace zenkode {
namespace {

using detect::PairEvidence;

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

// Everything one scan keeps.
struct Evidence {
  i32 line_breaks = 0;     // CR or LF code units of UCS-2 LE
  bool nul = false;        // a 0x00 byte before the last position
  bool seven_bit = true;   // no byte 0x81 or above yet
  bool utf7 = true;        // every '+' run so far is valid UTF-7
  bool in_run = false;     // inside a '+' ... '-' run
  bool eight_bit = false;  // a byte 0x80 or above was seen
  i32 escapes = 0;
  // The UTF-8, Shift_JIS and EUC counts, their skips, and whether a byte
  // 0xA0-0xF7 stood at an odd position.
  PairEvidence pairs;

  // The steps of position i; false when the text is binary at once.
  bool step(const u8* text, i32 i) noexcept {
    const u8* p = text + i;
    const u8 b0 = p[0];
    const u8 b1 = p[1];
    const bool even = i % 2 == 0;

    // A U+0000 code unit (or two NUL bytes of any binary data).
    if (even && b0 == 0 && b1 == 0) return false;
    if (b0 == 0) nul = true;
    if (b0 > 0x80) seven_bit = false;
    if (even) {
      if ((b0 == '\r' || b0 == '\n') && b1 == 0) ++line_breaks;
    } else if (detect::is_odd_high(b0)) {
      pairs.odd_high = true;
    }
    if (nul) return true;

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
        return true;
      }
      if (b0 > 0x7F) {
        // The first 8-bit byte stands alone: it takes part in no pair.
        eight_bit = true;
        return true;
      }
    }

    // Only the first of the three tests that holds counts; the others are
    // not made, so their bytes are not read.
    u32 bits = 0;
    if (pairs.utf8_skip == 0 && detect::is_utf8_triple(p)) {
      bits = detect::kTriple;
    } else if (detect::is_sjis_pair(b0, b1)) {
      bits = detect::kSjisPair;
    } else if (detect::is_euc_byte(b0) && detect::is_euc_byte(b1)) {
      bits = detect::kEucPair;
    }
    detect::pair_step(pairs, bits);
    return true;
  }

  i32 decide() const noexcept {
    const i32 utf8 = pairs.utf8;
    const i32 sjis = pairs.sjis;
    const i32 euc = pairs.euc;
    if (line_breaks > 0 && !pairs.odd_high) return KC_UNICODE;
    if (nul) return KC_BINARY;
    if (escapes > 0 && !eight_bit) return KC_JIS;
    if (utf8 > sjis && utf8 > euc) return KC_UTF8;
    if (sjis > euc && sjis > utf8) return KC_SJIS;
    if (euc > sjis && euc > utf8) return KC_EUC;
    if (sjis > 0 || euc > 0 || utf8 > 0) return KC_UNKNOWN;
    return utf7 ? KC_UTF7 : KC_ASCII;
  }
};

}  // namespace

i32 kanji_code_type(const u8* text, i32 length, Isa isa) noexcept {
  if (length < 2) return KC_UNKNOWN;
  const Implementation& kernels = implementation(isa);
  Evidence ev;
  i32 i = 0;
  for (;;) {
    if (ev.nul) {
      // Past the first NUL (and no odd-high byte so far, or the text would
      // be binary already): the UCS-2 stretch.
      i = kernels.detect_ucs2(text, i, length, ev.line_breaks);
    } else if (!ev.eight_bit) {
      // Inside a UTF-7 run every position has the run's test to pass.
      const bool plus_stops = ev.seven_bit && ev.utf7;
      if (!(plus_stops && ev.in_run)) {
        i = kernels.detect_seven_bit(text, i, length, plus_stops, ev.escapes);
      }
    } else if (!ev.seven_bit) {
      i = kernels.detect_settled(text, i, length, ev.pairs);
    }
    if (length - i <= 1) break;
    if (!ev.step(text, i)) return KC_BINARY;
    // Past a NUL the text is binary unless it is UCS-2, which the odd-high
    // flag has ruled out.
    if (ev.nul && ev.pairs.odd_high) return KC_BINARY;
    ++i;
  }
  return ev.decide();
}

}  // namespace zenkode
