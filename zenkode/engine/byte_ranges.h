// A set of bytes given as a few inclusive ranges, for the kernels that find
// how far a run of such bytes goes (Implementation::span): text between
// escape sequences, direct UTF-7 characters, base64 digits. A run never
// takes the terminator: no range may hold 0.
#ifndef ZENKODE_ENGINE_BYTE_RANGES_H
#define ZENKODE_ENGINE_BYTE_RANGES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "zenkode/engine/types.h"

namespace zenkode {

struct ByteRanges {
  static constexpr unsigned kMost = 8;
  unsigned count = 0;
  u8 first[kMost] = {};
  u8 last[kMost] = {};

  constexpr ByteRanges() = default;
  // Each pair is {first, last}; a lone byte is {b, b}.
  constexpr ByteRanges(std::initializer_list<std::pair<u8, u8>> ranges) {
    for (const auto& r : ranges) {
      first[count] = r.first;
      last[count] = r.second;
      ++count;
    }
  }

  // Where the set is every byte 0x01-0xFF but a few single ones (text
  // between escape sequences: all but ESC, or ESC and SO), given as its
  // ranges in ascending order one byte apart: those bytes into out, and how
  // many. kNoHoles for a set of any other shape. A run finder tests such
  // bytes with one comparison each.
  static constexpr unsigned kNoHoles = ~0u;
  constexpr unsigned holes(u8 (&out)[kMost]) const noexcept {
    if (count == 0 || first[0] != 0x01 || last[count - 1] != 0xFF) {
      return kNoHoles;
    }
    for (unsigned i = 1; i < count; ++i) {
      if (last[i - 1] >= 0xFE || first[i] != last[i - 1] + 2) return kNoHoles;
      out[i - 1] = static_cast<u8>(last[i - 1] + 1);
    }
    return count - 1;
  }

  constexpr bool contains(u8 b) const noexcept {
    for (unsigned i = 0; i < count; ++i) {
      if (static_cast<u8>(b - first[i]) <= static_cast<u8>(last[i] - first[i]))
        return true;
    }
    return false;
  }
};

}  // namespace zenkode

#endif  // ZENKODE_ENGINE_BYTE_RANGES_H
