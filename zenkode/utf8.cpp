// UTF-8 to UCS-2 and back. One code unit is one character: every unit,
// surrogates included, is written as its own sequence of at most three
// bytes, and a sequence of four to six bytes is read as '?'.
//
// The decoder is lenient: the lead byte alone gives the length, and the
// following bytes are taken as continuation bytes whatever they are. The
// one thing it checks is the terminator, which ends a sequence wherever it
// stands: the missing bits are zero, and nothing after it is read.
#include <cstddef>

#include "zenkode/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/sink.h"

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

// Units encoded at once where the sink has room for a whole block.
constexpr std::size_t kBlock = 16;

// Encodes up to kBlock units, stopping before the terminator, into dst
// (room for three bytes each) and returns how many bytes it wrote.
inline std::size_t utf8_block(u8* dst, const u16*& in) noexcept {
  u8* d = dst;
  const u16* p = in;
  for (std::size_t k = 0; k < kBlock && *p != 0; ++k, ++p) {
    const u32 unit = *p;
    if (unit < 0x80) {
      *d++ = static_cast<u8>(unit);
    } else if (unit < 0x800) {
      d[0] = static_cast<u8>(0xC0 | unit >> 6);
      d[1] = static_cast<u8>(0x80 | (unit & 0x3F));
      d += 2;
    } else {
      d[0] = static_cast<u8>(0xE0 | unit >> 12);
      d[1] = static_cast<u8>(0x80 | (unit >> 6 & 0x3F));
      d[2] = static_cast<u8>(0x80 | (unit & 0x3F));
      d += 3;
    }
  }
  in = p;
  return static_cast<std::size_t>(d - dst);
}

// Decodes up to kBlock ASCII characters and sequences of two or three bytes
// that the terminator does not cut and that do not decode to 0 into dst and
// returns how many units it wrote; it stops early before anything else.
inline std::size_t ucs2_block(u16* dst, const u8*& in) noexcept {
  std::size_t k = 0;
  const u8* p = in;
  for (; k < kBlock; ++k) {
    const u32 b0 = p[0];
    if (b0 - 1 < 0x7F) {
      dst[k] = static_cast<u16>(b0);
      ++p;
    } else if ((b0 & 0xF0) == 0xE0) {
      if (p[1] == 0 || p[2] == 0) break;
      const u32 unit = (b0 & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      if (unit == 0) break;
      dst[k] = static_cast<u16>(unit);
      p += 3;
    } else if ((b0 & 0xE0) == 0xC0) {
      if (p[1] == 0) break;
      const u32 unit = (b0 & 0x1F) << 6 | (p[1] & 0x3Fu);
      if (unit == 0) break;
      dst[k] = static_cast<u16>(unit);
      p += 2;
    } else {
      break;
    }
  }
  in = p;
  return k;
}

template <typename S>
i32 ucs2_to_utf8_text(S& sink, const u16* in) noexcept {
  for (;;) {
    if constexpr (!S::measuring) {
      if (in[0] >= 0x80) {
        if (u8* dst = sink.reserve(3 * kBlock)) {
          sink.commit(utf8_block(dst, in));
          continue;
        }
      }
    }
    const u32 unit = *in;
    if (unit < 0x80) {
      if (unit == 0) break;
      const std::size_t n = ascii::run(in);
      if (!sink.put_run(in, n)) break;
      in += n;
      continue;
    }
    const bool ok =
        unit < 0x800
            ? sink.put(static_cast<u8>(0xC0 | unit >> 6),
                       static_cast<u8>(0x80 | (unit & 0x3F)))
            : sink.put({static_cast<u8>(0xE0 | unit >> 12),
                        static_cast<u8>(0x80 | (unit >> 6 & 0x3F)),
                        static_cast<u8>(0x80 | (unit & 0x3F))});
    if (!ok) break;
    ++in;
  }
  return sink.finish();
}

template <typename S>
i32 utf8_to_ucs2_text(S& sink, const u8* in) noexcept {
  // The value 0 ends the text, whether it came from the terminator or from
  // an overlong form such as C0 80. A sequence that the terminator cuts
  // short still gives its character (a zero byte adds zero bits) and is
  // the last one.
  for (;;) {
    if constexpr (!S::measuring) {
      if (in[0] >= 0x80) {
        if (u16* dst = sink.reserve(kBlock)) {
          const std::size_t k = ucs2_block(dst, in);
          sink.commit(k);
          if (k == kBlock) continue;
        }
      }
    }
    const u32 b0 = in[0];
    if (b0 < 0x80) {
      if (b0 == 0) break;
      const std::size_t n = ascii::run(in);
      if (!sink.put_run(in, n)) break;
      in += n;
    } else if ((b0 & 0xF0) == 0xE0) {
      const u32 b1 = in[1];
      const u32 b2 = b1 != 0 ? in[2] : 0;
      const u32 unit = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
      if (unit == 0 || !sink.put(static_cast<u16>(unit)) || b2 == 0) break;
      in += 3;
    } else if ((b0 & 0xE0) == 0xC0) {
      const u32 b1 = in[1];
      const u32 unit = (b0 & 0x1F) << 6 | (b1 & 0x3F);
      if (unit == 0 || !sink.put(static_cast<u16>(unit)) || b1 == 0) break;
      in += 2;
    } else if (b0 < 0xC0) {
      // A stray continuation byte stands for itself.
      if (!sink.put(static_cast<u16>(b0))) break;
      ++in;
    } else {
      // Four to six bytes: one '?', the bytes passed over unread, though a
      // terminator among them ends the text all the same.
      const i32 n = sequence_length(static_cast<u8>(b0));
      if (!sink.put(u16{'?'}) || bytes_present(in, n) < n) break;
      in += n;
    }
  }
  return sink.finish();
}

}  // namespace

i32 unicode_to_utf8(u8* out, const u16* in, u32 size) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return ucs2_to_utf8_text(sink, in); });
}

i32 utf8_to_unicode(u16* out, const u8* in, u32 size) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return utf8_to_ucs2_text(sink, in); });
}

}  // namespace zenkode
