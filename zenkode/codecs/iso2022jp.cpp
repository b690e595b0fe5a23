// Shift_JIS (JIS X 0213:2000) to 7-bit ISO-2022-JP-3, and ISO-2022-JP in
// all its common designations back to Shift_JIS.
//
// Both directions are one forward pass that hands every piece (one escape
// sequence, one character) to a sink; the loop is written once and run once
// per pass, so measuring and converting agree. Runs that pass unchanged (an
// ASCII run, text between escape sequences) go out with one put, and runs
// of JIS X 0208 pairs a vector at a time on the x86 tiers (x86/jis_pairs.h).
//
// Byte structure of ISO-2022-JP: 7-bit bytes only. ESC sequences designate
// the set that the bytes after them are read in (listed at
// match_designation below); ASCII and JIS X 0201 Roman take one byte a
// character, the JIS X 0208, JIS X 0213 and JIS X 0212 sets two (row and
// cell, each 0x21-0x7E), and in JIS X 0201 Roman SO and SI switch to
// half-width katakana and back.
#include <cstddef>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/chars/jis_char.h"
#include "zenkode/engine/scan.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/zenkode.h"
#if defined(ZENKODE_SSE2)
#include "zenkode/x86/jis_pairs.h"
#endif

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

constexpr X0208Form make_x0208_form() noexcept {
  X0208Form form{};
  for (u32 lead = 0x81; lead <= 0xFC; ++lead) {
    if (!sjis::is_lead(lead)) continue;
    for (u32 trail = 0x40; trail <= 0xFC; ++trail) {
      if (!sjis::is_trail(trail)) continue;
      const u32 code = lead << 8 | trail;
      if (jis::is_x0208(code)) {
        form.modes[sjis::lead_row(lead) * 188 + sjis::trail_column(trail)] = 3;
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
      (kX0208Form
           .modes[sjis::lead_row(lead) * 188 + sjis::trail_column(trail)] &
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

// Within a double-byte run: the pairs that go out under the designation in
// force, a vector at a time where the tier has them (x86/jis_pairs.h).
// The blocks take the runs of plane 1 in the plain mode and of JIS X 0208
// in the others; returns where the plain steps go on.
template <typename S>
const u8* sjis_blocks(S& sink, const u8* p, Designation in_force, u32 form_bit,
                      [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  namespace k = jis_pairs;
  k::Form form = k::Form::plane1;
  if (form_bit == 0) {
    if (in_force != Designation::plane1) return p;
  } else {
    if (in_force != Designation::jisx0208) return p;
    form = form_bit == 1 ? k::Form::x0208 : k::Form::x0208_strict;
  }
  if (isa >= Isa::avx512) {
    return sink.kernel(
        p,
        [form](const u8* in, u8* dst, std::size_t capacity) {
          return k::avx512::sjis_to_jis(in, dst, capacity, form);
        },
        [form](const u8* in) {
          return k::avx512::sjis_to_jis_count(in, form);
        });
  }
  if (isa >= Isa::avx2) {
    return sink.kernel(
        p,
        [form](const u8* in, u8* dst, std::size_t capacity) {
          return k::avx2::sjis_to_jis(in, dst, capacity, form);
        },
        [form](const u8* in) { return k::avx2::sjis_to_jis_count(in, form); });
  }
  return sink.kernel(
      p,
      [form](const u8* in, u8* dst, std::size_t capacity) {
        return k::sse::sjis_to_jis(in, dst, capacity, form);
      },
      [form](const u8* in) { return k::sse::sjis_to_jis_count(in, form); });
#else
  static_cast<void>(sink);
  static_cast<void>(in_force);
  static_cast<void>(form_bit);
  return p;
#endif
}

template <typename S>
i32 sjis_to_iso2022jp_with(S& sink, const u8* p, u32 form_bit,
                           Isa isa) noexcept {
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
        p = sjis_blocks(sink, p, in_force, form_bit, isa);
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
  plane1,  // JIS X 0213 plane 1
  plane2,  // JIS X 0213 plane 2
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

// In a JIS X 0208 or plane-1 state at the start of a pair: the pairs with
// both bytes 0x21-0x7E, a vector at a time where the tier has them
// (x86/jis_pairs.h); returns where the plain steps go on.
template <typename S>
const u8* jis_blocks(S& sink, const u8* p, [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  namespace k = jis_pairs;
  if (isa >= Isa::avx512) {
    return sink.kernel(p, k::avx512::jis_to_sjis, k::avx512::jis_to_sjis_count);
  }
  if (isa >= Isa::avx2) {
    return sink.kernel(p, k::avx2::jis_to_sjis, k::avx2::jis_to_sjis_count);
  }
  return sink.kernel(p, k::sse::jis_to_sjis, k::sse::jis_to_sjis_count);
#else
  static_cast<void>(sink);
  return p;
#endif
}

template <typename S>
i32 iso2022jp_to_sjis_with(S& sink, const u8* p, Isa isa) noexcept {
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
      p = jis_blocks(sink, p, isa);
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

i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode,
                      Isa isa) noexcept {
  // Unknown modes behave as the compatible one.
  const u32 form_bit = mode == static_cast<i32>(Iso2022Mode::plain)    ? 0
                       : mode == static_cast<i32>(Iso2022Mode::strict) ? 2
                                                                       : 1;
  return with_sink(out, size, [&](auto& sink) {
    return sjis_to_iso2022jp_with(sink, in, form_bit, isa);
  });
}

i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  return with_sink(out, size, [&](auto& sink) {
    return iso2022jp_to_sjis_with(sink, in, isa);
  });
}

}  // namespace zenkode::ZENKODE_TIER
