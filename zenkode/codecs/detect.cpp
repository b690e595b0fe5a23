// Guessing the encoding of a byte text in one pass.
//
// Every candidate gathers evidence at once: counts of byte pairs that look
// like Shift_JIS, EUC-JP or a three-byte UTF-8 sequence, JIS escape
// sequences, UCS-2 line breaks, and whether every '+' run would be valid
// UTF-7. A fixed order of rules then picks the answer.
//
// Position i is looked at as the first byte of the pair (i, i+1) for i up
// to length - 2, so the last byte is only ever a second byte. The escape and
// UTF-8 tests look up to two bytes further; each comparison is made only
// when the one before it held, and a 0x00 fails all of them, so a text
// terminated at position length - 1 or later is never read past its
// terminator.
//
// The scan spends nearly all its time in one of three situations. Before
// the first byte above 0x7F (the 7-bit stretch) a position only counts a
// JIS designation, unless it is NUL, 8-bit or '+'. Past the first byte
// above 0x80 (so the UTF-7 test and the escape count have stopped) and
// before any NUL (the settled stretch) only the pair tests and the odd-high
// flag are left. Past the first NUL (the UCS-2 stretch) only the UCS-2 line
// breaks count, and a U+0000 unit or an odd-high byte ends the scan.
//
// On the sse tier the settled stretch goes 64 positions at a time, with
// the skips worked out on bit masks (zenkode/x86/detect.h), and the other
// two 16 at a time. The last few positions of the settled stretch, where
// the 64-position kernel stops, go in blocks of 16 too: SSE2 classifies
// every position (UTF-8 triple, Shift_JIS pair, EUC pair) and a table,
// built at compile time from the same steps, moves the skip counters and
// the three counts on two positions per read. Everything else runs through
// the plain steps.
//
// On the avx2 and avx512 tiers all three stretches go 64 positions at a
// time first, with AVX2 or AVX-512; the SSE2 blocks and the plain steps
// then take the rest.
//
// The portable tier has no vectors but 64-bit words. The settled stretch
// goes 64 positions at a time on the same bit masks as the kernels, the
// masks gathered from a byte table, and its last few positions eight at a
// time through the pair table; words pass over 7-bit stretches without '+'
// (counting designations on the way), and the UCS-2 stretch goes a code
// unit at a time.
//
// Every bound on a position is written as the bytes left from it,
// length - i >= n, with i never past length: as i + n <= length it would
// overflow for a length within n of INT32_MAX and let a block read past
// the text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/x86/detect.h"
#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"
#include "zenkode/tables/tables.h"
#include "zenkode/zenkode.h"

