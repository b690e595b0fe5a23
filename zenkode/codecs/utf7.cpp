// UTF-7 (RFC 2152) to and from UCS-2.
//
// The encoder writes every run closed by '-', fills the last digit of a run
// with zero bits and keeps '@' direct also in strict mode. The decoder is
// lenient inside a run (leftover bits and an odd byte are dropped, a '+'
// followed by neither base64 nor '-' vanishes) but refuses, outside a run,
// every byte that UTF-7 does not allow there.
//
// The outer converters hand each base64 run to the inner routine (the one
// behind _utf7encode and _utf7decode) with the room that is left, through
// the sink's room(), room_size() and advance(), so the inner routine does
// the capacity check for the run; that is what makes the end of a cut run
// differ from the ordinary buffer rule (see zenkode.h). The inner routine
// writes a run that fits at once, with the tier's base64 writers, and goes
// digit by digit only through a run it cuts.
//
// The outer loops are written once, over a scanner that finds where runs
// end: unit by unit (16 bytes at a time with SSE2, engine/scan.h), or on
// the vector tiers window by window, each window of 64 units or bytes
// classified at once into bit masks, so that a short run costs a bit scan.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zenkode/engine/isa.h"
#include "zenkode/engine/scan.h"
#include "zenkode/engine/sink.h"
#include "zenkode/engine/tier.h"
#include "zenkode/internal.h"
#include "zenkode/tables/tables.h"
#include "zenkode/x86/utf7.h"

