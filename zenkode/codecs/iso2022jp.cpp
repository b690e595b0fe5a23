// Shift_JIS (JIS X 0213:2000) to 7-bit ISO-2022-JP-3, and ISO-2022-JP in
// all its common designations back to Shift_JIS.
//
// Both directions are one forward pass that hands every piece (one escape
// sequence, one character) to a sink; the loop is written once and run once
// per pass, so measuring and converting agree. Runs that pass unchanged (an
// ASCII run, text between escape sequences) go out with one put, and eight
// JIS X 0208 pairs at a time are converted with SSE2 where it is there.
#include <cstddef>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/codecs/jis_char.h"
#include "zenkode/engine/scan.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"
#include "zenkode/codecs/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/zenkode.h"

namespace zenkode::ZENKODE_TIER {
namespace {

constexpr u8 kEsc = 0x1B;
constexpr u8 kShiftOut = 0x0E;  // SO: JIS X 0201 Roman -> katakana
constexpr u8 kShiftIn = 0x0F;   // SI: JIS X 0201 katakana -> Roman

// ---------------------------------------------------------------------------
// Encoding.

enum class Designation : u8 { ascii, jisx0208, plane1, plane2 };

// Which well-formed double-byte codes go out under ESC $ B: bit 0 in the
// compatible mode (every JIS X 0208 character), bit 1 in the strict mode
// (those less the kanji of x0208pullout_table). Indexed by lead row * 188 +
// trail column; filled at compile time from the class ranges and tables.
struct X0208Form {
  u8 modes[60 * 188];
};

constexpr bool is_x0208(u32 code) noexcept {
  if (code >= 0x889F && code <= 0x9872) return true;  // level-1 kanji
  if (code >= 0x989F && code <= 0xEAA4) return true;  // level-2 kanji
  if (code > 0x879E) return false;
  const u32 index =
      sjis::lead_row(code >> 8) * 188 + sjis::trail_column(code & 0xFF);
  return (tables::sjisplane_table[index] & SJC_X0208_MASK) != 0;
}

constexpr X0208Form make_x0208_form() noexcept {
  X0208Form form{};
  for (u32 lead = 0x81; lead <= 0xFC; ++lead) {
    if (!sjis::is_lead(lead)) continue;
    for (u32 trail = 0x40; trail <= 0xFC; ++trail) {
      if (!sjis::is_trail(trail)) continue;
      const u32 code = lead << 8 | trail;
      if (is_x0208(code)) {
        form.modes[sjis::lead_row(lead) * 188 + sjis::trail_column(trail)] =
            3;
      }
    }
  }
  for (const u16 code : tables::x0208pullout_table) {
    form.modes[sjis::lead_row(code >> 8) * 188 +
               sjis::trail_column(code & 0xFF)] &= 1;
  }
  return form;
}

inline constexpr X0208Form kX0208Form = make_x0208_form();

// The designation a well-formed double-byte code goes out under; form_bit
// is 0 in the plain mode, else the bit of kX0208Form for the mode.
inline Designation designation_of(u32 lead, u32 trail, u32 form_bit) noexcept {
  if (form_bit != 0 &&
      (kX0208Form.modes[sjis::lead_row(lead) * 188 + sjis::trail_column(trail)] &
       form_bit) != 0) {
    return Designation::jisx0208;
  }
  return lead >= 0xF0 ? Designation::plane2 : Designation::plane1;
}

template <typename S>
bool put_escape(S& sink, Designation d) noexcept {
  switch (d) {
    case Designation::ascii:
      return sink.put({kEsc, '(', 'B'});
    case Designation::jisx0208:
      return sink.put({kEsc, '$', 'B'});
    case Designation::plane1:
      return sink.put({kEsc, '$', '(', 'O'});
    case Designation::plane2:
      return sink.put({kEsc, '$', '(', 'P'});
  }
  return false;
}

template <typename S>
i32 sjis_to_iso2022jp_with(S& sink, const u8* p, u32 form_bit) noexcept {
  Designation in_force = Designation::ascii;
  // Escapes go out only when the designation changes.
  const auto designate = [&](Designation wanted) {
    if (wanted == in_force) return true;
    in_force = wanted;
    return put_escape(sink, wanted);
  };

  for (;;) {
    // Every 7-bit byte, control bytes and line ends included, is sent in
    // ASCII, so each line ends in ASCII.
    if (const std::size_t n = ascii::run(p)) {
      if (!designate(Designation::ascii) || !sink.put_run(p, n)) break;
      p += n;
    }
    if (*p == 0) break;
    do {
      i32 length = 1;
      const u16 code = sjis::read(p, &length);
      const u32 lead = code >> 8;
      const u32 trail = code & 0xFF;
      if (lead == 0) {
        // The 8-bit bytes that Shift_JIS leaves unused pass through without
        // touching the designation.
        if (!sink.put(static_cast<u8>(code))) return sink.finish();
        ++p;
      } else if (!sjis::is_trail(trail)) {
        // A lead byte without a valid trail byte (also one cut off by the
        // terminator) is no character: it passes as an 8-bit byte of its
        // own, which leaves the designation alone, and the byte after it is
        // read as the next character. Converting the pair would put
        // arbitrary bytes, even 0x00, into a double-byte run and garble
        // what follows.
        if (!sink.put(static_cast<u8>(lead))) return sink.finish();
        ++p;
      } else {
        const u16 jis = jis::from_sjis(lead, trail);
        if (!designate(designation_of(lead, trail, form_bit)) ||
            !sink.put(static_cast<u8>(jis >> 8), static_cast<u8>(jis))) {
          return sink.finish();
        }
        p += length;
      }
    } while (*p >= 0x80);
  }
  // No closing ESC ( B: a text that ends in a double-byte run stays there.
  return sink.finish();
}

// ---------------------------------------------------------------------------
// Decoding.

enum class State : u8 {
  ascii,
  roman,     // JIS X 0201 Roman
  katakana,  // JIS X 0201 katakana
  jisx0208,
  plane1,    // JIS X 0213 plane 1
  plane2,    // JIS X 0213 plane 2
  jisx0212,
};

// Matches the bytes after an ESC against the designations:
//
//   ESC $ ( O   JIS X 0213 plane 1      ESC $ @     JIS X 0208
//   ESC $ ( P   JIS X 0213 plane 2      ESC $ B     JIS X 0208
//   ESC $ ( D   JIS X 0212              ESC ( B     ASCII
//                                       ESC ( J     JIS X 0201 Roman
//                                       ESC ( I     JIS X 0201 katakana
//
// Each byte is read only while the ones before it matched; since no
// sequence contains 0x00, a terminator ends the comparison and nothing past
// it is read. Returns the number of bytes after ESC that the match took, 0
// for none.
inline i32 match_designation(const u8* p, State* state) noexcept {
  if (p[0] == '$') {
    switch (p[1]) {
      case '(':
        switch (p[2]) {
          case 'O':
            *state = State::plane1;
            return 3;
          case 'P':
            *state = State::plane2;
            return 3;
          case 'D':
            *state = State::jisx0212;
            return 3;
          default:
            return 0;
        }
      case '@':
      case 'B':
        *state = State::jisx0208;
        return 2;
      default:
        return 0;
    }
  }
  if (p[0] == '(') {
    switch (p[1]) {
      case 'B':
        *state = State::ascii;
        return 2;
      case 'J':
        *state = State::roman;
        return 2;
      case 'I':
        *state = State::katakana;
        return 2;
      default:
        return 0;
    }
  }
  return 0;
}

// The Shift_JIS code of the pair (first, second) in a double-byte state.
inline u16 decode_pair(State state, u32 first, u32 second) noexcept {
  u16 sjis = 0;
  switch (state) {
    case State::plane2:
      sjis = jis::plane2_to_sjis(first, second);
      break;
    case State::jisx0212:
      sjis = jis::x0212_to_sjis(first, second);
      break;
    default:
      sjis = jis::plane1_to_sjis(first, second);
      break;
  }
  // A second byte far outside the cell range can carry the arithmetic onto
  // a trail byte of 0x00, which would end the output text in the middle;
  // such a pair has no character, so it becomes '?' like any other.
  if (sjis > 0xFF && (sjis & 0xFF) == 0) return 0;
  return sjis;
}

constexpr bool is_double_byte_state(State s) {
  return s == State::jisx0208 || s == State::plane1 || s == State::plane2 ||
         s == State::jisx0212;
}

// The bytes that end a run copied unchanged: in ASCII ESC and the
// terminator, in JIS X 0201 Roman SO as well.
struct AsciiStop {
  static constexpr bool unit(u8 b) noexcept { return b == 0 || b == kEsc; }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return scan::bytes_equal(v, 0) | scan::bytes_equal(v, kEsc);
  }
#endif
};
struct RomanStop {
  static constexpr bool unit(u8 b) noexcept {
    return AsciiStop::unit(b) || b == kShiftOut;
  }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return AsciiStop::block(v) | scan::bytes_equal(v, kShiftOut);
  }
#endif
};

