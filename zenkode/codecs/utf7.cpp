// UTF-7 (RFC 2152) to and from UCS-2.
//
// The encoder writes every run closed by '-', fills the last digit of a run
// with zero bits and keeps '@' direct also in strict mode. The decoder is
// lenient inside a run (leftover bits and an odd byte are dropped, a '+'
// followed by neither base64 nor '-' vanishes) but refuses, outside a run,
// every byte that UTF-7 does not allow there.
//
// The outer converters hand each base64 run to the inner routine with the
// room that is left, so the inner routine does the capacity check for the
// run; that is what makes the end of a cut run differ from the ordinary
// buffer rule (see zenkode.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"
#include "zenkode/engine/scan.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"
#include "zenkode/tables/tables.h"
#include "zenkode/x86/utf7.h"

namespace zenkode::ZENKODE_TIER {
namespace {

// Classes of utf7_class_table.
constexpr u8 kMustEncode = 0;
constexpr u8 kDirect = 1;
constexpr u8 kOptionalDirect = 2;
constexpr u8 kPlus = 3;

constexpr u8 kNotBase64 = 0xFF;

// Units of 0x80 and above have no entry and must be encoded.
constexpr u8 utf7_class(u32 unit) noexcept {
  return unit < 0x80 ? static_cast<u8>(tables::utf7_class_table[unit])
                     : kMustEncode;
}

// The 6-bit value of a base64 digit, kNotBase64 for anything else (the
// terminator included).
constexpr u8 base64_value(u8 byte) noexcept {
  return byte < 0x80 ? static_cast<u8>(tables::base64_value_table[byte])
                     : kNotBase64;
}

constexpr u8 base64_digit(u32 bits) noexcept {
  return static_cast<u8>(tables::utf7_alphabet_table[bits & 0x3F]);
}

// Decodes the base64 digits after the '+' at run[0] into the sink, up to and
// including a closing '-', and returns the bytes used, the '+' included.
//
// Each digit is combined with the value of the byte after it (zero when that
// byte is not base64), so a byte is yielded by every digit but the fourth of
// each group of four, and a run that ends after 2, 5 or 7 digits still
// completes a last unit from zero bits ("+AB-" gives U+0010). Only a digit's
// successor is looked at, and a digit is never the terminator, so nothing
// past the terminator is read.
i32 decode_run(Sink<u16>& sink, const u8* run) noexcept {
  i32 used = 1;
  unsigned phase = 0;
  bool have_high = false;
  u8 high = 0;
  for (const u8* p = run + 1;; ++p) {
    if (*p == '-') {
      ++used;
      break;
    }
    const u32 v = base64_value(*p);
    if (v == kNotBase64) break;  // decoded by the caller as it stands
    u32 w = base64_value(p[1]);
    if (w == kNotBase64) w = 0;
    if (phase != 3) {
      const u8 byte = static_cast<u8>(phase == 0   ? v << 2 | w >> 4
                                      : phase == 1 ? v << 4 | w >> 2
                                                   : v << 6 | w);
      if (!have_high) {
        high = byte;
        have_high = true;
      } else {
        have_high = false;
        if (!sink.put({static_cast<u16>(high << 8 | byte)})) break;
      }
    }
    ++used;
    phase = (phase + 1) & 3;
  }
  return used;
}

// ---------------------------------------------------------------------------
// The string converters: runs of direct characters are found 16 bytes at a
// time and passed whole, and a base64 run that certainly fits (with the
// terminator the inner routine stores after it) is written straight into a
// block of the sink. A run near the end of the buffer goes through the
// inner routine with the room that is left, which settles the cut exactly.

constexpr bool is_direct(u32 unit, bool strict) noexcept {
  const u8 c = utf7_class(unit);
  return c == kDirect || (c == kOptionalDirect && !strict);
}

#if defined(ZENKODE_SSE2)
// Bit pairs set where a 16-bit unit lies in first..last.
inline unsigned units_in(__m128i v, u16 first, u16 last) noexcept {
  const __m128i above =
      _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(first))),
                     _mm_set1_epi16(static_cast<short>(last - first)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())));
}

// TAB, LF and CR, direct in both modes.
inline unsigned line_units(__m128i v) noexcept {
  return units_in(v, 0x09, 0x0A) | units_in(v, 0x0D, 0x0D);
}

// Class 1 or 2: 0x20-0x7D less '+' and '\', and TAB, LF, CR.
inline unsigned direct_units(__m128i v) noexcept {
  return (units_in(v, 0x20, 0x7D) & ~units_in(v, '+', '+') &
          ~units_in(v, '\\', '\\')) |
         line_units(v);
}

// Class 1 only: space ' ( ) , - . / 0-9 : ? @ A-Z a-z, and TAB, LF, CR.
inline unsigned strictly_direct_units(__m128i v) noexcept {
  return units_in(v, ' ', ' ') | units_in(v, '\'', ')') |
         units_in(v, ',', ':') | units_in(v, '?', 'Z') |
         units_in(v, 'a', 'z') | line_units(v);
}
#endif

// The stops of a run of direct characters (anything else, the terminator
// included), and of a base64 run (a direct character or the terminator).
template <bool kStrict>
struct DirectRunStop {
  static constexpr bool unit(u16 u) noexcept { return !is_direct(u, kStrict); }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return ~(kStrict ? strictly_direct_units(v) : direct_units(v)) & 0xFFFFu;
  }
