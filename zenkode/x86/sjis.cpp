// Shift_JIS <-> UCS-2, 64 bytes at a time with AVX-512, 32 with AVX2 (see
// sjis.h).
//
// Shift_JIS to UCS-2: the character boundaries of a block come from masks
// of its bytes (lead_bytes() of codecs/sjis_block.h, on 32- and 64-bit
// masks); each byte position gets its table index
// (lead * 0x100 + trail less 0x8000 for a lead byte, the byte itself
// otherwise, see sjis_flat.h). AVX-512 squeezes the indices of the
// positions where characters begin together (vpcompressw) and looks them
// up 16 at a time (vpgatherdd); AVX2 looks up every position, 8 at a time,
// and squeezes the units 8 lanes at a time with byte shuffles from a table.
//
// UCS-2 to Shift_JIS: a block's units are looked up at once; each code
// gives its two bytes high first, and the high byte of a single-byte code
// is squeezed out with the other unused bytes (vpcompressb; with AVX2 a
// byte shuffle from a table for each 8 codes).
//
// Masks of 64 bits are taken apart with engine/bits.h, so that the same
// code serves 32-bit x86.
#include "zenkode/x86/sjis.h"

#if defined(ZENKODE_SJIS_WIDE)

#include <immintrin.h>

#include <cstdint>

#include "zenkode/codecs/sjis_block.h"
#include "zenkode/codecs/sjis_flat.h"
#include "zenkode/engine/bits.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC's own AVX-512 headers start some conversions from an undefined
// register, which its flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zenkode::sjis {
namespace {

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

// Byte shuffles that squeeze 8 16-bit lanes: for each mask of lanes to
// keep, the bytes of the kept lanes in order (the rest 0x80: zero).
struct KeepLanes {
  alignas(16) u8 shuffle[256][16];
};
constexpr KeepLanes make_keep_lanes() noexcept {
  KeepLanes t{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned k = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i & 1) == 0) continue;
      t.shuffle[mask][k++] = static_cast<u8>(2 * i);
      t.shuffle[mask][k++] = static_cast<u8>(2 * i + 1);
    }
    while (k < 16) t.shuffle[mask][k++] = 0x80;
  }
  return t;
}
inline constexpr KeepLanes kKeepLanes = make_keep_lanes();

// Byte shuffles from 8 codes, each stored high byte first, to their
// Shift_JIS bytes: for each mask of the codes that take two bytes, both
// bytes of those and the low byte of the others, in order.
struct CodeBytes {
  alignas(16) u8 shuffle[256][16];
};
constexpr CodeBytes make_code_bytes() noexcept {
  CodeBytes t{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned k = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if ((mask >> i & 1) != 0) t.shuffle[mask][k++] = static_cast<u8>(2 * i);
      t.shuffle[mask][k++] = static_cast<u8>(2 * i + 1);
    }
    while (k < 16) t.shuffle[mask][k++] = 0x80;
  }
  return t;
}
inline constexpr CodeBytes kCodeBytes = make_code_bytes();

// The 16-bit lanes of v whose bit is set in bits (16 bits), as all-ones.
ZENKODE_TARGET_AVX2 inline __m256i lanes_of(u32 bits) noexcept {
  const __m256i bit =
      _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                        8192, 16384, static_cast<short>(0x8000));
  return _mm256_cmpeq_epi16(
      _mm256_and_si256(_mm256_set1_epi16(static_cast<short>(bits)), bit), bit);
}

// Stores the first k units of v at dst, nothing past them; returns k.
template <typename Unit>
inline unsigned store_exactly(Unit* dst, __m128i v, unsigned k) noexcept {
  alignas(16) Unit units[16 / sizeof(Unit)];
  _mm_store_si128(reinterpret_cast<__m128i*>(units), v);
  for (unsigned i = 0; i < k; ++i) dst[i] = units[i];
  return k;
}

