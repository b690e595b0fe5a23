// The blocks of the AVX2 and AVX-512 UTF-8 decoders (x86/avx2/utf8.cpp,
// x86/avx512/utf8.cpp), written once for both.
//
// A block is checked with one mask of bits per class of byte: high (0x80
// and above), lead (0xC0 and above), lead3 (0xE0 and above). It is plain
// when the continuation bytes (high but not lead) are exactly the bytes that
// follow a lead byte by one, or a three-byte lead by two; the one or two
// continuation bytes that the last lead bytes carry into the next block are
// looked at there. The characters then begin at the bytes that are not
// continuation bytes.
//
// Decoding with AVX2 takes the characters eight at a time: each group of
// four is fetched by one byte shuffle, chosen by the mask of first bytes,
// from a 16-byte window that starts at its first character; as those
// windows reach into the next block, a block of sequences is only decoded
// when the next one holds no terminator. Groups are stored whole while the
// next block's units will cover the surplus; the last block of a run is
// merged into what the buffer holds, so that nothing past its units
// changes.
//
// Decoding with AVX-512 packs the offsets of those first bytes with one
// compress and fetches the bytes of 32 characters at a time with
// two-register byte permutes (the next block supplies the carried bytes),
// then assembles each unit by its length and stores exactly the units it
// made (masked stores), so the caller's buffer never sees more than the
// plain converter would write.
#ifndef ZENKODE_X86_UTF8_DECODE_BLOCKS_H
#define ZENKODE_X86_UTF8_DECODE_BLOCKS_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"

namespace zenkode::x86::utf8_decode {

using u64 = std::uint64_t;

// The offset of p within its aligned block of `size` bytes.
inline unsigned block_offset(const u8* p, std::uintptr_t size) noexcept {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) &
                               (size - 1));
}

// Asks for the text and the output a little ahead of where the loops
// are: the processor's own prefetching does not always keep up with loops
// this fast over texts larger than its caches. Hints only, which never
// fault.
inline constexpr std::uintptr_t kPrefetchAhead = 2048;
inline void prefetch(const void* at) noexcept {
  __builtin_prefetch(reinterpret_cast<const void*>(
      reinterpret_cast<std::uintptr_t>(at) + kPrefetchAhead));
}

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
  const unsigned next_continuation = mask(_mm256_cmpeq_epi8(
      _mm256_and_si256(v1, _mm256_set1_epi8(-0x40)), _mm256_set1_epi8(-0x80)));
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

