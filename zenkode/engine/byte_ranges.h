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