#if defined(ZENKODE_SSE2)
// Eight JIS X 0208 / plane-1 pairs (row, cell; both 0x21-0x7E) to their
// eight SJIS codes, lead byte first, by the arithmetic of jis_char.h.
inline __m128i sjis_of_pairs(__m128i pairs) noexcept {
  const __m128i row = _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
  const __m128i cell = _mm_srli_epi16(pairs, 8);
  const __m128i odd =
      _mm_cmpeq_epi16(_mm_and_si128(row, _mm_set1_epi16(1)), _mm_set1_epi16(1));
  // cell + 0x1F on an odd row, cell + 0x7D on an even one; 0x7F skipped.
  __m128i trail = _mm_add_epi16(
      cell, _mm_sub_epi16(_mm_set1_epi16(0x7D),
                          _mm_and_si128(odd, _mm_set1_epi16(0x5E))));
  trail = _mm_sub_epi16(trail, _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7E)));
  // Two rows per lead byte from 0x81, continuing at 0xE0 after 0x9F.
  __m128i lead = _mm_add_epi16(
      _mm_srli_epi16(_mm_sub_epi16(row, _mm_set1_epi16(0x21)), 1),
      _mm_set1_epi16(0x81));
  lead = _mm_add_epi16(lead, _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0x9F)),
                                           _mm_set1_epi16(0x40)));
  return _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
}
#endif

