// The sse2 tier's UTF-7 kernels: the walk of portable/utf7_walk.h over
// windows classified 16 bytes at a time, with copies of direct characters
// and base64 decoding 16 bytes at a time.
//
// A window is read in aligned 16-byte blocks, up to the one that holds the
// terminator: never another page, and the bytes past the terminator never
// change a result. AddressSanitizer cannot tell this from an overflow, so
// these routines are not instrumented.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/chars/utf7.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {
namespace {

using u64 = std::uint64_t;

// Bits set where a byte of v lies in the set: b - first, wrapping, is at
// most last - first.
ZENKODE_TARGET_SSE2 inline unsigned in_set(__m128i v,
                                           const ByteRanges& set) noexcept {
  __m128i in = _mm_setzero_si128();
  for (unsigned r = 0; r < set.count; ++r) {
    const __m128i width =
        _mm_set1_epi8(static_cast<char>(set.last[r] - set.first[r]));
    const __m128i d =
        _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(set.first[r])));
    in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_max_epu8(d, width), width));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(in));
}

ZENKODE_TARGET_SSE2 inline unsigned zero_bytes(__m128i v) noexcept {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

template <typename T>
ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN inline __m128i load(const T* p) noexcept {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// Bits set where one of the 8 units of v is 0.
ZENKODE_TARGET_SSE2 inline unsigned zero_units(__m128i v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  return static_cast<unsigned>(_mm_movemask_epi8(
             _mm_packs_epi16(_mm_cmpeq_epi16(v, zero), zero))) &
         0xFFu;
}

// Every position from c on (none when c is 64).
constexpr u64 from(unsigned c) noexcept { return c < 64 ? ~u64{0} << c : 0; }

// Bytes set to 0xFF where a byte of v lies in first..last.
ZENKODE_TARGET_SSE2 inline __m128i in(__m128i v, char first,
                                      char last) noexcept {
  return _mm_and_si128(
      _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
      _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
}

// Sixteen base64 digits to the six units they spell: units 0-2 in the low
// 8 bytes and 3-5 in the high 8 bytes, each followed by a unit of no
// meaning.
ZENKODE_TARGET_SSE2 inline __m128i decode_16_digits(__m128i b) noexcept {
  // The 6-bit values: 'A'-'Z' 0-25, 'a'-'z' 26-51, '0'-'9' 52-61, '+' 62,
  // '/' 63.
  const __m128i offset = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(in(b, 'A', 'Z'), _mm_set1_epi8(-65)),
                   _mm_and_si128(in(b, 'a', 'z'), _mm_set1_epi8(-71))),
      _mm_or_si128(
          _mm_and_si128(in(b, '0', '9'), _mm_set1_epi8(4)),
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('+')),
                                     _mm_set1_epi8(19)),
                       _mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('/')),
                                     _mm_set1_epi8(16)))));
  const __m128i v = _mm_add_epi8(b, offset);
  // Two digits to 12 bits, two of those to 24, two of those to 48.
  const __m128i v12 =
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), 6),
                   _mm_srli_epi16(v, 8));
  const __m128i v24 = _mm_or_si128(
      _mm_slli_epi32(_mm_and_si128(v12, _mm_set1_epi32(0xFFFF)), 12),
      _mm_srli_epi32(v12, 16));
  const __m128i v48 = _mm_or_si128(
      _mm_slli_epi64(_mm_and_si128(v24, _mm_set_epi32(0, -1, 0, -1)), 24),
      _mm_srli_epi64(v24, 32));
  // The 48 bits are units 0, 1, 2 from the top: put them in that order.
  const __m128i lo = _mm_shufflelo_epi16(v48, _MM_SHUFFLE(3, 0, 1, 2));
  return _mm_shufflehi_epi16(lo, _MM_SHUFFLE(3, 0, 1, 2));
}

struct Ops {
  static constexpr std::uintptr_t kAlign = 16;

