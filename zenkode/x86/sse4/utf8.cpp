// SSSE3 and SSE4.1: UTF-8 to UCS-2 in blocks of 32 bytes, and UCS-2 to
// UTF-8 in blocks of 16 units, the AVX2 kernels' algorithms (see
// x86/utf8_decode_blocks.h and x86/utf8_encode_blocks.h) in 128-bit
// halves: the byte shuffle that fetches the bytes of four characters, or
// gathers the bytes of four units' sequences, is the same 128-bit shuffle,
// and the tables are theirs.
//
// The blocks are aligned loads, which may look at bytes past the
// terminator inside the block that holds it, never outside it, and the
// decoder's windows reach into the next block only once that block is
// known to hold no terminator. AddressSanitizer cannot tell this from an
// overflow, so these routines are not instrumented.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/utf8.h"
#include "zenkode/x86/sse4/kernels.h"
#include "zenkode/x86/utf8_decode_blocks.h"
#include "zenkode/x86/utf8_encode_blocks.h"

namespace zenkode::sse4 {
namespace {

namespace dec = x86::utf8_decode;
namespace enc = x86::utf8_encode;
using u64 = std::uint64_t;

ZENKODE_TARGET_SSE4 inline std::uint32_t mask(__m128i m) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(m));
}

// 32 bytes as two halves.
struct Pair {
  __m128i lo, hi;
};

ZENKODE_TARGET_SSE4 inline std::uint32_t mask(Pair m) noexcept {
  return mask(m.lo) | mask(m.hi) << 16;
}

ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline __m128i load16(
    const u8* base) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(base));
}

ZENKODE_TARGET_SSE4 inline std::uint32_t zeros(Pair v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  return mask(Pair{_mm_cmpeq_epi8(v.lo, zero), _mm_cmpeq_epi8(v.hi, zero)});
}

// The bits of the bytes of x above limit as signed values.
ZENKODE_TARGET_SSE4 inline std::uint32_t above(Pair x, char limit) noexcept {
  const __m128i l = _mm_set1_epi8(limit);
  return mask(Pair{_mm_cmpgt_epi8(x.lo, l), _mm_cmpgt_epi8(x.hi, l)});
}

// The 32-byte block v0 from the bits of from on, as classify32() sees it
// for AVX2; next_lo holds the first 16 bytes of the next block.
ZENKODE_TARGET_SSE4 inline dec::Kind classify(Pair v0, __m128i next_lo,
                                              std::uint32_t from,
                                              std::uint32_t& starts,
                                              unsigned& next) noexcept {
  const std::uint32_t high = mask(v0) & from;
  if (high == 0) {
    starts = from;
    next = 0;
    return dec::kAscii;
  }
  // Bytes 0x80-0xFF as signed values less 0x80: continuation bytes are
  // 0x00-0x3F, two-byte leads 0x40-0x5F, three-byte leads 0x60-0x6F.
  const __m128i flip = _mm_set1_epi8(-0x80);
  const Pair x = {_mm_xor_si128(v0.lo, flip), _mm_xor_si128(v0.hi, flip)};
  const std::uint32_t lead = above(x, 0x3F) & from;
  const std::uint32_t lead3 = above(x, 0x5F) & from;
  // 0xC0 and 0xE0 are the bytes that clear to 0xC0 under 0xDF.
  const __m128i clear = _mm_set1_epi8(-0x21);
  const __m128i c0 = _mm_set1_epi8(-0x40);
  const std::uint32_t unsafe =
      (above(x, 0x6F) |
       mask(Pair{_mm_cmpeq_epi8(_mm_and_si128(v0.lo, clear), c0),
                 _mm_cmpeq_epi8(_mm_and_si128(v0.hi, clear), c0)})) &
      from;
  const std::uint32_t continuation = high & ~lead;
  const unsigned carried = lead >> 31 | lead3 >> 30;
  const unsigned next_continuation = mask(_mm_cmpeq_epi8(
      _mm_and_si128(next_lo, _mm_set1_epi8(-0x40)), _mm_set1_epi8(-0x80)));
  if ((unsafe | ((lead << 1 | lead3 << 2) ^ continuation) |
       (carried & ~next_continuation)) != 0) {
    return dec::kNotPlain;
  }
  starts = from & ~continuation;
  next = dec::carried_offset(carried);
  return dec::kMixed;
}

struct Block32 {
  std::uint32_t starts;  // the bits of the characters' first bytes
  unsigned n;            // how many
  unsigned next;         // the offset of the next block's first character
  bool ascii;            // ASCII from its first byte on
};

