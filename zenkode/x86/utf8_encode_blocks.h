// UCS-2 to UTF-8 with AVX2 or AVX-512, 16 units at a time (see the
// header).
//
// A block of 16 units is taken as one 256-bit vector of 16-bit units. For
// every unit the bytes of its sequence are made in two 16-bit words, the
// first holding the first two bytes (or the one byte of ASCII), the second
// the last byte of a three-byte sequence; interleaving the two gives each
// unit four bytes, and a shuffle per group of four units, picked from a
// table by the groups' sequence lengths, moves the bytes in use together.
// Blocks of ASCII only are narrowed with one pack. (A fixed shuffle for
// blocks of three-byte sequences only was slower on Japanese text, where
// such blocks and mixed ones alternate: the branch costs more than the
// table saves.)
//
// Each group is written with one 16-byte store, which may reach up to 12
// bytes past the group's bytes; the next group's store starts where the
// group ends and overwrites them. The last block of a run is made in a
// scratch buffer and copied exactly, so that nothing is left past the end.
//
// With AVX-512 the 16 units are widened to four bytes each, which get the
// bytes of their sequences, and one compress keeps the bytes in use; a
// masked store writes exactly those, so there is nothing to overwrite and
// no table.
#ifndef ZENKODE_X86_UTF8_ENCODE_BLOCKS_H
#define ZENKODE_X86_UTF8_ENCODE_BLOCKS_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/utf8.h"

namespace zenkode::x86::utf8_encode {

// For each group of four units, indexed by two bits a unit (0: one byte,
// 1: two, 2: three; 3 never occurs): the shuffle that gathers the bytes of
// their sequences from four bytes a unit, and the length of the result.
struct GroupTable {
  u8 shuffle[256][16];
  u8 length[256];
};

constexpr GroupTable make_group_table() {
  GroupTable t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned k = 0;
    for (unsigned unit = 0; unit < 4; ++unit) {
      const unsigned code = i >> (2 * unit) & 3;
      const unsigned bytes = code < 2 ? code + 1 : 3;
      for (unsigned j = 0; j < bytes; ++j) {
        t.shuffle[i][k++] = static_cast<u8>(4 * unit + j);
      }
    }
    t.length[i] = static_cast<u8>(k);
    for (; k < 16; ++k) t.shuffle[i][k] = 0x80;
  }
  return t;
}

alignas(64) inline constexpr GroupTable kGroups = make_group_table();

ZENKODE_TARGET_AVX2 inline void store16(u8* d, __m128i v) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

ZENKODE_TARGET_AVX2 inline __m128i table_row(unsigned index) noexcept {
  return _mm_load_si128(
      reinterpret_cast<const __m128i*>(kGroups.shuffle[index & 0xFF]));
}

// Number of set bits, for the masks of 32 bits that movemask gives.
inline unsigned popcount32(std::uint32_t m) noexcept {
  return bits::popcount(m);
}

