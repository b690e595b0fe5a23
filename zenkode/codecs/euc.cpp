// EUC-JP in its JIS X 0213 form, to and from Shift_JIS.
//
// Byte structure of EUC-JP as read and written here:
//   0x00-0x7F        ASCII (and control bytes), one byte
//   0xA1-0xFE 0xA1-0xFE
//                    JIS X 0208 / JIS X 0213 plane 1: row and cell with the
//                    high bit set (the JIS code OR 0x8080)
//   0x8F r c         SS3: JIS X 0213 plane 2, or JIS X 0212 when r is
//                    0xB0-0xED (rows 16-77, the kanji rows of JIS X 0212;
//                    the plane-2 rows that Shift_JIS can hold lie at 0xA1,
//                    0xA3-0xA5, 0xA8, 0xAC-0xAF and 0xEE-0xFE, so the two
//                    never meet)
//   0x8E k           SS2: half-width katakana k (0xA1-0xDF)
//
// Both directions are one loop, written once over the sink and run once
// per pass (counting, then storing); neither keeps anything between
// characters. ASCII and JIS X 0208 / plane-1 pairs, which keep their length
// both ways and map by arithmetic alone, go through blocks: on x86 a vector
// at a time (x86/jis_pairs.h), the tier's widest; Shift_JIS to EUC-JP also
// a character at a time without vectors, with one check of the room.
#include <cstddef>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/codecs/jis_char.h"
#include "zenkode/engine/sink.h"
#include "zenkode/codecs/sjis_char.h"
#include "zenkode/codecs/sjis_text.h"
#if defined(ZENKODE_SSE2)
#include "zenkode/x86/jis_pairs.h"
#endif

