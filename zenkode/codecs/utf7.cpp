// UTF-7 (RFC 2152) to and from UCS-2.
//
// The encoder writes every run closed by '-', fills the last digit of a run
// with zero bits and keeps '@' direct also in strict mode. The decoder is
// lenient inside a run (leftover bits and an odd byte are dropped, a '+'
// followed by neither base64 nor '-' vanishes) but refuses, outside a run,
// every byte that UTF-7 does not allow there.
//
// The outer converters hand each base64 run to the inner routine (the one
// behind _utf7encode and _utf7decode) with the room that is left, through
// the sink's room(), room_size() and advance(), so the inner routine does
// the capacity check for the run; that is what makes the end of a cut run
// differ from the ordinary buffer rule (see zenkode.h).
//
// The tier's kernel (engine/implementation.h) walks the text as far as the
// room holds whole pieces; the loops here take the rest piece by piece, up
// to where the sink's stop rule ends the conversion.
#include <cstddef>
#include <cstdint>

#include "zenkode/chars/utf7.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace zenkode {
namespace {

// The inner routines are written over the sink like the converters: the
// exported ones run them with with_sink(), the outer converters with
// room_sink(), a sink of their own over the room they leave.
template <typename S>
S room_sink(S& outer) noexcept {
  if constexpr (S::measuring) {
    return S{};
  } else {
    return S(outer.room(), outer.room_size());
  }
}

// Writes the n units at units as '+', digits and '-' and returns the bytes
// written, by the strict rule (finish_strict): a run that does not fit
// keeps the '+' and the digits that fitted, with no '-' and no terminator.
// A size below 2 fails without a special case: the '+' alone already
// reaches the end of such a buffer.
template <typename S>
i32 encode_run(S& sink, const u16* units, std::size_t n) noexcept {
  const std::size_t length = utf7::encoded_length(n);
  if constexpr (S::measuring) {
    sink.add(length);
    return sink.finish_strict();
  } else {
    if (u8* dst = sink.reserve(length)) {
      utf7::put_run(dst, units, n);
      sink.commit(length);
      return sink.finish_strict();
    }
  }
  // Cut where the room ends, digit by digit.
  if (!sink.put(u8{'+'})) return sink.finish_strict();
  u32 bits = 0;  // the low `pending` bits are not written yet
  int pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bits = bits << 16 | units[i];
    pending += 16;
    while (pending >= 6) {
      pending -= 6;
      if (!sink.put(utf7::base64_digit(bits >> pending))) {
        return sink.finish_strict();
      }
    }
  }
  if (pending > 0 && !sink.put(utf7::base64_digit(bits << (6 - pending)))) {
    return sink.finish_strict();
  }
  sink.put(u8{'-'});
  return sink.finish_strict();
}

// Decodes the base64 digits after the '+' at run[0] into the sink, up to and
// including a closing '-', and returns the bytes used, the '+' included.
//
// Each digit is combined with the value of the byte after it (zero when that
// byte is not base64), so a byte is yielded by every digit but the fourth of
// each group of four, and a run that ends after 2, 5 or 7 digits still
// completes a last unit from zero bits ("+AB-" gives U+0010). Only a digit's
// successor is looked at, and a digit is never the terminator, so nothing
// past the terminator is read.
template <typename S>
i32 decode_cut(S& sink, const u8* run) noexcept {
  i32 used = 1;
  unsigned phase = 0;
  bool have_high = false;
  u8 high = 0;
  for (const u8* p = run + 1;; ++p) {
    if (*p == '-') {
      ++used;
      break;
    }
    const u32 v = utf7::base64_value(*p);
    if (v == utf7::kNotBase64) break;  // decoded by the caller as it stands
    u32 w = utf7::base64_value(p[1]);
    if (w == utf7::kNotBase64) w = 0;
    if (phase != 3) {
      const u8 byte = static_cast<u8>(phase == 0   ? v << 2 | w >> 4
                                      : phase == 1 ? v << 4 | w >> 2
                                                   : v << 6 | w);
      if (!have_high) {
        high = byte;
        have_high = true;
      } else {
        have_high = false;
        if (!sink.put(static_cast<u16>(high << 8 | byte))) break;
      }
    }
    ++used;
    phase = (phase + 1) & 3;
  }
  return used;
}

