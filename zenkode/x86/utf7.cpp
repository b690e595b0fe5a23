// The AVX2 and AVX-512 kernels of the UTF-7 converters (see utf7.h).
//
// Classification: a byte's class is one bit of a 128-bit map, found with
// two byte shuffles (the row by the low nibble, the bit by the high one).
// Base64: the shuffle-and-multiply scheme that is common for base64 on
// vector units, with the byte order of the 16-bit units folded into the
// shuffles (UTF-7 spells each unit's high byte first).
#include "zenkode/x86/utf7.h"

#if defined(ZENKODE_SSE2)

#include <immintrin.h>

#include "zenkode/tables/tables.h"

namespace zenkode::utf7 {
namespace {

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

constexpr unsigned class_of(unsigned byte) noexcept {
  return tables::utf7_class_table[byte];
}

constexpr Bytes16 kStrictRows =
    nibble_map([](unsigned b) { return class_of(b) == 1; });
constexpr Bytes16 kNormalRows =
    nibble_map([](unsigned b) { return class_of(b) == 1 || class_of(b) == 2; });
constexpr Bytes16 kDigitRows = nibble_map(
    [](unsigned b) { return tables::base64_value_table[b] != 0xFF; });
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

// The same for 48 bytes across a whole 64-byte register (16 groups).
struct Bytes64 {
  u8 b[64];
};
constexpr Bytes64 make_encode_permute() noexcept {
  Bytes64 t{};
  const unsigned pick[4] = {1, 0, 2, 1};
  for (unsigned g = 0; g < 16; ++g) {
    for (unsigned k = 0; k < 4; ++k) {
      t.b[4 * g + k] = static_cast<u8>((3 * g + pick[k]) ^ 1);
    }
  }
  return t;
}
constexpr Bytes64 kEncodePermute = make_encode_permute();

// The units of a 64-byte register of decoded lanes (6 units at bytes 0-11
// of each 16-byte lane) moved together: 24 units at bytes 0-47.
constexpr Bytes64 make_decode_gather() noexcept {
  Bytes64 t{};
  for (unsigned j = 0; j < 64; ++j) {
    t.b[j] = static_cast<u8>(j < 48 ? j / 12 * 16 + j % 12 : 0);
  }
  return t;
}
constexpr Bytes64 kDecodeGather = make_decode_gather();

// The classes of the bytes 0x00-0x7F as bits: direct in normal mode, direct
// in strict mode, base64 digit.
constexpr u8 kDirectBit = 1;
constexpr u8 kStrictBit = 2;
constexpr u8 kDigitBit = 4;
constexpr u8 kPlusBit = 8;
constexpr u8 kMinusBit = 16;
struct Bytes128 {
  u8 b[128];
};
constexpr Bytes128 make_class_bits() noexcept {
  Bytes128 t{};
  for (unsigned byte = 1; byte < 0x80; ++byte) {
    const unsigned c = class_of(byte);
    t.b[byte] = static_cast<u8>(
        (c == 1 || c == 2 ? kDirectBit : 0) | (c == 1 ? kStrictBit : 0) |
        (tables::base64_value_table[byte] != 0xFF ? kDigitBit : 0) |
        (byte == '+' ? kPlusBit : 0) | (byte == '-' ? kMinusBit : 0));
  }
  return t;
}
constexpr Bytes128 kClassBits = make_class_bits();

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

// The positions of a window at or after `first`.
constexpr std::uint64_t live_from(unsigned first) noexcept {
  return ~std::uint64_t{0} << first;
}

// Every position from c on (none when c is 64).
constexpr std::uint64_t from(unsigned c) noexcept {
  return c < 64 ? ~std::uint64_t{0} << c : 0;
}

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

}  // namespace

ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Window
classify_units_avx2(const u16* base, unsigned first, bool strict) noexcept {
  const __m256i rows = broadcast(strict ? kStrictRows : kNormalRows);
  const __m256i high_bits = broadcast(kHighBits);
  const std::uint64_t live = live_from(first);
  std::uint64_t direct = 0;
  std::uint64_t plus = 0;
  for (unsigned c = 0; c < 64; c += 32) {
    const __m256i a =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(base + c));
    std::uint64_t zero = unit_bits(static_cast<unsigned>(_mm256_movemask_epi8(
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
    const __m256i x = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    direct |= static_cast<std::uint64_t>(in_set(x, rows, high_bits)) << c;
    plus |=
        static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')))))
        << c;
    if (zero != 0) {
      const std::uint64_t end = zero | from(c + loaded);
      return {direct & ~end, 0, plus & ~end, end};
    }
  }
  return {direct, 0, plus, 0};
}

ZENKODE_TARGET_AVX2 ZENKODE_NO_ASAN Window
classify_bytes_avx2(const u8* base, unsigned first) noexcept {
  const __m256i direct_rows = broadcast(kNormalRows);
  const __m256i digit_rows = broadcast(kDigitRows);
  const __m256i high_bits = broadcast(kHighBits);
  const std::uint64_t live = live_from(first);
  std::uint64_t direct = 0;
  std::uint64_t digit = 0;
  std::uint64_t minus = 0;
  for (unsigned c = 0; c < 64; c += 32) {
    const __m256i x =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(base + c));
    minus |=
        static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-')))))
        << c;
    const std::uint64_t zero =
        static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256()))))
            << c &
        live;
    direct |= static_cast<std::uint64_t>(in_set(x, direct_rows, high_bits))
              << c;
    digit |= static_cast<std::uint64_t>(in_set(x, digit_rows, high_bits)) << c;
    if (zero != 0) {
      const std::uint64_t end = zero | from(c + 32);
      return {direct & ~end, digit & ~end, minus & ~end, end};
    }
  }
  return {direct, digit, minus, 0};
}

