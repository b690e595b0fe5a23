// The loops of the converters between byte texts and UCS-2, each once for
// every sink.
//
// ucs2_to_bytes (UnicodeToSjis, UnicodeToUTF8): a codec gives the encoding:
//
//   kMaxBytes               the most bytes that one unit takes;
//   encode(dst, in, units)  writes up to `units` units, stopping before the
//                           terminator, into dst (room for kMaxBytes each),
//                           moves in past them and returns the bytes written;
//                           encode<true> where all `units` units are there;
//   put(sink, unit)         emits one unit of 0x80 or above as one piece;
//   length(in)              the bytes that the 8 units at in take (none of
//                           them the terminator; used with SSE2 only);
//   wide_blocks(sink, in)   (optional) takes whole blocks from in
//                           (16-aligned) on with the wider kernels of the
//                           codec's tier, before the SSE2 blocks.
//
// The steps, the first that applies: aligned blocks of 8 units without the
// terminator (SSE2: an ASCII block with one narrowing store, any other
// counted by length() or written by encode()); where the sink has room,
// encode() over a block of units; a run of ASCII, whole; one unit.
//
// bytes_to_ucs2 (SjisToUnicode, UTF8ToUnicode): a decoder gives the
// encoding:
//
//   blocks(sink, in)        (SSE2) takes whole aligned blocks from in on
//                           and returns where to try again (null: never);
//   block(dst, in)          decodes up to kDecodeBlock characters into
//                           dst where the sink has room for them all,
//                           stopping early before anything it does not
//                           take, moves in on and returns how many it
//                           wrote;
//   step(sink, in)          emits the character at in (its first byte 0x80
//                           or above), moves in on; false to end the text.
//
// The steps: blocks() where it last stopped at least one block back;
// block() where it starts with a byte 0x80 or above and the sink has room;
// a run of ASCII, whole; step().
#ifndef ZENKODE_UCS2_TEXT_H
#define ZENKODE_UCS2_TEXT_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"

namespace zenkode {
inline namespace ZENKODE_TIER_INLINE {

// Whether Codec has wide_blocks() for sink type S.
template <typename Codec, typename S, typename = void>
struct HasWideBlocks : std::false_type {};
template <typename Codec, typename S>
struct HasWideBlocks<Codec, S,
                     std::void_t<decltype(Codec::wide_blocks(
                         std::declval<S&>(), std::declval<const u16*&>()))>>
    : std::true_type {};

#if defined(ZENKODE_SSE2)
// Takes aligned blocks of 8 units from in (16-aligned) on while they hold
// no terminator and the sink has room for one.
template <typename Codec, typename S>
void ucs2_blocks(S& sink, const u16*& in) noexcept {
  for (;; in += 8) {
    const unsigned kind = ascii::classify_units(in);
    if (kind == 0) return;
    if constexpr (S::measuring) {
      sink.add(kind == 1 ? 8 : Codec::length(in));
    } else if (kind == 1) {
      u8* dst = sink.reserve(8);
      if (dst == nullptr) return;
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst),
                       _mm_packus_epi16(v, _mm_setzero_si128()));
      sink.commit(8);
    } else {
      u8* dst = sink.reserve(8 * Codec::kMaxBytes);
      if (dst == nullptr) return;
      const u16* p = in;
      sink.commit(Codec::template encode<true>(dst, p, 8));
    }
  }
}
#endif

template <typename Codec, typename S>
i32 ucs2_to_bytes(S& sink, const u16* in) noexcept {
  // Units encoded at once where the sink has room for them all.
  constexpr std::size_t kBlock = 16;
  for (;;) {
#if defined(ZENKODE_SSE2)
    if ((reinterpret_cast<std::uintptr_t>(in) & 15) == 0) {
      if constexpr (HasWideBlocks<Codec, S>::value) {
        Codec::wide_blocks(sink, in);
      }
      ucs2_blocks<Codec>(sink, in);
    }
#endif
    if constexpr (!S::measuring) {
      if (in[0] >= 0x80) {
        if (u8* dst = sink.reserve(Codec::kMaxBytes * kBlock)) {
          sink.commit(Codec::encode(dst, in, kBlock));
          continue;
        }
      }
    }
    const u32 unit = *in;
    if (unit < 0x80) {
      if (unit == 0) break;
      const std::size_t n = ascii::run(in);
      if (!sink.put_run(in, n)) break;
      in += n;
    } else {
      if (!Codec::put(sink, unit)) break;
      ++in;
    }
  }
  return sink.finish();
}

// Characters decoded at once by a decoder's block().
constexpr std::size_t kDecodeBlock = 16;

template <typename Decoder, typename S>
i32 bytes_to_ucs2(S& sink, const u8* in) noexcept {
#if defined(ZENKODE_SSE2)
  const u8* retry = in;
#endif
  for (;;) {
#if defined(ZENKODE_SSE2)
    if (retry != nullptr && in >= retry) retry = Decoder::blocks(sink, in);
#endif
    if constexpr (!S::measuring) {
      if (in[0] >= 0x80) {
        if (u16* dst = sink.reserve(kDecodeBlock)) {
          const std::size_t k = Decoder::block(dst, in);
          sink.commit(k);
          if (k == kDecodeBlock) continue;
        }
      }
    }
    if (in[0] < 0x80) {
      if (in[0] == 0) break;
      const std::size_t n = ascii::run(in);
      if (!sink.put_run(in, n)) break;
      in += n;
    } else if (!Decoder::step(sink, in)) {
      break;
    }
  }
  return sink.finish();
}

}  // namespace ZENKODE_TIER_INLINE
}  // namespace zenkode

#endif  // ZENKODE_UCS2_TEXT_H