// In a JIS X 0208 or plane-1 state at the start of a pair: converts pairs
// eight at a time while the next 16 bytes are all 0x21-0x7E (so none is the
// terminator, an escape or a control byte), and returns where it stopped.
// The rest, and everything without SSE2, goes a character at a time.
template <typename S>
ZENKODE_NO_ASAN inline const u8* put_pairs(S& sink, const u8* p) noexcept {
#if defined(ZENKODE_SSE2)
  while (scan::within_page(p)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (scan::bytes_outside(v, 0x21, 0x7E) != 0) break;
    if constexpr (S::measuring) {
      sink.add(16);
    } else {
      u8* o = sink.reserve(16);
      if (o == nullptr) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), sjis_of_pairs(v));
      sink.commit(16);
    }
    p += 16;
  }
#else
  static_cast<void>(sink);
#endif
  return p;
}

template <typename S>
i32 iso2022jp_to_sjis_with(S& sink, const u8* p) noexcept {
  State state = State::ascii;
  for (;;) {
    if (state == State::ascii || state == State::roman) {
      const std::size_t n = state == State::ascii ? scan::until<AsciiStop>(p)
                                                  : scan::until<RomanStop>(p);
      if (n != 0) {
        if (!sink.put_run(p, n)) break;
        p += n;
      }
    } else if (state == State::jisx0208 || state == State::plane1) {
      p = put_pairs(sink, p);
      // The rest of the pairs one at a time, while both bytes are 0x21-0x7E.
      while (p[0] - 0x21u < 0x5Eu && p[1] - 0x21u < 0x5Eu) {
        const u16 code = jis::plane1_to_sjis(p[0], p[1]);
        if (!sink.put(static_cast<u8>(code >> 8), static_cast<u8>(code))) {
          return sink.finish();
        }
        p += 2;
      }
    }

    const u8 b = *p++;
    if (b == 0) break;

    if (b == kEsc) {
      // Unrecognised or cut-short sequences are copied: the ESC below, and
      // the bytes after it as ordinary text in the current state.
      if (const i32 n = match_designation(p, &state)) {
        p += n;
        continue;
      }
    } else if (b == kShiftIn && state == State::katakana) {
      state = State::roman;
      continue;
    } else if (b == kShiftOut && state == State::roman) {
      state = State::katakana;
      continue;
    }

    u32 code = b;
    if (b >= 0x21 && b <= 0x7E) {
      if (state == State::katakana) {
        code = b + 0x80u;
      } else if (is_double_byte_state(state)) {
        // The second byte is taken whatever it is. A terminator there
        // completes the pair and ends the text; it is not stepped over.
        const u8 second = *p;
        if (second != 0) ++p;
        code = decode_pair(state, b, second);
      }
    }
    if (!put_sjis(sink, code)) break;
  }
  return sink.finish();
}

}  // namespace

i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode, [[maybe_unused]] Isa isa) noexcept {
  // Unknown modes behave as the compatible one.
  const u32 form_bit = mode == static_cast<i32>(Iso2022Mode::plain)    ? 0
                       : mode == static_cast<i32>(Iso2022Mode::strict) ? 2
                                                                       : 1;
  return with_sink(out, size, [&](auto& sink) {
    return sjis_to_iso2022jp_with(sink, in, form_bit);
  });
}

i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size, [[maybe_unused]] Isa isa) noexcept {
  return with_sink(out, size, [&](auto& sink) {
    return iso2022jp_to_sjis_with(sink, in);
  });
}

}  // namespace zenkode::ZENKODE_TIER
