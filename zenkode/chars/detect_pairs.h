// The pair tests of encoding detection, one position at a time: what makes
// a position start a UTF-8 triple, a Shift_JIS pair or an EUC pair, how
// the skip rules follow a counted pair, and a table that takes two
// positions per read. The converter's plain steps (codecs/detect.cpp) and
// the tiers' kernels of the settled stretch share them (the kernels through
// the table and, on whole blocks, through detect_masks.h).
#ifndef ZENKODE_CHARS_DETECT_PAIRS_H
#define ZENKODE_CHARS_DETECT_PAIRS_H

#include "zenkode/engine/types.h"

namespace zenkode::detect {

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

// The byte 0xA0-0xF7 at an odd position: the high byte of a UCS-2
// character in the Hangul or CJK extension areas, and a common byte of the
// 8-bit encodings.
constexpr bool is_odd_high(u8 b) noexcept { return b >= 0xA0 && b <= 0xF7; }

// The pair tests of one position, as three bits.
constexpr u32 kTriple = 1;
constexpr u32 kSjisPair = 2;
constexpr u32 kEucPair = 4;

// What the settled stretch of the scan (past the first byte above 0x80,
// before any NUL) keeps: the skip state of the pair tests (the UTF-8 skip
// count 0-2 and the Shift_JIS and EUC skip flags), the three counts and
// the odd-high flag.
struct PairEvidence {
  u32 utf8_skip = 0;
  bool sjis_skip = false;
  bool euc_skip = false;
  i32 utf8 = 0;
  i32 sjis = 0;
  i32 euc = 0;
  bool odd_high = false;
};

// The pair tests of one position with its class bits; adds to the counts.
constexpr void pair_step(PairEvidence& st, u32 bits) noexcept {
  if (st.utf8_skip > 0) {
    --st.utf8_skip;
    return;
  }
  if ((bits & kTriple) != 0) {
    ++st.utf8;
    st.utf8_skip = 2;
    return;
  }
  if (st.sjis_skip) {
    st.sjis_skip = false;
    return;
  }
  if ((bits & kSjisPair) != 0) {
    ++st.sjis;
    st.sjis_skip = true;
    return;
  }
  if (st.euc_skip) {
    st.euc_skip = false;
    return;
  }
  if ((bits & kEucPair) != 0) {
    ++st.euc;
    st.euc_skip = true;
  }
}

// The skip state as a number 0-11, u * 4 + s * 2 + e.
constexpr u32 skip_code(const PairEvidence& st) noexcept {
  return st.utf8_skip * 4 + (st.sjis_skip ? 2 : 0) + (st.euc_skip ? 1 : 0);
}
constexpr void set_skips(PairEvidence& st, u32 code) noexcept {
  st.utf8_skip = code / 4;
  st.sjis_skip = (code & 2) != 0;
  st.euc_skip = (code & 1) != 0;
}

// Two positions per entry: [skip code * 64 + bits of the first + bits of
// the second * 8] gives the next skip code * 64 in bits 0-9 and what the
// two positions add to the UTF-8, Shift_JIS and EUC counts in bits 10, 16
// and 22.
struct PairTable {
  u32 next[12 * 64];
};

constexpr PairTable make_pair_table() noexcept {
  PairTable t{};
  for (u32 state = 0; state < 12; ++state) {
    for (u32 bits = 0; bits < 64; ++bits) {
      PairEvidence st;
      set_skips(st, state);
      pair_step(st, bits & 7);
      pair_step(st, bits >> 3);
      t.next[state * 64 + bits] =
          skip_code(st) * 64 | static_cast<u32>(st.utf8) << 10 |
          static_cast<u32>(st.sjis) << 16 | static_cast<u32>(st.euc) << 22;
    }
  }
  return t;
}

inline constexpr PairTable kPairTable = make_pair_table();

// Moves st over the entries of index[0..n) (each the bits of two
// positions, first | second << 3); n below 64, so that the sums of the
// entries cannot carry from one count into the next.
inline void walk_pairs(PairEvidence& st, const u8* index, int n) noexcept {
  u32 state = skip_code(st) * 64;
  u32 added = 0;
  for (int k = 0; k < n; ++k) {
    const u32 entry = kPairTable.next[state + index[k]];
    state = entry & 0x3FF;
    added += entry >> 10;
  }
  set_skips(st, state / 64);
  st.utf8 += static_cast<i32>(added & 0x3F);
  st.sjis += static_cast<i32>((added >> 6) & 0x3F);
  st.euc += static_cast<i32>((added >> 12) & 0x3F);
}

}  // namespace zenkode::detect

#endif  // ZENKODE_CHARS_DETECT_PAIRS_H