ZENKODE_TARGET_AVX2 std::size_t encode_units_avx2(u8* dst, const u16* units,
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

ZENKODE_TARGET_AVX2 std::size_t decode_digits_avx2(u16* dst, const u8* digits,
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
  for (; i + 16 <= d; i += 16, k += 6) {
    const __m128i u = _mm256_castsi256_si128(units_of(_mm256_castsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i)))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), u);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k + 3),
                     _mm_srli_si128(u, 6));
  }
  return i;
}

// GCC's headers start some AVX-512 results from an undefined register and
// then warn about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

// 24 units (48 bytes, in the low bytes of v) to 64 digits.
ZENKODE_TARGET_AVX512 inline __m512i digits_of_avx512(
    __m512i v, __m512i permute, __m512i alphabet) noexcept {
  const __m512i in = _mm512_permutexvar_epi8(permute, v);
  const __m512i t0 = _mm512_and_si512(in, _mm512_set1_epi32(0x0FC0FC00));
  const __m512i t1 = _mm512_mulhi_epu16(t0, _mm512_set1_epi32(0x04000040));
  const __m512i t2 = _mm512_and_si512(in, _mm512_set1_epi32(0x003F03F0));
  const __m512i t3 = _mm512_mullo_epi16(t2, _mm512_set1_epi32(0x01000010));
  return _mm512_permutexvar_epi8(_mm512_or_si512(t1, t3), alphabet);
}

// 64 digits (those not present cleared to value 0) to 24 units at bytes
// 0-47.
ZENKODE_TARGET_AVX512 inline __m512i units_of_avx512(
    __m512i x, __mmask64 present) noexcept {
  const __m512i high =
      _mm512_and_si512(_mm512_srli_epi32(x, 4), _mm512_set1_epi8(0x0F));
  const __m512i slash =
      _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('/')));
  // By high nibble ('/' moved to 1): the value less the byte.
  const __m512i offsets = _mm512_broadcast_i32x4(
      _mm_setr_epi8(0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a',
                    26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0));
  const __m512i v = _mm512_maskz_add_epi8(
      present, x, _mm512_shuffle_epi8(offsets, _mm512_add_epi8(high, slash)));
  const __m512i v12 = _mm512_maddubs_epi16(v, _mm512_set1_epi32(0x01400140));
  const __m512i v24 = _mm512_madd_epi16(v12, _mm512_set1_epi32(0x00011000));
  const __m512i lanes = _mm512_shuffle_epi8(
      v24, _mm512_broadcast_i32x4(_mm_loadu_si128(
               reinterpret_cast<const __m128i*>(kDecodeShuffle.b))));
  return _mm512_permutexvar_epi8(_mm512_loadu_si512(kDecodeGather.b), lanes);
}

// The mask of the first k (0-64) positions.
inline std::uint64_t first_bits(std::size_t k) noexcept {
  return k < 64 ? (std::uint64_t{1} << k) - 1 : ~std::uint64_t{0};
}

}  // namespace

