// Two Shift_JIS to Shift_JIS filters: kana widening, and the remapping of
// the Windows code page 932 extensions to their JIS X 0213 codes.
//
// Both read through get_sjis, which already widens half-width katakana
// (merging a following sound mark where a combined form exists), so kana
// widening is simply that reading written out again, and the remapping
// widens as well.
#include <cstddef>

#include "reference/reference.h"
#include "reference/sink.h"
#include "reference/sjis_text.h"
#include "zenkode/tables/tables.h"

namespace zenkode::reference {

namespace {

// Reads every character of a Shift_JIS text, passes its code through map
// and writes the result as _setmbyte does ('?' for 0).
template <typename Map>
i32 rewrite_sjis(u8* out, const u8* in, u32 size, Map map) noexcept {
  Sink<u8> sink(out, size);
  for_each_sjis(in, [&](u16 code) { return put_sjis(sink, map(code)); });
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

}  // namespace

i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size) noexcept {
  return rewrite_sjis(out, in, size, [](u16 code) { return code; });
}

i32 winsjis_to_sjis(u8* out, const u8* in, u32 size) noexcept {
  return rewrite_sjis(out, in, size, remap_winsjis);
}

}  // namespace zenkode::reference