#endif
};
template <bool kStrict>
struct EncodedRunStop {
  static constexpr bool unit(u16 u) noexcept {
    return u == 0 || is_direct(u, kStrict);
  }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return (kStrict ? strictly_direct_units(v) : direct_units(v)) |
           units_in(v, 0, 0);
  }
#endif
};

// Bytes of an encoded run of n units: '+', the digits, '-'.
constexpr std::size_t encoded_length(std::size_t n) noexcept {
  return 2 + (16 * n + 5) / 6;
}

// Two base64 digits for every 12-bit value, first digit in the low byte.
struct DigitPairs {
  u16 pair[4096];
};

constexpr DigitPairs make_digit_pairs() noexcept {
  DigitPairs t{};
  for (u32 v = 0; v < 4096; ++v) {
    t.pair[v] = static_cast<u16>(base64_digit(v >> 6) | base64_digit(v) << 8);
  }
  return t;
}

inline constexpr DigitPairs kDigitPairs = make_digit_pairs();

// Stores the eight bytes of v at dst, lowest first.
inline void store_bytes(u8* dst, std::uint64_t v) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(dst, &v, 8);
#else
  for (int k = 0; k < 8; ++k) dst[k] = static_cast<u8>(v >> (8 * k));
#endif
}

// The instruction sets of the paths (see cpu.h): SSE2 or portable, AVX2,
// AVX-512.
constexpr int kBase = 0;
constexpr int kAvx2 = 1;
constexpr int kAvx512 = 2;

// Writes the run of n units at units as '+', base64 digits and '-' at dst,
// and a 0 byte after them: every three units are 48 bits, eight digits,
// stored at once (with AVX2, twelve units to 32 digits first).
template <int kIsa>
inline void encode_run(u8* dst, const u16* units, std::size_t n) noexcept {
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kIsa == kAvx512) {
    utf7::encode_run_avx512(dst, units, n);
    return;
  }
#endif
  *dst++ = '+';
  std::size_t i = 0;
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kIsa == kAvx2) {
    if (n >= 6) {
      i = utf7::encode_units_avx2(dst, units, n);
      dst += i / 3 * 8;
    }
  }
#endif
  for (; i + 3 <= n; i += 3) {
    const std::uint64_t bits = static_cast<std::uint64_t>(units[i]) << 32 |
                               static_cast<std::uint64_t>(units[i + 1]) << 16 |
                               units[i + 2];
    const std::uint64_t digits =
        static_cast<std::uint64_t>(kDigitPairs.pair[(bits >> 36) & 0xFFF]) |
        static_cast<std::uint64_t>(kDigitPairs.pair[(bits >> 24) & 0xFFF])
            << 16 |
        static_cast<std::uint64_t>(kDigitPairs.pair[(bits >> 12) & 0xFFF])
            << 32 |
        static_cast<std::uint64_t>(kDigitPairs.pair[bits & 0xFFF]) << 48;
    store_bytes(dst, digits);
    dst += 8;
  }
  if (n - i == 1) {
    const u32 bits = units[i];
    const u16 pair = kDigitPairs.pair[bits >> 4];
    dst[0] = static_cast<u8>(pair);
    dst[1] = static_cast<u8>(pair >> 8);
    dst[2] = base64_digit(bits << 2);
    dst += 3;
  } else if (n - i == 2) {
    const u32 bits = static_cast<u32>(units[i]) << 16 | units[i + 1];
    const u16 first = kDigitPairs.pair[bits >> 20];
    const u16 second = kDigitPairs.pair[(bits >> 8) & 0xFFF];
    dst[0] = static_cast<u8>(first);
    dst[1] = static_cast<u8>(first >> 8);
    dst[2] = static_cast<u8>(second);
    dst[3] = static_cast<u8>(second >> 8);
    dst[4] = base64_digit(bits >> 2);
    dst[5] = base64_digit(bits << 4);
    dst += 6;
  }
  dst[0] = '-';
  dst[1] = 0;  // as the inner routine leaves it
}

// Passes on the run of n >= 1 units at p that are not written directly:
// counted, or encoded into a block, or near the end of the buffer through
// the inner routine with the room that is left. False when that failed
// (the conversion then ends with -1).
template <int kIsa, typename S>
inline bool put_encoded(S& sink, const u16* p, std::size_t n) noexcept {
  const std::size_t length = encoded_length(n);
  if constexpr (S::measuring) {
    sink.add(length);
  } else if (u8* dst = sink.reserve(length)) {
    encode_run<kIsa>(dst, p, n);
    sink.commit(length);
  } else {
    const i32 written = ZENKODE_TIER::utf7_encode(sink.room(), p, sink.room_size(),
                                    static_cast<i32>(n), Isa::portable);
    if (written < 0) return false;
    sink.advance(static_cast<u32>(written));
  }
  return true;
}

template <bool kStrict, typename S>
i32 utf16_to_utf7_with(S& sink, const u16* p) noexcept {
  for (;;) {
    if (const std::size_t n = scan::until<DirectRunStop<kStrict>>(p)) {
      if (!sink.put_run(p, n)) return sink.finish();
      p += n;
    }
    if (*p == 0) return sink.finish();
    if (utf7_class(*p) == kPlus) {
      if (!sink.put(u8{'+'}, u8{'-'})) return sink.finish();
      ++p;
      continue;
    }
    // A run of units that are not direct; a '+' inside is encoded with it.
    const std::size_t n = 1 + scan::until<EncodedRunStop<kStrict>>(p + 1);
    if (!put_encoded<kBase>(sink, p, n)) return S::fail();
    p += n;
  }
}