// The class bits of 64 bytes; bytes 0x80 and above have none.
ZENKODE_TARGET_AVX512 inline __m512i class_bits(__m512i x) noexcept {
  const __m512i low = _mm512_loadu_si512(kClassBits.b);
  const __m512i high = _mm512_loadu_si512(kClassBits.b + 64);
  return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(x), low, x, high);
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Window
classify_units_avx512(const u16* base, unsigned first, bool strict) noexcept {
  const std::uint64_t live = live_from(first);
  const __m512i a = _mm512_load_si512(base);
  std::uint64_t zero =
      _mm512_cmpeq_epi16_mask(a, _mm512_setzero_si512()) & live;
  unsigned loaded = 32;
  __m512i b = _mm512_setzero_si512();
  if (zero == 0) {
    b = _mm512_load_si512(base + 32);
    zero = static_cast<std::uint64_t>(
               _mm512_cmpeq_epi16_mask(b, _mm512_setzero_si512()))
               << 32 &
           live;
    loaded = 64;
  }
  // Units of 0x8000 and above become 0, of 0x100 and above 0xFF: none is
  // direct. The packing interleaves the 16-byte lanes of a and b.
  const __m512i x = _mm512_permutexvar_epi64(
      _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(a, b));
  const __m512i bits = class_bits(x);
  const std::uint64_t direct = _mm512_test_epi8_mask(
      bits,
      _mm512_set1_epi8(static_cast<char>(strict ? kStrictBit : kDirectBit)));
  const std::uint64_t plus = _mm512_test_epi8_mask(
      bits, _mm512_set1_epi8(static_cast<char>(kPlusBit)));
  if (zero != 0) {
    const std::uint64_t end = zero | from(loaded);
    return {direct & ~end, 0, plus & ~end, end};
  }
  return {direct, 0, plus, 0};
}

ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN Window
classify_bytes_avx512(const u8* base, unsigned first) noexcept {
  const __m512i x = _mm512_load_si512(base);
  const __m512i bits = class_bits(x);
  const std::uint64_t direct = _mm512_test_epi8_mask(
      bits, _mm512_set1_epi8(static_cast<char>(kDirectBit)));
  const std::uint64_t digit = _mm512_test_epi8_mask(
      bits, _mm512_set1_epi8(static_cast<char>(kDigitBit)));
  const std::uint64_t minus = _mm512_test_epi8_mask(
      bits, _mm512_set1_epi8(static_cast<char>(kMinusBit)));
  const std::uint64_t end =
      _mm512_cmpeq_epi8_mask(x, _mm512_setzero_si512()) & live_from(first);
  return {direct & ~end, digit & ~end, minus & ~end, end};
}

ZENKODE_TARGET_AVX512 void encode_run_avx512(u8* dst, const u16* units,
                                             std::size_t n) noexcept {
  const __m512i permute = _mm512_loadu_si512(kEncodePermute.b);
  const __m512i alphabet = _mm512_loadu_si512(tables::utf7_alphabet_table);
  *dst++ = '+';
  for (; n > 24; n -= 24, units += 24, dst += 64) {
    _mm512_storeu_si512(
        dst, digits_of_avx512(_mm512_maskz_loadu_epi16(0xFFFFFF, units),
                              permute, alphabet));
  }
  const std::size_t digits = (16 * n + 5) / 6;
  _mm512_mask_storeu_epi8(
      dst, first_bits(digits),
      digits_of_avx512(_mm512_maskz_loadu_epi16(
                           static_cast<__mmask32>(first_bits(n)), units),
                       permute, alphabet));
  dst[digits] = '-';
}

ZENKODE_TARGET_AVX512 void narrow_avx512(u8* dst, const u16* src,
                                         std::size_t n) noexcept {
  for (; n > 32; n -= 32, src += 32, dst += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm512_cvtepi16_epi8(_mm512_loadu_si512(src)));
  }
  const auto mask = static_cast<__mmask32>(first_bits(n));
  _mm512_mask_cvtepi16_storeu_epi8(dst, mask,
                                   _mm512_maskz_loadu_epi16(mask, src));
}

ZENKODE_TARGET_AVX512 void widen_avx512(u16* dst, const u8* src,
                                        std::size_t n) noexcept {
  for (; n > 32; n -= 32, src += 32, dst += 32) {
    _mm512_storeu_si512(dst, _mm512_cvtepu8_epi16(_mm256_loadu_si256(
                                 reinterpret_cast<const __m256i*>(src))));
  }
  const auto mask = static_cast<__mmask32>(first_bits(n));
  _mm512_mask_storeu_epi16(
      dst, mask, _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, src)));
}

ZENKODE_TARGET_AVX512 void decode_run_avx512(u16* dst, const u8* digits,
                                             std::size_t d,
                                             std::size_t units) noexcept {
  for (; d > 64; d -= 64, digits += 64, dst += 24, units -= 24) {
    _mm512_mask_storeu_epi16(
        dst, 0xFFFFFF,
        units_of_avx512(_mm512_loadu_si512(digits), ~__mmask64{0}));
  }
  // The digits missing from the last group of four count as zero bits.
  const __mmask64 present = first_bits(d);
  _mm512_mask_storeu_epi16(
      dst, static_cast<__mmask32>(first_bits(units)),
      units_of_avx512(_mm512_maskz_loadu_epi8(present, digits), present));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace zenkode::utf7

#endif  // ZENKODE_SSE2