ZENKODE_TARGET_AVX512 inline Kind classify64(__m512i v0, __m512i v1, u64 from,
                                             u64& starts,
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

// A 64-byte block that the AVX-512 routines take, and the next one.
struct Block64 {
  __m512i bytes, next_bytes;
  u64 starts;     // the bits of the characters' first bytes
  unsigned next;  // the offset of the next block's first character
  Kind kind;
};

// Whether the block at base is taken from offset on.
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN inline bool take64(const u8* base,
                                                         unsigned offset,
                                                         Block64& b) noexcept {
  const u64 from = ~u64{0} << offset;
  b.bytes = load64(base);
  if (has_zero(b.bytes, from)) return false;
  b.next_bytes = load64(base + 64);
  b.kind = classify64(b.bytes, b.next_bytes, from, b.starts, b.next);
  return b.kind != kNotPlain;
}

// Bytes 0-31 and 32-63 of a vector widened to 16-bit lanes (by byte
// permutes whose odd lanes are cleared).
inline constexpr unsigned long long kEvenBytes = 0x5555555555555555ull;
alignas(64) inline constexpr u8 kWidenLow[64] = {
    0,  0, 1,  0, 2,  0, 3,  0, 4,  0, 5,  0, 6,  0, 7,  0, 8,  0, 9,  0, 10, 0,
    11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0, 17, 0, 18, 0, 19, 0, 20, 0, 21, 0,
    22, 0, 23, 0, 24, 0, 25, 0, 26, 0, 27, 0, 28, 0, 29, 0, 30, 0, 31, 0};
alignas(64) inline constexpr u8 kWidenHigh[64] = {
    32, 0, 33, 0, 34, 0, 35, 0, 36, 0, 37, 0, 38, 0, 39, 0, 40, 0, 41, 0, 42, 0,
    43, 0, 44, 0, 45, 0, 46, 0, 47, 0, 48, 0, 49, 0, 50, 0, 51, 0, 52, 0, 53, 0,
    54, 0, 55, 0, 56, 0, 57, 0, 58, 0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0};

// The units of 32 characters whose first bytes lie at the offsets p (one
// in each 16-bit lane) in the 128 bytes v0:v1. Every character is one byte
// below 0x80, a two-byte sequence or a three-byte one.
ZENKODE_TARGET_AVX512 inline __m512i units32(__m512i v0, __m512i v1,
                                             __m512i p) noexcept {
  // Each 16-bit lane: the first byte above the second, and the third.
  const __m512i first_two = _mm512_permutex2var_epi8(
      v0,
      _mm512_add_epi16(_mm512_or_si512(p, _mm512_slli_epi16(p, 8)),
                       _mm512_set1_epi16(1)),
      v1);
  const __m512i third = _mm512_maskz_permutex2var_epi8(
      kEvenBytes, v0, _mm512_add_epi16(p, _mm512_set1_epi16(2)), v1);
  const __m512i low6 = _mm512_set1_epi16(0x3F);
  const __m512i second_bits =
      _mm512_and_si512(first_two, low6);  // the second byte's 6 bits
  const __m512i two =
      _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(first_two, 2),
                                       _mm512_set1_epi16(0x07C0)),
                      second_bits);
  // The lead's low 4 bits go to the top: (first_two << 4) has them there,
  // above the second byte, which is masked off.
  const __m512i three =
      _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(first_two, 4),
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

alignas(64) inline constexpr u8 kOffsets[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// Byte shuffles that fetch four characters from a 16-byte window that
// begins at the first of them, each into a 32-bit lane, last byte lowest:
// (last, 0, 0, 0), (last, lead, 0, 0) or (last, middle, lead, 0). Then
// every unit is lane & 0x7F for its lowest byte (ASCII, or a continuation
// byte, whose bit 6 is clear) + (& 0x3F) * 64 for the next (a two-byte
// lead's bit 5 is clear) + (& 0x0F) * 4096 for the third. One shuffle for
// each four lengths of 1 to 3 bytes (81), and for every mask of the
// window's first 13 bytes that begin a character (bit 0 always set, so
// indexed without it) the shuffle that fits: a character's length is the
// distance to the next one, 3 at the most. Past the block's last
// character the lanes fetch bytes of no interest.
struct GroupShuffles {
  alignas(16) u8 shuffle[81][16];
  u8 of_mask[4096];
};

constexpr GroupShuffles make_group_shuffles() {
  GroupShuffles t{};
  for (unsigned id = 0; id < 81; ++id) {
    unsigned at = 0;
    for (unsigned lane = 0, scale = 1; lane < 4; ++lane, scale *= 3) {
      const unsigned length = 1 + id / scale % 3;
      for (unsigned byte = 0; byte < 4; ++byte) {
        t.shuffle[id][lane * 4 + byte] =
            byte < length ? static_cast<u8>(at + length - 1 - byte) : 0x80;
      }
      at += length;
    }
  }
  for (unsigned key = 0; key < 4096; ++key) {
    const unsigned mask = key << 1 | 1;
    unsigned at = 0;
    unsigned id = 0;
    for (unsigned lane = 0, scale = 1; lane < 4; ++lane, scale *= 3) {
      unsigned length = 1;
      while (length < 3 && (mask >> (at + length) & 1) == 0) ++length;
      id += (length - 1) * scale;
      at += length;
    }
    t.of_mask[key] = static_cast<u8>(id);
  }
  return t;
}

inline constexpr GroupShuffles kGroups = make_group_shuffles();

alignas(16) inline constexpr std::uint16_t kLanes16[8] = {0, 1, 2, 3,
                                                          4, 5, 6, 7};

// Decodes the next eight characters of starts (clearing their bits) from
// the block at base into d; the bytes up to base + 64 are readable, and
// starts has every bit set from the next block's first character on. With
// `keep` below 8, only the first `keep` units are stored and the rest of
// d[0, 8) is left as it was.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline void decode_group(
    const u8* base, u64& starts, u16* d, int keep) noexcept {
  // The first and the fifth character and the shuffles for the four from
  // each.
  const unsigned first = bits::first_bit(starts);
  const unsigned id0 = kGroups.of_mask[starts >> first >> 1 & 0xFFF];
  for (int i = 0; i < 4; ++i) starts &= starts - 1;
  const unsigned second = bits::first_bit(starts);
  const unsigned id1 = kGroups.of_mask[starts >> second >> 1 & 0xFFF];
  for (int i = 0; i < 4; ++i) starts &= starts - 1;
  const __m256i window = _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + second)), 1);
  const __m256i shuffle = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(
          reinterpret_cast<const __m128i*>(kGroups.shuffle[id0]))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(kGroups.shuffle[id1])),
      1);
  const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(window, shuffle),
                                        _mm256_set1_epi32(0x000F3F7F));
  // (lowest + 64 * next) and (third) in 16-bit lanes, then their sum with
  // the third times 4096 in 32-bit lanes.
  const __m256i units = _mm256_madd_epi16(
      _mm256_maddubs_epi16(bits, _mm256_set1_epi32(0x00014001)),
      _mm256_set1_epi32(0x10000001));
  // Lanes 0-3 and 4-7 to one register of eight 16-bit units.
  __m128i out = _mm256_castsi256_si128(
      _mm256_permute4x64_epi64(_mm256_packus_epi32(units, units), 0x08));
  if (keep < 8) {
    const __m128i kept = _mm_cmpgt_epi16(
        _mm_set1_epi16(static_cast<short>(keep)),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kLanes16)));
    out = _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                          out, kept);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// A 32-byte block that the AVX2 decoder takes.