// Writes the UTF-8 of the 16 units of v (none of them 0) at d and returns
// its length (16 to 48). The stores reach at most 12 bytes past it.
ZENKODE_TARGET_AVX2 inline std::size_t encode16(u8* d, __m256i v) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ascii =
      _mm256_cmpeq_epi16(_mm256_subs_epu16(v, _mm256_set1_epi16(0x7F)), zero);
  const __m256i below_800 =
      _mm256_cmpeq_epi16(_mm256_subs_epu16(v, _mm256_set1_epi16(0x7FF)), zero);
  // Two bits a unit, both alike.
  const unsigned ascii_bits =
      static_cast<unsigned>(_mm256_movemask_epi8(ascii));
  const unsigned below_800_bits =
      static_cast<unsigned>(_mm256_movemask_epi8(below_800));

  if (ascii_bits == 0xFFFFFFFFu) {
    store16(d, _mm_packus_epi16(_mm256_castsi256_si128(v),
                                _mm256_extracti128_si256(v, 1)));
    return 16;
  }

  const __m256i low6 = _mm256_set1_epi16(0x3F);
  const __m256i tag = _mm256_set1_epi16(0x80);
  const __m256i shifted6 = _mm256_srli_epi16(v, 6);
  // 0x80 | (u & 0x3F): the last byte of a sequence of two or three.
  const __m256i last = _mm256_or_si256(_mm256_and_si256(v, low6), tag);
  // Lead byte and middle byte of a three-byte sequence.
  const __m256i middle = _mm256_or_si256(_mm256_and_si256(shifted6, low6), tag);
  const __m256i first3 = _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi16(v, 12), _mm256_set1_epi16(0xE0)),
      _mm256_slli_epi16(middle, 8));

  // Lead byte and last byte of a two-byte sequence; ASCII as it is.
  const __m256i first2 =
      _mm256_or_si256(_mm256_or_si256(shifted6, _mm256_set1_epi16(0xC0)),
                      _mm256_slli_epi16(last, 8));
  const __m256i first = _mm256_blendv_epi8(
      first3, _mm256_blendv_epi8(first2, v, ascii), below_800);
  // Per unit: bit 1 for three bytes, bit 0 for two.
  const unsigned codes = (~below_800_bits & 0xAAAAAAAAu) |
                         (~ascii_bits & below_800_bits & 0x55555555u);
  const unsigned g0 = codes & 0xFF;
  const unsigned g1 = codes >> 8 & 0xFF;
  const unsigned g2 = codes >> 16 & 0xFF;
  const unsigned g3 = codes >> 24;
  const __m256i lo = _mm256_shuffle_epi8(
      _mm256_unpacklo_epi16(first, last),
      _mm256_inserti128_si256(_mm256_castsi128_si256(table_row(g0)),
                              table_row(g2), 1));
  const __m256i hi = _mm256_shuffle_epi8(
      _mm256_unpackhi_epi16(first, last),
      _mm256_inserti128_si256(_mm256_castsi128_si256(table_row(g1)),
                              table_row(g3), 1));
  u8* p = d;
  store16(p, _mm256_castsi256_si128(lo));
  p += kGroups.length[g0];
  store16(p, _mm256_castsi256_si128(hi));
  p += kGroups.length[g1];
  store16(p, _mm256_extracti128_si256(lo, 1));
  p += kGroups.length[g2];
  store16(p, _mm256_extracti128_si256(hi, 1));
  p += kGroups.length[g3];
  return static_cast<std::size_t>(p - d);
}

// The 16 units at p (16-aligned) as one vector, unless one of them is the
// terminator. The second half is read only when the first has none.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline bool load16(const u16* p,
                                                       __m256i& v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, zero)) != 0) return false;
  const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 8));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(b, zero)) != 0) return false;
  v = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
  return true;
}

ZENKODE_TARGET_AVX2 inline __m128i load16u(const u8* s) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// Copies n bytes (16 to 48) from src to dst, storing nothing else.
ZENKODE_TARGET_AVX2 inline void copy16_48(u8* dst, const u8* src,
                                          std::size_t n) noexcept {
  const __m128i tail = load16u(src + n - 16);
  store16(dst, load16u(src));
  if (n > 32) store16(dst + 16, load16u(src + 16));
  store16(dst + n - 16, tail);
}

// The bytes that the units of an all-nonzero vector take: 3 a unit, less
// one for each below 0x800 and one more for each below 0x80 (two mask bits
// a unit).
ZENKODE_TARGET_AVX2 inline unsigned length_bits(
    unsigned ascii_bits, unsigned below_800_bits) noexcept {
  return (popcount32(ascii_bits) + popcount32(below_800_bits)) / 2;
}

// Whether the 32 or 64 bytes from p lie within one page of 4096 bytes.
inline bool same_page32(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 32;
}
inline bool same_page64(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 64;
}