namespace zenkode::ZENKODE_TIER {
namespace {

constexpr u8 kEsc = 0x1B;

constexpr bool is_base64(u8 b) noexcept {
  return b < 0x80 && tables::base64_value_table[b] != 0xFF;
}

// ESC $ @, ESC $ B, ESC $ ( O and ESC $ ( P: the designations of the JIS
// double-byte sets. The ASCII and Roman returns and plane 2 of 2004 (Q)
// are no evidence.
constexpr bool is_jis_designation(const u8* p) noexcept {
  if (p[0] != kEsc || p[1] != '$') return false;
  if (p[2] == '@' || p[2] == 'B') return true;
  return p[2] == '(' && (p[3] == 'O' || p[3] == 'P');
}

// A lead byte of 0xC0 or above followed by two continuation bytes. Two-byte
// sequences are too easily produced by the other encodings to count.
constexpr bool is_utf8_triple(const u8* p) noexcept {
  return p[0] >= 0xC0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80;
}

constexpr bool is_sjis_pair(u8 lead, u8 trail) noexcept {
  const bool lead_ok =
      (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  const bool trail_ok =
      (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
  return lead_ok && trail_ok;
}

constexpr bool is_euc_byte(u8 b) noexcept { return b >= 0xA1 && b <= 0xFE; }

// The pair tests of one position, as three bits.
constexpr u32 kTriple = 1;
constexpr u32 kSjisPair = 2;
constexpr u32 kEucPair = 4;

// The skip state of the pair tests: the UTF-8 skip count (0-2), the
// Shift_JIS skip flag and the EUC skip flag, as u * 4 + s * 2 + e.
struct PairState {
  u32 utf8_skip;
  bool sjis_skip;
  bool euc_skip;
};

constexpr u32 encode(PairState st) noexcept {
  return st.utf8_skip * 4 + (st.sjis_skip ? 2 : 0) + (st.euc_skip ? 1 : 0);
}
constexpr PairState decode(u32 code) noexcept {
  return {code / 4, (code & 2) != 0, (code & 1) != 0};
}

// The pair tests of one position with its class bits; adds to the counts.
constexpr void pair_step(PairState& st, u32 bits, i32& utf8, i32& sjis,
                         i32& euc) noexcept {
  if (st.utf8_skip > 0) {
    --st.utf8_skip;
    return;
  }
  if ((bits & kTriple) != 0) {
    ++utf8;
    st.utf8_skip = 2;
    return;
  }
  if (st.sjis_skip) {
    st.sjis_skip = false;
    return;
  }
  if ((bits & kSjisPair) != 0) {
    ++sjis;
    st.sjis_skip = true;
    return;
  }
  if (st.euc_skip) {
    st.euc_skip = false;
    return;
  }
  if ((bits & kEucPair) != 0) {
    ++euc;
    st.euc_skip = true;
  }
}

// Two positions per entry: [state * 64 + bits of the first + bits of the
// second * 8] gives the next state * 64 in bits 0-9 and what the two
// positions add to the UTF-8, Shift_JIS and EUC counts in bits 10, 16, 22.
struct PairTable {
  u32 next[12 * 64];
};

constexpr PairTable make_pair_table() noexcept {
  PairTable t{};
  for (u32 state = 0; state < 12; ++state) {
    for (u32 bits = 0; bits < 64; ++bits) {
      PairState st = decode(state);
      i32 utf8 = 0, sjis = 0, euc = 0;
      pair_step(st, bits & 7, utf8, sjis, euc);
      pair_step(st, bits >> 3, utf8, sjis, euc);
      t.next[state * 64 + bits] =
          encode(st) * 64 | static_cast<u32>(utf8) << 10 |
          static_cast<u32>(sjis) << 16 | static_cast<u32>(euc) << 22;
    }
  }
  return t;
}

inline constexpr PairTable kPairTable = make_pair_table();

// Everything one scan keeps.
struct Evidence {
  i32 line_breaks = 0;     // CR or LF code units of UCS-2 LE
  bool odd_high = false;   // a byte 0xA0-0xF7 at an odd position
  bool nul = false;        // a 0x00 byte before the last position
  bool seven_bit = true;   // no byte 0x81 or above yet
  bool utf7 = true;        // every '+' run so far is valid UTF-7
  bool in_run = false;     // inside a '+' ... '-' run
  bool eight_bit = false;  // a byte 0x80 or above was seen
  i32 escapes = 0;
  i32 utf8 = 0;
  i32 sjis = 0;
  i32 euc = 0;
  PairState pairs{0, false, false};

  // The steps of position i; false when the text is binary at once.
  bool step(const u8* text, i32 i) noexcept {
    const u8* p = text + i;
    const u8 b0 = p[0];
    const u8 b1 = p[1];
    const bool even = i % 2 == 0;

    // A U+0000 code unit (or two NUL bytes of any binary data).
    if (even && b0 == 0 && b1 == 0) return false;
    if (b0 == 0) nul = true;
    if (b0 > 0x80) seven_bit = false;
    if (even) {
      if ((b0 == '\r' || b0 == '\n') && b1 == 0) ++line_breaks;
    } else if (b0 >= 0xA0 && b0 <= 0xF7) {
      // The high byte of a UCS-2 character in the Hangul or CJK extension
      // areas, and the common bytes of the 8-bit encodings.
      odd_high = true;
    }
    if (nul) return true;

    if (seven_bit && utf7) {
      if (!in_run) {
        in_run = b0 == '+';
      } else if (b0 == '-') {
        in_run = false;
      } else if (!is_base64(b0)) {
        utf7 = false;
      }
    }

    if (!eight_bit) {
      if (is_jis_designation(p)) {
        ++escapes;
        return true;
      }
      if (b0 > 0x7F) {
        // The first 8-bit byte stands alone: it takes part in no pair.
        eight_bit = true;
        return true;
      }
    }

    // Only the first of the three tests that holds counts; the others are
    // not made, so their bytes are not read.
    u32 bits = 0;
    if (pairs.utf8_skip == 0 && is_utf8_triple(p)) {
      bits = kTriple;
    } else if (is_sjis_pair(b0, b1)) {
      bits = kSjisPair;
    } else if (is_euc_byte(b0) && is_euc_byte(b1)) {
      bits = kEucPair;
    }
    pair_step(pairs, bits, utf8, sjis, euc);
    return true;
  }

  i32 decide() const noexcept {
    if (line_breaks > 0 && !odd_high) return KC_UNICODE;
    if (nul) return KC_BINARY;
    if (escapes > 0 && !eight_bit) return KC_JIS;
    if (utf8 > sjis && utf8 > euc) return KC_UTF8;
    if (sjis > euc && sjis > utf8) return KC_SJIS;
    if (euc > sjis && euc > utf8) return KC_EUC;
    if (sjis > 0 || euc > 0 || utf8 > 0) return KC_UNKNOWN;
    return utf7 ? KC_UTF7 : KC_ASCII;
  }
};

#if defined(ZENKODE_SSE2)
// Bit i set where byte i lies in first..last.
inline __m128i bytes_in(__m128i v, u8 first, u8 last) noexcept {
  const __m128i above =
      _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first))),
                    _mm_set1_epi8(static_cast<char>(last - first)));
  return _mm_cmpeq_epi8(above, _mm_setzero_si128());
}

