// The sse2 tier's UTF-8 kernels. SSE2 has no byte shuffle, so sequences
// are decoded and encoded by the plain loops (portable/utf8.h), compiled
// here for SSE2; the vectors take aligned 16-byte blocks of ASCII whole,
// and count blocks of sequences without decoding them (each byte that is
// not a continuation byte begins a character). Decoding the characters of
// a block that SSE2 has checked, one at a time, was slower than the plain
// loop, which needs no check first.
//
// The blocks are aligned loads, or loads that stay within one page, which
// may look at bytes past the terminator inside the block or page that
// holds it, never outside it: an aligned block never crosses a page
// boundary. AddressSanitizer cannot tell this
// from an overflow, so these routines are not instrumented.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/utf8.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

inline bool aligned16(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

// Whether the 16 bytes from p lie within one page of 4096 bytes.
inline bool same_page16(const void* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
}

// Bit i set for every byte of the block that is not 0x01-0x7F: those are
// the bytes that are not above 0 as signed values.
ZENKODE_TARGET_SSE2 inline unsigned not_ascii(__m128i block) noexcept {
  return ~static_cast<unsigned>(
             _mm_movemask_epi8(_mm_cmpgt_epi8(block, _mm_setzero_si128()))) &
         0xFFFFu;
}

// Counts the characters of the 16-byte block at base (16-aligned) that
// begin at base + offset (offset < 16, a sequence boundary), where every
// lead byte is followed by exactly its continuation bytes and every
// continuation byte follows its lead byte: then each byte that is not a
// continuation byte begins a character. next receives the offset in the
// following block of its first character (0 to 2). False for a block
// that is not so (or holds the terminator, a lead byte of four bytes or
// more, or 0xC0 or 0xE0, which may decode to 0 and end the text).
ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN inline bool count_block(
    const u8* base, unsigned offset, unsigned& chars, unsigned& next) noexcept {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  const unsigned from = 0xFFFFu << offset & 0xFFFFu;
  const __m128i zero = _mm_setzero_si128();
  if (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) &
      from) {
    return false;
  }
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & from;
  if (high == 0) {
    chars = 16 - offset;
    next = 0;
    return true;
  }
  // Bytes 0x80-0xFF as signed values less 0x80: continuation bytes are
  // 0x00-0x3F, two-byte leads 0x40-0x5F, three-byte leads 0x60-0x6F.
  const __m128i x = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(
                            x, _mm_set1_epi8(static_cast<char>(0x3F))))) &
                        from;
  const unsigned lead3 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(
                             x, _mm_set1_epi8(static_cast<char>(0x5F))))) &
                         from;
  const unsigned unsafe =
      (static_cast<unsigned>(_mm_movemask_epi8(
           _mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(0x6F))))) |
       static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
           _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))),
           _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))))))) &
      from;
  if (unsafe != 0) return false;
  const unsigned continuation = high & ~lead;
  const unsigned expected = lead << 1 | lead3 << 2;
  if ((expected & 0xFFFFu) != continuation) return false;
  // Continuation bytes that the block's last lead bytes reach into the next
  // block: base[16] is there, as base[15] is not the terminator, and
  // base[17] then too.
  const unsigned carried = expected >> 16;
  if ((carried & 1) != 0 && (base[16] & 0xC0) != 0x80) return false;
  if ((carried & 2) != 0 && (base[17] & 0xC0) != 0x80) return false;
  chars = bits::count_bits(~continuation & from);
  next = (carried & 2) != 0 ? 2 : carried;
  return true;
}

// The bytes the 8 units at p take: 3 a unit, less one for every unit below
// 0x800 and one more for every unit below 0x80.
ZENKODE_TARGET_SSE2 inline unsigned encoded_length(__m128i v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const unsigned below_80 = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero)));
  const unsigned below_800 = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7FF)), zero)));
  return 24 - (bits::count_bits(below_80) + bits::count_bits(below_800)) / 2;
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

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2(
    const u8* in, u16* dst, std::size_t capacity) noexcept {
  const u8* p = in;
  std::size_t k = 0;
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    // 16 bytes of ASCII at once wherever they lie within one page (a load
    // that stays in the page of the terminator cannot fault).
    if (same_page16(p)) {
      for (; k + 16 <= capacity && same_page16(p); p += 16, k += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (not_ascii(b) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + 8),
                         _mm_unpackhi_epi8(b, zero));
      }
    }
    const u8* next = after_block(p, 16);
    const Step<u8> s = plain::utf8_to_ucs2(p, dst + k, capacity - k, next);
    k += s.written;
    p = s.in;
    if (p < next) return {p, k, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u8> utf8_to_ucs2_count(
    const u8* in) noexcept {
  const u8* p = in;
  std::size_t n = 0;
  for (;;) {
    unsigned offset =
        static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
    const u8* base = p - offset;
    for (;; base += 16) {
      unsigned chars = 0;
      unsigned next = 0;
      if (!count_block(base, offset, chars, next)) break;
      n += chars;
      offset = next;
    }
    p = base + offset;
    const u8* limit = base + 16;
    const Step<u8> s = plain::utf8_to_ucs2_count(p, limit);
    n += s.written;
    p = s.in;
    if (p < limit) return {p, n, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u16> ucs2_to_utf8(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  // A text at an odd address never reaches an aligned block.
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_utf8(in, dst, capacity);
  const u16* p = in;
  std::size_t k = 0;
  for (;;) {
    if (aligned16(p)) {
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
        if (k + 24 > capacity) break;
        u8* d = dst + k;
        for (unsigned i = 0; i < 8; ++i) d += utf8::put(d, p[i]);
        k = static_cast<std::size_t>(d - dst);
      }
    }
    const u16* next = after_block(p, 8);
    const Step<u16> s = plain::ucs2_to_utf8(p, dst + k, capacity - k, next);
    k += s.written;
    p = s.in;
    if (p < next) return {p, k, s.stop};
  }
}

ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN Step<u16> ucs2_to_utf8_count(
    const u16* in) noexcept {
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0)
    return plain::ucs2_to_utf8_count(in);
  const u16* p = in;
  std::size_t n = 0;
  for (;;) {
    if (aligned16(p)) {
      for (;; p += 8) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        if (has_zero_unit(v)) break;
        n += ascii_units(v) ? 8 : encoded_length(v);
      }
    }
    const u16* next = after_block(p, 8);
    const Step<u16> s = plain::ucs2_to_utf8_count(p, next);
    n += s.written;
    p = s.in;
    if (p < next) return {p, n, s.stop};
  }
}

}  // namespace zenkode::sse2