// Encodes whole blocks of 16 units from in on, at most `blocks` of them,
// up to the first block that holds the terminator, into dst (room for 48
// bytes a block); moves in past them and returns the bytes written. It
// stores nothing at or past dst plus that count.
//
// Blocks of ASCII go first, with one test a block: u | (u - 1) has none
// of the bits 0xFF80 for exactly the units 0x0001-0x007F, so the
// terminator fails it too. Their 16 bytes are stored exactly, and cover what
// the stores of a block before them left past its end.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline std::size_t encode_blocks_avx2(
    u8* dst, const u16*& in, std::size_t blocks) noexcept {
  const u16* p = in;
  u8* d = dst;
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i high = _mm256_set1_epi16(-0x80);
  for (;;) {
    // Two blocks a round while both lie within the page, then one.
    for (; blocks >= 2 && same_page64(p); blocks -= 2, p += 32, d += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i w =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
      const __m256i bits =
          _mm256_or_si256(_mm256_or_si256(v, _mm256_sub_epi16(v, one)),
                          _mm256_or_si256(w, _mm256_sub_epi16(w, one)));
      if (!_mm256_testz_si256(bits, high)) break;
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(d),
          _mm256_permute4x64_epi64(_mm256_packus_epi16(v, w), 0xD8));
    }
    for (; blocks != 0 && same_page32(p); --blocks, p += 16, d += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      if (!_mm256_testz_si256(_mm256_or_si256(v, _mm256_sub_epi16(v, one)),
                              high))
        break;
      store16(d, _mm_packus_epi16(_mm256_castsi256_si128(v),
                                  _mm256_extracti128_si256(v, 1)));
    }
    __m256i v;
    if (blocks == 0 || !load16(p, v)) break;
    p += 16;
    --blocks;
    __m256i next;
    if (blocks != 0 && load16(p, next)) {
      // The next block writes at least 16 bytes from d on, over whatever
      // this one's stores left past its end.
      d += encode16(d, v);
      continue;
    }
    u8 scratch[64];
    const std::size_t n = encode16(scratch, v);
    copy16_48(d, scratch, n);
    d += n;
    break;
  }
  in = p;
  return static_cast<std::size_t>(d - dst);
}

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Writes the UTF-8 of the 16 units of v at d, leaving out those that are
// 0 (the upper 8 of a half block), and returns its length. Stores nothing
// else.
ZENKODE_TARGET_AVX512 inline std::size_t encode16_512(u8* d,
                                                      __m256i v) noexcept {
  const __m512i w = _mm512_cvtepu16_epi32(v);
  const __mmask16 two_up = _mm512_cmpge_epu32_mask(w, _mm512_set1_epi32(0x80));
  const __mmask16 three = _mm512_cmpge_epu32_mask(w, _mm512_set1_epi32(0x800));
  // a | (b & c)
  constexpr int kOrAnd = 0xF8;
  // Three bytes: 0xE0 | u >> 12, 0x80 | (u >> 6 & 0x3F), 0x80 | (u & 0x3F).
  __m512i bytes3 = _mm512_ternarylogic_epi32(_mm512_srli_epi32(w, 12),
                                             _mm512_slli_epi32(w, 2),
                                             _mm512_set1_epi32(0x3F00), kOrAnd);
  bytes3 = _mm512_ternarylogic_epi32(bytes3, _mm512_slli_epi32(w, 16),
                                     _mm512_set1_epi32(0x3F0000), kOrAnd);
  bytes3 = _mm512_or_si512(bytes3, _mm512_set1_epi32(0x8080E0));
  // Two bytes: 0xC0 | u >> 6, 0x80 | (u & 0x3F).
  __m512i bytes2 = _mm512_ternarylogic_epi32(_mm512_srli_epi32(w, 6),
                                             _mm512_slli_epi32(w, 8),
                                             _mm512_set1_epi32(0x3F00), kOrAnd);
  bytes2 = _mm512_or_si512(bytes2, _mm512_set1_epi32(0x80C0));
  const __m512i bytes = _mm512_mask_mov_epi32(
      _mm512_mask_mov_epi32(w, two_up, bytes2), three, bytes3);
  // The bytes in use are the ones that are not 0: the first of a unit
  // other than 0, the lead and continuation bytes of a sequence; the rest
  // of each unit's four are 0.
  const __mmask64 used = _mm512_test_epi8_mask(bytes, bytes);
  const __m512i packed = _mm512_maskz_compress_epi8(used, bytes);
  // 8 to 48 bytes.
  const unsigned n = bits::popcount(static_cast<std::uint64_t>(used));
  _mm512_mask_storeu_epi8(d, ~std::uint64_t{0} >> (64 - n), packed);
  return n;
}

