// UTF-8 to UCS-2 and back. One code unit is one character: every unit,
// surrogates included, is written as its own sequence of at most three
// bytes, and a sequence of four to six bytes is read as '?'.
//
// Both directions run the tier's kernel (engine/implementation.h), which
// takes the common characters, and take what it leaves piece by piece.
//
// The decoder is lenient: the lead byte alone gives the length, and the
// following bytes are taken as continuation bytes whatever they are. The
// one thing it checks is the terminator, which ends a sequence wherever it
// stands: the missing bits are zero, and nothing after it is read.
#include <cstddef>
#include <cstdint>

#include "zenkode/chars/utf8.h"
#include "zenkode/codecs/kernel_loop.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace zenkode {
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

namespace {

// The character at in, which the kernel left (its first byte 0x80 or
// above): emits it and moves in on; false to end the text. The value 0
// ends the text, whether it came from the terminator or from an overlong
// form such as C0 80. A sequence that the terminator cuts short still
// gives its character (a zero byte adds zero bits) and is the last one.
template <typename S>
bool decode_step(S& sink, const u8*& in) noexcept {
  const u32 b0 = in[0];
  if ((b0 & 0xF0) == 0xE0) {
    const u32 b1 = in[1];
    const u32 b2 = b1 != 0 ? in[2] : 0;
    const u32 unit = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
    in += 3;
    return unit != 0 && sink.put(static_cast<u16>(unit)) && b2 != 0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    const u32 b1 = in[1];
    const u32 unit = (b0 & 0x1F) << 6 | (b1 & 0x3F);
    in += 2;
    return unit != 0 && sink.put(static_cast<u16>(unit)) && b1 != 0;
  }
  if (b0 < 0xC0) {
    // A stray continuation byte stands for itself.
    ++in;
    return sink.put(static_cast<u16>(b0));
  }
  // Four to six bytes: one '?', the bytes passed over unread, though a
  // terminator among them ends the text all the same.
  const i32 n = sequence_length(static_cast<u8>(b0));
  const bool whole = bytes_present(in, n) == n;
  in += n;
  return sink.put(u16{'?'}) && whole;
}

// The unit at in (0x80 or above) as one piece.
template <typename S>
bool encode_step(S& sink, u32 unit) noexcept {
  u8 bytes[3];
  return sink.put(bytes, utf8::put(bytes, unit));
}

}  // namespace

i32 unicode_to_utf8(u8* out, const u16* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.ucs2_to_utf8, [](auto& s, const u16*& p) {
      return encode_step(s, *p++);
    });
  });
}

i32 utf8_to_unicode(u16* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.utf8_to_ucs2,
                      [](auto& s, const u8*& p) { return decode_step(s, p); });
  });
}

}  // namespace zenkode