#if defined(ZENKODE_SSE2)
// Bits set where a byte is class 1 or 2: 0x20-0x7D less '+' and '\', and
// TAB, LF, CR.
inline unsigned direct_bytes(__m128i v) noexcept {
  return (~scan::bytes_outside(v, 0x20, 0x7D) & 0xFFFFu &
          ~scan::bytes_equal(v, '+') & ~scan::bytes_equal(v, '\\')) |
         scan::bytes_equal(v, '\t') | scan::bytes_equal(v, '\n') |
         scan::bytes_equal(v, '\r');
}

// Bits set where a byte is not a base64 digit.
inline unsigned non_base64_bytes(__m128i v) noexcept {
  return scan::bytes_outside(v, 'A', 'Z') & scan::bytes_outside(v, 'a', 'z') &
         scan::bytes_outside(v, '0', '9') & ~scan::bytes_equal(v, '+') &
         ~scan::bytes_equal(v, '/');
}
#endif

struct DirectByteStop {
  static constexpr bool unit(u8 b) noexcept {
    const u8 c = utf7_class(b);
    return c != kDirect && c != kOptionalDirect;
  }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return ~direct_bytes(v) & 0xFFFFu;
  }
#endif
};
struct Base64Stop {
  static constexpr bool unit(u8 b) noexcept {
    return base64_value(b) == kNotBase64;
  }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept { return non_base64_bytes(v); }
#endif
};

#if defined(ZENKODE_SSE2)
// Sixteen base64 digits (all valid) to the six units they spell: units
// 0-2 in the low 8 bytes and 3-5 in the high 8 bytes, each followed by a
// unit of no meaning.
inline __m128i decode_16_digits(__m128i b) noexcept {
  const auto in = [](__m128i v, char first, char last) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
  };
  // The 6-bit values: 'A'-'Z' 0-25, 'a'-'z' 26-51, '0'-'9' 52-61, '+' 62,
  // '/' 63.
  const __m128i offset = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(in(b, 'A', 'Z'), _mm_set1_epi8(-65)),
                   _mm_and_si128(in(b, 'a', 'z'), _mm_set1_epi8(-71))),
      _mm_or_si128(
          _mm_and_si128(in(b, '0', '9'), _mm_set1_epi8(4)),
          _mm_or_si128(
              _mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('+')), _mm_set1_epi8(19)),
              _mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('/')), _mm_set1_epi8(16)))));
  const __m128i v = _mm_add_epi8(b, offset);
  // Two digits to 12 bits, two of those to 24, two of those to 48.
  const __m128i v12 = _mm_or_si128(
      _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), 6),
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
#endif

// Decodes d base64 digits into units (d - d / 4) / 2 of them: the bit
// string of the digits, cut into 16-bit units, the last one filled up with
// zero bits where the digits end one byte into it. 32 or 16 digits at a
// time with AVX2, sixteen with SSE2, then eight (three units), then one
// digit at a time. It may store dst[units] too, with no meaning: the
// caller puts the terminator there.
template <int kIsa>
inline void decode_digits(u16* dst, const u8* digits, std::size_t d,
                          std::size_t units) noexcept {
  std::size_t i = 0;
  std::size_t k = 0;
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kIsa == kAvx512) {
    utf7::decode_run_avx512(dst, digits, d, units);
    return;
  }
  if constexpr (kIsa == kAvx2) {
    if (d >= 16) {
      i = utf7::decode_digits_avx2(dst, digits, d);
      k = i / 16 * 6;
    }
  }
#endif
#if defined(ZENKODE_SSE2)
  // Sixteen digits (six units) at a time. Each block also stores a unit
  // of no meaning after its six: the next unit overwrites it, or, after
  // the last unit, the terminator that the caller stores there.
  for (; i + 16 <= d; i += 16, k += 6) {
    const __m128i units6 = decode_16_digits(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + i)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), units6);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k + 3),
                     _mm_srli_si128(units6, 8));
  }
#endif
  for (; i + 8 <= d; i += 8) {
    std::uint64_t bits = 0;
    for (int j = 0; j < 8; ++j) bits = bits << 6 | base64_value(digits[i + j]);
    dst[k] = static_cast<u16>(bits >> 32);
    dst[k + 1] = static_cast<u16>(bits >> 16);
    dst[k + 2] = static_cast<u16>(bits);
    k += 3;
  }
  u32 bits = 0;
  int pending = 0;
  for (; i < d; ++i) {
    bits = bits << 6 | base64_value(digits[i]);
    pending += 6;
    if (pending >= 16) {
      pending -= 16;
      dst[k++] = static_cast<u16>(bits >> pending);
    }
  }
  if (k < units) dst[k] = static_cast<u16>(bits << (16 - pending));
}