namespace zenkode::ZENKODE_TIER {

namespace {

constexpr u8 kSs2 = 0x8E;
constexpr u8 kSs3 = 0x8F;

// The row byte after SS3 that belongs to JIS X 0212 rather than to plane 2.
constexpr bool is_x0212_row(u8 row) noexcept {
  return row >= 0xB0 && row <= 0xED;
}

// One character read from Shift_JIS, written as EUC-JP.
template <typename S>
bool put_euc(S& sink, u16 code) noexcept {
  // Everything below 0x8140 is copied: the stray single bytes 0x80, 0xA0,
  // 0xFD-0xFF, and a lead 0x81 with a trail below 0x40.
  if (code < 0x8140) return put_sjis(sink, code);
  const u32 lead = code >> 8;
  const u16 euc = jis::from_sjis(lead, code & 0xFF) | 0x8080;
  // SS3 is a piece of its own: a full buffer may keep it without the two
  // bytes it introduces.
  if (lead >= 0xF0 && !sink.put(kSs3)) return false;
  return sink.put(static_cast<u8>(euc >> 8), static_cast<u8>(euc));
}

#if defined(ZENKODE_SSE2)
// The runs of ASCII and JIS X 0208 pairs, a vector at a time in the widest
// kernel the tier allows (x86/jis_pairs.h); returns where the plain steps
// go on.
template <typename S>
const u8* sjis_blocks(S& sink, const u8* p, Isa isa) noexcept {
  namespace k = jis_pairs;
  if (isa >= Isa::avx512) {
    return sink.kernel(p, k::avx512::sjis_to_euc, k::avx512::sjis_to_euc_count);
  }
  if (isa >= Isa::avx2) {
    return sink.kernel(p, k::avx2::sjis_to_euc, k::avx2::sjis_to_euc_count);
  }
  return sink.kernel(p, k::sse::sjis_to_euc, k::sse::sjis_to_euc_count);
}

template <typename S>
const u8* euc_blocks(S& sink, const u8* p, Isa isa) noexcept {
  namespace k = jis_pairs;
  if (isa >= Isa::avx512) {
    return sink.kernel(p, k::avx512::euc_to_sjis, k::avx512::euc_to_sjis_count);
  }
  if (isa >= Isa::avx2) {
    return sink.kernel(p, k::avx2::euc_to_sjis, k::avx2::euc_to_sjis_count);
  }
  return sink.kernel(p, k::sse::euc_to_sjis, k::sse::euc_to_sjis_count);
}
#else
// Without vectors: ASCII and plane-1 pairs (lead 0x81-0x9F or 0xE0-0xEF,
// trail 0x40 or above) a character at a time, with one check of the room
// for the whole run. Stops before anything else, and at the end of the
// room or of a stretch of kRun bytes.
constexpr std::size_t kRun = 64;

template <bool kStore>
Step<u8> plane1_run(const u8* in, u8* dst, std::size_t capacity) noexcept {
  const u8* p = in;
  std::size_t written = 0;
  const std::size_t limit = capacity < kRun ? capacity : kRun;
  while (written < limit) {
    const u32 b0 = p[0];
    if (b0 - 1 < 0x7F) {
      if constexpr (kStore) dst[written] = static_cast<u8>(b0);
      ++written;
      ++p;
      continue;
    }
    // The trail byte is read only after a lead byte: anything else may be
    // the terminator, and nothing after it is read.
    if (!sjis::is_lead(b0) || b0 >= 0xF0 || written + 2 > limit) break;
    const u32 b1 = p[1];
    if (b1 < 0x40) break;
    if constexpr (kStore) {
      const u16 euc = jis::from_sjis(b0, b1) | 0x8080;
      dst[written] = static_cast<u8>(euc >> 8);
      dst[written + 1] = static_cast<u8>(euc);
    }
    written += 2;
    p += 2;
  }
  return {p, written};
}

template <typename S>
const u8* sjis_blocks(S& sink, const u8* p, Isa) noexcept {
  return sink.kernel(p, plane1_run<true>, [](const u8* in) {
    return plane1_run<false>(in, nullptr, kRun);
  });
}

template <typename S>
const u8* euc_blocks(S&, const u8* p, Isa) noexcept {
  return p;
}
#endif

// Characters the blocks do not take, one at a time: at most kSteps of
// them before the blocks are tried again.
constexpr int kSteps = 8;

// Runs of ASCII and JIS X 0208 characters go through the blocks, ASCII
// left over with one put, the rest one character at a time.
template <typename S>
i32 sjis_to_euc_with(S& sink, const u8* p, Isa isa) noexcept {
  for (;;) {
    p = sjis_blocks(sink, p, isa);
    if (const std::size_t n = ascii::run(p)) {
      if (!sink.put_run(p, n)) return sink.finish();
      p += n;
    }
    if (*p == 0) return sink.finish();
    int steps = kSteps;
    do {
      i32 length = 1;
      const u16 code = sjis::read(p, &length);
      if (!put_euc(sink, code)) return sink.finish();
      // A lead byte directly before the terminator took it as its trail.
      if (length == 2 && p[1] == 0) return sink.finish();
      p += length;
    } while (*p >= 0x80 && --steps != 0);
  }
}

// The same shape the other way. The second byte of an SS2, SS3 or
// double-byte character is only masked, never range-tested: A4 22 reads
// like A4 A2.
template <typename S>
i32 euc_to_sjis_with(S& sink, const u8* p, Isa isa) noexcept {
  for (;;) {
    p = euc_blocks(sink, p, isa);
    if (const std::size_t n = ascii::run(p)) {
      if (!sink.put_run(p, n)) return sink.finish();
      p += n;
    }
    if (*p == 0) return sink.finish();
    int steps = kSteps;
    do {
      const u32 a = p[0];
      if (a >= 0xA1) {
        // JIS X 0208 / plane 1: always a double-byte SJIS code.
        const u32 cell = p[1];
        const u16 code = jis::plane1_to_sjis(a & 0x7F, cell & 0x7F);
        if (!sink.put(static_cast<u8>(code >> 8), static_cast<u8>(code)) ||
            cell == 0) {
          return sink.finish();
        }
        p += 2;
      } else if (a == kSs2) {
        // Half-width katakana, one byte.
        const u8 kana = p[1];
        if (!sink.put(static_cast<u8>(kana | 0x80)) || kana == 0) {
          return sink.finish();
        }
        p += 2;
      } else if (a == kSs3) {
        const u8 row = p[1];
        if (row == 0) {
          // SS3 alone before the terminator: a plane-2 or JIS X 0212
          // character of which nothing is left. It is written as the
          // character without a mapping, '?'.
          put_sjis(sink, 0);
          return sink.finish();
        }
        const u8 cell = p[2];
        const u16 code = is_x0212_row(row)
                             ? jis::x0212_to_sjis(row & 0x7F, cell & 0x7F)
                             : jis::plane2_to_sjis(row & 0x7F, cell & 0x7F);
        if (!put_sjis(sink, code) || cell == 0) return sink.finish();
        p += 3;
      } else {
        // 0x80-0x8D, 0x90-0xA0: carried as single bytes.
        if (!sink.put(static_cast<u8>(a))) return sink.finish();
        ++p;
      }
    } while (*p >= 0x80 && --steps != 0);
  }
}

}  // namespace

i32 sjis_to_euc(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return sjis_to_euc_with(sink, in, isa); });
}

i32 euc_to_sjis(u8* out, const u8* in, u32 size, Isa isa) noexcept {
  return with_sink(out, size,
                   [&](auto& sink) { return euc_to_sjis_with(sink, in, isa); });
}

}  // namespace zenkode::ZENKODE_TIER
