// The plain UTF-8 kernels: the portable tier's, and the loops the sse2
// tier's run between its blocks. Header-only so that each tier compiles
// them for its own instruction set.
#ifndef ZENKODE_PORTABLE_UTF8_H
#define ZENKODE_PORTABLE_UTF8_H

#include <cstddef>

#include "zenkode/chars/utf8.h"
#include "zenkode/engine/kernel.h"

namespace zenkode::plain {

// Why the character at p stops a UTF-8 kernel: the terminator or one cut
// short by it ends the kernel's part; anything else is left to the
// converter, which goes on after it.
inline Stop utf8_stop(const u8* p) noexcept {
  const u32 b0 = p[0];
  if (b0 == 0) return Stop::end;
  if ((b0 & 0xE0) == 0xC0 && p[1] == 0) return Stop::end;
  if ((b0 & 0xF0) == 0xE0 && (p[1] == 0 || p[2] == 0)) return Stop::end;
  return Stop::character;
}

// UTF-8 to UCS-2, up to `limit` from p on (a place where the caller looks
// again, or null for none).
inline Step<u8> utf8_to_ucs2(const u8* p, u16* dst, std::size_t capacity,
                             const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    if (k == capacity) return {p, k, Stop::room};
    u16 unit;
    const unsigned n = utf8::take(p, unit);
    if (n == 0) return {p, k, utf8_stop(p)};
    dst[k++] = unit;
    p += n;
  }
  return {p, k, Stop::character};
}

inline Step<u8> utf8_to_ucs2_count(const u8* p,
                                   const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    u16 unit;
    const unsigned n = utf8::take(p, unit);
    if (n == 0) return {p, k, utf8_stop(p)};
    ++k;
    p += n;
  }
  return {p, k, Stop::character};
}

// UCS-2 to UTF-8, every unit up to the terminator (or to limit).
inline Step<u16> ucs2_to_utf8(const u16* p, u8* dst, std::size_t capacity,
                              const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 unit = *p;
    if (unit == 0) return {p, k, Stop::end};
    const unsigned n = utf8::length(unit);
    if (k + n > capacity) return {p, k, Stop::room};
    utf8::put(dst + k, unit);
    k += n;
    ++p;
  }
  return {p, k, Stop::character};
}

inline Step<u16> ucs2_to_utf8_count(const u16* p,
                                    const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 unit = *p;
    if (unit == 0) return {p, k, Stop::end};
    k += utf8::length(unit);
    ++p;
  }
  return {p, k, Stop::character};
}

}  // namespace zenkode::plain

#endif  // ZENKODE_PORTABLE_UTF8_H