template <bool kCount>
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Step<u8> to_ucs2_blocks_avx2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 31);
  const u8* base = in - offset;
  std::size_t n = 0;
  // The units of the last characters taken. They are stored with a whole
  // 16-byte store only where what follows them certainly overwrites the
  // rest of it: the next units, which are stored at least up to where they
  // end (a block of ASCII, or those of the next characters when there are
  // enough of them); else one by one.
  __m128i pending = _mm_setzero_si128();
  unsigned pending_length = 0;
  for (;; base += 32) {
    if (!kCount && n + pending_length + 32 > capacity) {
      return {base + offset,
              n + store_exactly(dst + n, pending, pending_length)};
    }
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(base));
    const u32 from = ~u32{0} << offset;
    const u32 high = static_cast<u32>(_mm256_movemask_epi8(v)) & from;
    const u32 zero = static_cast<u32>(_mm256_movemask_epi8(
                         _mm256_cmpeq_epi8(v, _mm256_setzero_si256()))) &
                     from;
    if ((high | zero) == 0 && (kCount || offset == 0)) {
      // ASCII only.
      if constexpr (kCount) {
        n += 32 - offset;
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), pending);
        n += pending_length;
        pending_length = 0;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(dst + n + 16),
            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
        n += 32;
      }
      offset = 0;
      continue;
    }
    // As signed values less 0x80, lead bytes are 0x01-0x1F and 0x60-0x7C,
    // half-width katakana 0x21-0x5F.
    const __m256i x =
        _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i lead = _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x00)),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x)),
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x5F)),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7D), x)));
    const u32 kana = static_cast<u32>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x20)),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x60), x))));
    const u32 in_lead = static_cast<u32>(_mm256_movemask_epi8(lead)) & from;
    const u32 leads = lead_bytes(in_lead);
    const u32 starts = ~(leads << 1) & from;
    u32 stops = (kana & starts) | zero | (leads & zero >> 1);
    if (zero == 0 && (leads >> 31) != 0 && base[32] == 0) stops |= 1u << 31;
    const unsigned stop = stops != 0 ? first_bit(stops) : 32;
    const u32 keep = starts & low_bits32(stop);
    if constexpr (kCount) {
      n += popcount(keep);
    } else {
      // The byte after each position (see the AVX-512 path).
      const __m256i after =
          zero == 0
              ? _mm256_load_si256(reinterpret_cast<const __m256i*>(base + 32))
              : _mm256_setzero_si256();
      const __m256i trail =
          _mm256_alignr_epi8(_mm256_permute2x128_si256(v, after, 0x21), v, 1);
      const int* table = reinterpret_cast<const int*>(&double_to_ucs2);
      for (unsigned half = 0; half < 2; ++half) {
        const u32 keep_half = keep >> (16 * half) & 0xFFFF;
        if (keep_half == 0) continue;
        const __m256i first =
            _mm256_cvtepu8_epi16(half == 0 ? _mm256_castsi256_si128(v)
                                           : _mm256_extracti128_si256(v, 1));
        const __m256i second = _mm256_cvtepu8_epi16(
            half == 0 ? _mm256_castsi256_si128(trail)
                      : _mm256_extracti128_si256(trail, 1));
        const __m256i pair = _mm256_and_si256(
            _mm256_or_si256(_mm256_slli_epi16(first, 8), second),
            _mm256_set1_epi16(0x7FFF));
        const __m256i idx = _mm256_blendv_epi8(
            first, pair, lanes_of(leads >> (16 * half) & 0xFFFF));
        // The units at every position, then those where characters begin.
        const __m256i low = _mm256_set1_epi32(0xFFFF);
        const __m256i g0 = _mm256_and_si256(
            _mm256_i32gather_epi32(
                table, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(idx)), 2),
            low);
        const __m256i g1 = _mm256_and_si256(
            _mm256_i32gather_epi32(
                table, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(idx, 1)),
                2),
            low);
        const __m256i units =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(g0, g1), 0xD8);
        for (unsigned group = 0; group < 2; ++group) {
          const unsigned mask = keep_half >> (8 * group) & 0xFF;
          if (mask == 0) continue;
          const __m128i lanes = group == 0 ? _mm256_castsi256_si128(units)
                                           : _mm256_extracti128_si256(units, 1);
          const unsigned length = popcount(static_cast<u32>(mask));
          if (pending_length + length >= 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), pending);
            n += pending_length;
          } else {
            n += store_exactly(dst + n, pending, pending_length);
          }
          pending = _mm_shuffle_epi8(
              lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(
                         kKeepLanes.shuffle[mask])));
          pending_length = length;
        }
      }
    }
    if (stop < 32) {
      if constexpr (!kCount)
        n += store_exactly(dst + n, pending, pending_length);
      return {base + stop, n};
    }
    offset = leads >> 31;
  }
}

// The codes of the 16 units of v: those below 0x80 are their own.
ZENKODE_TARGET_AVX2 inline __m256i codes_of(__m256i v) noexcept {
  const int* table = reinterpret_cast<const int*>(&ucs2_to_bytes);
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m256i g0 = _mm256_and_si256(
      _mm256_i32gather_epi32(
          table, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)), 2),
      low);
  const __m256i g1 = _mm256_and_si256(
      _mm256_i32gather_epi32(
          table, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)), 2),
      low);
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(g0, g1), 0xD8);
}

// Bit i for each 16-bit lane i of v with a bit of `bits` set.
ZENKODE_TARGET_AVX2 inline u32 lanes_with(__m256i v, short bits) noexcept {
  return _pext_u32(~static_cast<u32>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(
                       _mm256_and_si256(v, _mm256_set1_epi16(bits)),
                       _mm256_setzero_si256()))),
                   0x55555555u);
}