// Decodes the sequence at the '+' at run: "+-" (a '+'), or the d base64
// digits after it; a '-' after the digits is used up. Returns the units by
// the ordinary rule (finish) and sets *used to the bytes used, the '+'
// included (in a cut run, up to the unit that did not fit).
template <typename S>
i32 decode_run(S& sink, const u8* run, std::size_t d, i32* used) noexcept {
  if (d == 0) {
    *used = run[1] == '-' ? 2 : 1;
    if (*used == 2) sink.put(u16{'+'});
    return sink.finish();
  }
  const std::size_t units = utf7::decoded_units(d);
  *used = static_cast<i32>(1 + d) + (run[1 + d] == '-' ? 1 : 0);
  if constexpr (S::measuring) {
    sink.add(units);
  } else if (u16* dst = sink.reserve(units)) {
    utf7::get_units(dst, run + 1, d);
    sink.commit(units);
  } else {
    *used = decode_cut(sink, run);
  }
  return sink.finish();
}

template <bool kStrict, typename S>
i32 encode_text(S& sink, const u16* p, const Kernel<u16, u8>& kernel) noexcept {
  p = sink.kernel(p, kernel).in;
  for (;;) {
    const u16* q = p;
    while (utf7::direct(*q, kStrict)) ++q;
    if (q != p && !sink.put_run(p, static_cast<std::size_t>(q - p))) {
      return sink.finish();
    }
    if (*q == 0) return sink.finish();
    if (*q == '+') {
      if (!sink.put(u8{'+'}, u8{'-'})) return sink.finish();
      p = q + 1;
      continue;
    }
    p = q + 1;
    while (*p != 0 && !utf7::direct(*p, kStrict)) ++p;
    S run_sink = room_sink(sink);
    const i32 written =
        encode_run(run_sink, q, static_cast<std::size_t>(p - q));
    if (written < 0) return S::fail();
    sink.advance(static_cast<u32>(written));
  }
}

template <typename S>
i32 decode_text(S& sink, const u8* p, const Implementation& tier) noexcept {
  p = sink.kernel(p, tier.utf7_to_ucs2).in;
  for (;;) {
    const std::size_t n = tier.span(p, utf7::kDirect);
    if (n != 0 && !sink.put_run(p, n)) return sink.finish_strict();
    p += n;
    if (*p == 0) return sink.finish_strict();
    // Bytes that may only appear inside a run refuse the whole text, in
    // both passes alike.
    if (*p != '+') return S::fail();
    i32 used = 0;
    S run_sink = room_sink(sink);
    const i32 units =
        decode_run(run_sink, p, tier.span(p + 1, utf7::kBase64), &used);
    if (units < 0) return S::fail();
    sink.advance(static_cast<u32>(units));
    p += used;
  }
}

}  // namespace

i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n, Isa) noexcept {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  return with_sink(out, size,
                   [&](auto& sink) { return encode_run(sink, units, count); });
}

i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict,
                  Isa tier) noexcept {
  const Implementation& t = implementation(tier);
  // Only the low byte of the flag counts.
  const bool encode_optional = (strict & 0xFF) != 0;
  return with_sink(out, size, [&](auto& sink) {
    return encode_optional ? encode_text<true>(sink, in, t.ucs2_to_utf7_strict)
                           : encode_text<false>(sink, in, t.ucs2_to_utf7);
  });
}

i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed,
                Isa tier) noexcept {
  i32 used = 0;
  const i32 units = with_sink(out, size, [&](auto& sink) {
    if (in[0] != '+') return sink.finish();
    return decode_run(sink, in,
                      implementation(tier).span(in + 1, utf7::kBase64), &used);
  });
  if (consumed != nullptr) *consumed = used;
  return units;
}

i32 utf7_to_unicode(u16* out, const u8* in, u32 size, Isa tier) noexcept {
  const Implementation& t = implementation(tier);
  return with_sink(out, size,
                   [&](auto& sink) { return decode_text(sink, in, t); });
}

}  // namespace zenkode