// Classifies positions i .. i + 15 of the settled scan (past the first
// byte above 0x80, no NUL so far) and stores, for each two positions, the
// index of their table entries (first | second << 3) in index[0..7].
// Reads bytes i .. i + 17, which must lie inside the text. False, with
// nothing changed, when a NUL among bytes i .. i + 16 needs the plain
// steps. Sets odd_high for a byte 0xA0-0xF7 at an odd position. *ascii
// tells whether every position's first byte is below 0x80 (no pair then).
inline bool classify(const u8* text, i32 i, u8* index, bool& odd_high,
                     bool* ascii) noexcept {
  const u8* p = text + i;
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
  const __m128i zero = _mm_setzero_si128();
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b0, b1), zero)) != 0) {
    return false;
  }
  // No NUL: no line break either.
  *ascii = _mm_movemask_epi8(b0) == 0;
  if (*ascii) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(index), zero);
    return true;
  }
  const unsigned odd = (i % 2 == 0) ? 0xAAAAu : 0x5555u;
  if ((static_cast<unsigned>(_mm_movemask_epi8(bytes_in(b0, 0xA0, 0xF7))) &
       odd) != 0) {
    odd_high = true;
  }

  // Continuation bytes 0x80-0xBF are the signed bytes below -64.
  const __m128i below = _mm_set1_epi8(-64);
  const __m128i triple = _mm_and_si128(
      bytes_in(b0, 0xC0, 0xFF),
      _mm_and_si128(_mm_cmplt_epi8(b1, below), _mm_cmplt_epi8(b2, below)));
  // Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC with bit 5 flipped;
  // trail bytes are 0x40-0xFC less 0x7F.
  const __m128i sjis = _mm_and_si128(
      bytes_in(_mm_xor_si128(b0, _mm_set1_epi8(0x20)), 0xA1, 0xDC),
      _mm_andnot_si128(_mm_cmpeq_epi8(b1, _mm_set1_epi8(0x7F)),
                       bytes_in(b1, 0x40, 0xFC)));
  const __m128i euc =
      _mm_and_si128(bytes_in(b0, 0xA1, 0xFE), bytes_in(b1, 0xA1, 0xFE));
  const __m128i bits =
      _mm_or_si128(_mm_and_si128(triple, _mm_set1_epi8(kTriple)),
                   _mm_or_si128(_mm_and_si128(sjis, _mm_set1_epi8(kSjisPair)),
                                _mm_and_si128(euc, _mm_set1_epi8(kEucPair))));
  // Two positions per 16-bit lane: first | second << 3.
  const __m128i pair_bits = _mm_or_si128(
      _mm_and_si128(bits, _mm_set1_epi16(7)),
      _mm_and_si128(_mm_srli_epi16(bits, 5), _mm_set1_epi16(0x38)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(index),
                   _mm_packus_epi16(pair_bits, zero));
  return true;
}