struct Block32 {
  std::uint32_t starts;  // the bits of the characters' first bytes
  unsigned n;            // how many
  unsigned next;         // the offset of the next block's first character
  bool ascii;            // ASCII from its first byte on
};

// Whether the block at base is taken from offset on. A block of sequences
// is only taken when the next block holds no terminator, as the windows
// of decode_group() reach into it.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline bool take32(const u8* base,
                                                       unsigned offset,
                                                       Block32& b) noexcept {
  const std::uint32_t from = ~std::uint32_t{0} << offset;
  const __m256i v0 = load32(base);
  if (has_zero(v0, from)) return false;
  const __m256i v1 = load32(base + 32);
  const Kind kind = classify32(v0, v1, from, b.starts, b.next);
  if (kind == kNotPlain) return false;
  b.ascii = kind == kAscii && offset == 0;
  if (!b.ascii && has_zero(v1, ~std::uint32_t{0})) return false;
  b.n = bits::popcount(b.starts);
  return true;
}

// Stores the units of block b at base into d. Unless `exact`, whole groups
// of eight, at least two: up to 15 units past the block's are overwritten
// with units of no interest, which the next block's units then cover.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline void put_block32(
    const u8* base, const Block32& b, u16* d, bool exact) noexcept {
  if (b.ascii) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                        _mm256_cvtepu8_epi16(_mm_load_si128(
                            reinterpret_cast<const __m128i*>(base))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16),
                        _mm256_cvtepu8_epi16(_mm_load_si128(
                            reinterpret_cast<const __m128i*>(base + 16))));
    return;
  }
  u64 starts = b.starts | ~u64{0} << (32 + b.next);
  const int n = static_cast<int>(b.n);
  if (exact) {
    for (int done = 0; done < n; done += 8) {
      decode_group(base, starts, d + done, n - done);
    }
    return;
  }
  // A fixed number of groups for blocks of Japanese text, whose count of
  // characters varies from block to block.
  decode_group(base, starts, d, 8);
  decode_group(base, starts, d + 8, 8);
  for (int done = 16; done < n; done += 8) {
    decode_group(base, starts, d + done, 8);
  }
}

}  // namespace zenkode::x86::utf8_decode

#endif  // ZENKODE_X86_UTF8_DECODE_BLOCKS_H