namespace zenkode::ZENKODE_TIER {
namespace {

// Classes of utf7_class_table.
constexpr u8 kMustEncode = 0;
constexpr u8 kDirect = 1;
constexpr u8 kOptionalDirect = 2;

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

// The tier the loops of this compilation run below avx2: sse where it has
// SSE2, else portable.
#if defined(ZENKODE_SSE2)
constexpr Isa kBase = Isa::sse;
#else
constexpr Isa kBase = Isa::portable;
#endif

constexpr bool is_direct(u32 unit, bool strict) noexcept {
  const u8 c = utf7_class(unit);
  return c == kDirect || (c == kOptionalDirect && !strict);
}

// Bytes of an encoded run of n units: '+', the digits, '-'.
constexpr std::size_t encoded_length(std::size_t n) noexcept {
  return 2 + (16 * n + 5) / 6;
}

// Units of a run of d base64 digits: a byte for each digit but every
// fourth, a unit for each two bytes.
constexpr std::size_t decoded_units(std::size_t d) noexcept {
  return (d - d / 4) / 2;
}

// ---------------------------------------------------------------------------
// Base64 of whole runs.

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

// Writes the run of n >= 1 units at units as '+', base64 digits and '-'
// at dst, encoded_length(n) bytes exactly: every three units are 48 bits,
// eight digits, stored at once (with AVX2, twelve units to 32 digits
// first; with AVX-512 the whole run with masked loads and stores).
template <Isa kIsa>
inline void encode_run(u8* dst, const u16* units, std::size_t n) noexcept {
#if defined(ZENKODE_SSE2)
  if constexpr (kIsa >= Isa::avx512) {
    utf7::encode_run_avx512(dst, units, n);
    return;
  }
#endif
  *dst++ = '+';
  std::size_t i = 0;
#if defined(ZENKODE_SSE2)
  if constexpr (kIsa == Isa::avx2) {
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
  *dst = '-';
}

#if defined(ZENKODE_SSE2)
// Sixteen base64 digits (all valid) to the six units they spell: units
// 0-2 in the low 8 bytes and 3-5 in the high 8 bytes, each followed by a
// unit of no meaning.
inline __m128i decode_16_digits(__m128i b) noexcept {
  const auto in = [](__m128i v, char first, char last) {
    return _mm_and_si128(
        _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
        _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
  };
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
#endif

// Decodes d base64 digits into units = decoded_units(d) of them: the bit
// string of the digits, cut into 16-bit units, the last one filled up
// with zero bits where the digits end one byte into it. 32 or 16 digits at
// a time with AVX2, sixteen with SSE2, then eight (three units), then one
// digit at a time; the whole run at once with AVX-512. Below AVX-512 it
// may also store dst[units], with no meaning.
template <Isa kIsa>
inline void decode_digits(u16* dst, const u8* digits, std::size_t d,
                          std::size_t units) noexcept {
  std::size_t i = 0;
  std::size_t k = 0;
#if defined(ZENKODE_SSE2)
  if constexpr (kIsa >= Isa::avx512) {
    utf7::decode_run_avx512(dst, digits, d, units);
    return;
  }
  if constexpr (kIsa == Isa::avx2) {
    if (d >= 16) {
      i = utf7::decode_digits_avx2(dst, digits, d);
      k = i / 16 * 6;
    }
  }
  // Sixteen digits (six units) at a time. Each block also stores a unit
  // of no meaning after its six, which the next unit overwrites.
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

// ---------------------------------------------------------------------------
// The inner routines: one run, checked against the room by themselves.

// Decodes the base64 digits after the '+' at run[0] into the sink, up to and
// including a closing '-', and returns the bytes used, the '+' included.
//
// Each digit is combined with the value of the byte after it (zero when that
// byte is not base64), so a byte is yielded by every digit but the fourth of
// each group of four, and a run that ends after 2, 5 or 7 digits still
// completes a last unit from zero bits ("+AB-" gives U+0010). Only a digit's
// successor is looked at, and a digit is never the terminator, so nothing
// past the terminator is read.
template <typename S>
[[gnu::noinline]] i32 decode_run(S& sink, const u8* run) noexcept {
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
        if (!sink.put(static_cast<u16>(high << 8 | byte))) break;
      }
    }
    ++used;
    phase = (phase + 1) & 3;
  }
  return used;
}

// The inner routines are written over the sink like the converters: the
// exported ones run them with with_sink(), the outer converters with
// room_sink(), a sink of their own pass over the room they leave.
template <typename S>
inline S room_sink(S& outer) noexcept {
  if constexpr (S::measuring) {
    return S{};
  } else {
    return S(outer.room(), outer.room_size());
  }
}

// Writes the run of n units at units digit by digit, cut where the room
// ends (see encode_nested). Kept out of line: it runs at most once a
// conversion, and the loops keep the common way small.
template <typename S>
[[gnu::noinline]] i32 encode_cut(S& sink, const u16* units,
                                 std::size_t n) noexcept {
  if (!sink.put(u8{'+'})) return sink.finish_strict();
  u32 bits = 0;  // the low `pending` bits are not written yet
  int pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bits = bits << 16 | units[i];
    pending += 16;
    while (pending >= 6) {
      pending -= 6;
      if (!sink.put(base64_digit(bits >> pending))) {
        return sink.finish_strict();
      }
    }
  }
  if (pending > 0 && !sink.put(base64_digit(bits << (6 - pending)))) {
    return sink.finish_strict();
  }
  sink.put(u8{'-'});
  return sink.finish_strict();
}

// Writes the run of n units at units as '+', digits and '-' and returns
// the bytes written, by the strict rule (finish_strict): a run that does
// not fit keeps the '+' and the digits that fitted, with no '-' and no
// terminator. A size below 2 fails without a special case: the '+' alone
// already reaches the end of such a buffer.
template <Isa kIsa, typename S>
inline i32 encode_nested(S& sink, const u16* units, std::size_t n) noexcept {
  const u16* const end = units + n;
  const std::size_t length = encoded_length(n);
  // The whole run at once where it fits.
  const auto convert = [&](const u16* in, u8* dst, std::size_t capacity) {
    if (length > capacity) return Step<u16>{in, 0};
    encode_run<kIsa>(dst, in, n);
    return Step<u16>{end, length};
  };
  const auto count = [&](const u16*) { return Step<u16>{end, length}; };
  if (n != 0 && sink.kernel(units, convert, count) == end) {
    return sink.finish_strict();
  }
  return encode_cut(sink, units, n);
}

// Decodes the sequence at the '+' at run: "+-" (a '+'), or the d base64
// digits after it; a '-' after the digits is used up. Returns the units by
// the ordinary rule (finish) and sets *used to the bytes used, the '+'
// included (in a cut run, up to the unit that did not fit).
template <Isa kIsa, typename S>
inline i32 decode_nested(S& sink, const u8* run, std::size_t d,
                         i32* used) noexcept {
  if (d == 0) {
    *used = 1;
    if (run[1] == '-') {
      *used = 2;
      sink.put(u16{'+'});
    }
    return sink.finish();
  }
  const u8* const end = run + 1 + d;
  const std::size_t units = decoded_units(d);
  // The whole run at once where it fits, and the place after it too,
  // which decode_digits may store.
  const auto convert = [&](const u8* in, u16* dst, std::size_t capacity) {
    if (units >= capacity) return Step<u8>{in, 0};
    decode_digits<kIsa>(dst, in, d, units);
    return Step<u8>{end, units};
  };
  const auto count = [&](const u8*) { return Step<u8>{end, units}; };
  if (sink.kernel(run + 1, convert, count) == end) {
    *used = static_cast<i32>(1 + d) + (*end == '-' ? 1 : 0);
  } else {
    *used = decode_run(sink, run);
  }
  return sink.finish();
}

// ---------------------------------------------------------------------------
// Finding the ends of runs.

#if defined(ZENKODE_SSE2)
// Bit pairs set where a 16-bit unit lies in first..last.
inline unsigned units_in(__m128i v, u16 first, u16 last) noexcept {
  const __m128i above = _mm_subs_epu16(
      _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(first))),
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
         units_in(v, ',', ':') | units_in(v, '?', 'Z') | units_in(v, 'a', 'z') |
         line_units(v);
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

// Finds the ends of runs unit by unit (engine/scan.h): DirectStop ends a
// run of direct characters, RunStop a base64 run.
template <typename T, typename DirectStop, typename RunStop>
struct PlainScanner {
  explicit PlainScanner(const T*) noexcept {}
  static const T* direct_end(const T* p) noexcept {
    return p + scan::until<DirectStop>(p);
  }
  static const T* run_end(const T* p) noexcept {
    return p + scan::until<RunStop>(p);
  }
};

#if defined(ZENKODE_SSE2)
// The same from windows of 64 units or bytes, classified at once (with
// SSE2 here, or by the kernels of x86/utf7.h); one bit scan finds the end
// of a run within a window. Used where the text is aligned to its units
// (always for bytes).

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
  return static_cast<unsigned>(_mm_movemask_epi8(
             _mm_packs_epi16(_mm_cmpeq_epi16(v, zero), zero))) &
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
      const __m128i a =
          _mm_load_si128(reinterpret_cast<const __m128i*>(base + c));
      std::uint64_t zero =
          static_cast<std::uint64_t>(zero_units(a)) << c & live;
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
      const __m128i x =
          _mm_load_si128(reinterpret_cast<const __m128i*>(base + c));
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
template <bool kStrict, Isa kIsa>
using UnitClassifier =
    std::conditional_t<kIsa >= Isa::avx512, UnitsAvx512<kStrict>,
                       std::conditional_t<kIsa >= Isa::avx2, UnitsAvx2<kStrict>,
                                          UnitsSse2<kStrict>>>;
template <Isa kIsa>
using ByteClassifier = std::conditional_t<
    kIsa >= Isa::avx512, BytesAvx512,
    std::conditional_t<kIsa >= Isa::avx2, BytesAvx2, BytesSse2>>;

// The stops of the runs within a window.
struct NotDirect {  // ends a run of direct characters
  static std::uint64_t mask(const utf7::Window& w) noexcept {
    return ~w.direct;
  }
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

// Walks a text window by window; the windows start at 32-byte (64-byte
// with AVX-512) boundaries, so every block read lies in an aligned block
// of that size that holds a unit at or before the terminator. RunStop
// ends a base64 run.
template <typename Classify, typename T, typename RunStop>
class WindowScanner {
 public:
  explicit WindowScanner(const T* p) noexcept
      : base_(window_base<Classify>(p)),
        window_(Classify::window(base_, static_cast<unsigned>(p - base_))) {}

