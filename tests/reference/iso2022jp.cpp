// Shift_JIS (JIS X 0213:2000) to 7-bit ISO-2022-JP-3, and ISO-2022-JP in
// all its common designations back to Shift_JIS.
//
// Both directions are one forward pass that hands every piece (one escape
// sequence, one character) to a Sink, so measuring and converting agree.
#include "reference/reference.h"
#include "reference/sink.h"
#include "reference/sjis_text.h"

namespace zenkode::reference {
namespace {

constexpr u8 kEsc = 0x1B;
constexpr u8 kShiftOut = 0x0E;  // SO: JIS X 0201 Roman -> katakana
constexpr u8 kShiftIn = 0x0F;   // SI: JIS X 0201 katakana -> Roman

// ---------------------------------------------------------------------------
// Encoding.

enum class Designation : u8 { ascii, jisx0208, plane1, plane2 };

constexpr bool is_trail_byte(u32 b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Whether a plane-1 character goes out under ESC $ B rather than
// ESC $ ( O. Unknown modes behave as the compatible one.
bool takes_x0208_form(u16 code, i32 mode) {
  if (mode == static_cast<i32>(Iso2022Mode::plain)) return false;
  if ((sjis_class(code) & kSjcX0208Mask) == 0) return false;
  if (mode == static_cast<i32>(Iso2022Mode::strict)) {
    return is_x0208_pullout(code) == 0;
  }
  return true;
}

bool put_escape(Sink<u8>& sink, Designation d) {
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

struct Sequence {
  char after_esc[4];  // the bytes that follow ESC
  State state;
};

// In the order they are tried; "$ (" ones first, before "$ @" and "$ B".
constexpr Sequence kSequences[] = {
    {"$(O", State::plane1},  {"$(P", State::plane2},  {"$(D", State::jisx0212},
    {"$@", State::jisx0208}, {"$B", State::jisx0208}, {"(B", State::ascii},
    {"(J", State::roman},    {"(I", State::katakana},
};

// Matches the bytes after an ESC against the designations. Each byte is
// read only while the ones before it matched; since no sequence contains
// 0x00, a terminator ends the comparison and nothing past it is read.
// Returns the number of bytes after ESC that the match took, 0 for none.
i32 match_designation(const u8* p, State* state) {
  for (const Sequence& s : kSequences) {
    i32 n = 0;
    while (s.after_esc[n] != 0 && p[n] == static_cast<u8>(s.after_esc[n])) ++n;
    if (s.after_esc[n] == 0) {
      *state = s.state;
      return n;
    }
  }
  return 0;
}

// The Shift_JIS code of the pair (first, second) in a double-byte state.
u16 decode_pair(State state, u32 first, u32 second) {
  const u32 code = first << 8 | second;
  u16 sjis = 0;
  switch (state) {
    case State::plane2:
      sjis = jis_to_sjis(code, 2);
      break;
    case State::jisx0212:
      sjis = x0212_to_sjis(code);
      break;
    default:
      sjis = jis_to_sjis(code, 1);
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

}  // namespace

i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode) noexcept {
  Sink<u8> sink(out, size);
  Designation in_force = Designation::ascii;
  // Escapes go out only when the designation changes.
  const auto designate = [&](Designation wanted) {
    if (wanted == in_force) return true;
    in_force = wanted;
    return put_escape(sink, wanted);
  };

  const u8* p = in;
  for (;;) {
    i32 length = 1;
    const u16 code = get_sjis(p, &length);
    if (code == 0) break;

    if (code > 0xFF && !is_trail_byte(code & 0xFF)) {
      // A lead byte without a valid trail byte (also one cut off by the
      // terminator) is no character: it passes as an 8-bit byte of its own,
      // which leaves the designation alone, and the byte after it is read
      // as the next character. Converting the pair would put arbitrary
      // bytes, even 0x00, into a double-byte run and garble what follows.
      if (!sink.put({static_cast<u8>(code >> 8)})) break;
      ++p;
      continue;
    }
    p += length;

    if (code > 0xFF) {
      i32 plane = 1;
      const u16 jis = sjis_to_jis(code, &plane);
      const Designation wanted = takes_x0208_form(code, mode)
                                     ? Designation::jisx0208
                                 : plane == 2 ? Designation::plane2
                                              : Designation::plane1;
      if (!designate(wanted) || !put_sjis(sink, jis)) break;
    } else {
      // Every 7-bit byte, control bytes and line ends included, is sent in
      // ASCII, so each line ends in ASCII. The 8-bit bytes that Shift_JIS
      // leaves unused pass through without touching the designation.
      if (code <= 0x7F && !designate(Designation::ascii)) break;
      if (!put_sjis(sink, code)) break;
    }
  }
  // No closing ESC ( B: a text that ends in a double-byte run stays there.
  return sink.finish();
}

i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  State state = State::ascii;

  const u8* p = in;
  for (;;) {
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

}  // namespace zenkode::reference