// Moves the skip state (as state * 64) over the eight entries of one block
// and adds what they count.
inline u32 walk(u32 state, const u8* index, Evidence& ev) noexcept {
  u32 added = 0;
  for (int k = 0; k < 8; ++k) {
    const u32 entry = kPairTable.next[state + index[k]];
    state = entry & 0x3FF;
    added += entry >> 10;
  }
  ev.utf8 += static_cast<i32>(added & 0x3F);
  ev.sjis += static_cast<i32>((added >> 6) & 0x3F);
  ev.euc += static_cast<i32>((added >> 12) & 0x3F);
  return state;
}

// Positions i .. i + 15 of the settled scan; false, with nothing changed,
// where classify() refuses.
inline bool settled_block(Evidence& ev, const u8* text, i32 i) noexcept {
  alignas(16) u8 index[16];
  bool ascii = false;
  if (!classify(text, i, index, ev.odd_high, &ascii)) return false;
  // Sixteen positions without a pair leave no skip pending.
  ev.pairs = ascii ? PairState{0, false, false}
                   : decode(walk(encode(ev.pairs) * 64, index, ev) / 64);
  return true;
}

// Positions i .. i + 15 before the first byte above 0x7F (no NUL so far).
// There a position does nothing but count a JIS designation, unless its
// first byte is NUL or above 0x7F, its second byte is NUL, or (while the
// UTF-7 test runs outside a run) it is '+'; the block stops before the
// first such position, and inside a UTF-7 run it takes none. Reads bytes
// i .. i + 18, which must lie inside the text; returns the number of
// positions done.
inline i32 seven_bit_block(Evidence& ev, const u8* text, i32 i) noexcept {
  if (ev.seven_bit && ev.utf7 && ev.in_run) return 0;
  const u8* p = text + i;
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
  const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
  const __m128i zero = _mm_setzero_si128();
  __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b0, b1), zero),
                              _mm_cmplt_epi8(b0, zero));
  if (ev.seven_bit && ev.utf7) {
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(b0, _mm_set1_epi8('+')));
  }
  const auto eq = [](__m128i v, char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
  };
  // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P.
  const __m128i designation = _mm_and_si128(
      _mm_and_si128(eq(b0, kEsc), eq(b1, '$')),
      _mm_or_si128(
          _mm_or_si128(eq(b2, '@'), eq(b2, 'B')),
          _mm_and_si128(eq(b2, '('), _mm_or_si128(eq(b3, 'O'), eq(b3, 'P')))));
  const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
  unsigned counted = static_cast<unsigned>(_mm_movemask_epi8(designation));
  i32 n = 16;
  if (stops != 0) {
    n = 0;
    while ((stops >> n & 1u) == 0) ++n;
    counted &= (1u << n) - 1;
  }
  ev.escapes += static_cast<i32>(bits::count_bits(counted));
  return n;
}

