// The plain UTF-8 kernels: the portable tier's, and the loops the sse2
// tier's run between its blocks. Header-only so that each tier compiles
// them for its own instruction set.
#ifndef ZENKODE_PORTABLE_UTF8_H
#define ZENKODE_PORTABLE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/chars/utf8.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"

namespace zenkode::plain {

// Runs of ASCII go a word at a time: 8 bytes or 4 units from an address
// that is a multiple of 8, so that the word never crosses a page boundary
// (it may look at bytes past the terminator in the word that holds it;
// AddressSanitizer cannot tell this from an overflow, so the loops below
// are not instrumented).
inline bool aligned8(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0;
}

// Whether the 8 bytes at p are all 0x01-0x7F: no high bit, and no zero
// byte (a zero byte borrows and sets its high bit, and borrows start only
// there).
ZENKODE_NO_ASAN inline bool ascii_bytes(const u8* p) noexcept {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return ((x | (x - 0x0101010101010101u)) & 0x8080808080808080u) == 0;
}

// The same for the 4 units at p: all 0x0001-0x007F.
ZENKODE_NO_ASAN inline bool ascii_units(const u16* p) noexcept {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return ((x | (x - 0x0001000100010001u)) & 0xFF80FF80FF80FF80u) == 0;
}

// The UTF-8 bytes of the 4 units at p, unless one of them is the
// terminator (then 0). A lane's high bit marks it nonzero after
// ((v & 0x7FFF) + 0x7FFF) | v, which never carries into the next lane; a
// unit takes one byte, one more from 0x80 on and one more from 0x800 on.
ZENKODE_NO_ASAN inline unsigned utf8_bytes4(const u16* p) noexcept {
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFu;
  constexpr std::uint64_t kHigh = 0x8000800080008000u;
  const auto nonzero = [](std::uint64_t v) {
    return (((v & kLow15) + kLow15) | v) & kHigh;
  };
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if (nonzero(x) != kHigh) return 0;
  const std::uint64_t flags = (nonzero(x & 0xFF80FF80FF80FF80u) >> 15) +
                              (nonzero(x & 0xF800F800F800F800u) >> 15);
  // The four lanes' sums (0 to 2 each) added in the top lane.
  return 4 + static_cast<unsigned>((flags * 0x0001000100010001u) >> 48);
}

// Takes the ASCII character at p (0x01-0x7F) into dst with room for
// `room` units, and the 7 after it too where a whole word of 8 is ASCII;
// returns the bytes taken, 0 when there is no room. Out is u8 or u16.
template <typename Out>
ZENKODE_NO_ASAN inline unsigned take_ascii(const u8* p, Out* dst,
                                           std::size_t room) noexcept {
  if (room >= 8 && aligned8(p) && ascii_bytes(p)) {
    for (unsigned i = 0; i < 8; ++i) dst[i] = p[i];
    return 8;
  }
  if (room == 0) return 0;
  dst[0] = p[0];
  return 1;
}

// The counting twin: how many bytes take_ascii() takes given the room.
ZENKODE_NO_ASAN inline unsigned count_ascii(const u8* p) noexcept {
  return aligned8(p) && ascii_bytes(p) ? 8 : 1;
}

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
// again, or null for none). ASCII first, a word at a time where p is a
// multiple of 8 (limit, when there is one, is a multiple of 16).
ZENKODE_NO_ASAN inline Step<u8> utf8_to_ucs2(
    const u8* p, u16* dst, std::size_t capacity,
    const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 b0 = *p;
    if (b0 - 1 < 0x7F) {
      const unsigned n = take_ascii(p, dst + k, capacity - k);
      if (n == 0) return {p, k, Stop::room};
      p += n;
      k += n;
      continue;
    }
    if (k == capacity) return {p, k, Stop::room};
    u16 unit;
    const unsigned n = utf8::take(p, unit);
    if (n == 0) return {p, k, utf8_stop(p)};
    dst[k++] = unit;
    p += n;
  }
  return {p, k, Stop::character};
}

ZENKODE_NO_ASAN inline Step<u8> utf8_to_ucs2_count(
    const u8* p, const u8* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    const u32 b0 = *p;
    if (b0 - 1 < 0x7F) {
      const unsigned n = count_ascii(p);
      p += n;
      k += n;
      continue;
    }
    // A sequence counts one unit unless the terminator cuts it or it
    // decodes to 0 (E0 80 80, C0 80), which ends the text.
    if ((b0 & 0xF0) == 0xE0) {
      if (p[1] == 0 || p[2] == 0) return {p, k, Stop::end};
      if (b0 == 0xE0 && ((p[1] | p[2]) & 0x3F) == 0)
        return {p, k, Stop::character};
      p += 3;
    } else if ((b0 & 0xE0) == 0xC0) {
      if (p[1] == 0) return {p, k, Stop::end};
      if (b0 == 0xC0 && (p[1] & 0x3F) == 0) return {p, k, Stop::character};
      p += 2;
    } else {
      return {p, k, utf8_stop(p)};
    }
    ++k;
  }
  return {p, k, Stop::character};
}

// UCS-2 to UTF-8, every unit up to the terminator (or to limit).
ZENKODE_NO_ASAN inline Step<u16> ucs2_to_utf8(
    const u16* p, u8* dst, std::size_t capacity,
    const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    if (aligned8(p)) {
      for (; k + 4 <= capacity && p != limit && ascii_units(p); p += 4, k += 4)
        for (unsigned i = 0; i < 4; ++i) dst[k + i] = static_cast<u8>(p[i]);
      if (p == limit) break;
    }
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

ZENKODE_NO_ASAN inline Step<u16> ucs2_to_utf8_count(
    const u16* p, const u16* limit = nullptr) noexcept {
  std::size_t k = 0;
  while (limit == nullptr || p < limit) {
    if (aligned8(p)) {
      for (unsigned n; p != limit && (n = utf8_bytes4(p)) != 0; p += 4) k += n;
      if (p == limit) break;
    }
    const u32 unit = *p;
    if (unit == 0) return {p, k, Stop::end};
    k += utf8::length(unit);
    ++p;
  }
  return {p, k, Stop::character};
}

}  // namespace zenkode::plain

#endif  // ZENKODE_PORTABLE_UTF8_H