template <bool kCount>
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Step<u16> from_ucs2_blocks_avx2(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(in);
  if ((address & 1) != 0) return {in, 0};
  unsigned offset = static_cast<unsigned>(address & 31) / 2;
  const u16* base = in - offset;
  const __m256i swap =
      _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                       1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  std::size_t n = 0;
  // The bytes of the last 8 codes; stored with a whole 16-byte store only
  // once the next store overwrites what lies past them.
  __m128i pending = _mm_setzero_si128();
  unsigned pending_length = 0;
  for (;; base += 16) {
    if (!kCount && n + pending_length + 32 > capacity) {
      in = base + offset;
      break;
    }
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(base));
    const u32 from = 0xFFFFu << offset & 0xFFFFu;
    const u32 zero =
        _pext_u32(static_cast<u32>(_mm256_movemask_epi8(
                      _mm256_cmpeq_epi16(v, _mm256_setzero_si256()))),
                  0x55555555u) &
        from;
    const unsigned stop = zero != 0 ? first_bit(zero) : 16;
    const u32 keep = from & low_bits32(stop);
    const u32 wide = lanes_with(v, static_cast<short>(0xFF80)) & keep;
    const __m256i codes = wide != 0 ? codes_of(v) : v;
    const u32 two = lanes_with(codes, static_cast<short>(0xFF00)) & keep;
    if constexpr (kCount) {
      n += popcount(keep) + popcount(two);
    } else {
      if (keep != 0xFFFF) {
        // The first block from inside it, or the one with the terminator.
        alignas(32) u16 code[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(code), codes);
        n += store_exactly(dst + n, pending, pending_length);
        pending_length = 0;
        for (u32 m = keep; m != 0; m &= m - 1) {
          const u32 c = code[first_bit(m)];
          if (c > 0xFF) dst[n++] = static_cast<u8>(c >> 8);
          dst[n++] = static_cast<u8>(c);
        }
      } else if (wide == 0) {
        // ASCII only: a byte each, over the rest of the last store.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), pending);
        n += pending_length;
        pending_length = 0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n),
                         _mm_packus_epi16(_mm256_castsi256_si128(v),
                                          _mm256_extracti128_si256(v, 1)));
        n += 16;
      } else {
        const __m256i swapped = _mm256_shuffle_epi8(codes, swap);
        for (unsigned group = 0; group < 2; ++group) {
          const unsigned mask = two >> (8 * group) & 0xFF;
          const __m128i bytes = _mm_shuffle_epi8(
              group == 0 ? _mm256_castsi256_si128(swapped)
                         : _mm256_extracti128_si256(swapped, 1),
              _mm_load_si128(
                  reinterpret_cast<const __m128i*>(kCodeBytes.shuffle[mask])));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), pending);
          n += pending_length;
          pending = bytes;
          pending_length = 8 + popcount(static_cast<u32>(mask));
        }
      }
    }
    if (stop < 16) {
      in = base + stop;
      break;
    }
    offset = 0;
  }
  if constexpr (!kCount) n += store_exactly(dst + n, pending, pending_length);
  return {in, n};
}

}  // namespace

Step<u8> to_ucs2_avx512(const u8* in, u16* dst, std::size_t capacity) noexcept {
  return to_ucs2_blocks<false>(in, dst, capacity);
}
Step<u8> count_to_ucs2_avx512(const u8* in) noexcept {
  return to_ucs2_blocks<true>(in, nullptr, 0);
}
Step<u8> to_ucs2_avx2(const u8* in, u16* dst, std::size_t capacity) noexcept {
  return to_ucs2_blocks_avx2<false>(in, dst, capacity);
}
Step<u8> count_to_ucs2_avx2(const u8* in) noexcept {
  return to_ucs2_blocks_avx2<true>(in, nullptr, 0);
}

Step<u16> from_ucs2_avx512(const u16* in, u8* dst,
                           std::size_t capacity) noexcept {
  return from_ucs2_blocks<false>(in, dst, capacity);
}
Step<u16> count_from_ucs2_avx512(const u16* in) noexcept {
  return from_ucs2_blocks<true>(in, nullptr, 0);
}
Step<u16> from_ucs2_avx2(const u16* in, u8* dst,
                         std::size_t capacity) noexcept {
  return from_ucs2_blocks_avx2<false>(in, dst, capacity);
}
Step<u16> count_from_ucs2_avx2(const u16* in) noexcept {
  return from_ucs2_blocks_avx2<true>(in, nullptr, 0);
}

}  // namespace zenkode::sjis

#endif  // ZENKODE_SJIS_WIDE