// The 8 units at p (16-aligned) and whether none of them is 0.
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN inline bool load8_512(
    const u16* p, __m256i& v) noexcept {
  const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  v = _mm256_inserti128_si256(_mm256_setzero_si256(), a, 0);
  return _mm_test_epi16_mask(a, a) == 0xFF;
}

// The same with AVX-512 (see the header for the halves of 8 units).
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN inline std::size_t encode_blocks_avx512(
    u8* dst, const u16*& in, std::size_t blocks) noexcept {
  const u16* p = in;
  u8* d = dst;
  std::size_t units = 16 * blocks;
  __m256i v;
  if (units != 0 && (reinterpret_cast<std::uintptr_t>(p) & 31) != 0) {
    if (!load8_512(p, v)) return 0;
    d += encode16_512(d, v);
    p += 8;
    units -= 8;
  }
  const __m256i ascii_max = _mm256_set1_epi16(0x7F);
  for (; units >= 16; units -= 16, p += 16) {
    v = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    if (_mm256_test_epi16_mask(v, v) != 0xFFFF) break;
    if (units >= 32) {
      // 32 units of ASCII (none of them 0) at once: a test of a single
      // block for ASCII would mispredict too often on mixed text.
      const __m256i w =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16));
      if ((_mm256_cmpgt_epu16_mask(_mm256_or_si256(v, w), ascii_max) |
           static_cast<__mmask16>(~_mm256_test_epi16_mask(w, w))) == 0) {
        store16(d, _mm256_cvtepi16_epi8(v));
        store16(d + 16, _mm256_cvtepi16_epi8(w));
        d += 32;
        units -= 16;
        p += 16;
        continue;
      }
    }
    d += encode16_512(d, v);
  }
  if (units == 8 && load8_512(p, v)) {
    d += encode16_512(d, v);
    p += 8;
  }
  in = p;
  return static_cast<std::size_t>(d - dst);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Runs a block encoder while the room left holds a block's most bytes;
// each call takes 16 units a block unless the terminator comes first.
template <typename Blocks>
inline Step<u16> encode_in(Blocks blocks_of, const u16* in, u8* dst,
                           std::size_t capacity) noexcept {
  constexpr std::size_t kBlockBytes = 48;
  // The blocks are aligned loads: the units up to the first 16-byte
  // boundary go one by one (all of them at an odd address).
  std::size_t written = 0;
  if ((reinterpret_cast<std::uintptr_t>(in) & 15) != 0) {
    const Step<u16> head = plain::ucs2_to_utf8(
        in, dst, capacity,
        (reinterpret_cast<std::uintptr_t>(in) & 1) != 0 ? nullptr
                                                        : after_block(in, 8));
    if (head.stop != Stop::character) return head;
    in = head.in;
    written = head.written;
  }
  for (;;) {
    const std::size_t blocks = (capacity - written) / kBlockBytes;
    if (blocks == 0) return {in, written, Stop::room};
    const u16* start = in;
    written += blocks_of(dst + written, in, blocks);
    if (static_cast<std::size_t>(in - start) != 16 * blocks)
      return {in, written, Stop::end};
  }
}

// Runs an aligned measuring routine: the units up to the first 16-byte
// boundary go one by one first (all of them at an odd address).
template <typename Measure>
inline Step<u16> measure_in(Measure measure_aligned, const u16* in) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_utf8_count(in);
  std::size_t head = 0;
  if ((reinterpret_cast<std::uintptr_t>(in) & 15) != 0) {
    const Step<u16> step = plain::ucs2_to_utf8_count(in, after_block(in, 8));
    if (step.stop != Stop::character) return step;
    in = step.in;
    head = step.written;
  }
  Step<u16> step = measure_aligned(in);
  step.written += head;
  return step;
}

}  // namespace zenkode::x86::utf8_encode

#endif  // ZENKODE_X86_UTF8_ENCODE_BLOCKS_H
