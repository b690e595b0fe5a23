// The sse2 tier's Shift_JIS <-> UCS-2 kernels: aligned 16-byte blocks whose
// characters the masks of their bytes tell apart (sjis::lead_bytes), the
// plain loops (portable/sjis.h) between them.
//
// The blocks are aligned loads, which may look at bytes past the
// terminator inside the block that holds it, never outside it: an aligned
// block never crosses a page boundary. AddressSanitizer cannot tell this
// from an overflow, so these routines are not instrumented.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/sjis_block.h"
#include "zenkode/chars/sjis_flat.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/sjis.h"
#include "zenkode/x86/sse2/kernels.h"
#include "zenkode/x86/sse2/sjis_block.h"

namespace zenkode::sse2 {
namespace {

// Writes the characters of a classified block that is not all ASCII into
// dst (room for 16) and returns how many.
ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN inline std::size_t put_block(
    const u8* base, unsigned offset, const Block& block, u16* dst) noexcept {
  if (offset < 2 && block.leads == (offset == 0 ? 0x5555u : 0xAAAAu)) {
    // Eight double-byte characters (the common case in Japanese text):
    // each 16-bit lane, bytes swapped, is lead * 0x100 + trail.
    const __m128i pairs =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset));
    alignas(16) u16 index[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_and_si128(_mm_or_si128(_mm_slli_epi16(pairs, 8),
                                               _mm_srli_epi16(pairs, 8)),
                                  _mm_set1_epi16(0x7FFF)));
    for (unsigned k = 0; k < 8; ++k) {
      dst[k] = sjis::double_to_ucs2.unit[index[k]];
    }
    return 8;
  }
  // Table index of the character at each offset: lead * 0x100 + trail less
  // 0x8000 for a lead byte, the byte itself for ASCII and 0 for another
  // single byte (see sjis_flat.h).
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  // base[16] is there: base[15] is not the terminator.
  const __m128i after =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 1));
  const __m128i bits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
  alignas(16) u16 index[16];
  for (unsigned half = 0; half < 2; ++half) {
    const __m128i pair =
        half == 0 ? _mm_unpacklo_epi8(after, v) : _mm_unpackhi_epi8(after, v);
    const __m128i byte = _mm_srli_epi16(pair, 8);
    const __m128i single =
        _mm_and_si128(byte, _mm_cmplt_epi16(byte, _mm_set1_epi16(0x80)));
    const __m128i lead = _mm_cmpeq_epi16(
        _mm_and_si128(_mm_set1_epi16(
                          static_cast<short>(block.leads >> (8 * half) & 0xFF)),
                      bits),
        bits);
    const __m128i pick = _mm_or_si128(
        _mm_and_si128(lead, _mm_and_si128(pair, _mm_set1_epi16(0x7FFF))),
        _mm_andnot_si128(lead, single));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + 8 * half), pick);
  }
  u16* d = dst;
  for (unsigned starts = block.starts; starts != 0; starts &= starts - 1) {
    *d++ = sjis::double_to_ucs2.unit[index[bits::first_bit(starts)]];
  }
  return static_cast<std::size_t>(d - dst);
}

ZENKODE_TARGET_SSE2 inline void widen16(u16* dst, const u8* src) noexcept {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(b, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8),
                   _mm_unpackhi_epi8(b, zero));
}

ZENKODE_TARGET_SSE2 inline bool has_zero_unit(__m128i v) noexcept {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) != 0;
}

// Whether the 8 units, none of them 0, are all ASCII.
ZENKODE_TARGET_SSE2 inline bool ascii_units(__m128i v) noexcept {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(
             _mm_subs_epu16(v, _mm_set1_epi16(0x7F)), _mm_setzero_si128())) ==
         0xFFFF;
}

}  // namespace

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u8> sjis_to_ucs2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  const u8* p = in;
  std::size_t k = 0;
  for (;;) {
    unsigned offset =
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
    const u8* base = p - offset;
    for (; k + 16 <= capacity; base += 16) {
      Block block;
      if (!classify(base, offset, block)) break;
      if (block.ascii) {
        widen16(dst + k, base);
        k += 16;
      } else {
        k += put_block(base, offset, block, dst + k);
      }
      offset = block.next - 16;
    }
    p = base + offset;
    const u8* limit = base + 16;
    const Step<u8> s = plain::sjis_to_ucs2(p, dst + k, capacity - k, limit);
    k += s.written;
    p = s.in;
    if (p < limit) return {p, k, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u8> sjis_to_ucs2_count(
    const u8* in) noexcept {
  const u8* p = in;
  std::size_t n = 0;
  for (;;) {
    unsigned offset =
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
    const u8* base = p - offset;
    for (;; base += 16) {
      Block block;
      if (!classify(base, offset, block)) break;
      n += bits::count_bits(block.starts);
      offset = block.next - 16;
    }
    p = base + offset;
    const u8* limit = base + 16;
    const Step<u8> s = plain::sjis_to_ucs2_count(p, limit);
    n += s.written;
    p = s.in;
    if (p < limit) return {p, n, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u16> ucs2_to_sjis(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  // A text at an odd address never reaches an aligned block.
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis(in, dst, capacity);
  const u16* p = in;
  std::size_t k = 0;
  for (;;) {
    if ((reinterpret_cast<std::uintptr_t>(p) & 15) == 0) {
      for (;; p += 8) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        if (has_zero_unit(v)) break;
        if (ascii_units(v)) {
          if (k + 8 > capacity) return {p, k, Stop::room};
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k),
                           _mm_packus_epi16(v, _mm_setzero_si128()));
          k += 8;
          continue;
        }
        // Near the end of the room the plain loop below takes the block,
        // with the exact rule.
        if (k + 16 > capacity) break;
        u8* d = dst + k;
        for (unsigned i = 0; i < 8; ++i) {
          const u32 code = sjis::ucs2_to_bytes.code[p[i]];
          const u32 two = code >> 8 != 0;
          d[0] = static_cast<u8>(code >> (8 * two));
          d[two] = static_cast<u8>(code);
          d += 1 + two;
        }
        k = static_cast<std::size_t>(d - dst);
      }
    }
    const u16* next = after_block(p, 8);
    const Step<u16> s = plain::ucs2_to_sjis(p, dst + k, capacity - k, next);
    k += s.written;
    p = s.in;
    if (p < next) return {p, k, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u16> ucs2_to_sjis_count(
    const u16* in) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_sjis_count(in);
  const u16* p = in;
  std::size_t n = 0;
  for (;;) {
    if ((reinterpret_cast<std::uintptr_t>(p) & 15) == 0) {
      for (;; p += 8) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        if (has_zero_unit(v)) break;
        n += 8;
        if (!ascii_units(v)) {
          for (unsigned i = 0; i < 8; ++i)
            n += sjis::ucs2_to_bytes.code[p[i]] > 0xFF;
        }
      }
    }
    const u16* next = after_block(p, 8);
    const Step<u16> s = plain::ucs2_to_sjis_count(p, next);
    n += s.written;
    p = s.in;
    if (p < next) return {p, n, s.stop};
  }
}

}  // namespace zenkode::sse2
