// The avx2 tier's UTF-7 kernels: the walk of portable/utf7_walk.h over
// windows classified 32 bytes at a time, and base64 of whole runs with byte
// shuffles.
//
// Classification: a byte's class is one bit of a 128-bit map, found with
// two byte shuffles (the row by the low nibble, the bit by the high one).
// Base64: the shuffle-and-multiply scheme that is common for base64 on
// vector units, with the byte order of the 16-bit units folded into the
// shuffles (UTF-7 spells each unit's high byte first).
//
// A window is read in aligned 32-byte blocks, up to the one that holds the
// terminator: never another page, and the bytes past the terminator never
// change a result; these routines are not instrumented.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/chars/utf7.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/avx2/kernels.h"

namespace zenkode::avx2 {
namespace {

using u64 = std::uint64_t;

struct Bytes16 {
  u8 b[16];
};

// Row l: bit h set where byte h * 16 + l (below 0x80) is in the set.
template <typename InSet>
constexpr Bytes16 nibble_map(InSet in_set) noexcept {
  Bytes16 t{};
  for (unsigned byte = 1; byte < 0x80; ++byte) {
    if (in_set(byte)) t.b[byte & 15] |= static_cast<u8>(1u << (byte >> 4));
  }
  return t;
}

constexpr Bytes16 kStrictRows =
    nibble_map([](unsigned b) { return utf7::direct(b, true); });
constexpr Bytes16 kNormalRows =
    nibble_map([](unsigned b) { return utf7::direct(b, false); });
constexpr Bytes16 kDigitRows =
    nibble_map([](unsigned b) { return utf7::kBase64.contains(u8(b)); });
// The bit of high nibble h; none for 8 and above (bytes 0x80 and above).
constexpr Bytes16 kHighBits = {
    {1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0}};

// Encoding: each group of 3 bytes s0 s1 s2 of the big-endian byte string
// becomes the 4 bytes s1 s0 s2 s1; byte j of that string is byte j ^ 1 in
// memory.
constexpr Bytes16 make_encode_shuffle(unsigned shift) noexcept {
  Bytes16 t{};
  const unsigned pick[4] = {1, 0, 2, 1};
  for (unsigned g = 0; g < 4; ++g) {
    for (unsigned k = 0; k < 4; ++k) {
      t.b[4 * g + k] = static_cast<u8>(((3 * g + pick[k]) ^ 1) + shift);
    }
  }
  return t;
}
constexpr Bytes16 kEncodeShuffle0 = make_encode_shuffle(0);
constexpr Bytes16 kEncodeShuffle1 = make_encode_shuffle(4);

// Decoding: each 32-bit lane holds 24 bits, big-endian bytes B0 B1 B2 at
// lane bytes 2, 1, 0; memory byte j of the units is B[j ^ 1].
constexpr Bytes16 make_decode_shuffle() noexcept {
  Bytes16 t{};
  for (unsigned j = 0; j < 16; ++j) {
    const unsigned s = j ^ 1;
    t.b[j] = j < 12 ? static_cast<u8>(4 * (s / 3) + 2 - s % 3) : 0x80;
  }
  return t;
}
constexpr Bytes16 kDecodeShuffle = make_decode_shuffle();

ZENKODE_TARGET_AVX2 inline __m256i broadcast(const Bytes16& t) noexcept {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.b)));
}
ZENKODE_TARGET_AVX2 inline __m128i load16(const Bytes16& t) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.b));
}

// Bit i set where byte i of x is in the set whose nibble map is rows.
ZENKODE_TARGET_AVX2 inline unsigned in_set(__m256i x, __m256i rows,
                                           __m256i high_bits) noexcept {
  const __m256i low = _mm256_and_si256(x, _mm256_set1_epi8(0x0F));
  const __m256i high =
      _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
  const __m256i hit = _mm256_and_si256(_mm256_shuffle_epi8(rows, low),
                                       _mm256_shuffle_epi8(high_bits, high));
  return ~static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, _mm256_setzero_si256())));
}

// Every position from c on (none when c is 64).
constexpr u64 from(unsigned c) noexcept { return c < 64 ? ~u64{0} << c : 0; }

// One bit per 16-bit unit of a two-bits-per-unit mask.
ZENKODE_TARGET_AVX2 inline std::uint64_t unit_bits(unsigned m) noexcept {
  return _pext_u32(m, 0x55555555u);
}

