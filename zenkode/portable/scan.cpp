// The portable tier's run finders: a byte at a time against the set, and
// ASCII a word of 8 bytes at a time.
#include <cstddef>
#include <cstdint>

#include "zenkode/engine/ascii.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {

std::size_t span(const u8* p, const ByteRanges& set) noexcept {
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
