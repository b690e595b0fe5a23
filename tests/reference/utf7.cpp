// UTF-7 (RFC 2152) to and from UCS-2.
//
// The encoder writes every run closed by '-', fills the last digit of a run
// with zero bits and keeps '@' direct also in strict mode. The decoder is
// lenient inside a run (leftover bits and an odd byte are dropped, a '+'
// followed by neither base64 nor '-' vanishes) but refuses, outside a run,
// every byte that UTF-7 does not allow there.
//
// The outer converters hand each base64 run to the inner routine with the
// room that is left, so the inner routine does the capacity check for the
// run; that is what makes the end of a cut run differ from the ordinary
// buffer rule (see zenkode.h).
#include <cstdint>

#include "reference/reference.h"
#include "reference/sink.h"
#include "zenkode/tables/tables.h"

namespace zenkode::reference {
namespace {

// Classes of utf7_class_table.
constexpr u8 kMustEncode = 0;
constexpr u8 kDirect = 1;
constexpr u8 kOptionalDirect = 2;
constexpr u8 kPlus = 3;

constexpr u8 kNotBase64 = 0xFF;

// Units of 0x80 and above have no entry and must be encoded.
constexpr u8 utf7_class(u32 unit) noexcept {
  return unit < 0x80 ? static_cast<u8>(tables::utf7_class_table[unit])
                     : kMustEncode;
}

// The 6-bit value of a base64 digit, kNotBase64 for anything else (the
// terminator included).
constexpr u8 base64_value(u8 byte) noexcept {
  return byte < 0x80 ? static_cast<u8>(tables::base64_value_table[byte])
                     : kNotBase64;
}

constexpr u8 base64_digit(u32 bits) noexcept {
  return static_cast<u8>(tables::utf7_alphabet_table[bits & 0x3F]);
}

// Writes the units [first, last) as one run at the sink's position. The run
// is one piece whose capacity check utf7_encode makes itself, with the room
// that is left; false when it did not fit.
bool put_run(Sink<u8>& sink, const u16* first, const u16* last) noexcept {
  const i32 written = utf7_encode(sink.room(), first, sink.room_size(),
                                  static_cast<i32>(last - first));
  if (written < 0) return false;
  sink.advance(static_cast<u32>(written));
  return true;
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
i32 decode_run(Sink<u16>& sink, const u8* run) noexcept {
  i32 used = 1;
  unsigned phase = 0;
  bool have_high = false;
  u8 high = 0;
  for (const u8* p = run + 1;; ++p) {
    if (*p == '-') {
      ++used;
      break;
    }
    const u32 v = base64_value(*p);
    if (v == kNotBase64) break;  // decoded by the caller as it stands
    u32 w = base64_value(p[1]);
    if (w == kNotBase64) w = 0;
    if (phase != 3) {
      const u8 byte = static_cast<u8>(phase == 0   ? v << 2 | w >> 4
                                      : phase == 1 ? v << 4 | w >> 2
                                                   : v << 6 | w);
      if (!have_high) {
        high = byte;
        have_high = true;
      } else {
        have_high = false;
        if (!sink.put({static_cast<u16>(high << 8 | byte)})) break;
      }
    }
    ++used;
    phase = (phase + 1) & 3;
  }
  return used;
}

}  // namespace

// size below 2 fails without a special case: the '+' alone already reaches
// the end of such a buffer.
i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n) noexcept {
  Sink<u8> sink(out, size);
  // A cut run ends here, without '-' and terminator.
  if (!sink.put({'+'})) return sink.finish_strict();
  u32 bits = 0;  // the low `pending` bits are not written yet
  int pending = 0;
  for (i32 i = 0; i < n; ++i) {
    bits = bits << 16 | units[i];
    pending += 16;
    while (pending >= 6) {
      pending -= 6;
      if (!sink.put({base64_digit(bits >> pending)})) {
        return sink.finish_strict();
      }
    }
  }
  if (pending > 0 && !sink.put({base64_digit(bits << (6 - pending))})) {
    return sink.finish_strict();
  }
  sink.put({'-'});
  return sink.finish_strict();
}

i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict) noexcept {
  // Only the low byte of the flag counts.
  const bool encode_optional = (strict & 0xFF) != 0;
  Sink<u8> sink(out, size);
  const u16* run = nullptr;  // first unit of the open run
  const u16* p = in;
  for (; *p != 0; ++p) {
    const u8 c = utf7_class(*p);
    const bool direct =
        c == kDirect || (c == kOptionalDirect && !encode_optional);
    if (run != nullptr) {
      if (!direct) continue;  // '+' too is encoded within a run
      if (!put_run(sink, run, p)) return Sink<u8>::fail();
      run = nullptr;
    }
    if (direct) {
      if (!sink.put({static_cast<u8>(*p)})) return sink.finish();
    } else if (c == kPlus) {
      if (!sink.put({'+', '-'})) return sink.finish();
    } else {
      run = p;
    }
  }
  if (run != nullptr && !put_run(sink, run, p)) return Sink<u8>::fail();
  return sink.finish();
}

i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed) noexcept {
  Sink<u16> sink(out, size);
  i32 used = 0;
  if (in[0] == '+') {
    if (in[1] == '-') {
      sink.put({'+'});
      used = 2;
    } else {
      used = decode_run(sink, in);
    }
  }
  if (consumed != nullptr) *consumed = used;
  return sink.finish();
}

i32 utf7_to_unicode(u16* out, const u8* in, u32 size) noexcept {
  Sink<u16> sink(out, size);
  for (const u8* p = in; *p != 0;) {
    if (*p == '+') {
      i32 used = 0;
      const i32 units = utf7_decode(sink.room(), p, sink.room_size(), &used);
      if (units < 0) return Sink<u16>::fail();
      sink.advance(static_cast<u32>(units));
      p += used;
      continue;
    }
    // Bytes that may only appear inside a run refuse the whole text, in
    // both passes alike.
    if (utf7_class(*p) == kMustEncode) return Sink<u16>::fail();
    if (!sink.put({*p})) break;
    ++p;
  }
  return sink.finish_strict();
}

}  // namespace zenkode::reference
