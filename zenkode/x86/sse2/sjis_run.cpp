// The sse2 tier's run of Shift_JIS that the kana filters pass unchanged:
// the window loop of x86/sjis_run_loop.h over aligned 16-byte blocks.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

#define ZENKODE_RUN_TARGET ZENKODE_TARGET_SSE2

// Bit i set where byte i lies in first..last: v - first, wrapping, is at
// most last - first, which a saturating subtraction turns into 0.
struct Range {
  __m128i first;
  __m128i width;

  Range() = default;
  ZENKODE_TARGET_SSE2 Range(u8 lo, u8 hi) noexcept
      : first(_mm_set1_epi8(static_cast<char>(lo))),
        width(_mm_set1_epi8(static_cast<char>(hi - lo))) {}
  ZENKODE_TARGET_SSE2 unsigned operator()(__m128i v) const noexcept {
    const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, first), width);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
  }
};

// The classes of 16-byte blocks; kCount ranges of stopping lead bytes, or
// any number up to ByteRanges::kMost for kCount 0xFF.
template <unsigned kCount>
struct Blocks {
  static constexpr std::size_t kWidth = 16;

  Range lead_low, lead_high, kana;
  Range stop[ByteRanges::kMost];
  unsigned count;

  ZENKODE_TARGET_SSE2 explicit Blocks(const ByteRanges& leads) noexcept
      : lead_low(0x81, 0x9F),
        lead_high(0xE0, 0xFC),
        kana(0xA1, 0xDF),
        count(kCount == 0xFF ? leads.count : kCount) {
    for (unsigned r = 0; r < count; ++r) {
      stop[r] = Range(leads.first[r], leads.last[r]);
    }
  }

  ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN std::uint64_t not_ascii(
      const u8* block) const noexcept {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    return ~static_cast<unsigned>(
               _mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_setzero_si128()))) &
           0xFFFFu;
  }

  template <typename Masks>
  ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN void classify(const u8* block,
                                                    Masks& m) const noexcept {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    m.zero = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    m.lead = lead_low(v) | lead_high(v);
    m.kana = kana(v);
    unsigned in = 0;
    for (unsigned r = 0; r < count; ++r) in |= stop[r](v);
    m.stop_lead = in;
  }
};

}  // namespace

#include "zenkode/x86/sjis_run_loop.h"

ZENKODE_TARGET_SSE2 std::size_t sjis_run(const u8* p,
                                         const ByteRanges& leads) noexcept {
  // The numbers of ranges the filters pass, known to the compiler: their
  // vectors stay in registers and the loop over them is unrolled.
  switch (leads.count) {
    case 0:
      return run<Blocks<0>>(p, leads);
    case 3:
      return run<Blocks<3>>(p, leads);
    default:
      return run<Blocks<0xFF>>(p, leads);
  }
}

#undef ZENKODE_RUN_TARGET

}  // namespace zenkode::sse2
