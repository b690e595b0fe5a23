// The avx512 tier's run of Shift_JIS that the kana filters pass unchanged:
// the window loop of x86/sjis_run_loop.h over aligned 64-byte blocks, each
// a window of its own, classified with mask compares.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/avx512/kernels.h"

namespace zenkode::avx512 {
namespace {

#define ZENKODE_RUN_TARGET ZENKODE_TARGET_AVX512

// Bit i set where byte i lies in first..last: v - first, wrapping, is at
// most last - first.
struct Range {
  __m512i first;
  __m512i width;

  Range() = default;
  ZENKODE_TARGET_AVX512 Range(u8 lo, u8 hi) noexcept
      : first(_mm512_set1_epi8(static_cast<char>(lo))),
        width(_mm512_set1_epi8(static_cast<char>(hi - lo))) {}
  ZENKODE_TARGET_AVX512 std::uint64_t operator()(__m512i v) const noexcept {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, first), width);
  }
};

// The classes of 64-byte blocks; kCount ranges of stopping lead bytes, or
// any number up to ByteRanges::kMost for kCount 0xFF.
template <unsigned kCount>
struct Blocks {
  static constexpr std::size_t kWidth = 64;

  Range lead_low, lead_high, kana;
  Range stop[ByteRanges::kMost];
  unsigned count;

  ZENKODE_TARGET_AVX512 explicit Blocks(const ByteRanges& leads) noexcept
      : lead_low(0x81, 0x9F),
        lead_high(0xE0, 0xFC),
        kana(0xA1, 0xDF),
        count(kCount == 0xFF ? leads.count : kCount) {
    for (unsigned r = 0; r < count; ++r) {
      stop[r] = Range(leads.first[r], leads.last[r]);
    }
  }

  ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN std::uint64_t not_ascii(
      const u8* block) const noexcept {
    const __m512i v = _mm512_load_si512(block);
    return ~_mm512_cmpgt_epi8_mask(v, _mm512_setzero_si512());
  }

  template <typename Masks>
  ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN void classify(const u8* block,
                                                      Masks& m) const noexcept {
    const __m512i v = _mm512_load_si512(block);
    m.zero = _mm512_testn_epi8_mask(v, v);
    m.lead = lead_low(v) | lead_high(v);
    m.kana = kana(v);
    std::uint64_t in = 0;
    for (unsigned r = 0; r < count; ++r) in |= stop[r](v);
    m.stop_lead = in;
  }
};

}  // namespace

#include "zenkode/x86/sjis_run_loop.h"

ZENKODE_TARGET_AVX512 std::size_t sjis_run(const u8* p,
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

}  // namespace zenkode::avx512