  const T* direct_end(const T* p) noexcept { return find<NotDirect>(p); }
  const T* run_end(const T* p) noexcept { return find<RunStop>(p); }

 private:
  // The first position at or after p that ends a run by Stop.
  template <typename Stop>
  const T* find(const T* p) noexcept {
    for (;;) {
      const auto i = static_cast<std::size_t>(p - base_);
      if (i < 64) {
        const std::uint64_t m = Stop::mask(window_) >> i;
        if (m != 0) return p + bits::first_bit(m);
        p = base_ + 64;
      }
      base_ += 64;
      window_ = Classify::window(base_, static_cast<unsigned>(p - base_));
    }
  }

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
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(dst + i),
          _mm_packus_epi16(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8))));
      if (i + 16 == n) return;
    }
  }
  if (n >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), eight(src));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n - 8),
                     eight(src + n - 8));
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
    const auto eight = [&](const u8* s) {
      return _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), eight(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8),
                     eight(src + n - 8));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
}

#endif  // ZENKODE_SSE2

// The copies of direct characters, by tier: n >= 1 units or bytes, stored
// exactly at dst[0..n).
template <Isa kIsa>
inline void narrow(u8* dst, const u16* src, std::size_t n) noexcept {
#if defined(ZENKODE_SSE2)
  if constexpr (kIsa >= Isa::avx512) {
    utf7::narrow_avx512(dst, src, n);
  } else {
    narrow_units(dst, src, n);
  }
#else
  copy_units(dst, src, n);
#endif
}
template <Isa kIsa>
inline void widen(u16* dst, const u8* src, std::size_t n) noexcept {
#if defined(ZENKODE_SSE2)
  if constexpr (kIsa >= Isa::avx512) {
    utf7::widen_avx512(dst, src, n);
  } else {
    widen_bytes(dst, src, n);
  }
#else
  copy_units(dst, src, n);
#endif
}

