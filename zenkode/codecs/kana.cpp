// Two Shift_JIS to Shift_JIS filters: kana widening, and the remapping of
// the Windows code page 932 extensions to their JIS X 0213 codes.
//
// Both read through get_sjis, which already widens half-width katakana
// (merging a following sound mark where a combined form exists), so kana
// widening is simply that reading written out again, and the remapping
// widens as well.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/engine/scan.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"
#include "zenkode/chars/sjis_block.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/tables/tables.h"

namespace zenkode::ZENKODE_TIER {

namespace {

// Most of a text passes both filters unchanged: everything but half-width
// katakana (and, for the remapping, characters on the lead bytes of the
// remapped ranges). Such stretches are found a window of up to 64 bytes at
// a time and copied whole; only the characters that stop them go through
// the character step.
//
// Character boundaries come from the bytes alone: the byte before a run of
// lead-range bytes (0x81-0x9F, 0xE0-0xFC) always ends a character (it is
// not a lead byte, so it is a single byte or a trail byte), so inside the
// run the lead bytes sit at even offsets from its start and every other
// byte of the run is a trail byte. A byte outside the lead range starts a
// character unless it directly follows such a lead byte.

#if defined(ZENKODE_SSE2)
// Bit i set where byte i lies in first..last.
inline unsigned in_range(__m128i v, u8 first, u8 last) noexcept {
  const __m128i above =
      _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first))),
                    _mm_set1_epi8(static_cast<char>(last - first)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
}
#endif

// The number of bytes from p, a character boundary, that pass unchanged:
// whole characters, ending before the terminator, before half-width
// katakana, before a lead byte that the terminator cuts off, and before a
// lead byte for which Stop::lead(b) holds.
template <typename Stop>
ZENKODE_NO_ASAN std::size_t unchanged_run(const u8* p) noexcept {
#if defined(ZENKODE_SSE2)
  std::size_t total = 0;
  for (;;) {
    // ASCII first, 16 bytes at a time: it passes unchanged, one byte a
    // character.
    const std::size_t ascii_bytes = ascii::run(p);
    total += ascii_bytes;
    p += ascii_bytes;
    // The aligned 64 bytes around p; bit i of each mask is byte i of them.
    // A block after the one that holds the terminator may lie on a page
    // that cannot be read, so loading ends with that block.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & 15;
    const u8* base = p - offset;
    std::uint64_t lead = 0, kana = 0, zero = 0, stop_lead = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v =
          _mm_load_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
      const int shift = 16 * k;
      // Zero bytes before p are none of the text's business.
      const unsigned z = in_range(v, 0, 0) & (k == 0 ? ~0u << offset : ~0u);
      lead |= static_cast<std::uint64_t>(in_range(v, 0x81, 0x9F) |
                                         in_range(v, 0xE0, 0xFC))
              << shift;
      kana |= static_cast<std::uint64_t>(in_range(v, 0xA1, 0xDF)) << shift;
      zero |= static_cast<std::uint64_t>(z) << shift;
      stop_lead |= static_cast<std::uint64_t>(Stop::block(v)) << shift;
      if (z != 0) break;
    }
    // From p on: bit 0 is p, a character boundary.
    lead >>= offset;
    kana >>= offset;
    zero >>= offset;
    stop_lead >>= offset;
    const unsigned valid = 64 - static_cast<unsigned>(offset);

    const std::uint64_t leads = sjis::lead_bytes(lead);
    const std::uint64_t trails = leads << 1;
    const std::uint64_t stops =
        zero | (kana & ~trails) | (leads & (zero >> 1)) | (leads & stop_lead);
    if (stops != 0) {
      return total + bits::first_bit(stops);
    }
    // A lead byte in the last place has its trail byte beyond the window:
    // the next window starts at it.
    const std::size_t n = valid - ((leads >> (valid - 1)) & 1);
    total += n;
    p += n;
  }
#else
  std::size_t n = 0;
  for (;;) {
    const u32 b = p[n];
    if (b == 0 || sjis::is_hankana(b)) return n;
    if (sjis::is_lead(b)) {
      if (p[n + 1] == 0 || Stop::lead(b)) return n;
      n += 2;
    } else {
      ++n;
    }
  }
#endif
}

// Copies the n bytes of whole characters at p that unchanged_run found.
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
// Map::code and writes the result as _setmbyte does ('?' for 0). Map::lead
// (and Map::block, its SSE2 form) names the lead bytes whose characters
// Map may change.
template <typename Map, typename S>
i32 rewrite_sjis(S& sink, const u8* p) noexcept {
  for (;;) {
    if (const std::size_t n = unchanged_run<Map>(p)) {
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
  static constexpr bool lead(u32) noexcept { return false; }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i) noexcept { return 0; }
#endif
};

// The remapping changes the characters on lead bytes 0x87, 0xED, 0xEE and
// 0xFA-0xFC.
struct Remap {
  static constexpr u16 code(u16 c) noexcept { return remap_winsjis(c); }
  static constexpr bool lead(u32 b) noexcept {
    return b == 0x87 || b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC);
  }
#if defined(ZENKODE_SSE2)
  static unsigned block(__m128i v) noexcept {
    return in_range(v, 0x87, 0x87) | in_range(v, 0xED, 0xEE) |
           in_range(v, 0xFA, 0xFC);
  }
#endif
};

}  // namespace

i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size,
                        [[maybe_unused]] Isa isa) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return rewrite_sjis<Widen>(sink, in); });
}

i32 winsjis_to_sjis(u8* out, const u8* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return rewrite_sjis<Remap>(sink, in); });
}

}  // namespace zenkode::ZENKODE_TIER