// Whether the block at base is taken from offset on; a block of sequences
// only when the next block holds no terminator, as the windows of
// decode_group() reach into it.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline bool take32(const u8* base,
                                                       unsigned offset,
                                                       Block32& b) noexcept {
  const std::uint32_t from = ~std::uint32_t{0} << offset;
  const Pair v0 = {load16(base), load16(base + 16)};
  if ((zeros(v0) & from) != 0) return false;
  const __m128i next_lo = load16(base + 32);
  const dec::Kind kind = classify(v0, next_lo, from, b.starts, b.next);
  if (kind == dec::kNotPlain) return false;
  b.ascii = kind == dec::kAscii && offset == 0;
  if (!b.ascii && zeros(Pair{next_lo, load16(base + 48)}) != 0) return false;
  b.n = bits::popcount(b.starts);
  return true;
}

// The units of the four characters from the one at base + at, by the
// shuffle of row id, in 32-bit lanes.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline __m128i four_units(
    const u8* base, unsigned at, unsigned id) noexcept {
  const __m128i window =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
  const __m128i bytes = _mm_and_si128(
      _mm_shuffle_epi8(window, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                   dec::kGroups.shuffle[id]))),
      _mm_set1_epi32(0x000F3F7F));
  return _mm_madd_epi16(_mm_maddubs_epi16(bytes, _mm_set1_epi32(0x00014001)),
                        _mm_set1_epi32(0x10000001));
}

// Decodes the next eight characters of starts (clearing their bits) into
// d, as dec::decode_group() does: with `keep` below 8 only the first
// `keep` units are stored.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline void decode_group(
    const u8* base, u64& starts, u16* d, int keep) noexcept {
  const unsigned first = bits::first_bit(starts);
  const unsigned id0 = dec::kGroups.of_mask[starts >> first >> 1 & 0xFFF];
  for (int i = 0; i < 4; ++i) starts &= starts - 1;
  const unsigned second = bits::first_bit(starts);
  const unsigned id1 = dec::kGroups.of_mask[starts >> second >> 1 & 0xFFF];
  for (int i = 0; i < 4; ++i) starts &= starts - 1;
  __m128i out = _mm_packus_epi32(four_units(base, first, id0),
                                 four_units(base, second, id1));
  if (keep < 8) {
    const __m128i kept = _mm_cmpgt_epi16(
        _mm_set1_epi16(static_cast<short>(keep)),
        _mm_load_si128(reinterpret_cast<const __m128i*>(dec::kLanes16)));
    out = _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                          out, kept);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// Stores the units of block b at base into d: exactly, or (unless
// `exact`) in whole groups of eight, at least two, whose surplus units the
// next block's cover.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline void put_block32(
    const u8* base, const Block32& b, u16* d, bool exact) noexcept {
  if (b.ascii) {
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
      const __m128i v = load16(base + 16 * half);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * half),
                       _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * half + 8),
                       _mm_unpackhi_epi8(v, zero));
    }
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
  decode_group(base, starts, d, 8);
  decode_group(base, starts, d + 8, 8);
  for (int done = 16; done < n; done += 8) {
    decode_group(base, starts, d + done, 8);
  }
}

// The bytes from base (32-aligned) that are ASCII other than the
// terminator, in whole 32-byte blocks, taken while `room` holds them;
// with dst, they are widened into it too. A block is read only once the
// one before it holds no terminator.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline std::size_t ascii_blocks(
    const u8* base, std::size_t room, u16* dst = nullptr) noexcept {
  std::size_t n = 0;
  const __m128i zero = _mm_setzero_si128();
  for (; n + 32 <= room; n += 32) {
    const __m128i a = load16(base + n);
    const __m128i b = load16(base + n + 16);
    if (mask(_mm_or_si128(_mm_or_si128(a, b),
                          _mm_cmpeq_epi8(_mm_min_epu8(a, b), zero))) != 0)
      break;
    if (dst != nullptr) {
      u16* out = dst + n;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_unpacklo_epi8(a, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                       _mm_unpackhi_epi8(a, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                       _mm_unpacklo_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24),
                       _mm_unpackhi_epi8(b, zero));
    }
  }
  return n;
}

}  // namespace

ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2_count(
    const u8* in) noexcept {
  unsigned offset = dec::block_offset(in, 32);
  const u8* base = in - offset;
  std::size_t chars = 0;
  Block32 b{};
  if (!take32(base, offset, b)) return {in, 0};
  chars += b.n;
  base += 32;
  // Then whole blocks with no offset to mask, as the AVX2 kernel measures
  // them: only the carried bits pass from block to block.
  unsigned carried = b.next == 0 ? 0 : b.next == 1 ? 1 : 3;
  const __m128i c0 = _mm_set1_epi8(-0x40);
  const __m128i tag = _mm_set1_epi8(-0x80);
  for (;;) {
    const Pair v = {load16(base), load16(base + 16)};
    if (zeros(v) != 0) break;
    dec::prefetch(base);
    const std::uint32_t high = mask(v);
    if ((high | carried) == 0) {
      chars += 32;
      base += 32;
      continue;
    }
    // A block of sequences also needs the next one free of terminators,
    // as the converting kernel does.
    const Pair w = {load16(base + 32), load16(base + 48)};
    const Pair x = {_mm_xor_si128(v.lo, tag), _mm_xor_si128(v.hi, tag)};
    const std::uint32_t lead = above(x, 0x3F);
    const std::uint32_t lead3 = above(x, 0x5F);
    const __m128i clear = _mm_set1_epi8(-0x21);
    const std::uint32_t unsafe =
        above(x, 0x6F) |
        mask(Pair{_mm_cmpeq_epi8(_mm_and_si128(v.lo, clear), c0),
                  _mm_cmpeq_epi8(_mm_and_si128(v.hi, clear), c0)});
    const std::uint32_t cont = high & ~lead;
    const unsigned out = lead >> 31 | lead3 >> 30;
    const unsigned next_cont =
        mask(_mm_cmpeq_epi8(_mm_and_si128(w.lo, c0), tag));
    if ((unsafe | ((lead << 1 | lead3 << 2 | carried) ^ cont) |
         (out & ~next_cont & 3) | zeros(w)) != 0) {
      break;
    }
    chars += 32 - bits::popcount(cont);
    carried = out;
    base += 32;
  }
  offset = dec::carried_offset(carried);
  for (; take32(base, offset, b); base += 32, offset = b.next) {
    dec::prefetch(base);
    chars += b.n;
  }
  return {base + offset, chars};
}