// Passes on the sequence at the '+' at p: '+-' (plus) or d base64 digits.
// Counted, or decoded into a block, or near the end of the buffer through
// the inner routine with the room that is left. False when that failed
// (the conversion then ends with -1).
template <int kIsa, typename S>
inline bool put_decoded(S& sink, const u8* p, bool plus,
                        std::size_t d) noexcept {
  const std::size_t units = plus ? 1 : (d - d / 4) / 2;
  if constexpr (S::measuring) {
    sink.add(units);
  } else if (u16* dst = sink.reserve(units)) {
    if (plus) {
      dst[0] = '+';
    } else {
      decode_digits<kIsa>(dst, p + 1, d, units);
    }
    dst[units] = 0;  // as the inner routine leaves it
    sink.commit(units);
  } else {
    const i32 decoded = ZENKODE_TIER::utf7_decode(sink.room(), p, sink.room_size(), nullptr,
                                    Isa::portable);
    if (decoded < 0) return false;
    sink.advance(static_cast<u32>(decoded));
  }
  return true;
}

template <typename S>
i32 utf7_to_unicode_with(S& sink, const u8* p) noexcept {
  for (;;) {
    if (const std::size_t n = scan::until<DirectByteStop>(p)) {
      if (!sink.put_run(p, n)) return sink.finish_strict();
      p += n;
    }
    if (*p == 0) return sink.finish_strict();
    // Bytes that may only appear inside a run refuse the whole text, in
    // both passes alike.
    if (*p != '+') return S::fail();

    // '+-' stands for '+'; otherwise the digits up to a byte that is not
    // base64, and a '-' there is absorbed.
    const bool plus = p[1] == '-';
    const std::size_t d = plus ? 0 : scan::until<Base64Stop>(p + 1);
    if (!put_decoded<kBase>(sink, p, plus, d)) return S::fail();
    p += plus ? 2 : 1 + d + (p[1 + d] == '-' ? 1 : 0);
  }
}

#if defined(ZENKODE_SSE2)
// ---------------------------------------------------------------------------
// The same loops over windows of 64 units or bytes: one classification of
// the window gives bit masks from which the end of every run in it is found
// with a bit scan, so a short run costs a few instructions rather than a
// scan of its own. Used where the text is aligned to its units (always for
// bytes); AVX2 classifies and encodes or decodes whole blocks where the
// processor has it.

constexpr std::uint64_t from_position(unsigned c) noexcept {
  return c < 64 ? ~std::uint64_t{0} << c : 0;
}

// Bits set where a byte of v is direct only in normal mode (class 1):
// space ' ( ) , - . / 0-9 : ? @ A-Z a-z, TAB, LF, CR.
inline unsigned strictly_direct_bytes(__m128i v) noexcept {
  const unsigned outside =
      scan::bytes_outside(v, ' ', ' ') & scan::bytes_outside(v, '\'', ')') &
      scan::bytes_outside(v, ',', ':') & scan::bytes_outside(v, '?', 'Z') &
      scan::bytes_outside(v, 'a', 'z');
  return (~outside & 0xFFFFu) | scan::bytes_equal(v, '\t') |
         scan::bytes_equal(v, '\n') | scan::bytes_equal(v, '\r');
}

// Bits set where one of the 8 units of v is 0.
inline unsigned zero_units(__m128i v) noexcept {
  const __m128i zero = _mm_setzero_si128();
  return static_cast<unsigned>(
             _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(v, zero), zero))) &
         0xFFu;
}

// The classifications of a window (utf7::Window), with SSE2 or AVX2.
template <bool kStrict>
struct UnitsSse2 {
  static constexpr std::uintptr_t kAlign = 32;
  ZENKODE_NO_ASAN static utf7::Window window(const u16* base,
                                             unsigned first) noexcept {
    const std::uint64_t live = ~std::uint64_t{0} << first;
    std::uint64_t direct = 0;
    std::uint64_t plus = 0;
    for (unsigned c = 0; c < 64; c += 16) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(base + c));
      std::uint64_t zero = static_cast<std::uint64_t>(zero_units(a)) << c & live;
      unsigned loaded = 8;
      __m128i b = _mm_setzero_si128();
      if (zero == 0) {
        b = _mm_load_si128(reinterpret_cast<const __m128i*>(base + c + 8));
        zero = static_cast<std::uint64_t>(zero_units(b)) << (c + 8) & live;
        loaded = 16;
      }
      // Units of 0x8000 and above become 0, of 0x100 and above 0xFF: none
      // is direct.
      const __m128i x = _mm_packus_epi16(a, b);
      direct |= static_cast<std::uint64_t>(kStrict ? strictly_direct_bytes(x)
                                                   : direct_bytes(x))
                << c;
      plus |= static_cast<std::uint64_t>(scan::bytes_equal(x, '+')) << c;
      if (zero != 0) {
        const std::uint64_t end = zero | from_position(c + loaded);
        return {direct & ~end, 0, plus & ~end, end};
      }
    }
    return {direct, 0, plus, 0};
  }
};

struct BytesSse2 {
  static constexpr std::uintptr_t kAlign = 32;
  ZENKODE_NO_ASAN static utf7::Window window(const u8* base,
                                             unsigned first) noexcept {
    const std::uint64_t live = ~std::uint64_t{0} << first;
    std::uint64_t direct = 0;
    std::uint64_t digit = 0;
    std::uint64_t minus = 0;
    for (unsigned c = 0; c < 64; c += 16) {
      const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(base + c));
      minus |= static_cast<std::uint64_t>(scan::bytes_equal(x, '-')) << c;
      const std::uint64_t zero =
          static_cast<std::uint64_t>(scan::bytes_equal(x, 0)) << c & live;
      direct |= static_cast<std::uint64_t>(direct_bytes(x)) << c;
      digit |= static_cast<std::uint64_t>(~non_base64_bytes(x) & 0xFFFFu) << c;
      if (zero != 0) {
        const std::uint64_t end = zero | from_position(c + 16);
        return {direct & ~end, digit & ~end, minus & ~end, end};
      }
    }
    return {direct, digit, minus, 0};
  }
};

