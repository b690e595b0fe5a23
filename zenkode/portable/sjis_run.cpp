// The portable tier's run of Shift_JIS that the kana filters pass
// unchanged, a character at a time, and ASCII a word of 8 bytes at a time
// where the text is aligned for it (see portable/utf8.h).
#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/portable/kernels.h"
#include "zenkode/portable/utf8.h"

namespace zenkode::portable {
namespace {

// The lead bytes of the set as 128 bits, one for each byte 0x80-0xFF (lead
// bytes all lie there): cheaper than looking through the ranges for every
// character.
struct LeadBits {
  std::uint64_t bits[2] = {};

  explicit LeadBits(const ByteRanges& set) noexcept {
    for (unsigned r = 0; r < set.count; ++r) {
      for (unsigned b = set.first[r] < 0x80 ? 0x80 : set.first[r];
           b <= set.last[r]; ++b) {
        bits[(b >> 6) & 1] |= std::uint64_t{1} << (b & 63);
      }
    }
  }
  bool operator[](u32 b) const noexcept {
    return (bits[(b >> 6) & 1] >> (b & 63) & 1) != 0;
  }
};

template <bool kLeads>
ZENKODE_NO_ASAN std::size_t run(const u8* p, const LeadBits& leads) noexcept {
  std::size_t n = 0;
  for (;;) {
    const u32 b = p[n];
    if (b < 0x80) {
      if (b == 0) return n;
      ++n;
      while (plain::aligned8(p + n) && plain::ascii_bytes(p + n)) n += 8;
    } else if (sjis::is_lead(b)) {
      if (p[n + 1] == 0 || (kLeads && leads[b])) return n;
      n += 2;
    } else if (sjis::is_hankana(b)) {
      return n;
    } else {
      ++n;
    }
  }
}

}  // namespace

std::size_t sjis_run(const u8* p, const ByteRanges& leads) noexcept {
  const LeadBits bits(leads);
  return leads.count == 0 ? run<false>(p, bits) : run<true>(p, bits);
}

}  // namespace zenkode::portable
