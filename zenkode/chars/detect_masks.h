// The settled stretch of the detection scan on bit masks of 64 positions,
// for the kernels of every tier: the portable, SSE2, AVX2 and AVX-512
// kernels (portable/detect.cpp, x86/*/detect.cpp) find the masks their own
// way and share what follows. It moves the state of detect_pairs.h.
//
// Per position, the masks say whether it starts a UTF-8 triple (T), a
// Shift_JIS pair (S) or an EUC pair (E); the skip rules then become
// arithmetic on the masks:
//
// - Two triples are never fewer than three positions apart (the two bytes
//   after a lead byte 0xC0-0xFF are continuation bytes 0x80-0xBF, which
//   lead no triple), so no pending UTF-8 skip ever hides a triple: every T
//   counts, and the UTF-8 step takes T and the two positions after each.
// - The Shift_JIS step sees the other positions. Among them, in order, a
//   position counts when it matches and the one before it did not count
//   (that one's skip flag would take it). In a run of matching positions
//   that means every other one from the run's start, which additions find
//   for all runs at once: adding the starts of some runs carries through
//   exactly those runs.
// - The EUC step sees the positions the Shift_JIS step neither counted nor
//   skipped, and pairs them the same way.
//
// A step does not see every position, so "every other one" counts the
// positions it sees: a parity mask (key) tells, for each position, whether
// an odd number of seen positions lies below it. (Gathering the seen
// positions with pext would do the same, but pext is very slow on some
// processors with AVX2.) The state between blocks is the UTF-8 skip (the
// positions of the next block the last triple still covers) and the two
// skip flags, the flag after the last position each step saw.
#ifndef ZENKODE_CHARS_DETECT_MASKS_H
#define ZENKODE_CHARS_DETECT_MASKS_H

#include <cstdint>

#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/types.h"

namespace zenkode::detect {

using u64 = std::uint64_t;

constexpr u64 kEven = 0x5555555555555555ull;

// The masks of 64 positions.
struct Classes {
  u64 triple;
  u64 sjis;
  u64 euc;
  u64 high_byte;  // 0xA0-0xF7, for the odd-high flag
};

// Bit p: whether an odd number of the bits of h lie below p.
inline u64 parity_below(u64 h) noexcept {
  u64 x = h << 1;
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// One skip-flag step over the positions in `seen`, of which those in
// `match` start a pair. key holds, for each position that matters, the
// parity of the seen positions below it. Returns the pairs counted (a
// mask), moves `skip` to the flag after the block, sets `left` to the
// seen positions that neither counted nor were skipped and `taken_first`
// to the first seen position when the flag coming in took it.
//
// The positions not seen join the runs of matching ones (a run is then a
// stretch in which every seen position matches), and a seen position
// counts when as many seen positions lie between it and its run's start
// as make its key equal the start's.
inline u64 pair_step(u64 seen, u64 key, u64 match, u64& skip, u64& left,
                     u64& taken_first) noexcept {
  const u64 holes = ~seen;
  taken_first = seen & (0 - seen) & (0 - skip);
  const u64 m = match & seen & ~taken_first;
  const u64 runs = m | holes;
  const u64 starts = runs & ~(runs << 1);
  // Adding its start carries through a run whose start has key 0.
  const u64 key0_runs = runs & ~(runs + (starts & ~key));
  const u64 counted = m & (key0_runs ^ key);
  // Each count takes the next seen position: the carry of a bit added
  // after it runs over the positions not seen.
  const u64 taken = (holes + (counted << 1 | skip)) & seen;
  left = seen & ~counted & ~taken;
  if (seen != 0) skip = (counted >> bits::last_bit(seen)) & 1;
  return counted;
}

// How the settled kernels count the bits of a mask: with the popcount
// instruction where the kernel's target has it, and in a few operations
// where the compiler's builtin would call a library function (SSE2).
struct PopcntCount {
  static u64 of(u64 m) noexcept { return bits::popcount(m); }
};
struct WordCount {
  static u64 of(u64 m) noexcept { return bits::count_bits(m); }
};

// The state and counts of the settled stretch as masks and sums.
struct Chains {
  u64 utf8_cover;  // the first positions of the next block a triple covers
  u64 sjis_skip;
  u64 euc_skip;
  u64 utf8 = 0;
  u64 sjis = 0;
  u64 euc = 0;
  u64 odd_high = 0;

  explicit Chains(const PairEvidence& st) noexcept
      : utf8_cover((1ull << st.utf8_skip) - 1),
        sjis_skip(st.sjis_skip ? 1 : 0),
        euc_skip(st.euc_skip ? 1 : 0) {}

  // A block whose first bytes are all below 0x80: no pair, and every skip
  // is over by its end.
  void ascii() noexcept { utf8_cover = sjis_skip = euc_skip = 0; }

  template <typename Count>
  void block(const Classes& c, u64 odd) noexcept {
    odd_high |= c.high_byte & odd;
    // (In a scan no triple starts where the one before still covers, as
    // said above; dropping such a triple keeps to the steps whatever state
    // a caller starts from.)
    const u64 t = c.triple & ~utf8_cover;
    const u64 covered = t | t << 1 | t << 2 | utf8_cover;
    utf8_cover = t >> 62 | t >> 63;
    utf8 += Count::of(t);
    const u64 seen = ~covered;
    const u64 key = parity_below(seen);
    u64 after_sjis = 0;
    u64 taken = 0;
    sjis +=
        Count::of(pair_step(seen, key, c.sjis, sjis_skip, after_sjis, taken));
    // The EUC step sees those positions less the Shift_JIS pairs and the
    // first position if the flag coming in took it. A pair takes two seen
    // positions and only positions not seen lie inside it, so where it
    // matters the parity changes only after a first position taken.
    u64 after_euc = 0;
    euc += Count::of(pair_step(after_sjis, key ^ (0 - (taken << 1)), c.euc,
                               euc_skip, after_euc, taken));
  }

  void store(PairEvidence& st) const noexcept {
    st.utf8_skip = static_cast<u32>(utf8_cover == 3 ? 2 : utf8_cover);
    st.sjis_skip = sjis_skip != 0;
    st.euc_skip = euc_skip != 0;
    st.utf8 += static_cast<i32>(utf8);
    st.sjis += static_cast<i32>(sjis);
    st.euc += static_cast<i32>(euc);
    st.odd_high = st.odd_high || odd_high != 0;
  }
};

// Bits of the odd positions of a block starting at i.
inline u64 odd_bits(i32 i) noexcept { return i % 2 == 0 ? ~kEven : kEven; }

}  // namespace zenkode::detect

#endif  // ZENKODE_CHARS_DETECT_MASKS_H
