// The avx512 tier's Shift_JIS <-> UCS-2 kernels, 64 bytes at a time.
//
// Shift_JIS to UCS-2: the character boundaries of a block come from masks
// of its bytes (sjis::lead_bytes on 64-bit masks); each byte position gets
// its table index (lead * 0x100 + trail less 0x8000 for a lead byte, the
// byte itself otherwise, see sjis_flat.h). The indices of the positions
// where characters begin are squeezed together (vpcompressw) and looked up
// 16 at a time (vpgatherdd).
//
// UCS-2 to Shift_JIS: a block's units are looked up at once; each code
// gives its two bytes high first, and the high byte of a single-byte code
// is squeezed out with the other unused bytes (vpcompressb).
//
// Masks of 64 bits are taken apart with engine/bits.h, so that the same
// code serves 32-bit x86.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/chars/sjis_flat.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/sjis.h"
#include "zenkode/x86/avx512/kernels.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC's own AVX-512 headers start some conversions from an undefined
// register, which its flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zenkode::avx512 {
namespace {

using namespace sjis;
using u64 = std::uint64_t;
using bits::first_bit;
using bits::low_bits32;
using bits::low_bits64;
using bits::popcount;

// Byte i + 1 of the two blocks a:b, for every i of a.
struct NextByte {
  alignas(64) u8 index[64];
};
constexpr NextByte make_next_byte() noexcept {
  NextByte next{};
  for (unsigned i = 0; i < 64; ++i) next.index[i] = static_cast<u8>(i + 1);
  return next;
}
inline constexpr NextByte kNextByte = make_next_byte();

// Looks up the 32 table indices of idx in double_to_ucs2 and stores the
// first k results at dst.
ZENKODE_TARGET_AVX512 inline void store_units(u16* dst, __m512i idx,
                                              unsigned k) noexcept {
  const void* table = &double_to_ucs2;
  const __m512i g0 = _mm512_i32gather_epi32(
      _mm512_cvtepu16_epi32(_mm512_castsi512_si256(idx)), table, 2);
  __m512i units = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(g0));
  if (k > 16) {
    const __m512i g1 = _mm512_i32gather_epi32(
        _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(idx, 1)), table, 2);
    units = _mm512_inserti64x4(units, _mm512_cvtepi32_epi16(g1), 1);
  }
  _mm512_mask_storeu_epi16(dst, low_bits32(k), units);
}

template <bool kCount>
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Step<u8> to_ucs2_blocks(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 63);
  const u8* base = in - offset;
  const __m512i next_index =
      _mm512_load_si512(static_cast<const void*>(kNextByte.index));
  std::size_t n = 0;
  for (;; base += 64) {
    if (!kCount && n + 64 > capacity) return {base + offset, n};
    const __m512i v = _mm512_load_si512(static_cast<const void*>(base));
    const u64 from = ~u64{0} << offset;
    const u64 high = _mm512_movepi8_mask(v) & from;
    const u64 zero = _mm512_testn_epi8_mask(v, v) & from;
    if ((high | zero) == 0) {
      // ASCII only.
      if constexpr (kCount) {
        n += 64 - offset;
      } else if (offset == 0) {
        _mm512_storeu_si512(static_cast<void*>(dst + n),
                            _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)));
        _mm512_storeu_si512(
            static_cast<void*>(dst + n + 32),
            _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)));
        n += 64;
      } else {
        // The first block of a run, from a position inside it.
        const __m512i units = _mm512_maskz_compress_epi8(from, v);
        const unsigned k = 64 - offset;
        _mm512_mask_storeu_epi16(
            dst + n, low_bits32(k),
            _mm512_cvtepu8_epi16(_mm512_castsi512_si256(units)));
        if (k > 32) {
          _mm512_mask_storeu_epi16(
              dst + n + 32, low_bits32(k - 32),
              _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(units, 1)));
        }
        n += k;
      }
      offset = 0;
      continue;
    }
    const u64 in_lead =
        (_mm512_cmple_epu8_mask(
             _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0x81))),
             _mm512_set1_epi8(0x1E)) |
         _mm512_cmple_epu8_mask(
             _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xE0))),
             _mm512_set1_epi8(0x1C))) &
        from;
    const u64 kana = _mm512_cmple_epu8_mask(
        _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0xA1))),
        _mm512_set1_epi8(0x3E));
    const u64 leads = lead_bytes(in_lead);
    const u64 starts = ~(leads << 1) & from;
    // What the piecewise converter takes: a half-width katakana, the
    // terminator, a lead byte right before it.
    u64 stops = (kana & starts) | zero | (leads & zero >> 1);
    if (zero == 0 && (leads >> 63) != 0 && base[64] == 0) stops |= u64{1} << 63;
    const unsigned stop = stops != 0 ? first_bit(stops) : 64;
    const u64 keep = starts & low_bits64(stop);
    if constexpr (kCount) {
      n += popcount(keep);
    } else {
      // The byte after each position; past the block, the first byte of
      // the next one, there to read when this one holds no terminator.
      const __m512i after =
          zero == 0 ? _mm512_load_si512(static_cast<const void*>(base + 64))
                    : _mm512_setzero_si512();
      const __m512i trail = _mm512_permutex2var_epi8(v, next_index, after);
      const __m512i low15 = _mm512_set1_epi16(0x7FFF);
      for (unsigned half = 0; half < 2; ++half) {
        const u32 keep_half = static_cast<u32>(keep >> (32 * half));
        if (keep_half == 0) continue;
        const __m256i b0 = half == 0 ? _mm512_castsi512_si256(v)
                                     : _mm512_extracti64x4_epi64(v, 1);
        const __m256i b1 = half == 0 ? _mm512_castsi512_si256(trail)
                                     : _mm512_extracti64x4_epi64(trail, 1);
        const __m512i first = _mm512_cvtepu8_epi16(b0);
        const __m512i pair =
            _mm512_and_si512(_mm512_or_si512(_mm512_slli_epi16(first, 8),
                                             _mm512_cvtepu8_epi16(b1)),
                             low15);
        const __m512i idx = _mm512_maskz_compress_epi16(
            keep_half,
            _mm512_mask_mov_epi16(
                first, static_cast<__mmask32>(leads >> (32 * half)), pair));
        const unsigned k = popcount(keep_half);
        store_units(dst + n, idx, k);
        n += k;
      }
    }
    if (stop < 64) return {base + stop, n};
    offset = static_cast<unsigned>(leads >> 63);
  }
}