  // 64 units from base: packed to bytes, units of 0x8000 and above become
  // 0 and of 0x100 and above 0xFF, neither of them direct.
  ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN static utf7::Window units(
      const u16* base, unsigned first, bool strict) noexcept {
    const u64 live = ~u64{0} << first;
    const ByteRanges& set = strict ? utf7::kStrictDirect : utf7::kDirect;
    u64 direct = 0;
    for (unsigned c = 0; c < 64; c += 16) {
      const __m128i a = load(base + c);
      u64 zero = u64{zero_units(a)} << c & live;
      unsigned loaded = 8;
      __m128i b = _mm_setzero_si128();
      if (zero == 0) {
        b = load(base + c + 8);
        zero = u64{zero_units(b)} << (c + 8) & live;
        loaded = 16;
      }
      direct |= u64{in_set(_mm_packus_epi16(a, b), set)} << c;
      if (zero != 0) {
        const u64 end = zero | from(c + loaded);
        return {direct & ~end, direct | end};
      }
    }
    return {direct, direct};
  }

  ZENKODE_TARGET_SSE2 ZENKODE_NO_ASAN static utf7::Window bytes(
      const u8* base, unsigned first) noexcept {
    const u64 live = ~u64{0} << first;
    u64 direct = 0;
    u64 digit = 0;
    for (unsigned c = 0; c < 64; c += 16) {
      const __m128i x = load(base + c);
      direct |= u64{in_set(x, utf7::kDirect)} << c;
      digit |= u64{in_set(x, utf7::kBase64)} << c;
      const u64 zero = u64{zero_bytes(x)} << c & live;
      if (zero != 0) {
        const u64 end = zero | from(c + 16);
        return {direct & ~end, ~digit | end};
      }
    }
    return {direct, ~digit};
  }

  // n units, all below 0x80, to n bytes, stored exactly: overlapping
  // blocks for the last part.
  ZENKODE_TARGET_SSE2 static void narrow(u8* dst, const u16* src,
                                         std::size_t n) noexcept {
    if (n >= 16) {
      for (std::size_t i = 0;; i += 16) {
        if (i + 16 > n) i = n - 16;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i),
            _mm_packus_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)),
                _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(src + i + 8))));
        if (i + 16 == n) return;
      }
    }
    if (n >= 8) {
      for (const std::size_t i : {std::size_t{0}, n - 8}) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(v, v));
      }
      return;
    }
    if (n >= 4) {
      // Four units at each end, packed and stored as four bytes.
      const __m128i v = _mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + n - 4)));
      const __m128i b = _mm_packus_epi16(v, v);
      const auto head = static_cast<std::uint32_t>(_mm_cvtsi128_si32(b));
      const auto tail =
          static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(b, 4)));
      std::memcpy(dst, &head, 4);
      std::memcpy(dst + n - 4, &tail, 4);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<u8>(src[i]);
  }

  // n bytes to n units, stored exactly.
  ZENKODE_TARGET_SSE2 static void widen(u16* dst, const u8* src,
                                        std::size_t n) noexcept {
    const __m128i zero = _mm_setzero_si128();
    if (n >= 16) {
      for (std::size_t i = 0;; i += 16) {
        if (i + 16 > n) i = n - 16;
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8),
                         _mm_unpackhi_epi8(v, zero));
        if (i + 16 == n) return;
      }
    }
    if (n >= 8) {
      for (const std::size_t i : {std::size_t{0}, n - 8}) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i),
            _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)),
                zero));
      }
      return;
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }

  static void encode(u8* dst, const u16* units, std::size_t n) noexcept {
    utf7::put_run(dst, units, n);
  }

  // Sixteen digits at a time while more units follow, whose stores cover
  // the unit of no meaning that each block stores after its six.
  ZENKODE_TARGET_SSE2 static void decode(u16* dst, const u8* digits,
                                         std::size_t d) noexcept {
    std::size_t i = 0;
    for (; i + 19 <= d; i += 16, dst += 6) {
      const __m128i units6 = decode_16_digits(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), units6);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3),
                       _mm_srli_si128(units6, 8));
    }
    utf7::get_units(dst, digits + i, d - i);
  }
};

}  // namespace

#define ZENKODE_UTF7_TARGET ZENKODE_TARGET_SSE2
#define ZENKODE_UTF7_WINDOWS 1
#include "zenkode/portable/utf7_walk.h"
#undef ZENKODE_UTF7_WINDOWS
#undef ZENKODE_UTF7_TARGET

}  // namespace zenkode::sse2
