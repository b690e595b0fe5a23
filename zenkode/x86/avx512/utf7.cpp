// The avx512 tier's UTF-7 kernels: the walk of portable/utf7_walk.h over
// windows of 64 bytes classified with one two-register byte permute, and
// base64 of whole runs with byte permutes (the scheme of x86/avx2/utf7.cpp
// over 64 bytes), where masked loads and stores make the end of a run cost
// no branch and store exactly its units.
//
// A window is one aligned 64-byte block for bytes, and for units one or
// two, up to the one that holds the terminator: never another page, and
// the bytes past the terminator never change a result; these routines are
// not instrumented.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/utf7.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/avx512/kernels.h"

// GCC's headers start some AVX-512 results from an undefined register and
// then warn about it where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace zenkode::avx512 {
namespace {

using u64 = std::uint64_t;

struct Bytes16 {
  u8 b[16];
};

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
struct Bytes128 {
  u8 b[128];
};
constexpr Bytes128 make_class_bits() noexcept {
  Bytes128 t{};
  for (unsigned byte = 1; byte < 0x80; ++byte) {
    t.b[byte] = static_cast<u8>(
        (utf7::direct(byte, false) ? kDirectBit : 0) |
        (utf7::direct(byte, true) ? kStrictBit : 0) |
        (utf7::base64_value(static_cast<u8>(byte)) != utf7::kNotBase64
             ? kDigitBit
             : 0));
  }
  return t;
}
constexpr Bytes128 kClassBits = make_class_bits();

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
inline u64 first_bits(std::size_t k) noexcept {
  return k < 64 ? (u64{1} << k) - 1 : ~u64{0};
}

// Every position from c on (none when c is 64).
constexpr u64 from(unsigned c) noexcept { return c < 64 ? ~u64{0} << c : 0; }

// The class bits of 64 bytes; bytes 0x80 and above have none.
ZENKODE_TARGET_AVX512 inline __m512i class_bits(__m512i x) noexcept {
  const __m512i low = _mm512_loadu_si512(kClassBits.b);
  const __m512i high = _mm512_loadu_si512(kClassBits.b + 64);
  return _mm512_maskz_permutex2var_epi8(~_mm512_movepi8_mask(x), low, x, high);
}

struct Ops {
  static constexpr std::uintptr_t kAlign = 64;

  ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN static utf7::Window units(
      const u16* base, unsigned first, bool strict) noexcept {
    const u64 live = ~u64{0} << first;
    const __m512i a = _mm512_load_si512(base);
    u64 zero = _mm512_cmpeq_epi16_mask(a, _mm512_setzero_si512()) & live;
    unsigned loaded = 32;
    __m512i b = _mm512_setzero_si512();
    if (zero == 0) {
      b = _mm512_load_si512(base + 32);
      zero =
          static_cast<u64>(_mm512_cmpeq_epi16_mask(b, _mm512_setzero_si512()))
              << 32 &
          live;
      loaded = 64;
    }
    // Units of 0x8000 and above become 0, of 0x100 and above 0xFF: none is
    // direct. The packing interleaves the 16-byte lanes of a and b.
    const __m512i x = _mm512_permutexvar_epi64(
        _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(a, b));
    const __m512i bits = class_bits(x);
    const u64 direct = _mm512_test_epi8_mask(
        bits,
        _mm512_set1_epi8(static_cast<char>(strict ? kStrictBit : kDirectBit)));
    if (zero != 0) {
      const u64 end = zero | from(loaded);
      return {direct & ~end, direct | end};
    }
    return {direct, direct};
  }

  ZENKODE_TARGET_AVX512 ZENKODE_NO_ASAN static utf7::Window bytes(
      const u8* base, unsigned first) noexcept {
    const __m512i x = _mm512_load_si512(base);
    const __m512i bits = class_bits(x);
    const u64 direct = _mm512_test_epi8_mask(
        bits, _mm512_set1_epi8(static_cast<char>(kDirectBit)));
    const u64 digit = _mm512_test_epi8_mask(
        bits, _mm512_set1_epi8(static_cast<char>(kDigitBit)));
    const u64 end =
        _mm512_cmpeq_epi8_mask(x, _mm512_setzero_si512()) & (~u64{0} << first);
    return {direct & ~end, ~digit | end};
  }

  ZENKODE_TARGET_AVX512 static void narrow(u8* dst, const u16* src,
                                           std::size_t n) noexcept {
    for (; n > 32; n -= 32, src += 32, dst += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                          _mm512_cvtepi16_epi8(_mm512_loadu_si512(src)));
    }
    const auto mask = static_cast<__mmask32>(first_bits(n));
    _mm512_mask_cvtepi16_storeu_epi8(dst, mask,
                                     _mm512_maskz_loadu_epi16(mask, src));
  }

  ZENKODE_TARGET_AVX512 static void widen(u16* dst, const u8* src,
                                          std::size_t n) noexcept {
    for (; n > 32; n -= 32, src += 32, dst += 32) {
      _mm512_storeu_si512(dst, _mm512_cvtepu8_epi16(_mm256_loadu_si256(
                                   reinterpret_cast<const __m256i*>(src))));
    }
    const auto mask = static_cast<__mmask32>(first_bits(n));
    _mm512_mask_storeu_epi16(
        dst, mask, _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, src)));
  }

  // '+', the digits and '-', exactly encoded_length(n) bytes.
  ZENKODE_TARGET_AVX512 static void encode(u8* dst, const u16* units,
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

  // The digits missing from the last group of four count as zero bits.
  ZENKODE_TARGET_AVX512 static void decode(u16* dst, const u8* digits,
                                           std::size_t d) noexcept {
    std::size_t units = utf7::decoded_units(d);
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
};

}  // namespace

#define ZENKODE_UTF7_TARGET ZENKODE_TARGET_AVX512
#define ZENKODE_UTF7_WINDOWS 1
#include "zenkode/portable/utf7_walk.h"
#undef ZENKODE_UTF7_WINDOWS
#undef ZENKODE_UTF7_TARGET

}  // namespace zenkode::avx512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
