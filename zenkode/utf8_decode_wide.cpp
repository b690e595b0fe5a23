// UTF-8 to UCS-2 over whole blocks with AVX2 and AVX-512 (see the header).
//
// A block is checked with one mask of bits per class of byte: high (0x80
// and above), lead (0xC0 and above), lead3 (0xE0 and above). It is plain
// when the continuation bytes (high but not lead) are exactly the bytes that
// follow a lead byte by one, or a three-byte lead by two; the one or two
// continuation bytes that the last lead bytes carry into the next block are
// looked at there. The characters then begin at the bytes that are not
// continuation bytes.
//
// Decoding with AVX-512 packs the offsets of those first bytes with one
// compress and fetches the bytes of 32 characters at a time with
// two-register byte permutes (the next block supplies the carried bytes),
// then assembles each unit by its length and stores exactly the units it
// made (masked stores), so the caller's buffer never sees more than the
// plain converter would write.
#include "zenkode/utf8_decode_wide.h"

#include <cstddef>
#include <cstdint>

#include "zenkode/simd.h"

#if defined(ZENKODE_X86_DISPATCH)

namespace zenkode::utf8_wide {
namespace {

using u64 = std::uint64_t;

// What a block is: not plain, plain and all ASCII (from the starting offset
// on), or plain with sequences.
enum Kind { kNotPlain, kAscii, kMixed };

// The bytes that follow a block and that its last lead bytes claim as
// theirs: bit 0 the next block's first byte, bit 1 its second. The offset
// of the next block's first character is then 0, 1 or 2.
constexpr unsigned carried_offset(unsigned carried) noexcept {
  return carried - (carried >> 1);
}

ZENKODE_TARGET_AVX2 inline std::uint32_t mask(__m256i m) noexcept {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline __m256i load32(
    const u8* base) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(base));
}

// Whether the 32-byte block v holds a terminator at a bit of from.
ZENKODE_TARGET_AVX2 inline bool has_zero(__m256i v,
                                         std::uint32_t from) noexcept {
  return (mask(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) & from) != 0;
}

// What the 32-byte block v0 is from the bits of from on (the bits below
// are the tail of the previous block's last character), given that it
// holds no terminator there; v1 is the next block. starts receives the
// bits of the characters' first bytes, next the offset of the first
// character in v1.
ZENKODE_TARGET_AVX2 inline Kind classify32(__m256i v0, __m256i v1,
                                           std::uint32_t from,
                                           std::uint32_t& starts,
                                           unsigned& next) noexcept {
  const std::uint32_t high = mask(v0) & from;
  if (high == 0) {
    starts = from;
    next = 0;
    return kAscii;
  }
  // Bytes 0x80-0xFF as signed values less 0x80: continuation bytes are
  // 0x00-0x3F, two-byte leads 0x40-0x5F, three-byte leads 0x60-0x6F.
  const __m256i x = _mm256_xor_si256(v0, _mm256_set1_epi8(-0x80));
  const std::uint32_t lead =
      mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x3F))) & from;
  const std::uint32_t lead3 =
      mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x5F))) & from;
  // 0xC0 and 0xE0 are the bytes that clear to 0xC0 under 0xDF.
  const std::uint32_t unsafe =
      (mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x6F))) |
       mask(_mm256_cmpeq_epi8(_mm256_and_si256(v0, _mm256_set1_epi8(-0x21)),
                              _mm256_set1_epi8(-0x40)))) &
      from;
  const std::uint32_t continuation = high & ~lead;
  const unsigned carried = lead >> 31 | lead3 >> 30;
  const unsigned next_continuation =
      mask(_mm256_cmpeq_epi8(_mm256_and_si256(v1, _mm256_set1_epi8(-0x40)),
                             _mm256_set1_epi8(-0x80)));
  if ((unsafe | ((lead << 1 | lead3 << 2) ^ continuation) |
       (carried & ~next_continuation)) != 0) {
    return kNotPlain;
  }
  starts = from & ~continuation;
  next = carried_offset(carried);
  return kMixed;
}

// The same for 64-byte blocks.
ZENKODE_TARGET_AVX512 inline bool has_zero(__m512i v, u64 from) noexcept {
  return (~static_cast<u64>(_mm512_test_epi8_mask(v, v)) & from) != 0;
}

