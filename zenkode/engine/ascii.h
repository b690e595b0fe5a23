// Finding runs of ASCII characters (0x01-0x7F: the terminator ends a run)
// in plain C++, a word of 8 bytes at a time: the portable tier's run
// finders, and the converters' own short looks. (The vector tiers' run
// finders are in their tables.)
//
// The words are aligned, so they may look at bytes past the terminator
// inside the word that holds it, never outside it: an aligned word never
// crosses a page boundary. The results never depend on those bytes.
// AddressSanitizer cannot tell this from an overflow, so these routines
// are not instrumented.
#ifndef ZENKODE_ASCII_H
#define ZENKODE_ASCII_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/engine/types.h"
#include "zenkode/engine/bits.h"

namespace zenkode::ascii {

// The number of bytes from p that are 0x01-0x7F.
ZENKODE_NO_ASAN inline std::size_t run(const u8* p) noexcept {
  // A word of 8 bytes at a time from a multiple of 8 (a word never crosses
  // a page boundary): no high bit, and no zero byte, whose borrow would set
  // its high bit.
  std::size_t n = 0;
  for (; (reinterpret_cast<std::uintptr_t>(p + n) & 7) != 0; ++n) {
    if (p[n] < 0x01 || p[n] > 0x7F) return n;
  }
  for (;; n += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + n, 8);
    if (((x | (x - 0x0101010101010101u)) & 0x8080808080808080u) != 0) break;
  }
  while (p[n] >= 0x01 && p[n] <= 0x7F) ++n;
  return n;
}

// The number of units from p that are 0x0001-0x007F.
ZENKODE_NO_ASAN inline std::size_t run(const u16* p) noexcept {
  std::size_t n = 0;
  if ((reinterpret_cast<std::uintptr_t>(p) & 1) == 0) {
    // Four units at a time from a multiple of 8, as above.
    for (; (reinterpret_cast<std::uintptr_t>(p + n) & 7) != 0; ++n) {
      if (p[n] < 0x01 || p[n] > 0x7F) return n;
    }
    for (;; n += 4) {
      std::uint64_t x;
      std::memcpy(&x, p + n, 8);
      if (((x | (x - 0x0001000100010001u)) & 0xFF80FF80FF80FF80u) != 0) break;
    }
  }
  while (p[n] >= 0x01 && p[n] <= 0x7F) ++n;
  return n;
}

}  // namespace zenkode::ascii

#endif  // ZENKODE_ASCII_H