// The scanners of each tier, for UCS-2 aligned to its units and for bytes.
#if defined(ZENKODE_SSE2)
template <bool kStrict, Isa kIsa>
using UnitScanner =
    WindowScanner<UnitClassifier<kStrict, kIsa>, u16, DirectOrEnd>;
template <Isa kIsa>
using ByteScanner = WindowScanner<ByteClassifier<kIsa>, u8, NotDigit>;
#else
template <bool kStrict, Isa kIsa>
using UnitScanner =
    PlainScanner<u16, DirectRunStop<kStrict>, EncodedRunStop<kStrict>>;
template <Isa kIsa>
using ByteScanner = PlainScanner<u8, DirectByteStop, Base64Stop>;
#endif

// ---------------------------------------------------------------------------
// The string converters, one loop each for both passes.

// Passes on the n >= 1 direct characters at p: as one block where they
// fit, the rest one by one by the ordinary rule.
template <Isa kIsa, typename S, typename Src>
inline bool put_direct(S& sink, const Src* p, std::size_t n) noexcept {
  const Src* const end = p + n;
  const auto convert = [&](const Src* in, auto* dst, std::size_t capacity) {
    const std::size_t k = n < capacity ? n : capacity;
    if constexpr (sizeof(Src) == 2) {
      narrow<kIsa>(dst, in, k);
    } else {
      widen<kIsa>(dst, in, k);
    }
    return Step<Src>{in + k, k};
  };
  const auto count = [&](const Src*) { return Step<Src>{end, n}; };
  const Src* q = sink.kernel(p, convert, count);
  return q == end || sink.put_run(q, static_cast<std::size_t>(end - q));
}

template <bool kStrict, Isa kIsa, typename Scanner, typename S>
i32 encode_text(S& sink, const u16* p) noexcept {
  Scanner scan(p);
  for (;;) {
    const u16* q = scan.direct_end(p);
    if (q != p && !put_direct<kIsa>(sink, p, static_cast<std::size_t>(q - p))) {
      return sink.finish();
    }
    if (*q == 0) return sink.finish();
    if (*q == '+') {
      if (!sink.put(u8{'+'}, u8{'-'})) return sink.finish();
      p = q + 1;
      continue;
    }
    // A run of units that are not direct; a '+' inside is encoded with it.
    p = scan.run_end(q + 1);
    S run_sink = room_sink(sink);
    const i32 written =
        encode_nested<kIsa>(run_sink, q, static_cast<std::size_t>(p - q));
    if (written < 0) return S::fail();
    sink.advance(static_cast<u32>(written));
  }
}