// Positions i .. i + 15 past the first NUL, where a position only counts a
// UCS-2 line break (CR or LF, then NUL, at an even position) unless it
// makes the text binary: a NUL NUL at an even position or a byte 0xA0-0xF7
// at an odd one. Even and odd positions are tested at once and told apart
// by a mask. Reads bytes i .. i + 16, which must lie inside the text; false,
// with nothing changed, for a block the plain steps must see.
inline bool ucs2_block(Evidence& ev, const u8* text, i32 i) noexcept {
  const u8* p = text + i;
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i zero = _mm_setzero_si128();
  const __m128i nul1 = _mm_cmpeq_epi8(b1, zero);
  const unsigned even = i % 2 == 0 ? 0x5555u : 0xAAAAu;
  const unsigned binary =
      (static_cast<unsigned>(
           _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b0, zero), nul1))) &
       even) |
      (static_cast<unsigned>(_mm_movemask_epi8(bytes_in(b0, 0xA0, 0xF7))) &
       ~even);
  if (binary != 0) return false;
  const __m128i crlf = _mm_or_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(b0, _mm_set1_epi8('\n')));
  ev.line_breaks += static_cast<i32>(bits::count_bits(
      static_cast<u32>(_mm_movemask_epi8(_mm_and_si128(crlf, nul1))) & even));
  return true;
}
#else
// The portable blocks: eight positions at a time, on 64-bit words where a
// whole word can be passed over and with a byte table where the pair tests
// must look at each position. Only whether a word holds a byte is asked of
// it, never where, so the byte order does not matter.

using u64 = std::uint64_t;

constexpr u64 kOnes = 0x0101010101010101ull;
constexpr u64 kHighBits = 0x8080808080808080ull;

