// Shift_JIS characters found a block at a time.
//
// Where characters begin cannot be read off one byte: a trail byte may lie
// in the lead-byte range. But a byte outside the lead range always ends a
// character (it is a trail, or a single-byte character), so inside a run of
// lead-range bytes the lead bytes sit at the even offsets from the start of
// the run, and the last one of an odd-length run takes the byte after the
// run. lead_bytes() applies that rule to a mask of any width; the 16-, 32-
// and 64-byte Shift_JIS kernels (x86/sse2/, x86/avx2/, x86/avx512/) all
// find their characters with it.
#ifndef ZENKODE_SJIS_BLOCK_H
#define ZENKODE_SJIS_BLOCK_H

#include <cstdint>

#include "zenkode/engine/types.h"

namespace zenkode::sjis {

// The lead bytes among the lead-range bytes in_lead (one bit per byte, the
// lowest bit at a character boundary): in each run of them, those at even
// distances from the run's start. Adding a run's first bit carries through
// the whole run, which marks the runs that begin at even offsets; there the
// even bits are lead bytes, elsewhere the odd ones. Mask is an unsigned
// type; bits above the text's end must be clear.
template <typename Mask>
constexpr Mask lead_bytes(Mask in_lead) noexcept {
  constexpr Mask kEven = static_cast<Mask>(0x5555555555555555ull);
  const Mask run_starts = in_lead & static_cast<Mask>(~(in_lead << 1));
  const Mask even_runs =
      static_cast<Mask>((in_lead + (run_starts & kEven)) ^ in_lead) & in_lead;
  return (even_runs & kEven) |
         (in_lead & static_cast<Mask>(~even_runs) & static_cast<Mask>(~kEven));
}

}  // namespace zenkode::sjis

#endif  // ZENKODE_SJIS_BLOCK_H
