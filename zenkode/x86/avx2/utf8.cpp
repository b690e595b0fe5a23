// AVX2: UTF-8 to UCS-2 in blocks of 32 bytes, and UCS-2 to UTF-8 in
// blocks of 16 units (the blocks are in x86/utf8_decode_blocks.h and
// x86/utf8_encode_blocks.h, written once for both widths).
#include <cstddef>
#include <cstdint>

#include "zenkode/engine/kernel.h"
#include "zenkode/portable/utf8.h"
#include "zenkode/x86/avx2/kernels.h"
#include "zenkode/x86/utf8_decode_blocks.h"
#include "zenkode/x86/utf8_encode_blocks.h"

namespace zenkode::avx2 {

using namespace x86::utf8_decode;

namespace {

// The bytes from base (32-aligned) that are ASCII other than the
// terminator, in whole 32-byte blocks, taken while `room` holds them;
// with dst, they are widened into it too. A block is read only once the
// one before it holds no terminator.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN inline std::size_t ascii_blocks(
    const u8* base, std::size_t room, u16* dst = nullptr) noexcept {
  std::size_t n = 0;
  for (; n + 32 <= room; n += 32) {
    const __m256i v = load32(base + n);
    if ((mask(v) | mask(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()))) != 0)
      break;
    if (dst != nullptr) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n),
                          _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n + 16),
                          _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    }
  }
  return n;
}

}  // namespace

// In the loops below the next block is read only once the block before it
// has been found to hold no terminator: the text goes on into it.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2_count(
    const u8* in) noexcept {
  unsigned offset = block_offset(in, 32);
  const u8* base = in - offset;
  std::size_t chars = 0;
  Block32 b{};
  if (!take32(base, offset, b)) return {in, 0};
  chars += b.n;
  base += 32;
  // Then whole blocks as take32() takes them, but with no offset to mask:
  // a block's first bytes that the block before carries over are
  // continuation bytes its lead bytes call for, like any others, and
  // nothing but the carried bits passes from block to block.
  unsigned carried = b.next == 0 ? 0 : b.next == 1 ? 1 : 3;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c0 = _mm256_set1_epi8(-0x40);
  for (;;) {
    const __m256i v = load32(base);
    if (mask(_mm256_cmpeq_epi8(v, zero)) != 0) break;
    prefetch(base);
    const std::uint32_t high = mask(v);
    if ((high | carried) == 0) {
      chars += 32;
      base += 32;
      continue;
    }
    // A block of sequences also needs the next one free of terminators,
    // as the converting kernel does.
    const __m256i w = load32(base + 32);
    const __m256i x = _mm256_xor_si256(v, _mm256_set1_epi8(-0x80));
    const std::uint32_t lead =
        mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x3F)));
    const std::uint32_t lead3 =
        mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x5F)));
    const std::uint32_t unsafe =
        mask(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x6F))) |
        mask(_mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(-0x21)),
                               c0));
    const std::uint32_t cont = high & ~lead;
    const unsigned out = lead >> 31 | lead3 >> 30;
    const unsigned next_cont = mask(
        _mm256_cmpeq_epi8(_mm256_and_si256(w, c0), _mm256_set1_epi8(-0x80)));
    if ((unsafe | ((lead << 1 | lead3 << 2 | carried) ^ cont) |
         (out & ~next_cont & 3) | mask(_mm256_cmpeq_epi8(w, zero))) != 0) {
      break;
    }
    chars += 32 - bits::popcount(cont);
    carried = out;
    base += 32;
  }
  offset = carried_offset(carried);
  for (; take32(base, offset, b); base += 32, offset = b.next) {
    prefetch(base);
    chars += b.n;
  }
  return {base + offset, chars};
}

// Each block is written once the next one is known to be taken too, so
// that the units of no interest a block leaves past its own are always
// covered by the next block's; the last block of a call, and one whose
// surplus the next block's units would not cover, is written exactly.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  unsigned offset = block_offset(in, 32);
  const u8* base = in - offset;
  std::size_t k = 0;
  Block32 block{};
  if (capacity < 32) return {in, 0, Stop::room};
  if (!take32(base, offset, block)) return {in, 0};
  for (;;) {
    prefetch(base);
    prefetch(dst + k);
    if (block.ascii) {
      // A block of ASCII, and the blocks of ASCII after it, widened
      // exactly.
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
    // Units of no interest up to the end of the last whole group (16 at
    // least), which the next block's units must reach.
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

namespace enc = x86::utf8_encode;
namespace {

// The bytes of the units from in (16-aligned) up to the terminator.
ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Step<u16> measure_aligned(
    const u16* in) noexcept {
  const u16* p = in;
  std::size_t n = 0;
  // Blocks of 8 units up to a 64-byte boundary.
  for (; (reinterpret_cast<std::uintptr_t>(p) & 63) != 0; p += 8) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)) != 0)
      return {p, n, Stop::end};
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero)));
    const unsigned below_800 = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7FF)), zero)));
    n += 24 - enc::length_bits(ascii, below_800);
  }
  // Then blocks of 32 units (64 bytes, two vectors), each 16-bit lane
  // summing the bytes its units take less than three: at most 4 a block,
  // so rounds of 1024 blocks cannot overflow.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i max1 = _mm256_set1_epi16(0x7F);
  const __m256i max2 = _mm256_set1_epi16(0x7FF);
  for (bool more = true; more;) {
    __m256i less = zero;
    std::size_t k = 0;
    for (; k < 1024; ++k, p += 32) {
      const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i b =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16));
      if (_mm256_movemask_epi8(
              _mm256_cmpeq_epi16(_mm256_min_epu16(a, b), zero)) != 0) {
        more = false;
        break;
      }
      // Minus all-ones where a unit is below 0x80, and again below 0x800.
      less = _mm256_sub_epi16(
          less, _mm256_cmpeq_epi16(_mm256_subs_epu16(a, max1), zero));
      less = _mm256_sub_epi16(
          less, _mm256_cmpeq_epi16(_mm256_subs_epu16(a, max2), zero));
      less = _mm256_sub_epi16(
          less, _mm256_cmpeq_epi16(_mm256_subs_epu16(b, max1), zero));
      less = _mm256_sub_epi16(
          less, _mm256_cmpeq_epi16(_mm256_subs_epu16(b, max2), zero));
    }
    alignas(32) std::uint32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums),
                       _mm256_madd_epi16(less, _mm256_set1_epi16(1)));
    std::size_t total = 0;
    for (const std::uint32_t sum : sums) total += sum;
    n += 96 * k - total;
  }
  return {p, n, Stop::end};
}

}  // namespace

ZENKODE_TARGET_AVX2 Step<u16> ucs2_to_utf8_count(const u16* in) noexcept {
  return enc::measure_in(measure_aligned, in);
}

ZENKODE_TARGET_AVX2 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept {
  return x86::utf8_encode::encode_in(x86::utf8_encode::encode_blocks_avx2, in,
                                     dst, capacity);
}

}  // namespace zenkode::avx2
