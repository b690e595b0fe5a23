// The avx2 tier's Shift_JIS <-> UCS-2 kernels, 32 bytes at a time.
//
// Shift_JIS to UCS-2: the character boundaries of a block come from masks
// of its bytes (sjis::lead_bytes on 32-bit masks); every position is looked
// up, 8 at a time, and the units are squeezed 8 lanes at a time with byte
// shuffles from a table.
//
// UCS-2 to Shift_JIS: a block's units are looked up at once; each code
// gives its two bytes high first, and the high byte of a single-byte code
// is squeezed out with the other unused bytes (a byte shuffle from a table
// for each 8 codes).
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
#include "zenkode/x86/avx2/kernels.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC's own AVX-512 headers start some conversions from an undefined
// register, which its flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zenkode::avx2 {
namespace {

using namespace sjis;
using u64 = std::uint64_t;
using bits::first_bit;
using bits::low_bits32;
using bits::low_bits64;
using bits::popcount;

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
ZENKODE_TARGET_AVX2 inline unsigned store_exactly(Unit* dst, __m128i v,
                                                  unsigned k) noexcept {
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

// The blocks stop before a half-width katakana (which may merge with a
// sound mark), at the terminator or a lead byte it cuts off, or before a
// block when the room is short.
Step<u8> sjis_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept {
  Step<u8> step = to_ucs2_blocks_avx2<false>(in, dst, capacity);
  step.stop = plain::sjis_block_stop(step.in);
  return step;
}
Step<u8> sjis_to_ucs2_count(const u8* in) noexcept {
  Step<u8> step = to_ucs2_blocks_avx2<true>(in, nullptr, 0);
  step.stop = plain::sjis_block_stop(step.in);
  return step;
}

// The encoders stop at the terminator or before a block when the room is
// short; a text at an odd address goes unit by unit.
Step<u16> ucs2_to_sjis(const u16* in, u8* dst, std::size_t capacity) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis(in, dst, capacity);
  Step<u16> step = from_ucs2_blocks_avx2<false>(in, dst, capacity);
  step.stop = *step.in == 0 ? Stop::end : Stop::room;
  return step;
}
Step<u16> ucs2_to_sjis_count(const u16* in) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis_count(in);
  Step<u16> step = from_ucs2_blocks_avx2<true>(in, nullptr, 0);
  step.stop = Stop::end;
  return step;
}

}  // namespace zenkode::avx2
