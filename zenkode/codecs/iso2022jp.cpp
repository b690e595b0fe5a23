// Shift_JIS (JIS X 0213:2000) to 7-bit ISO-2022-JP-3, and ISO-2022-JP in
// all its common designations back to Shift_JIS.
//
// Both directions are one forward pass that hands every piece (one escape
// sequence, one character) to a sink; the loop is written once and run once
// per pass, so measuring and converting agree. Runs that pass unchanged (an
// ASCII run, text between escape sequences) are found by the tier's run
// finders and go out with one put, and runs of double-byte pairs go through
// the tier's kernels (engine/implementation.h), a vector at a time on the
// x86 tiers.
//
// Byte structure of ISO-2022-JP: 7-bit bytes only. ESC sequences designate
// the set that the bytes after them are read in (listed at
// match_designation below); ASCII and JIS X 0201 Roman take one byte a
// character, the JIS X 0208, JIS X 0213 and JIS X 0212 sets two (row and
// cell, each 0x21-0x7E), and in JIS X 0201 Roman SO and SI switch to
// half-width katakana and back.
#include <cstddef>

#include "zenkode/chars/jis_char.h"
#include "zenkode/chars/jis_form.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace zenkode {
namespace {

constexpr u8 kEsc = 0x1B;
constexpr u8 kShiftOut = 0x0E;  // SO: JIS X 0201 Roman -> katakana
constexpr u8 kShiftIn = 0x0F;   // SI: JIS X 0201 katakana -> Roman

// ---------------------------------------------------------------------------
// Encoding.

enum class Designation : u8 { ascii, jisx0208, plane1, plane2 };

// The designation a well-formed double-byte code goes out under: ESC $ B
// in the compatible and strict modes where chars/jis_form.h says so, else
// plane 1 or 2 of JIS X 0213.
inline Designation designation_of(u32 lead, u32 trail,
                                  Iso2022Mode mode) noexcept {
  if (mode != Iso2022Mode::plain &&
      jis::in_x0208(mode == Iso2022Mode::strict ? jis::X0208Form::strict
                                                : jis::X0208Form::compatible,
                    lead << 8 | trail)) {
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

// Within a double-byte run, the tier's kernel of the pairs that go out
// under the designation in force, by designation: plane 1 in the plain
// mode, JIS X 0208 in the others; none elsewhere.
struct PairKernels {
  const Kernel<u8, u8>* by[4] = {};

  PairKernels(const Implementation& tier, Iso2022Mode mode) noexcept {
    switch (mode) {
      case Iso2022Mode::plain:
        by[static_cast<int>(Designation::plane1)] = &tier.sjis_to_jis_plane1;
        break;
      case Iso2022Mode::strict:
        by[static_cast<int>(Designation::jisx0208)] =
            &tier.sjis_to_jis_x0208_strict;
        break;
      case Iso2022Mode::compatible:
        by[static_cast<int>(Designation::jisx0208)] = &tier.sjis_to_jis_x0208;
        break;
    }
  }
  const Kernel<u8, u8>* operator[](Designation d) const noexcept {
    return by[static_cast<int>(d)];
  }
};

template <typename S>
i32 sjis_to_iso2022jp_with(S& sink, const u8* p, Iso2022Mode mode,
                           const Implementation& tier) noexcept {
  const PairKernels kernels(tier, mode);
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
    if (const std::size_t n = tier.ascii_run(p)) {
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
        if (!designate(designation_of(lead, trail, mode)) ||
            !sink.put(static_cast<u8>(jis >> 8), static_cast<u8>(jis))) {
          return sink.finish();
        }
        p += length;
        if (const Kernel<u8, u8>* kernel = kernels[in_force]) {
          p = sink.kernel(p, *kernel).in;
        }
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

// The bytes of a run copied unchanged: in ASCII all but ESC (and the
// terminator, which no run takes), in JIS X 0201 Roman all but SO as well.
constexpr ByteRanges kAsciiRun = {{0x01, kEsc - 1}, {kEsc + 1, 0xFF}};
constexpr ByteRanges kRomanRun = {
    {0x01, kShiftOut - 1}, {kShiftOut + 1, kEsc - 1}, {kEsc + 1, 0xFF}};

// The length of the run of set's bytes from p. Text between escapes is
// often a few bytes (a word between kanji, a line end): those are looked
// at here, and a longer run goes on with the tier's run finder, whose
// set-up only pays off there.
inline std::size_t run_of(const Implementation& tier, const u8* p,
                          const ByteRanges& set) noexcept {
  constexpr std::size_t kShort = 16;
  for (std::size_t n = 0; n < kShort; ++n) {
    if (!set.contains(p[n])) return n;
  }
  return kShort + tier.span(p + kShort, set);
}

template <typename S>
i32 iso2022jp_to_sjis_with(S& sink, const u8* p,
                           const Implementation& tier) noexcept {
  State state = State::ascii;
  for (;;) {
    if (state == State::ascii || state == State::roman) {
      const std::size_t n = state == State::ascii ? run_of(tier, p, kAsciiRun)
                                                  : run_of(tier, p, kRomanRun);
      if (n != 0) {
        if (!sink.put_run(p, n)) break;
        p += n;
      }
    } else if (state == State::jisx0208 || state == State::plane1) {
      // The pairs with both bytes 0x21-0x7E: the first few one at a time
      // (a word between two ASCII ones is often short), a longer run by
      // the tier's kernel, and once that stopped for room the rest one at
      // a time again.
      const auto is_pair = [](const u8* q) {
        return q[0] - 0x21u < 0x5Eu && q[1] - 0x21u < 0x5Eu;
      };
      const auto put_pair = [&sink](const u8* q) {
        const u16 code = jis::plane1_to_sjis(q[0], q[1]);
        return sink.put(static_cast<u8>(code >> 8), static_cast<u8>(code));
      };
      for (int i = 0; i < 4 && is_pair(p); ++i, p += 2) {
        if (!put_pair(p)) return sink.finish();
      }
      if (is_pair(p)) p = sink.kernel(p, tier.jis_to_sjis).in;
      for (; is_pair(p); p += 2) {
        if (!put_pair(p)) return sink.finish();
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
  const Iso2022Mode form =
      mode == static_cast<i32>(Iso2022Mode::plain)    ? Iso2022Mode::plain
      : mode == static_cast<i32>(Iso2022Mode::strict) ? Iso2022Mode::strict
                                                      : Iso2022Mode::compatible;
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return sjis_to_iso2022jp_with(sink, in, form, tier);
  });
}

i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return iso2022jp_to_sjis_with(sink, in, tier);
  });
}

}  // namespace zenkode
