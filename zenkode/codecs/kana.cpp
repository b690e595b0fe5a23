// Two Shift_JIS to Shift_JIS filters: kana widening, and the remapping of
// the Windows code page 932 extensions to their JIS X 0213 codes.
//
// Both read through get_sjis, which already widens half-width katakana
// (merging a following sound mark where a combined form exists), so kana
// widening is simply that reading written out again, and the remapping
// widens as well.
#include <cstddef>
#include <cstring>

#include "zenkode/chars/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"
#include "zenkode/tables/tables.h"

namespace zenkode {

namespace {

// Most of a text passes both filters unchanged: everything but half-width
// katakana (and, for the remapping, characters on the lead bytes of the
// remapped ranges). The tier's run finder (Implementation::sjis_run) finds
// such stretches, and they are copied whole; only the characters that stop
// them go through the character step.

// Copies the n bytes of whole characters at p that sjis_run found.
template <typename S>
bool put_unchanged(S& sink, const u8* p, std::size_t n) noexcept {
  if constexpr (S::measuring) {
    sink.add(n);
    return true;
  } else {
    if (u8* dst = sink.reserve(n)) {
      std::memcpy(dst, p, n);
      sink.commit(n);
      return true;
    }
    // Too close to the end of the buffer for a block: piece by piece.
    for (std::size_t i = 0; i < n;) {
      if (sjis::is_lead(p[i])) {
        if (!sink.put(p[i], p[i + 1])) return false;
        i += 2;
      } else {
        if (!sink.put(p[i])) return false;
        ++i;
      }
    }
    return true;
  }
}

// Reads every character of a Shift_JIS text, passes its code through
// Map::code and writes the result as _setmbyte does ('?' for 0).
// Map::kLeads names the lead bytes whose characters Map may change.
template <typename Map, typename S>
i32 rewrite_sjis(S& sink, const u8* p, const Implementation& tier) noexcept {
  for (;;) {
    if (const std::size_t n = tier.sjis_run(p, Map::kLeads)) {
      if (!put_unchanged(sink, p, n)) break;
      p += n;
    }
    i32 length = 1;
    const u16 code = sjis::read(p, &length);
    if (code == 0 || !put_sjis(sink, Map::code(code))) break;
    // A lead byte directly before the terminator took it as its trail.
    if (length == 2 && p[1] == 0) break;
    p += length;
  }
  return sink.finish();
}

// The 188 cells of a lead byte, 0x7F skipped. Trail bytes outside the
// Shift_JIS ranges take part in the same arithmetic: 0x7F lands on the
// cell of 0x7E and 0xFD on the first cell of the next lead byte.
constexpr int cell_index(unsigned trail) noexcept {
  return trail > 0x7E ? static_cast<int>(trail) - 0x41
                      : static_cast<int>(trail) - 0x40;
}

// The entry of a code inside a 188-cells-per-lead segment that starts at
// first_lead.
constexpr u16 segment_entry(std::size_t offset, unsigned first_lead,
                            unsigned code) noexcept {
  const int index = static_cast<int>((code >> 8) - first_lead) * 188 +
                    cell_index(code & 0xFF);
  return tables::winsjis_remap_table[offset + static_cast<std::size_t>(index)];
}

// Code page 932 code to the code of the same character in Shift_JIS with
// the JIS X 0213 extensions; 0 where JIS X 0213 lacks it.
constexpr u16 remap_winsjis(u16 code) noexcept {
  // A lead byte with the terminator as its trail is no character of any
  // segment, even where its number falls in a range (0xEE00, 0xFB00,
  // 0xFC00).
  if ((code & 0xFF) == 0) return code;
  if (code >= 0x8790 && code <= 0x879C) {
    return tables::winsjis_remap_table[tables::winsjis_nec13_offset +
                                       (code - 0x8790u)];
  }
  // NEC-selected IBM extensions. Trails below 0x40 only occur with lead
  // 0xEE here and stay inside the segment.
  if (code >= 0xED40 && code <= 0xEEFC) {
    return segment_entry(tables::winsjis_necsel_offset, 0xED, code);
  }
  // IBM extensions; likewise trails below 0x40 only with 0xFB and 0xFC.
  if (code >= 0xFA40 && code <= 0xFC4B) {
    return segment_entry(tables::winsjis_ibm_offset, 0xFA, code);
  }
  return code;
}

// Kana widening changes nothing but what the reading widens.
struct Widen {
  static constexpr u16 code(u16 c) noexcept { return c; }
  static constexpr ByteRanges kLeads = {};
};

// The remapping changes the characters on lead bytes 0x87, 0xED, 0xEE and
// 0xFA-0xFC.
struct Remap {
  static constexpr u16 code(u16 c) noexcept { return remap_winsjis(c); }
  static constexpr ByteRanges kLeads = {
      {0x87, 0x87}, {0xED, 0xEE}, {0xFA, 0xFC}};
};

}  // namespace

i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return rewrite_sjis<Widen>(sink, in, tier);
  });
}

i32 winsjis_to_sjis(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return rewrite_sjis<Remap>(sink, in, tier);
  });
}

}  // namespace zenkode