// 12 bytes (6 units) at lane bytes 0-11 to 16 digits, and 24 to 32.
ZENKODE_TARGET_AVX2 inline __m256i digits_of(__m256i in) noexcept {
  const __m256i t0 = _mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00));
  const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
  const __m256i t2 = _mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0));
  const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
  const __m256i v = _mm256_or_si256(t1, t3);
  // 0-25 'A'.., 26-51 'a'.., 52-61 '0'.., 62 '+', 63 '/': an offset chosen
  // by a small index (0 for 26-51, 1-12 for 52-63, 13 for 0-25).
  __m256i index = _mm256_subs_epu8(v, _mm256_set1_epi8(51));
  const __m256i below26 = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), v);
  index =
      _mm256_or_si256(index, _mm256_and_si256(below26, _mm256_set1_epi8(13)));
  const __m256i offsets = _mm256_setr_epi8(
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
      'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm256_add_epi8(_mm256_shuffle_epi8(offsets, index), v);
}

// 32 (or, in the low lane, 16) digits to their units: 6 per lane, at lane
// bytes 0-11.
ZENKODE_TARGET_AVX2 inline __m256i units_of(__m256i x) noexcept {
  const __m256i high =
      _mm256_and_si256(_mm256_srli_epi32(x, 4), _mm256_set1_epi8(0x0F));
  const __m256i slash = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('/'));
  // By high nibble ('/' moved to 1): the value less the byte.
  const __m256i offsets = _mm256_setr_epi8(
      0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0,
      0, 0, 0, 0, 0, 0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a',
      26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i v = _mm256_add_epi8(
      x, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(high, slash)));
  const __m256i v12 = _mm256_maddubs_epi16(v, _mm256_set1_epi32(0x01400140));
  const __m256i v24 = _mm256_madd_epi16(v12, _mm256_set1_epi32(0x00011000));
  return _mm256_shuffle_epi8(v24, broadcast(kDecodeShuffle));
}

// Writes the base64 digits of the first units of a run of n >= 6 units at
// dst, 8 for every 3 units, and returns how many units it took: all but
// the last n % 3. Stores nothing past those digits.
ZENKODE_TARGET_AVX2 std::size_t encode_units(u8* dst, const u16* units,
                                             std::size_t n) noexcept {
  const __m256i shuffle =
      _mm256_inserti128_si256(_mm256_castsi128_si256(load16(kEncodeShuffle0)),
                              load16(kEncodeShuffle1), 1);
  std::size_t i = 0;
  if (n >= 12) {
    // Twelve units (24 bytes, read as bytes 0-15 and 8-23) to 32 digits;
    // the last block overlaps the one before, on a group of 3 units.
    for (;;) {
      const __m256i in = _mm256_inserti128_si256(
          _mm256_castsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 4)), 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i / 3 * 8),
                          digits_of(_mm256_shuffle_epi8(in, shuffle)));
      i += 12;
      if (i + 12 > n) {
        if (n - i < 3) break;
        i = (n - 12) / 3 * 3;
      }
    }
    return i;
  }
  // Six units (12 bytes read exactly) to 16 digits, the last block again
  // overlapping.
  const __m128i shuffle0 = load16(kEncodeShuffle0);
  for (;;) {
    std::uint32_t tail;
    __builtin_memcpy(&tail, units + i + 4, 4);
    const __m128i in = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + i)),
        _mm_cvtsi32_si128(static_cast<int>(tail)));
    const __m256i d =
        digits_of(_mm256_castsi128_si256(_mm_shuffle_epi8(in, shuffle0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i / 3 * 8),
                     _mm256_castsi256_si128(d));
    i += 6;
    if (i + 6 > n) {
      if (n - i < 3) break;
      i = (n - 6) / 3 * 3;
    }
  }
  return i;
}

struct Ops {
  static constexpr std::uintptr_t kAlign = 32;