// The 64-bit mask with bit i of even at bit 2i and bit i of odd at bit
// 2i + 1; built in 32-bit halves, which 32-bit x86 can deposit too.
ZENKODE_TARGET_AVX512 inline u64 spread(u32 even, u32 odd) noexcept {
  constexpr u32 kEven = 0x55555555u;
  const u32 low = _pdep_u32(even, kEven) | _pdep_u32(odd, ~kEven);
  const u32 high = _pdep_u32(even >> 16, kEven) | _pdep_u32(odd >> 16, ~kEven);
  return u64{high} << 32 | low;
}

template <bool kCount>
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Step<u16> from_ucs2_blocks(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(in);
  if ((address & 1) != 0) return {in, 0};
  unsigned offset = static_cast<unsigned>(address & 63) / 2;
  const u16* base = in - offset;
  const void* table = &ucs2_to_bytes;
  // Byte pairs of each 16-bit lane swapped: the high byte first.
  const __m512i swap =
      _mm512_set4_epi32(0x0E0F0C0D, 0x0A0B0809, 0x06070405, 0x02030001);
  std::size_t n = 0;
  for (;; base += 32) {
    if (!kCount && n + 64 > capacity) return {base + offset, n};
    const __m512i v = _mm512_load_si512(static_cast<const void*>(base));
    const u32 from = ~u32{0} << offset;
    const u32 zero = _mm512_testn_epi16_mask(v, v) & from;
    const unsigned stop = zero != 0 ? first_bit(zero) : 32;
    const u32 keep = from & low_bits32(stop);
    const u32 wide = _mm512_cmpge_epu16_mask(v, _mm512_set1_epi16(0x80)) & keep;
    if (wide == 0) {
      // ASCII only: a byte each.
      if constexpr (kCount) {
        n += popcount(keep);
      } else {
        const __m256i bytes = _mm512_cvtepi16_epi8(v);
        const unsigned k = popcount(keep);
        if (keep == ~u32{0}) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n), bytes);
        } else {
          _mm256_mask_storeu_epi8(dst + n, low_bits32(k),
                                  _mm256_maskz_compress_epi8(keep, bytes));
        }
        n += k;
      }
    } else {
      // The codes of the units at or above 0x80; those below are their
      // own codes.
      const __m512i g0 = _mm512_mask_i32gather_epi32(
          _mm512_cvtepu16_epi32(_mm512_castsi512_si256(v)),
          static_cast<__mmask16>(wide),
          _mm512_cvtepu16_epi32(_mm512_castsi512_si256(v)), table, 2);
      const __m512i g1 = _mm512_mask_i32gather_epi32(
          _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(v, 1)),
          static_cast<__mmask16>(wide >> 16),
          _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(v, 1)), table, 2);
      const __m512i codes =
          _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(g0)),
                             _mm512_cvtepi32_epi16(g1), 1);
      const u32 two =
          _mm512_cmpgt_epu16_mask(codes, _mm512_set1_epi16(0xFF)) & keep;
      const unsigned k = popcount(keep) + popcount(two);
      if constexpr (kCount) {
        n += k;
      } else {
        // The bytes to keep of the swapped codes: the high byte (first) of
        // a double-byte code, the low byte of every code taken.
        const u64 bytes = spread(two, keep);
        _mm512_mask_storeu_epi8(dst + n, low_bits64(k),
                                _mm512_maskz_compress_epi8(
                                    bytes, _mm512_shuffle_epi8(codes, swap)));
        n += k;
      }
    }
    if (stop < 32) return {base + stop, n};
    offset = 0;
  }
}
}  // namespace

// The blocks stop before a half-width katakana (which may merge with a
// sound mark), at the terminator or a lead byte it cuts off, or before a
// block when the room is short.
Step<u8> sjis_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept {
  Step<u8> step = to_ucs2_blocks<false>(in, dst, capacity);
  step.stop = plain::sjis_block_stop(step.in);
  return step;
}
Step<u8> sjis_to_ucs2_count(const u8* in) noexcept {
  Step<u8> step = to_ucs2_blocks<true>(in, nullptr, 0);
  step.stop = plain::sjis_block_stop(step.in);
  return step;
}

// The encoders stop at the terminator or before a block when the room is
// short; a text at an odd address goes unit by unit.
Step<u16> ucs2_to_sjis(const u16* in, u8* dst, std::size_t capacity) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis(in, dst, capacity);
  Step<u16> step = from_ucs2_blocks<false>(in, dst, capacity);
  step.stop = *step.in == 0 ? Stop::end : Stop::room;
  return step;
}
Step<u16> ucs2_to_sjis_count(const u16* in) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis_count(in);
  Step<u16> step = from_ucs2_blocks<true>(in, nullptr, 0);
  step.stop = Stop::end;
  return step;
}

}  // namespace zenkode::avx512