// As the AVX2 kernel: each block is written once the next one is known to
// be taken too, so that its surplus units are covered; the last block of
// a call, and one whose surplus the next would not cover, exactly.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  unsigned offset = dec::block_offset(in, 32);
  const u8* base = in - offset;
  std::size_t k = 0;
  Block32 block{};
  if (capacity < 32) return {in, 0, Stop::room};
  if (!take32(base, offset, block)) return {in, 0};
  for (;;) {
    dec::prefetch(base);
    if (block.ascii) {
      // A block of ASCII, and the 64-byte stretches of ASCII after it,
      // widened exactly.
      put_block32(base, block, dst + k, true);
      k += 32;
      base += 32;
      const std::size_t run = ascii_blocks(base, capacity - k, dst + k);
      k += run;
      base += run;
      if (k + 32 > capacity) return {base, k, Stop::room};
      if (!take32(base, 0, block)) return {base, k};
      continue;
    }
    Block32 next{};
    const bool room = k + block.n + 32 <= capacity;
    const bool more = room && take32(base + 32, block.next, next);
    const unsigned written = block.ascii     ? 32
                             : block.n <= 16 ? 16
                                             : (block.n + 7) & ~7u;
    put_block32(base, block, dst + k, !more || block.n + next.n < written);
    k += block.n;
    base += 32;
    offset = block.next;
    if (!more) return {base + offset, k, room ? Stop::character : Stop::room};
    block = next;
  }
}

namespace {

ZENKODE_TARGET_SSE4 inline void store16(u8* d, __m128i v) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

ZENKODE_TARGET_SSE4 inline __m128i table_row(unsigned index) noexcept {
  return _mm_load_si128(
      reinterpret_cast<const __m128i*>(enc::kGroups.shuffle[index & 0xFF]));
}

// Writes the UTF-8 of the 8 units of v (none of them 0) at d and returns
// its length (8 to 24); the stores reach at most 12 bytes past it.
ZENKODE_TARGET_SSE4 inline std::size_t encode8(u8* d, __m128i v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ascii =
      _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero);
  const __m128i below_800 =
      _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7FF)), zero);
  const unsigned ascii_bits = mask(ascii);
  const unsigned below_800_bits = mask(below_800);
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i tag = _mm_set1_epi16(0x80);
  const __m128i shifted6 = _mm_srli_epi16(v, 6);
  // 0x80 | (u & 0x3F): the last byte of a sequence of two or three.
  const __m128i last = _mm_or_si128(_mm_and_si128(v, low6), tag);
  // Lead byte and middle byte of a three-byte sequence.
  const __m128i middle = _mm_or_si128(_mm_and_si128(shifted6, low6), tag);
  const __m128i first3 =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0)),
                   _mm_slli_epi16(middle, 8));
  // Lead byte and last byte of a two-byte sequence; ASCII as it is.
  const __m128i first2 = _mm_or_si128(
      _mm_or_si128(shifted6, _mm_set1_epi16(0xC0)), _mm_slli_epi16(last, 8));
  const __m128i first =
      _mm_blendv_epi8(first3, _mm_blendv_epi8(first2, v, ascii), below_800);
  // Per unit: bit 1 for three bytes, bit 0 for two.
  const unsigned codes =
      (~below_800_bits & 0xAAAAu) | (~ascii_bits & below_800_bits & 0x5555u);
  const unsigned g0 = codes & 0xFF;
  const unsigned g1 = codes >> 8;
  store16(d, _mm_shuffle_epi8(_mm_unpacklo_epi16(first, last), table_row(g0)));
  const std::size_t n0 = enc::kGroups.length[g0];
  store16(d + n0,
          _mm_shuffle_epi8(_mm_unpackhi_epi16(first, last), table_row(g1)));
  return n0 + enc::kGroups.length[g1];
}

