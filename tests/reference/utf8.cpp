// UTF-8 to UCS-2 and back. One code unit is one character: every unit,
// surrogates included, is written as its own sequence of at most three
// bytes, and a sequence of four to six bytes is read as '?'.
//
// The decoder is lenient: the lead byte alone gives the length, and the
// following bytes are taken as continuation bytes whatever they are. The
// one thing it checks is the terminator, which ends a sequence wherever it
// stands: the missing bits are zero, and nothing after it is read.
#include <cstddef>

#include "reference/reference.h"
#include "reference/sink.h"

namespace zenkode::reference {
namespace {

// Length of the sequence that lead byte b announces; continuation bytes
// and ASCII are sequences of one.
constexpr i32 sequence_length(u8 b) noexcept {
  if ((b & 0xFC) == 0xFC) return 6;
  if ((b & 0xF8) == 0xF8) return 5;
  if ((b & 0xF0) == 0xF0) return 4;
  if ((b & 0xE0) == 0xE0) return 3;
  if ((b & 0xC0) == 0xC0) return 2;
  return 1;
}

// The number of bytes of the n-byte sequence at p that come before the
// terminator: n, or fewer when the terminator cuts the sequence short.
constexpr i32 bytes_present(const u8* p, i32 n) noexcept {
  i32 k = 1;
  while (k < n && p[k] != 0) ++k;
  return k;
}

}  // namespace

u16 utf8_to_ucs2(const u8* p, i32* length) noexcept {
  const u8 b0 = p[0];
  const i32 n = sequence_length(b0);
  if (length != nullptr) *length = n;
  if (n > 3) return 0xFFFF;
  if (n == 1) return b0;
  // A continuation byte at or after the terminator contributes zero bits.
  const i32 present = bytes_present(p, n);
  const u32 b1 = present > 1 ? p[1] & 0x3F : 0;
  if (n == 2) return static_cast<u16>((b0 & 0x1F) << 6 | b1);
  const u32 b2 = present > 2 ? p[2] & 0x3F : 0;
  return static_cast<u16>((b0 & 0x0F) << 12 | b1 << 6 | b2);
}

i32 ucs2_to_utf8(u8* out, u32 unit) noexcept {
  unit &= 0xFFFF;
  i32 n = 0;
  if (unit < 0x80) {
    out[n++] = static_cast<u8>(unit);
  } else if (unit < 0x800) {
    out[n++] = static_cast<u8>(0xC0 | (unit >> 6 & 0x1F));
    out[n++] = static_cast<u8>(0x80 | (unit & 0x3F));
  } else {
    out[n++] = static_cast<u8>(0xE0 | (unit >> 12 & 0x0F));
    out[n++] = static_cast<u8>(0x80 | (unit >> 6 & 0x3F));
    out[n++] = static_cast<u8>(0x80 | (unit & 0x3F));
  }
  out[n] = 0;
  return n;
}

i32 unicode_to_utf8(u8* out, const u16* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  for (; *in != 0; ++in) {
    u8 piece[4];
    const i32 n = ucs2_to_utf8(piece, *in);
    if (!sink.put(piece, static_cast<std::size_t>(n))) break;
  }
  return sink.finish();
}

i32 utf8_to_unicode(u16* out, const u8* in, u32 size) noexcept {
  Sink<u16> sink(out, size);
  for (;;) {
    i32 n = 0;
    u16 unit = utf8_to_ucs2(in, &n);
    // The value 0 ends the text, whether it came from the terminator or
    // from an overlong form such as C0 80.
    if (unit == 0) break;
    if (n > 3) unit = '?';
    if (!sink.put({unit})) break;
    // A sequence that the terminator cuts short still gives its character
    // (a longer one its '?') and is the last one: its announced length
    // reaches past the terminator. The bytes of a four- to six-byte
    // sequence are not decoded, but a terminator among them ends the text
    // all the same.
    if (bytes_present(in, n) < n) break;
    in += n;
  }
  return sink.finish();
}

}  // namespace zenkode::reference
