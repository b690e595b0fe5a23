// UTF-8 one character at a time, as the library reads and writes it: every
// UCS-2 unit, surrogates included, as its own sequence of at most three
// bytes. The plain kernels and the converter's own steps share these.
#ifndef ZENKODE_CHARS_UTF8_H
#define ZENKODE_CHARS_UTF8_H

#include <cstddef>

#include "zenkode/engine/types.h"

namespace zenkode::utf8 {

// The bytes of the character at p that a kernel may take: an ASCII
// character other than the terminator, or a sequence of two or three bytes
// that the terminator does not cut and that does not decode to 0 (C0 80
// and the like end the text). 0 for anything else, which the converter
// takes itself; unit gets the character.
inline unsigned take(const u8* p, u16& unit) noexcept {
  const u32 b0 = p[0];
  if (b0 - 1 < 0x7F) {
    unit = static_cast<u16>(b0);
    return 1;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (p[1] == 0 || p[2] == 0) return 0;
    unit = static_cast<u16>((b0 & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 |
                            (p[2] & 0x3Fu));
    return unit != 0 ? 3 : 0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if (p[1] == 0) return 0;
    unit = static_cast<u16>((b0 & 0x1F) << 6 | (p[1] & 0x3Fu));
    return unit != 0 ? 2 : 0;
  }
  return 0;
}

// The bytes the unit takes: 1, 2 or 3.
constexpr unsigned length(u32 unit) noexcept {
  return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// Writes the unit's sequence at d and returns its length.
inline unsigned put(u8* d, u32 unit) noexcept {
  if (unit < 0x80) {
    d[0] = static_cast<u8>(unit);
    return 1;
  }
  if (unit < 0x800) {
    d[0] = static_cast<u8>(0xC0 | unit >> 6);
    d[1] = static_cast<u8>(0x80 | (unit & 0x3F));
    return 2;
  }
  d[0] = static_cast<u8>(0xE0 | unit >> 12);
  d[1] = static_cast<u8>(0x80 | (unit >> 6 & 0x3F));
  d[2] = static_cast<u8>(0x80 | (unit & 0x3F));
  return 3;
}

}  // namespace zenkode::utf8

#endif  // ZENKODE_CHARS_UTF8_H