// Writes the UTF-8 of the 16 units a:b (none of them 0) at d and returns
// its length; the stores reach at most 12 bytes past it.
ZENKODE_TARGET_SSE4 inline std::size_t encode16(u8* d, __m128i a,
                                                __m128i b) noexcept {
  const __m128i max1 = _mm_set1_epi16(0x7F);
  if (mask(_mm_cmpeq_epi16(_mm_subs_epu16(_mm_max_epu16(a, b), max1),
                           _mm_setzero_si128())) == 0xFFFFu) {
    store16(d, _mm_packus_epi16(a, b));
    return 16;
  }
  const std::size_t n = encode8(d, a);
  return n + encode8(d + n, b);
}

// The 16 units at p (16-aligned), unless one of them is the terminator;
// the second half is read only when the first has none.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline bool load_units(
    const u16* p, __m128i& a, __m128i& b) noexcept {
  const __m128i zero = _mm_setzero_si128();
  a = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  if (mask(_mm_cmpeq_epi16(a, zero)) != 0) return false;
  b = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 8));
  return mask(_mm_cmpeq_epi16(b, zero)) == 0;
}

// Copies n bytes (16 to 48) from src to dst, storing nothing else.
ZENKODE_TARGET_SSE4 inline void copy16_48(u8* dst, const u8* src,
                                          std::size_t n) noexcept {
  const __m128i tail =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
  store16(dst, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
  if (n > 32)
    store16(dst + 16,
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)));
  store16(dst + n - 16, tail);
}

// The 8 units at p (16-aligned), and u | (u - 1) for them, which has none
// of the bits 0xFF80 for exactly the units 0x0001-0x007F.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline __m128i units8(
    const u16* p) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN inline __m128i ascii_bits(
    const u16* p) noexcept {
  const __m128i a = units8(p);
  return _mm_or_si128(a, _mm_sub_epi16(a, _mm_set1_epi16(1)));
}

// Whole blocks of 16 units from in on, as enc::encode_blocks_avx2() takes
// them: at most `blocks`, up to the first that holds the terminator;
// blocks of ASCII with one test each, and the last block made in a
// scratch buffer and copied exactly.
ZENKODE_TARGET_SSE4 ZENKODE_NO_ASAN std::size_t encode_blocks(
    u8* dst, const u16*& in, std::size_t blocks) noexcept {
  const u16* p = in;
  u8* d = dst;
  const __m128i high = _mm_set1_epi16(-0x80);
  for (;;) {
    // Two blocks a round while both lie within the page, then one.
    for (; blocks >= 2 && enc::same_page64(p); blocks -= 2, p += 32, d += 32) {
      const __m128i bits =
          _mm_or_si128(_mm_or_si128(ascii_bits(p), ascii_bits(p + 8)),
                       _mm_or_si128(ascii_bits(p + 16), ascii_bits(p + 24)));
      if (!_mm_testz_si128(bits, high)) break;
      store16(d, _mm_packus_epi16(units8(p), units8(p + 8)));
      store16(d + 16, _mm_packus_epi16(units8(p + 16), units8(p + 24)));
    }
    for (; blocks != 0 && enc::same_page32(p); --blocks, p += 16, d += 16) {
      if (!_mm_testz_si128(_mm_or_si128(ascii_bits(p), ascii_bits(p + 8)),
                           high))
        break;
      store16(d, _mm_packus_epi16(units8(p), units8(p + 8)));
    }
    __m128i a, b;
    if (blocks == 0 || !load_units(p, a, b)) break;
    p += 16;
    --blocks;
    __m128i next_a, next_b;
    if (blocks != 0 && load_units(p, next_a, next_b)) {
      d += encode16(d, a, b);
      continue;
    }
    u8 scratch[64];
    const std::size_t n = encode16(scratch, a, b);
    copy16_48(d, scratch, n);
    d += n;
    break;
  }
  in = p;
  return static_cast<std::size_t>(d - dst);
}

}  // namespace

ZENKODE_TARGET_SSE4 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept {
  return enc::encode_in(encode_blocks, in, dst, capacity);
}

}  // namespace zenkode::sse4