#if defined(ZENKODE_UTF7_WIDE)
template <bool kStrict>
struct UnitsAvx2 {
  static constexpr std::uintptr_t kAlign = 32;
  static utf7::Window window(const u16* base, unsigned first) noexcept {
    return utf7::classify_units_avx2(base, first, kStrict);
  }
};
struct BytesAvx2 {
  static constexpr std::uintptr_t kAlign = 32;
  static utf7::Window window(const u8* base, unsigned first) noexcept {
    return utf7::classify_bytes_avx2(base, first);
  }
};
template <bool kStrict>
struct UnitsAvx512 {
  static constexpr std::uintptr_t kAlign = 64;
  static utf7::Window window(const u16* base, unsigned first) noexcept {
    return utf7::classify_units_avx512(base, first, kStrict);
  }
};
struct BytesAvx512 {
  static constexpr std::uintptr_t kAlign = 64;
  static utf7::Window window(const u8* base, unsigned first) noexcept {
    return utf7::classify_bytes_avx512(base, first);
  }
};
template <bool kStrict, int kIsa>
using UnitClassifier = std::conditional_t<
    kIsa == kAvx512, UnitsAvx512<kStrict>,
    std::conditional_t<kIsa == kAvx2, UnitsAvx2<kStrict>, UnitsSse2<kStrict>>>;
template <int kIsa>
using ByteClassifier = std::conditional_t<
    kIsa == kAvx512, BytesAvx512,
    std::conditional_t<kIsa == kAvx2, BytesAvx2, BytesSse2>>;
#else
template <bool kStrict, int kIsa>
using UnitClassifier = UnitsSse2<kStrict>;
template <int kIsa>
using ByteClassifier = BytesSse2;
#endif

inline unsigned lowest_bit(std::uint64_t m) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctzll(m));
#else
  return scan::first_bit64(m);
#endif
}

// The stops of the runs within a window.
struct NotDirect {  // ends a run of direct characters
  static std::uint64_t mask(const utf7::Window& w) noexcept { return ~w.direct; }
};
struct DirectOrEnd {  // ends a base64 run of the encoder
  static std::uint64_t mask(const utf7::Window& w) noexcept {
    return w.direct | w.end;
  }
};
struct NotDigit {  // ends a base64 run of the decoder
  static std::uint64_t mask(const utf7::Window& w) noexcept { return ~w.digit; }
};

// The start of the window that holds p.
template <typename Classify, typename T>
inline const T* window_base(const T* p) noexcept {
  return reinterpret_cast<const T*>(reinterpret_cast<std::uintptr_t>(p) &
                                    ~(Classify::kAlign - 1));
}

// The positions of a window from `first` up to its terminator.
inline std::uint64_t text_positions(const utf7::Window& w,
                                    unsigned first) noexcept {
  const std::uint64_t before_end =
      w.end != 0 ? (w.end & (0 - w.end)) - 1 : ~std::uint64_t{0};
  return (~std::uint64_t{0} << first) & before_end;
}

// Walks a text window by window; the windows start at 32-byte (64-byte
// with AVX-512) boundaries, so every block read lies in an aligned block
// of that size that holds a unit at or before the terminator.
template <typename Classify, typename T>
class WindowScanner {
 public:
  explicit WindowScanner(const T* p) noexcept
      : base_(window_base<Classify>(p)),
        window_(Classify::window(base_, static_cast<unsigned>(p - base_))) {}

  // The current window: its start and its classification.
  const T* base() const noexcept { return base_; }
  const utf7::Window& window() const noexcept { return window_; }

  // The first position at or after p (not past the window after the
  // current one) that ends a run by Stop.
  template <typename Stop>
  const T* find(const T* p) noexcept {
    for (;;) {
      const auto i = static_cast<std::size_t>(p - base_);
      if (i < 64) {
        const std::uint64_t m = Stop::mask(window_) >> i;
        if (m != 0) return p + lowest_bit(m);
        p = base_ + 64;
      }
      base_ += 64;
      window_ = Classify::window(base_, static_cast<unsigned>(p - base_));
    }
  }

 private:
  const T* base_;
  utf7::Window window_;
};

// n direct units (all below 0x80) at src to n bytes at dst; stores exactly
// dst[0..n), with overlapping blocks for the last part.
inline void narrow_units(u8* dst, const u16* src, std::size_t n) noexcept {
  const auto eight = [](const u16* s) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    return _mm_packus_epi16(v, v);
  };
  if (n >= 16) {
    for (std::size_t i = 0;; i += 16) {
      if (i + 16 > n) i = n - 16;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_packus_epi16(
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8))));
      if (i + 16 == n) return;
    }
  }
  if (n >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), eight(src));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n - 8), eight(src + n - 8));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<u8>(src[i]);
}

