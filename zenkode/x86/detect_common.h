// What the x86 kernels of encoding detection share whatever their width
// (x86/sse2/, x86/avx2/ and x86/avx512/detect.cpp): reading ahead, and the
// block rules of the 7-bit and UCS-2 stretches once a block's masks are
// known. The settled stretch's block rules are chars/detect_masks.h.
#ifndef ZENKODE_X86_DETECT_COMMON_H
#define ZENKODE_X86_DETECT_COMMON_H

#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/types.h"

namespace zenkode::detect {

// Asks for the bytes 1 KB ahead. The scan waits on memory otherwise once
// the text no longer fits in the cache: measured on 8 MB of Japanese text,
// the processor's own prefetching kept only a tenth of the speed. A
// prefetch never faults, also past the end of the text.
inline void prefetch_ahead(const u8* p) noexcept {
  __builtin_prefetch(p + 1024, 0, 3);
}

// A block of 64 positions of the 7-bit stretch whose masks say where a
// position needs the plain steps (stop) and where one starts a JIS
// designation (counted): counts the designations before the first stop
// and returns the positions done (64 when nothing stops).
inline i32 seven_bit_end(std::uint64_t stop, std::uint64_t counted,
                         i32& escapes) noexcept {
  if (stop == 0) {
    escapes += static_cast<i32>(bits::popcount(counted));
    return 64;
  }
  const unsigned n = bits::first_bit(stop);
  escapes += static_cast<i32>(bits::popcount(counted & bits::low_bits64(n)));
  return static_cast<i32>(n);
}

// The UCS-2 stretch: the masks of one block of 64 positions, from the byte
// at each position (b0) and the byte after it (b1). Even positions (of the
// text) may start a U+0000 unit or a line break, odd ones hold the high
// bytes.
struct Ucs2Masks {
  std::uint64_t nul0;  // b0 is NUL
  std::uint64_t nul1;  // b1 is NUL
  std::uint64_t crlf;  // b0 is CR or LF
  std::uint64_t high;  // b0 is 0xA0-0xF7
};

// Adds the line breaks of the block at position i; false, with nothing
// added, when the block makes the text binary.
inline bool ucs2_block(const Ucs2Masks& m, i32 i, i32& line_breaks) noexcept {
  constexpr std::uint64_t kEvenPositions = 0x5555555555555555ull;
  const std::uint64_t even = i % 2 == 0 ? kEvenPositions : ~kEvenPositions;
  if (((m.nul0 & m.nul1 & even) | (m.high & ~even)) != 0) return false;
  line_breaks += static_cast<i32>(bits::popcount(m.crlf & m.nul1 & even));
  return true;
}

}  // namespace zenkode::detect

#endif  // ZENKODE_X86_DETECT_COMMON_H