inline u64 load_word(const u8* p) noexcept {
  u64 w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the word holds a NUL byte.
constexpr bool has_nul(u64 w) noexcept {
  return ((w - kOnes) & ~w & kHighBits) != 0;
}

// Whether the word holds the byte c.
constexpr bool has_byte(u64 w, u8 c) noexcept {
  return has_nul(w ^ (kOnes * c));
}

// The top bit of each byte that equals c, exactly (no carry between bytes).
constexpr u64 bytes_equal(u64 w, u8 c) noexcept {
  const u64 x = w ^ (kOnes * c);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The roles of a byte in the pair tests of a position, one bit each: as its
// first byte (UTF-8 lead 0xC0-0xFF, Shift_JIS lead, EUC byte: the class
// bits kTriple, kSjisPair and kEucPair), as its second byte (UTF-8
// continuation, Shift_JIS trail, EUC byte: the same shifted by 3) and as
// its third (UTF-8 continuation, bit 6); bit 7 for 0xA0-0xF7, the odd-high
// bytes.
struct ByteRoles {
  u8 role[256];
};

constexpr ByteRoles make_byte_roles() noexcept {
  ByteRoles t{};
  for (u32 b = 0; b < 256; ++b) {
    const u8 c = static_cast<u8>(b);
    const bool cont = c >= 0x80 && c <= 0xBF;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    const bool trail = (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
    u32 r = 0;
    if (c >= 0xC0) r |= kTriple;
    if (lead) r |= kSjisPair;
    if (is_euc_byte(c)) r |= kEucPair;
    if (cont) r |= kTriple << 3;
    if (trail) r |= kSjisPair << 3;
    if (is_euc_byte(c)) r |= kEucPair << 3;
    if (cont) r |= 0x40;
    if (c >= 0xA0 && c <= 0xF7) r |= 0x80;
    t.role[b] = static_cast<u8>(r);
  }
  return t;
}

inline constexpr ByteRoles kByteRoles = make_byte_roles();

// The class bits of a position from the roles of its three bytes.
constexpr u32 position_bits(u32 r0, u32 r1, u32 r2) noexcept {
  return r0 & (r1 >> 3) & (((r2 >> 6) & kTriple) | kSjisPair | kEucPair);
}

// Positions i .. i + 7 of the settled scan (past the first byte above 0x80,
// no NUL so far). Reads bytes i .. i + 9, which must lie inside the text;
// false, with nothing changed, when a NUL among bytes i .. i + 8 needs the
// plain steps.
inline bool settled_word(Evidence& ev, const u8* text, i32 i) noexcept {
  const u8* p = text + i;
  const u64 w = load_word(p);
  if (has_nul(w) || p[8] == 0) return false;
  if ((w & kHighBits) == 0) {
    // No pair starts at a byte below 0x80, and such a byte ends every skip
    // (it is no UTF-8 continuation byte): eight of them leave none.
    ev.pairs = PairState{0, false, false};
    return true;
  }
  u32 r[10];
  for (int k = 0; k < 10; ++k) r[k] = kByteRoles.role[p[k]];
  const int odd = i % 2 == 0 ? 1 : 0;
  if (((r[odd] | r[odd + 2] | r[odd + 4] | r[odd + 6]) & 0x80) != 0) {
    ev.odd_high = true;
  }
  u32 state = encode(ev.pairs) * 64;
  u32 added = 0;
  for (int k = 0; k < 8; k += 2) {
    const u32 entry =
        kPairTable.next[state + position_bits(r[k], r[k + 1], r[k + 2]) +
                        position_bits(r[k + 1], r[k + 2], r[k + 3]) * 8];
    state = entry & 0x3FF;
    added += entry >> 10;
  }
  ev.pairs = decode(state / 64);
  ev.utf8 += static_cast<i32>(added & 0x3F);
  ev.sjis += static_cast<i32>((added >> 6) & 0x3F);
  ev.euc += static_cast<i32>((added >> 12) & 0x3F);
  return true;
}

// The bits of a word whose bytes are each 0 or 1, byte k to bit k.
constexpr u64 byte_bits(u64 w) noexcept {
  return (w * 0x0102040810204080ull) >> 56;
}

// Positions i .. i + 63 of the settled scan on bit masks
// (codecs/detect_masks.h), the masks gathered from the byte table: the
// roles of eight bytes packed into a word, one role bit at a time moved
// into eight mask bits by a multiplication. Reads bytes i .. i + 65, which
// must lie inside the text; false, with nothing changed, when a NUL among
// bytes i .. i + 64 needs the plain steps.
inline bool settled_masks(Evidence& ev, const u8* text, i32 i) noexcept {
  const u8* p = text + i;
  u64 any = 0;
  for (int k = 0; k < 64; k += 8) {
    const u64 w = load_word(p + k);
    if (has_nul(w)) return false;
    any |= w;
  }
  if (p[64] == 0) return false;
  if ((any & kHighBits) == 0) {
    // As in settled_word: bytes below 0x80 end every skip.
    ev.pairs = PairState{0, false, false};
    return true;
  }
  // Role bits: 0 UTF-8 lead, 1 Shift_JIS lead, 2 EUC byte, 3 UTF-8
  // continuation, 4 Shift_JIS trail, 7 odd-high.
  u64 lead8 = 0, lead_sjis = 0, euc = 0, cont = 0, trail = 0, high = 0;
  for (int k = 0; k < 64; k += 8) {
    u64 roles = 0;
    for (int b = 0; b < 8; ++b) {
      roles |= static_cast<u64>(kByteRoles.role[p[k + b]]) << (8 * b);
    }
    lead8 |= byte_bits(roles & kOnes) << k;
    lead_sjis |= byte_bits((roles >> 1) & kOnes) << k;
    euc |= byte_bits((roles >> 2) & kOnes) << k;
    cont |= byte_bits((roles >> 3) & kOnes) << k;
    trail |= byte_bits((roles >> 4) & kOnes) << k;
    high |= byte_bits((roles >> 7) & kOnes) << k;
  }
  const u32 r64 = kByteRoles.role[p[64]];
  const u32 r65 = kByteRoles.role[p[65]];
  // The masks of the second and third bytes, with bytes 64 and 65.
  const u64 cont1 = cont >> 1 | static_cast<u64>(r64 >> 3 & 1) << 63;
  const u64 cont2 = cont >> 2 | static_cast<u64>(r64 >> 3 & 1) << 62 |
                    static_cast<u64>(r65 >> 3 & 1) << 63;
  const u64 trail1 = trail >> 1 | static_cast<u64>(r64 >> 4 & 1) << 63;
  const u64 euc1 = euc >> 1 | static_cast<u64>(r64 >> 2 & 1) << 63;
  const detect_wide::Classes c{lead8 & cont1 & cont2, lead_sjis & trail1,
                               euc & euc1, high};
  detect_wide::Pairs st{ev.pairs.utf8_skip,
                        ev.pairs.sjis_skip,
                        ev.pairs.euc_skip,
                        ev.utf8,
                        ev.sjis,
                        ev.euc,
                        ev.odd_high};
  detect_wide::Chains ch(st);
  ch.block<detect_wide::WordCount>(c, detect_wide::odd_bits(i));
  ch.store(st);
  ev.pairs = PairState{st.utf8_skip, st.sjis_skip, st.euc_skip};
  ev.utf8 = st.utf8;
  ev.sjis = st.sjis;
  ev.euc = st.euc;
  ev.odd_high = st.odd_high;
  return true;
}

// Positions i .. i + 7 before the first byte above 0x7F (no NUL so far),
// taken only when they do nothing but count JIS designations: no NUL among
// bytes i .. i + 8, no byte above 0x7F and (while the UTF-7 test runs) no
// '+' among bytes i .. i + 7, and not inside a UTF-7 run. Reads bytes
// i .. i + 10, which must lie inside the text.
inline bool seven_bit_word(Evidence& ev, const u8* text, i32 i) noexcept {
  const bool plus_stops = ev.seven_bit && ev.utf7;
  if (plus_stops && ev.in_run) return false;
  const u8* p = text + i;
  const u64 w = load_word(p);
  if ((w & kHighBits) != 0 || has_nul(w) || p[8] == 0 ||
      (plus_stops && has_byte(w, '+'))) {
    return false;
  }
  // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P, without a branch on ESC: in
  // Japanese text it comes and goes too irregularly to predict.
  const u64 w2 = load_word(p + 2);
  const u64 w3 = load_word(p + 3);
  const u64 designations =
      bytes_equal(w, kEsc) & bytes_equal(load_word(p + 1), '$') &
      (bytes_equal(w2, '@') | bytes_equal(w2, 'B') |
       (bytes_equal(w2, '(') & (bytes_equal(w3, 'O') | bytes_equal(w3, 'P'))));
  // One bit per byte at most: the multiplication adds them up in the top
  // byte.
  ev.escapes += static_cast<i32>(((designations >> 7) * kOnes) >> 56);
  return true;
}

// The UCS-2 stretch from an even position i on, a code unit (two positions)
// at a time: the low byte at the even position, the high byte at the odd
// one. Stops before a U+0000 unit or a high byte 0xA0-0xF7, which the
// plain steps then find, and before the last two positions.
inline i32 ucs2_units(Evidence& ev, const u8* text, i32 i,
                      i32 length) noexcept {
  for (; length - i >= 3; i += 2) {
    const u8 low = text[i];
    const u8 high = text[i + 1];
    if (high == 0) {
      if (low == 0) break;
      if (low == '\r' || low == '\n') ++ev.line_breaks;
    } else if (static_cast<u8>(high - 0xA0) <= 0xF7 - 0xA0) {
      break;
    }
  }
  return i;
}
#endif

#if defined(ZENKODE_SSE2)
// The 64-position kernels (zenkode/x86/detect.h, built wherever SSE2 is).

// The 7-bit stretch from position i, 64 positions at a time; returns the
// first position not done. For the avx2 and avx512 tiers.
inline i32 wide_seven_bit(Isa isa, Evidence& ev, const u8* text, i32 i,
                          i32 length) noexcept {
  const bool plus_stops = ev.seven_bit && ev.utf7;
  if (plus_stops && ev.in_run) return i;
  return isa >= Isa::avx512 ? detect_wide::seven_bit_avx512(
                                  text, i, length, plus_stops, ev.escapes)
                            : detect_wide::seven_bit_avx2(
                                  text, i, length, plus_stops, ev.escapes);
}

// The settled stretch from position i, 64 positions at a time; on the sse
// tier too.
inline i32 wide_settled(Isa isa, Evidence& ev, const u8* text, i32 i,
                        i32 length) noexcept {
  detect_wide::Pairs st{ev.pairs.utf8_skip,
                        ev.pairs.sjis_skip,
                        ev.pairs.euc_skip,
                        ev.utf8,
                        ev.sjis,
                        ev.euc,
                        ev.odd_high};
  i = isa >= Isa::avx512 ? detect_wide::settled_avx512(text, i, length, st)
      : isa >= Isa::avx2 ? detect_wide::settled_avx2(text, i, length, st)
                         : detect_wide::settled_sse2(text, i, length, st);
  ev.pairs = PairState{st.utf8_skip, st.sjis_skip, st.euc_skip};
  ev.utf8 = st.utf8;
  ev.sjis = st.sjis;
  ev.euc = st.euc;
  ev.odd_high = st.odd_high;
  return i;
}

// The UCS-2 stretch from position i, 64 positions at a time.
inline i32 wide_ucs2(Isa isa, Evidence& ev, const u8* text, i32 i,
                     i32 length) noexcept {
  return isa >= Isa::avx512
             ? detect_wide::ucs2_avx512(text, i, length, ev.line_breaks)
             : detect_wide::ucs2_avx2(text, i, length, ev.line_breaks);
}
#endif

}  // namespace

i32 kanji_code_type(const u8* text, i32 length,
                    [[maybe_unused]] Isa isa) noexcept {
  if (length < 2) return KC_UNKNOWN;
#if defined(ZENKODE_SSE2)
  const bool wide = isa >= Isa::avx2;
#endif
  Evidence ev;
  i32 i = 0;
  for (;;) {
#if defined(ZENKODE_SSE2)
    if (ev.nul) {
      // Past the first NUL (and no odd-high byte so far, or the text would
      // be binary already): the UCS-2 stretch.
      if (wide) i = wide_ucs2(isa, ev, text, i, length);
      while (length - i >= 17 && ucs2_block(ev, text, i)) i += 16;
    } else if (!ev.eight_bit) {
      if (wide) i = wide_seven_bit(isa, ev, text, i, length);
      while (length - i >= 19) {
        const i32 n = seven_bit_block(ev, text, i);
        i += n;
        if (n < 16) break;
      }
    } else if (!ev.seven_bit) {
      // The wide settled scan stops only where fewer than 66 bytes are left
      // or at a block with a NUL; blocks of 16 positions then take what
      // they can (they need bytes up to position + 17, and no NUL before
      // the last of them).
      i = wide_settled(isa, ev, text, i, length);
      while (length - i >= 18 && settled_block(ev, text, i)) i += 16;
    }
#else
    if (ev.nul) {
      if (i % 2 == 0) i = ucs2_units(ev, text, i, length);
    } else if (!ev.eight_bit) {
      while (length - i >= 11 && seven_bit_word(ev, text, i)) i += 8;
    } else if (!ev.seven_bit) {
      while (length - i >= 66 && settled_masks(ev, text, i)) i += 64;
      while (length - i >= 10 && settled_word(ev, text, i)) i += 8;
    }
#endif
    if (length - i <= 1) break;
    if (!ev.step(text, i)) return KC_BINARY;
    // Past a NUL the text is binary unless it is UCS-2, which the odd-high
    // flag has ruled out.
    if (ev.nul && ev.odd_high) return KC_BINARY;
    ++i;
  }
  return ev.decide();
}

}  // namespace zenkode::ZENKODE_TIER