  // 64 units from base: packed to bytes, units of 0x8000 and above become
  // 0 and of 0x100 and above 0xFF, neither of them direct.
  ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN static utf7::Window units(
      const u16* base, unsigned first, bool strict) noexcept {
    const __m256i rows = broadcast(strict ? kStrictRows : kNormalRows);
    const __m256i high_bits = broadcast(kHighBits);
    const u64 live = ~u64{0} << first;
    u64 direct = 0;
    for (unsigned c = 0; c < 64; c += 32) {
      const __m256i a =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(base + c));
      u64 zero = unit_bits(static_cast<unsigned>(_mm256_movemask_epi8(
                     _mm256_cmpeq_epi16(a, _mm256_setzero_si256()))))
                     << c &
                 live;
      unsigned loaded = 16;
      __m256i b = _mm256_setzero_si256();
      if (zero == 0) {
        b = _mm256_load_si256(reinterpret_cast<const __m256i*>(base + c + 16));
        zero = unit_bits(static_cast<unsigned>(_mm256_movemask_epi8(
                   _mm256_cmpeq_epi16(b, _mm256_setzero_si256()))))
                   << (c + 16) &
               live;
        loaded = 32;
      }
      // Units of 0x8000 and above become 0, of 0x100 and above 0xFF: none is
      // direct.
      const __m256i x =
          _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
      direct |= static_cast<u64>(in_set(x, rows, high_bits)) << c;
      if (zero != 0) {
        const u64 end = zero | from(c + loaded);
        return {direct & ~end, direct | end};
      }
    }
    return {direct, direct};
  }

  ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN static utf7::Window bytes(
      const u8* base, unsigned first) noexcept {
    const __m256i direct_rows = broadcast(kNormalRows);
    const __m256i digit_rows = broadcast(kDigitRows);
    const __m256i high_bits = broadcast(kHighBits);
    const u64 live = ~u64{0} << first;
    u64 direct = 0;
    u64 digit = 0;
    for (unsigned c = 0; c < 64; c += 32) {
      const __m256i x =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(base + c));
      const u64 zero =
          static_cast<u64>(static_cast<unsigned>(_mm256_movemask_epi8(
              _mm256_cmpeq_epi8(x, _mm256_setzero_si256()))))
              << c &
          live;
      direct |= static_cast<u64>(in_set(x, direct_rows, high_bits)) << c;
      digit |= static_cast<u64>(in_set(x, digit_rows, high_bits)) << c;
      if (zero != 0) {
        const u64 end = zero | from(c + 32);
        return {direct & ~end, ~digit | end};
      }
    }
    return {direct, ~digit};
  }

  // n units, all below 0x80, to n bytes, stored exactly: overlapping
  // blocks for the last part.
  ZENKODE_TARGET_AVX2 static void narrow(u8* dst, const u16* src,
                                         std::size_t n) noexcept {
    if (n >= 16) {
      for (std::size_t i = 0;; i += 16) {
        if (i + 16 > n) i = n - 16;
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(_mm256_castsi256_si128(v),
                                          _mm256_extracti128_si256(v, 1)));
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
  ZENKODE_TARGET_AVX2 static void widen(u16* dst, const u8* src,
                                        std::size_t n) noexcept {
    if (n >= 16) {
      for (std::size_t i = 0;; i += 16) {
        if (i + 16 > n) i = n - 16;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                reinterpret_cast<const __m128i*>(src + i))));
        if (i + 16 == n) return;
      }
    }
    if (n >= 8) {
      for (const std::size_t i : {std::size_t{0}, n - 8}) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_cvtepu8_epi16(_mm_loadl_epi64(
                             reinterpret_cast<const __m128i*>(src + i))));
      }
      return;
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }

  ZENKODE_TARGET_AVX2 static void encode(u8* dst, const u16* units,
                                         std::size_t n) noexcept {
    dst[0] = '+';
    const std::size_t i = n >= 6 ? encode_units(dst + 1, units, n) : 0;
    utf7::put_digits(dst + 1 + i / 3 * 8, units + i, n - i);
    dst[utf7::encoded_length(n) - 1] = '-';
  }

  // 32 or 16 digits at a time while more units follow, whose stores cover
  // the units of no meaning that each block stores after its own.
  ZENKODE_TARGET_AVX2 static void decode(u16* dst, const u8* digits,
                                         std::size_t d) noexcept {
    std::size_t i = 0;
    std::size_t k = 0;
    // 32 digits to 12 units, stored as 8 + 8 with 2 of no meaning after
    // them: only while at least 3 more digits follow (one more unit).
    for (; i + 35 <= d; i += 32, k += 12) {
      const __m256i u = units_of(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits + i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                       _mm256_castsi256_si128(u));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + 6),
                       _mm256_extracti128_si256(u, 1));
    }
    // 16 digits to 6 units, stored as 3 + 3 with 1 of no meaning after.
    for (; i + 19 <= d; i += 16, k += 6) {
      const __m128i u = _mm256_castsi256_si128(units_of(_mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i)))));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), u);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k + 3),
                       _mm_srli_si128(u, 6));
    }
    utf7::get_units(dst + k, digits + i, d - i);
  }
};

}  // namespace

#define ZENKODE_UTF7_TARGET ZENKODE_TARGET_AVX2
#define ZENKODE_UTF7_WINDOWS 1
#include "zenkode/portable/utf7_walk.h"
#undef ZENKODE_UTF7_WINDOWS
#undef ZENKODE_UTF7_TARGET

}  // namespace zenkode::avx2