// n bytes at src to n units at dst; stores exactly dst[0..n).
inline void widen_bytes(u16* dst, const u8* src, std::size_t n) noexcept {
  const __m128i zero = _mm_setzero_si128();
  if (n >= 16) {
    for (std::size_t i = 0;; i += 16) {
      if (i + 16 > n) i = n - 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8),
                       _mm_unpackhi_epi8(v, zero));
      if (i + 16 == n) return;
    }
  }
  if (n >= 8) {
    const auto eight = [&](const u8* s) {
      return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), eight(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8), eight(src + n - 8));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

// n single-unit pieces taken from src, stored with one block when they fit.
template <typename S, typename Src, typename Copy>
inline bool put_direct(S& sink, const Src* src, std::size_t n,
                       Copy copy) noexcept {
  if constexpr (S::measuring) {
    sink.add(n);
    return true;
  } else if (auto* dst = sink.reserve(n)) {
    copy(dst, src, n);
    sink.commit(n);
    return true;
  } else {
    return sink.put_run(src, n);
  }
}

// The copies of direct characters and the runs, by instruction set.
template <int kIsa>
inline void narrow(u8* dst, const u16* src, std::size_t n) noexcept {
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kIsa == kAvx512) {
    utf7::narrow_avx512(dst, src, n);
    return;
  }
#endif
  narrow_units(dst, src, n);
}
template <int kIsa>
inline void widen(u16* dst, const u8* src, std::size_t n) noexcept {
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kIsa == kAvx512) {
    utf7::widen_avx512(dst, src, n);
    return;
  }
#endif
  widen_bytes(dst, src, n);
}

#if defined(ZENKODE_UTF7_WIDE)
// Whether a pass over the window (see encode_window_avx512) from position
// `first` may pay: when at least 3 runs (or lone '+') come before the
// first run of 4 units or more (prose). Cheap, as most calls say no.
inline bool short_runs_ahead(const utf7::Window& w, unsigned first) noexcept {
  const std::uint64_t other = ~w.direct & text_positions(w, first);
  const std::uint64_t long_runs = other & (other >> 1) & (other >> 2) & (other >> 3);
  std::uint64_t starts = other & ~(other << 1) & (long_runs ^ (long_runs - 1));
  starts &= starts - 1;
  starts &= starts - 1;
  return starts != 0;
}
#endif

// kWindowPass: whether short runs may go a window at a time (AVX-512,
// strict). Only texts that start like markup get the loop with it: in
// prose the pass seldom applies, and its mere presence in the loop costs
// prose about a tenth of its speed.
template <bool kStrict, int kIsa, bool kWindowPass, typename S>
i32 utf16_to_utf7_windows(S& sink, const u16* p) noexcept {
  WindowScanner<UnitClassifier<kStrict, kIsa>, u16> scan(p);
  for (;;) {
    const u16* q = scan.template find<NotDirect>(p);
    if (q != p && !put_direct(sink, p, static_cast<std::size_t>(q - p),
                              narrow<kIsa>)) {
      return sink.finish();
    }
    if (*q == 0) return sink.finish();
    if (*q == '+') {
      if (!sink.put(u8{'+'}, u8{'-'})) return sink.finish();
      p = q + 1;
      continue;
    }
    // A run of units that are not direct; a '+' inside is encoded with it.
    p = scan.template find<DirectOrEnd>(q + 1);
    if (!put_encoded<kIsa>(sink, q, static_cast<std::size_t>(p - q))) {
      return S::fail();
    }
#if defined(ZENKODE_UTF7_WIDE)
    // Text where runs are short and frequent (markup in strict mode) goes
    // a window at a time, tried after a short run when the window holds
    // more of them, so that prose pays little for it.
    if constexpr (kWindowPass) {
      const utf7::Window& w = scan.window();
      const u16* base = scan.base();
      const auto first = static_cast<std::size_t>(p - base);
      if (p - q <= 3 && first < 64 &&
          short_runs_ahead(w, static_cast<unsigned>(first))) {
        // Only the block and the masks go to the kernel: the sink's state
        // stays in this function.
        if (u8* dst = sink.reserve(utf7::kWindowPieces)) {
          const u16* next = nullptr;
          const std::size_t written = utf7::encode_window_avx512(
              dst, base, w.direct, w.sign, w.end,
              static_cast<unsigned>(first), &next);
          if (written != 0) {
            sink.commit(written);
            p = next;
          }
        }
      }
    }
#endif
  }
}

inline unsigned popcount64(std::uint64_t m) noexcept {
  m = m - ((m >> 1) & 0x5555555555555555u);
  m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
  m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((m * 0x0101010101010101u) >> 56);
}

