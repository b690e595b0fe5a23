// AVX-512: UTF-8 to UCS-2 in blocks of 64 bytes, and UCS-2 to UTF-8 in
// blocks of 16 units (the blocks are in x86/utf8_decode_blocks.h and
// x86/utf8_encode_blocks.h, written once for both widths).
#include <cstddef>
#include <cstdint>

#include "zenkode/engine/kernel.h"
#include "zenkode/portable/utf8.h"
#include "zenkode/x86/avx512/kernels.h"
#include "zenkode/x86/utf8_decode_blocks.h"
#include "zenkode/x86/utf8_encode_blocks.h"

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector,
// which its own uninitialised-use warning then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zenkode::avx512 {

using namespace x86::utf8_decode;

// In the loops below the next block is read only once the block before it
// has been found to hold no terminator: the text goes on into it.
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2_count(
    const u8* in) noexcept {
  unsigned offset = block_offset(in, 64);
  const u8* base = in - offset;
  std::size_t chars = 0;
  Block64 b{};
  if (!take64(base, offset, b)) return {in, 0};
  chars += bits::popcount(b.starts);
  base += 64;
  // Then whole blocks with no offset to mask: a block's first bytes that
  // the block before carries over are continuation bytes its lead bytes
  // call for, like any others. Nothing but the carried bits passes from
  // block to block, so the blocks' checks overlap. The block after is read
  // once the block holds no terminator, for the bytes it carries into it.
  unsigned carried = b.next == 0 ? 0 : b.next == 1 ? 1 : 3;
  const __m512i c0 = _mm512_set1_epi8(-0x40);
  const auto continuation = [c0](__m512i v) ZENKODE_TARGET_AVX512 {
    return static_cast<u64>(_mm512_cmpeq_epi8_mask(_mm512_and_si512(v, c0),
                                                   _mm512_set1_epi8(-0x80)));
  };
  __m512i v = load64(base);
  for (;;) {
    if (_mm512_test_epi8_mask(v, v) != ~u64{0}) break;
    prefetch(base);
    const __m512i w = load64(base + 64);
    if ((static_cast<u64>(_mm512_movepi8_mask(v)) | carried) == 0) {
      // ASCII, owing nothing to the block before.
      chars += 64;
      base += 64;
      v = w;
      continue;
    }
    const u64 cont = continuation(v);
    const u64 lead = _mm512_cmpge_epu8_mask(v, c0);
    const u64 lead3 = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(-0x20));
    const u64 unsafe = _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(-0x10)) |
                       _mm512_cmpeq_epi8_mask(
                           _mm512_and_si512(v, _mm512_set1_epi8(-0x21)), c0);
    const unsigned out = static_cast<unsigned>(lead >> 63 | lead3 >> 62);
    if ((unsafe | ((lead << 1 | lead3 << 2 | carried) ^ cont) |
         (out & ~continuation(w) & 3)) != 0) {
      break;
    }
    chars += 64 - bits::popcount(cont);
    carried = out;
    base += 64;
    v = w;
  }
  offset = carried_offset(carried);
  for (; take64(base, offset, b); base += 64, offset = b.next) {
    prefetch(base);
    chars += bits::popcount(b.starts);
  }
  return {base + offset, chars};
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  unsigned offset = block_offset(in, 64);
  const u8* base = in - offset;
  const __m512i offsets = _mm512_load_si512(kOffsets);
  const __m512i widen_low = _mm512_load_si512(kWidenLow);
  const __m512i widen_high = _mm512_load_si512(kWidenHigh);
  std::size_t k = 0;
  for (Block64 b{};; base += 64, offset = b.next) {
    if (k + 64 > capacity) return {base + offset, k, Stop::room};
    if (!take64(base, offset, b)) return {base + offset, k};
    prefetch(base);
    prefetch(dst + k);
    const __m512i v0 = b.bytes;
    const __m512i v1 = b.next_bytes;
    const u64 starts = b.starts;
    u16* d = dst + k;
    if (b.kind == kAscii && offset == 0) {
      _mm512_storeu_si512(
          d, _mm512_maskz_permutexvar_epi8(kEvenBytes, widen_low, v0));
      _mm512_storeu_si512(
          d + 32, _mm512_maskz_permutexvar_epi8(kEvenBytes, widen_high, v0));
      k += 64;
      continue;
    }
    const __m512i pos = _mm512_maskz_compress_epi8(starts, offsets);
    const unsigned n = bits::popcount(starts);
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
  }
}

namespace enc = x86::utf8_encode;
namespace {

// The bytes of the units from in (16-aligned) up to the terminator.
ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Step<u16> measure_aligned(
    const u16* in) noexcept {
  const u16* p = in;
  std::size_t n = 0;
  // Blocks of 8 units up to a 64-byte boundary, then of 32.
  for (; (reinterpret_cast<std::uintptr_t>(p) & 63) != 0; p += 8) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_test_epi16_mask(v, v) != 0xFF) return {p, n, Stop::end};
    n += 24 - enc::popcount32(_mm_cmple_epu16_mask(v, _mm_set1_epi16(0x7F))) -
         enc::popcount32(_mm_cmple_epu16_mask(v, _mm_set1_epi16(0x7FF)));
  }
  const __m512i max1 = _mm512_set1_epi16(0x7F);
  const __m512i max2 = _mm512_set1_epi16(0x7FF);
  for (;; p += 32) {
    const __m512i v = _mm512_load_si512(reinterpret_cast<const void*>(p));
    if (_mm512_test_epi16_mask(v, v) != 0xFFFFFFFFu) break;
    n += 96 - enc::popcount32(_mm512_cmple_epu16_mask(v, max1)) -
         enc::popcount32(_mm512_cmple_epu16_mask(v, max2));
  }
  return {p, n, Stop::end};
}

}  // namespace

ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf8_count(const u16* in) noexcept {
  return enc::measure_in(measure_aligned, in);
}

ZENKODE_TARGET_AVX512 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                             std::size_t capacity) noexcept {
  return x86::utf8_encode::encode_in(x86::utf8_encode::encode_blocks_avx512, in,
                                     dst, capacity);
}

}  // namespace zenkode::avx512