ZENKODE_TARGET_AVX512 inline Kind classify64(__m512i v0, __m512i v1,
                                             u64 from, u64& starts,
                                             unsigned& next) noexcept {
  const u64 high = static_cast<u64>(_mm512_movepi8_mask(v0)) & from;
  if (high == 0) {
    starts = from;
    next = 0;
    return kAscii;
  }
  const u64 lead =
      static_cast<u64>(_mm512_cmpge_epu8_mask(v0, _mm512_set1_epi8(-0x40))) &
      from;
  const u64 lead3 =
      static_cast<u64>(_mm512_cmpge_epu8_mask(v0, _mm512_set1_epi8(-0x20))) &
      from;
  const u64 unsafe =
      static_cast<u64>(
          _mm512_cmpge_epu8_mask(v0, _mm512_set1_epi8(-0x10)) |
          _mm512_cmpeq_epi8_mask(_mm512_and_si512(v0, _mm512_set1_epi8(-0x21)),
                                 _mm512_set1_epi8(-0x40))) &
      from;
  const u64 continuation = high & ~lead;
  const unsigned carried = static_cast<unsigned>(lead >> 63 | lead3 >> 62);
  const unsigned next_continuation = static_cast<unsigned>(
      _mm512_cmpeq_epi8_mask(_mm512_and_si512(v1, _mm512_set1_epi8(-0x40)),
                             _mm512_set1_epi8(-0x80)));
  if ((unsafe | ((lead << 1 | lead3 << 2) ^ continuation) |
       (carried & ~next_continuation)) != 0) {
    return kNotPlain;
  }
  starts = from & ~continuation;
  next = carried_offset(carried);
  return kMixed;
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN inline __m512i load64(
    const u8* base) noexcept {
  return _mm512_load_si512(reinterpret_cast<const void*>(base));
}

// Bytes 0-31 and 32-63 of a vector widened to 16-bit lanes (by byte
// permutes whose odd lanes are cleared).
constexpr unsigned long long kEvenBytes = 0x5555555555555555ull;
alignas(64) constexpr u8 kWidenLow[64] = {
    0,  0, 1,  0, 2,  0, 3,  0, 4,  0, 5,  0, 6,  0, 7,  0,
    8,  0, 9,  0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0,
    16, 0, 17, 0, 18, 0, 19, 0, 20, 0, 21, 0, 22, 0, 23, 0,
    24, 0, 25, 0, 26, 0, 27, 0, 28, 0, 29, 0, 30, 0, 31, 0};
alignas(64) constexpr u8 kWidenHigh[64] = {
    32, 0, 33, 0, 34, 0, 35, 0, 36, 0, 37, 0, 38, 0, 39, 0,
    40, 0, 41, 0, 42, 0, 43, 0, 44, 0, 45, 0, 46, 0, 47, 0,
    48, 0, 49, 0, 50, 0, 51, 0, 52, 0, 53, 0, 54, 0, 55, 0,
    56, 0, 57, 0, 58, 0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0};

// The units of 32 characters whose first bytes lie at the offsets p (one
// in each 16-bit lane) in the 128 bytes v0:v1. Every character is one byte
// below 0x80, a two-byte sequence or a three-byte one.
ZENKODE_TARGET_AVX512 inline __m512i units32(__m512i v0, __m512i v1,
                                             __m512i p) noexcept {
  // Each 16-bit lane: the first byte above the second, and the third.
  const __m512i first_two = _mm512_permutex2var_epi8(
      v0, _mm512_add_epi16(_mm512_or_si512(p, _mm512_slli_epi16(p, 8)),
                           _mm512_set1_epi16(1)),
      v1);
  const __m512i third = _mm512_maskz_permutex2var_epi8(
      kEvenBytes, v0, _mm512_add_epi16(p, _mm512_set1_epi16(2)),
      v1);
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  const __m512i second_bits =
      _mm512_and_si512(first_two, low6);  // the second byte's 6 bits
  const __m512i two = _mm512_or_si512(
      _mm512_and_si512(_mm512_srli_epi16(first_two, 2),
                       _mm512_set1_epi16(0x07C0)),
      second_bits);
  // The lead's low 4 bits go to the top: (first_two << 4) has them there,
  // above the second byte, which is masked off.
  const __m512i three = _mm512_or_si512(
      _mm512_and_si512(_mm512_slli_epi16(first_two, 4),
                       _mm512_set1_epi16(-0x1000)),
      _mm512_or_si512(_mm512_slli_epi16(second_bits, 6),
                      _mm512_and_si512(third, low6)));
  const __mmask32 is3 =
      _mm512_cmpge_epu16_mask(first_two, _mm512_set1_epi16(-0x2000));
  const __mmask32 is1 =
      _mm512_cmplt_epu16_mask(first_two, _mm512_set1_epi16(-0x8000));
  __m512i units = _mm512_mask_mov_epi16(two, is3, three);
  return _mm512_mask_mov_epi16(units, is1, _mm512_srli_epi16(first_two, 8));
}

alignas(64) constexpr u8 kOffsets[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

// In the loops below the next block is read only once the block before it
// has been found to hold no terminator: the text goes on into it.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN const u8* count_avx2(
    const u8*& in, std::uint64_t& chars) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 31);
  const u8* base = in - offset;
  std::uint64_t total = 0;
  for (;; base += 32) {
    const std::uint32_t from = ~std::uint32_t{0} << offset;
    const __m256i v0 = load32(base);
    if (has_zero(v0, from)) break;
    std::uint32_t starts = 0;
    unsigned next = 0;
    if (classify32(v0, load32(base + 32), from, starts, next) == kNotPlain) {
      break;
    }
    total += static_cast<unsigned>(__builtin_popcount(starts));
    offset = next;
  }
  in = base + offset;
  chars = total;
  return base;
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN const u8* count_avx512(
    const u8*& in, std::uint64_t& chars) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 63);
  const u8* base = in - offset;
  std::uint64_t total = 0;
  for (;; base += 64) {
    const u64 from = ~u64{0} << offset;
    const __m512i v0 = load64(base);
    if (has_zero(v0, from)) break;
    u64 starts = 0;
    unsigned next = 0;
    if (classify64(v0, load64(base + 64), from, starts, next) == kNotPlain) {
      break;
    }
    total += static_cast<unsigned>(__builtin_popcountll(starts));
    offset = next;
  }
  in = base + offset;
  chars = total;
  return base;
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN std::size_t decode_avx512(
    u16* dst, std::size_t limit, const u8*& in, const u8*& stop) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 63);
  const u8* base = in - offset;
  const __m512i offsets = _mm512_load_si512(kOffsets);
  const __m512i widen_low = _mm512_load_si512(kWidenLow);
  const __m512i widen_high = _mm512_load_si512(kWidenHigh);
  std::size_t k = 0;
  stop = nullptr;
  for (; k + 64 <= limit; base += 64) {
    const u64 from = ~u64{0} << offset;
    const __m512i v0 = load64(base);
    if (has_zero(v0, from)) {
      stop = base;
      break;
    }
    const __m512i v1 = load64(base + 64);
    u64 starts = 0;
    unsigned next = 0;
    const Kind kind = classify64(v0, v1, from, starts, next);
    if (kind == kNotPlain) {
      stop = base;
      break;
    }
    u16* d = dst + k;
    if (kind == kAscii && offset == 0) {
      _mm512_storeu_si512(d, _mm512_maskz_permutexvar_epi8(kEvenBytes,
                                                           widen_low, v0));
      _mm512_storeu_si512(d + 32, _mm512_maskz_permutexvar_epi8(
                                      kEvenBytes, widen_high, v0));
      k += 64;
      continue;
    }
    const __m512i pos = _mm512_maskz_compress_epi8(starts, offsets);
    const unsigned n = static_cast<unsigned>(__builtin_popcountll(starts));
    // Both halves, whatever n is: a branch on n would be mispredicted
    // often on Japanese text, where a block holds 20 to 40 characters.
    _mm512_mask_storeu_epi16(
        d, _bzhi_u32(~0u, n),
        units32(v0, v1,
                _mm512_maskz_permutexvar_epi8(kEvenBytes, widen_low, pos)));
    _mm512_mask_storeu_epi16(
        d + 32, _bzhi_u32(~0u, n > 32 ? n - 32 : 0),
        units32(v0, v1,
                _mm512_maskz_permutexvar_epi8(kEvenBytes, widen_high, pos)));
    k += n;
    offset = next;
  }
  in = base + offset;
  return k;
}

}  // namespace zenkode::utf8_wide

#endif  // ZENKODE_X86_DISPATCH