// The measuring pass of the encoder, counted from the windows' masks
// without walking the text piece by piece: every direct unit is one byte,
// a '+' outside a run two, and a run of n units encoded_length(n). A '+'
// belongs to a run when a chain of '+' follows a unit that must be
// encoded (or a run from the window before): the carry of an addition
// marks such chains. Only the runs' lengths need a step per run.
template <typename Classify>
i32 measure_utf16_to_utf7(const u16* p) noexcept {
  const u16* base = window_base<Classify>(p);
  auto first = static_cast<unsigned>(p - base);
  std::uint64_t count = 0;
  bool in_run = false;           // the unit before the window is in a run
  std::uint64_t run_length = 0;  // of that run so far
  for (;; base += 64, first = 0) {
    const utf7::Window w = Classify::window(base, first);
    const std::uint64_t end = w.end;
    const std::uint64_t in = text_positions(w, first);
    const std::uint64_t direct = w.direct & in;
    const std::uint64_t plus = w.sign & in;
    if (!in_run && direct == in) {  // no run here
      count += popcount64(in);
      if (end != 0) return static_cast<i32>(count);
      continue;
    }
    const std::uint64_t encoded = in & ~direct & ~plus;
    const std::uint64_t carry = in_run ? std::uint64_t{1} << first : 0;
    const std::uint64_t seeds = plus & ((encoded << 1) | carry);
    const std::uint64_t run = encoded | (((plus + seeds) ^ plus) & plus);
    count += popcount64(direct) + 2 * popcount64(plus & ~run);
    std::uint64_t starts = run & ~((run << 1) | carry);
    std::uint64_t ends = run & ~(run >> 1);
    if (end == 0) ends &= ~(std::uint64_t{1} << 63);  // goes on
    if (in_run) {
      if ((run & carry) == 0) {
        count += encoded_length(run_length);
      } else if (ends == 0) {
        run_length += 64 - first;  // the whole window
        continue;
      } else {
        count += encoded_length(run_length + lowest_bit(ends) - first + 1);
        ends &= ends - 1;
      }
      in_run = false;
    }
    // Many runs (markup): those of 1 to 3 units are counted at once, a
    // start with the end of its run 0, 1 or 2 units on (the middle unit
    // of 3 in the run); the rest one by one.
    std::uint64_t more = starts & (starts - 1);
    more &= more - 1;
    if ((more & (more - 1)) != 0) {
      const std::uint64_t one = starts & ends;
      const std::uint64_t two = starts & (ends >> 1);
      const std::uint64_t three = starts & (ends >> 2) & (run >> 1);
      count += encoded_length(1) * popcount64(one) +
               encoded_length(2) * popcount64(two) +
               encoded_length(3) * popcount64(three);
      starts &= ~(one | two | three);
      ends &= ~(one | (two << 1) | (three << 2));
    }
    for (; ends != 0; ends &= ends - 1, starts &= starts - 1) {
      count += encoded_length(lowest_bit(ends) - lowest_bit(starts) + 1);
    }
    if (starts != 0) {
      in_run = true;
      run_length = 64 - lowest_bit(starts);
    }
    if (end != 0) return static_cast<i32>(count);
  }
}

template <bool kStrict, int kIsa>
i32 utf16_to_utf7_at(u8* out, const u16* in, u32 size) noexcept {
  if (out == nullptr) {
    return measure_utf16_to_utf7<UnitClassifier<kStrict, kIsa>>(in);
  }
  WriteSink<u8> sink(out, size);
#if defined(ZENKODE_UTF7_WIDE)
  if constexpr (kStrict && kIsa == kAvx512) {
    const WindowScanner<UnitClassifier<kStrict, kIsa>, u16> first(in);
    if (short_runs_ahead(first.window(),
                         static_cast<unsigned>(in - first.base()))) {
      return utf16_to_utf7_windows<kStrict, kIsa, true>(sink, in);
    }
  }
#endif
  return utf16_to_utf7_windows<kStrict, kIsa, false>(sink, in);
}

template <int kIsa, typename S>
i32 utf7_to_unicode_windows(S& sink, const u8* p) noexcept {
  WindowScanner<ByteClassifier<kIsa>, u8> scan(p);
  for (;;) {
    const u8* q = scan.template find<NotDirect>(p);
    if (q != p && !put_direct(sink, p, static_cast<std::size_t>(q - p),
                              widen<kIsa>)) {
      return sink.finish_strict();
    }
    if (*q == 0) return sink.finish_strict();
    if (*q != '+') return S::fail();
    if (q[1] == '-') {
      if (!put_decoded<kIsa>(sink, q, true, 0)) return S::fail();
      p = q + 2;
      continue;
    }
    const u8* r = scan.template find<NotDigit>(q + 1);
    if (!put_decoded<kIsa>(sink, q, false,
                            static_cast<std::size_t>(r - (q + 1)))) {
      return S::fail();
    }
    p = r + (*r == '-' ? 1 : 0);
  }
}
// The measuring pass of the decoder from the windows' masks. In each chain
// of base64 digits the first '+' opens a run (the digits before it are
// direct characters, as is everything else outside the chains), and the
// rest of the chain is the run's digits; a '-' right after such a chain
// is absorbed. A byte that is neither direct nor a digit refuses the text.
// Only the runs' lengths need a step per run.
constexpr std::uint64_t decoded_units(std::uint64_t d, bool minus) noexcept {
  return d == 0 ? (minus ? 1 : 0) : (d - d / 4) / 2;
}

