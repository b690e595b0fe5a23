// The portable tier's run finders: a byte at a time against the set, and
// ASCII a word of 8 bytes at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/engine/ascii.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {

namespace {

// Whether a byte of the word x is 0: its borrow sets the high bit, and
// borrows start only at a zero byte.
constexpr bool has_zero(std::uint64_t x) noexcept {
  return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
}

// The run of a set of all but 0 and a few single bytes: a word of 8 bytes
// at a time from a multiple of 8 (a word never crosses a page boundary),
// one zero test per byte left out.
template <unsigned kCount>
ZENKODE_NO_ASAN std::size_t until_holes(const u8* p, const u8* holes) noexcept {
  const auto in_set = [&](u8 b) {
    if (b == 0) return false;
    for (unsigned i = 0; i < kCount; ++i) {
      if (b == holes[i]) return false;
    }
    return true;
  };
  std::size_t n = 0;
  for (; (reinterpret_cast<std::uintptr_t>(p + n) & 7) != 0; ++n) {
    if (!in_set(p[n])) return n;
  }
  std::uint64_t spread[kCount > 0 ? kCount : 1];
  for (unsigned i = 0; i < kCount; ++i) {
    spread[i] = 0x0101010101010101u * holes[i];
  }
  for (;; n += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + n, 8);
    bool stop = has_zero(x);
    for (unsigned i = 0; i < kCount; ++i) stop |= has_zero(x ^ spread[i]);
    if (stop) break;
  }
  while (in_set(p[n])) ++n;
  return n;
}

}  // namespace

std::size_t span(const u8* p, const ByteRanges& set) noexcept {
  u8 holes[ByteRanges::kMost];
  switch (set.holes(holes)) {
    case 1:
      return until_holes<1>(p, holes);
    case 2:
      return until_holes<2>(p, holes);
    default:
      break;
  }
  // The set as 256 bits, a word at a time from its ranges: cheaper than
  // looking through the ranges for every byte.
  std::uint64_t in[4] = {};
  for (unsigned r = 0; r < set.count; ++r) {
    for (unsigned w = 0; w < 4; ++w) {
      const unsigned lo = w * 64;
      const unsigned a = set.first[r] > lo ? set.first[r] - lo : 0;
      if (set.last[r] < lo || a > 63) continue;
      const unsigned b = set.last[r] - lo < 63 ? set.last[r] - lo : 63;
      const std::uint64_t upto =
          b == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (b + 1)) - 1;
      in[w] |= upto & ~((std::uint64_t{1} << a) - 1);
    }
  }
  std::size_t n = 0;
  while ((in[p[n] >> 6] >> (p[n] & 63)) & 1) ++n;
  return n;
}

std::size_t ascii_run(const u8* p) noexcept { return ascii::run(p); }

std::size_t ascii_run16(const u16* p) noexcept { return ascii::run(p); }

}  // namespace zenkode::portable