template <bool kStrict, typename S>
i32 encode_on(S& sink, const u16* in, [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) == 0) {
    if (isa >= Isa::avx512) {
      return encode_text<kStrict, Isa::avx512,
                         UnitScanner<kStrict, Isa::avx512>>(sink, in);
    }
    if (isa >= Isa::avx2) {
      return encode_text<kStrict, Isa::avx2, UnitScanner<kStrict, Isa::avx2>>(
          sink, in);
    }
    return encode_text<kStrict, Isa::sse, UnitScanner<kStrict, Isa::sse>>(sink,
                                                                          in);
  }
#endif
  // Units that straddle the windows: found one by one.
  return encode_text<
      kStrict, kBase,
      PlainScanner<u16, DirectRunStop<kStrict>, EncodedRunStop<kStrict>>>(sink,
                                                                          in);
}

template <Isa kIsa, typename S>
i32 decode_text(S& sink, const u8* p) noexcept {
  ByteScanner<kIsa> scan(p);
  for (;;) {
    const u8* q = scan.direct_end(p);
    if (q != p && !put_direct<kIsa>(sink, p, static_cast<std::size_t>(q - p))) {
      return sink.finish_strict();
    }
    if (*q == 0) return sink.finish_strict();
    // Bytes that may only appear inside a run refuse the whole text, in
    // both passes alike.
    if (*q != '+') return S::fail();
    // '+-' stands for '+'; otherwise the digits up to a byte that is not
    // base64, and a '-' there is used up.
    const u8* r = scan.run_end(q + 1);
    i32 used = 0;
    S run_sink = room_sink(sink);
    const i32 units = decode_nested<kIsa>(
        run_sink, q, static_cast<std::size_t>(r - (q + 1)), &used);
    if (units < 0) return S::fail();
    sink.advance(static_cast<u32>(units));
    p = q + used;
  }
}

}  // namespace

i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n,
                [[maybe_unused]] Isa isa) noexcept {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  return with_sink(out, size, [&](auto& sink) {
#if defined(ZENKODE_SSE2)
    if (isa >= Isa::avx512)
      return encode_nested<Isa::avx512>(sink, units, count);
    if (isa >= Isa::avx2) return encode_nested<Isa::avx2>(sink, units, count);
#endif
    return encode_nested<kBase>(sink, units, count);
  });
}

i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict,
                  Isa isa) noexcept {
  // Only the low byte of the flag counts.
  const bool encode_optional = (strict & 0xFF) != 0;
  return with_sink(out, size, [&](auto& sink) {
    return encode_optional ? encode_on<true>(sink, in, isa)
                           : encode_on<false>(sink, in, isa);
  });
}

i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed,
                [[maybe_unused]] Isa isa) noexcept {
  i32 used = 0;
  const i32 units = with_sink(out, size, [&](auto& sink) {
    if (in[0] != '+') return sink.finish();
    const std::size_t d = scan::until<Base64Stop>(in + 1);
#if defined(ZENKODE_SSE2)
    if (isa >= Isa::avx512)
      return decode_nested<Isa::avx512>(sink, in, d, &used);
    if (isa >= Isa::avx2) return decode_nested<Isa::avx2>(sink, in, d, &used);
#endif
    return decode_nested<kBase>(sink, in, d, &used);
  });
  if (consumed != nullptr) *consumed = used;
  return units;
}

i32 utf7_to_unicode(u16* out, const u8* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
  return with_sink(out, size, [&](auto& sink) {
#if defined(ZENKODE_SSE2)
    if (isa >= Isa::avx512) return decode_text<Isa::avx512>(sink, in);
    if (isa >= Isa::avx2) return decode_text<Isa::avx2>(sink, in);
#endif
    return decode_text<kBase>(sink, in);
  });
}

}  // namespace zenkode::ZENKODE_TIER