template <typename Classify>
i32 measure_utf7_to_unicode(const u8* p) noexcept {
  const u8* base = window_base<Classify>(p);
  auto first = static_cast<unsigned>(p - base);
  std::uint64_t count = 0;
  bool in_run = false;           // the byte before the window is in a run
  std::uint64_t run_digits = 0;  // of that run so far
  for (;; base += 64, first = 0) {
    const utf7::Window w = Classify::window(base, first);
    const std::uint64_t end = w.end;
    const std::uint64_t in = text_positions(w, first);
    const std::uint64_t direct = w.direct & in;
    const std::uint64_t chain = w.digit & in;
    const std::uint64_t minus = w.sign & in;
    if ((in & ~direct & ~chain) != 0) return -1;
    const std::uint64_t plus = chain & ~direct;
    if (!in_run && plus == 0) {  // no run here: all direct
      count += popcount64(in);
      if (end != 0) return static_cast<i32>(count);
      continue;
    }
    const std::uint64_t at_first = std::uint64_t{1} << first;
    std::uint64_t absorbed = 0;
    std::uint64_t carried = 0;  // the first byte, going on with a run
    if (in_run) {
      if ((chain & at_first) != 0) {
        carried = at_first;
      } else {
        count += decoded_units(run_digits, (minus & at_first) != 0);
        absorbed = minus & at_first;
        in_run = false;
      }
    }
    const std::uint64_t others = chain & ~plus;
    const std::uint64_t starts = chain & ~(chain << 1) & ~carried;
    const std::uint64_t lead =
        ((others + (starts & others)) ^ others) & others;  // before a '+'
    std::uint64_t openers = plus & ((lead << 1) | starts);
    const std::uint64_t run = ((chain + openers + carried) ^ chain) & chain;
    std::uint64_t ends = run & ~(run >> 1);
    if (end == 0) ends &= ~(std::uint64_t{1} << 63);  // may go on
    absorbed |= (ends << 1) & minus;
    count += popcount64(direct & ~run & ~absorbed);
    if (carried != 0) {
      if (ends == 0) {
        run_digits += 64 - first;  // the whole window
        continue;
      }
      const unsigned e = lowest_bit(ends);
      count += decoded_units(run_digits + e - first + 1,
                             ((minus >> e) & 2) != 0);
      ends &= ends - 1;
      in_run = false;
    }
    for (; ends != 0; ends &= ends - 1, openers &= openers - 1) {
      const unsigned e = lowest_bit(ends);
      count += decoded_units(e - lowest_bit(openers), ((minus >> e) & 2) != 0);
    }
    if (openers != 0) {
      in_run = true;
      run_digits = 63 - lowest_bit(openers);
    }
    if (end != 0) return static_cast<i32>(count);
  }
}

template <int kIsa>
i32 utf7_to_unicode_at(u16* out, const u8* in, u32 size) noexcept {
  if (out == nullptr) return measure_utf7_to_unicode<ByteClassifier<kIsa>>(in);
  WriteSink<u16> sink(out, size);
  return utf7_to_unicode_windows<kIsa>(sink, in);
}

#endif  // ZENKODE_SSE2

}  // namespace

// size below 2 fails without a special case: the '+' alone already reaches
// the end of such a buffer.
i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n, [[maybe_unused]] Isa isa) noexcept {
  Sink<u8> sink(out, size);
  // A cut run ends here, without '-' and terminator.
  if (!sink.put({'+'})) return sink.finish_strict();
  u32 bits = 0;  // the low `pending` bits are not written yet
  int pending = 0;
  for (i32 i = 0; i < n; ++i) {
    bits = bits << 16 | units[i];
    pending += 16;
    while (pending >= 6) {
      pending -= 6;
      if (!sink.put({base64_digit(bits >> pending)})) {
        return sink.finish_strict();
      }
    }
  }
  if (pending > 0 && !sink.put({base64_digit(bits << (6 - pending))})) {
    return sink.finish_strict();
  }
  sink.put({'-'});
  return sink.finish_strict();
}

i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict, [[maybe_unused]] Isa isa) noexcept {
  // Only the low byte of the flag counts.
  const bool encode_optional = (strict & 0xFF) != 0;
#if defined(ZENKODE_SSE2)
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) == 0) {
    const int wide = (isa >= Isa::avx512) ? kAvx512 : (isa >= Isa::avx2) ? kAvx2 : kBase;
    if (encode_optional) {
      return wide == kAvx512 ? utf16_to_utf7_at<true, kAvx512>(out, in, size)
             : wide == kAvx2 ? utf16_to_utf7_at<true, kAvx2>(out, in, size)
                            : utf16_to_utf7_at<true, kBase>(out, in, size);
    }
    return wide == kAvx512 ? utf16_to_utf7_at<false, kAvx512>(out, in, size)
           : wide == kAvx2 ? utf16_to_utf7_at<false, kAvx2>(out, in, size)
                          : utf16_to_utf7_at<false, kBase>(out, in, size);
  }
#endif
  return with_sink(out, size, [&](auto& sink) {
    return encode_optional ? utf16_to_utf7_with<true>(sink, in)
                           : utf16_to_utf7_with<false>(sink, in);
  });
}

i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed, [[maybe_unused]] Isa isa) noexcept {
  Sink<u16> sink(out, size);
  i32 used = 0;
  if (in[0] == '+') {
    if (in[1] == '-') {
      sink.put({'+'});
      used = 2;
    } else {
      used = decode_run(sink, in);
    }
  }
  if (consumed != nullptr) *consumed = used;
  return sink.finish();
}

i32 utf7_to_unicode(u16* out, const u8* in, u32 size, [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  const int wide = (isa >= Isa::avx512) ? kAvx512 : (isa >= Isa::avx2) ? kAvx2 : kBase;
  return wide == kAvx512 ? utf7_to_unicode_at<kAvx512>(out, in, size)
         : wide == kAvx2 ? utf7_to_unicode_at<kAvx2>(out, in, size)
                        : utf7_to_unicode_at<kBase>(out, in, size);
#else
  return with_sink(out, size,
                   [&](auto& sink) { return utf7_to_unicode_with(sink, in); });
#endif
}

}  // namespace zenkode::ZENKODE_TIER
