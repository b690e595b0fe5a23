// The sse2 tier's run of Shift_JIS that the kana filters pass unchanged:
// windows of up to 64 bytes, four aligned 16-byte blocks, whose characters
// the masks of their bytes tell apart (sjis::lead_bytes).
//
// The blocks are aligned loads, which may look at bytes before p and past
// the terminator inside the block that holds them, never outside it: an
// aligned block never crosses a page boundary, and loading ends with the
// block of the terminator. AddressSanitizer cannot tell this from an
// overflow, so the routine is not instrumented.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/tier.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

// Bit i set where byte i lies in first..last: v - first, wrapping, is at
// most last - first, which a saturating subtraction turns into 0.
struct Range {
  __m128i first;
  __m128i width;

  Range() = default;
  ZENKODE_TARGET_SSE Range(u8 lo, u8 hi) noexcept
      : first(_mm_set1_epi8(static_cast<char>(lo))),
        width(_mm_set1_epi8(static_cast<char>(hi - lo))) {}
  ZENKODE_TARGET_SSE unsigned operator()(__m128i v) const noexcept {
    const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, first), width);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
  }
};

// The lead bytes of the set, as ranges of their own.
struct LeadSet {
  Range ranges[ByteRanges::kMost];
  unsigned count;

  ZENKODE_TARGET_SSE explicit LeadSet(const ByteRanges& set) noexcept
      : count(set.count) {
    for (unsigned r = 0; r < count; ++r) {
      ranges[r] = Range(set.first[r], set.last[r]);
    }
  }
  ZENKODE_TARGET_SSE unsigned operator()(__m128i v) const noexcept {
    unsigned in = 0;
    for (unsigned r = 0; r < count; ++r) in |= ranges[r](v);
    return in;
  }
};

}  // namespace

ZENKODE_TARGET_SSE ZENKODE_NO_ASAN std::size_t sjis_run(
    const u8* p, const ByteRanges& leads) noexcept {
  const Range zero_byte(0x00, 0x00);
  const Range lead_low(0x81, 0x9F);
  const Range lead_high(0xE0, 0xFC);
  const Range kana_byte(0xA1, 0xDF);
  const LeadSet stop_set(leads);
  std::size_t total = 0;
  for (;;) {
    // ASCII first, 16 bytes at a time: it passes unchanged, one byte a
    // character.
    const std::size_t ascii_bytes = ascii_run(p);
    total += ascii_bytes;
    p += ascii_bytes;
    // The aligned 64 bytes around p; bit i of each mask is byte i of them.
    // A block after the one that holds the terminator may lie on a page
    // that cannot be read, so loading ends with that block.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
    const u8* base = p - offset;
    std::uint64_t lead = 0, kana = 0, zero = 0, stop_lead = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v =
          _mm_load_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
      const int shift = 16 * k;
      // Zero bytes before p are none of the text's business.
      const unsigned z = zero_byte(v) & (k == 0 ? ~0u << offset : ~0u);
      lead |= static_cast<std::uint64_t>(lead_low(v) | lead_high(v)) << shift;
      kana |= static_cast<std::uint64_t>(kana_byte(v)) << shift;
      zero |= static_cast<std::uint64_t>(z) << shift;
      stop_lead |= static_cast<std::uint64_t>(stop_set(v)) << shift;
      if (z != 0) break;
    }
    // From p on: bit 0 is p, a character boundary.
    lead >>= offset;
    kana >>= offset;
    zero >>= offset;
    stop_lead >>= offset;
    const unsigned valid = 64 - static_cast<unsigned>(offset);

    const std::uint64_t lead_bytes = sjis::lead_bytes(lead);
    const std::uint64_t trails = lead_bytes << 1;
    const std::uint64_t stops = zero | (kana & ~trails) |
                                (lead_bytes & (zero >> 1)) |
                                (lead_bytes & stop_lead);
    if (stops != 0) return total + bits::first_bit(stops);
    // A lead byte in the last place has its trail byte beyond the window:
    // the next window starts at it.
    const std::size_t n = valid - ((lead_bytes >> (valid - 1)) & 1);
    total += n;
    p += n;
  }
}

}  // namespace zenkode::sse2
