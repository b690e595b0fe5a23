// Shift_JIS text to UCS-2 and back. Each direction is one loop over a sink
// (measuring and converting are its two instances), reading the direct-index
// tables of sjis_flat.h and passing runs of ASCII to the sink whole.
#include <cstddef>

#include "zenkode/engine/ascii.h"
#include "zenkode/internal.h"
#include "zenkode/engine/sink.h"
#include "zenkode/codecs/sjis_block.h"
#include "zenkode/codecs/sjis_char.h"
#include "zenkode/codecs/sjis_flat.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/x86/sjis.h"
#include "zenkode/tables/tables.h"
#include "zenkode/codecs/ucs2_text.h"

namespace zenkode::ZENKODE_TIER {
namespace {

// UCS-2 of each half-width katakana byte 0xA1-0xDF as get_sjis widens it:
// alone, and merged with a following voiced or semi-voiced sound mark (0
// where there is no combined form).
struct WideKana {
  u16 alone[63];
  u16 voiced[63];
  u16 semi_voiced[63];
};

constexpr WideKana make_wide_kana() noexcept {
  WideKana kana{};
  for (u32 i = 0; i < 63; ++i) {
    kana.alone[i] = sjis::to_ucs2(tables::hankana_table[i]);
    const u16 voiced = tables::hankana_dakuten_table[i];
    const u16 semi_voiced = tables::hankana_handakuten_table[i];
    kana.voiced[i] = voiced != 0 ? sjis::to_ucs2(voiced) : u16{0};
    kana.semi_voiced[i] =
        semi_voiced != 0 ? sjis::to_ucs2(semi_voiced) : u16{0};
  }
  return kana;
}

inline constexpr WideKana kWideKana = make_wide_kana();

// Converts up to kDecodeBlock characters of ASCII and double-byte codes into
// dst and returns how many units it wrote; it stops early before anything else
// (the terminator, a lead byte the terminator cuts off, half-width
// katakana, bytes outside Shift_JIS), which the piecewise step then takes.
inline std::size_t sjis_block(u16* dst, const u8*& in) noexcept {
  std::size_t k = 0;
  const u8* p = in;
  for (; k < kDecodeBlock; ++k) {
    const u32 b0 = p[0];
    if (b0 - 1 < 0x7F) {
      dst[k] = static_cast<u16>(b0);
      ++p;
      continue;
    }
    if (!sjis::is_lead(b0) || p[1] == 0) break;
    dst[k] = sjis::double_to_ucs2.unit[(b0 << 8 | p[1]) - 0x8000];
    p += 2;
  }
  in = p;
  return k;
}

#if defined(ZENKODE_SSE2)
// Takes whole 16-byte blocks from in on while classify() accepts them and
// the sink has room for one; returns the base of the block it stopped at.
// The next block's base does not wait for this one's classification; only
// the offset of its first character (0, or 1 after a split pair) does.
// It reads whole aligned blocks (see ascii.h).
template <typename S>
ZENKODE_NO_ASAN const u8* sjis_blocks(S& sink, const u8*& in) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 15);
  const u8* base = in - offset;
  for (;; base += 16) {
    if (offset == 0 && ascii::whole_block(base)) {
      if constexpr (S::measuring) {
        sink.add(16);
      } else {
        u16* dst = sink.reserve(16);
        if (dst == nullptr) break;
        copy_units(dst, base, 16);
        sink.commit(16);
      }
      continue;
    }
    sjis::Block block;
    if (!sjis::classify(base, offset, block)) break;
    if constexpr (S::measuring) {
      sink.add(bits::count_bits(block.starts));
    } else {
      u16* dst = sink.reserve(16);
      if (dst == nullptr) break;
      if (block.ascii) {
        copy_units(dst, base, 16);
        sink.commit(16);
      } else if (offset < 2 &&
                 block.leads == (offset == 0 ? 0x5555u : 0xAAAAu)) {
        // Eight double-byte characters (the common case in Japanese text):
        // each 16-bit lane, bytes swapped, is lead * 0x100 + trail.
        const __m128i pairs =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset));
        alignas(16) u16 index[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_and_si128(_mm_or_si128(_mm_slli_epi16(pairs, 8),
                                                   _mm_srli_epi16(pairs, 8)),
                                      _mm_set1_epi16(0x7FFF)));
        for (unsigned k = 0; k < 8; ++k) {
          dst[k] = sjis::double_to_ucs2.unit[index[k]];
        }
        sink.commit(8);
      } else {
        // Table index of the character at each offset: lead * 0x100 +
        // trail less 0x8000 for a lead byte, the byte itself for ASCII and
        // 0 for another single byte (see sjis_flat.h).
        const __m128i v =
            _mm_load_si128(reinterpret_cast<const __m128i*>(base));
        // base[16] is there: base[15] is not the terminator.
        const __m128i after =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 1));
        const __m128i bits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
        alignas(16) u16 index[16];
        for (unsigned half = 0; half < 2; ++half) {
          const __m128i pair = half == 0 ? _mm_unpacklo_epi8(after, v)
                                         : _mm_unpackhi_epi8(after, v);
          const __m128i byte = _mm_srli_epi16(pair, 8);
          const __m128i single =
              _mm_and_si128(byte, _mm_cmplt_epi16(byte, _mm_set1_epi16(0x80)));
          const __m128i lead = _mm_cmpeq_epi16(
              _mm_and_si128(_mm_set1_epi16(static_cast<short>(
                                block.leads >> (8 * half) & 0xFF)),
                            bits),
              bits);
          const __m128i pick = _mm_or_si128(
              _mm_and_si128(lead, _mm_and_si128(pair, _mm_set1_epi16(0x7FFF))),
              _mm_andnot_si128(lead, single));
          _mm_store_si128(reinterpret_cast<__m128i*>(index + 8 * half), pick);
        }
        u16* d = dst;
        for (unsigned starts = block.starts; starts != 0;
             starts &= starts - 1) {
          *d++ = sjis::double_to_ucs2.unit[index[bits::first_bit(starts)]];
        }
        sink.commit(static_cast<std::size_t>(d - dst));
      }
    }
    offset = block.next - 16;
  }
  in = base + offset;
  return base;
}
#endif

// Shift_JIS to UCS-2 for bytes_to_ucs2().
struct SjisDecoder {
#if defined(ZENKODE_SSE2)
  template <typename S>
  static const u8* blocks(S& sink, const u8*& in) noexcept {
    return sjis_blocks(sink, in) + 16;
  }
#endif

  static std::size_t block(u16* dst, const u8*& in) noexcept {
    return sjis_block(dst, in);
  }

  template <typename S>
  static bool step(S& sink, const u8*& in) noexcept {
    const u32 b0 = in[0];
    if (sjis::is_lead(b0)) {
      // A lead byte takes whatever follows; cut off by the terminator it
      // gives a 0 unit (not Shift_JIS) and is the last character.
      const u32 b1 = in[1];
      if (!sink.put(sjis::double_to_ucs2.unit[(b0 << 8 | b1) - 0x8000])) {
        return false;
      }
      in += 2;
      return b1 != 0;
    }
    if (sjis::is_hankana(b0)) {
      const u32 b1 = in[1];
      const u32 i = b0 - 0xA1;
      const u16 merged = b1 == 0xDE   ? kWideKana.voiced[i]
                         : b1 == 0xDF ? kWideKana.semi_voiced[i]
                                      : u16{0};
      in += merged != 0 ? 2 : 1;
      return sink.put(merged != 0 ? merged : kWideKana.alone[i]);
    }
    // 0x80, 0xA0, 0xFD-0xFF are not Shift_JIS: a 0 unit each.
    ++in;
    return sink.put(u16{0});
  }
};

#if defined(ZENKODE_SJIS_WIDE)
template <typename In, typename Out>
using Convert = Step<In> (*)(const In*, Out*, std::size_t) noexcept;
template <typename In>
using Count = Step<In> (*)(const In*) noexcept;

// SjisDecoder with a kernel pair of x86/sjis.h.
template <Convert<u8, u16> kConvert, Count<u8> kCount>
struct SjisDecoderWide : SjisDecoder {
  // Where bytes_to_ucs2() calls again: past the character the kernel
  // stopped at, which the steps take. A kernel that stopped for room finds
  // less of it at every later call, so it is not called again.
  template <typename S>
  static const u8* blocks(S& sink, const u8*& in) noexcept {
    in = sink.kernel(in, kConvert, kCount);
    if constexpr (!S::measuring) {
      if (!sjis::stops_kernel(in)) return nullptr;
    }
    return in + 1;
  }
};

#endif

// UCS-2 to Shift_JIS for ucs2_to_bytes().
struct SjisCodec {
  static constexpr std::size_t kMaxBytes = 2;

  // Both bytes of each code are stored and a single-byte code moves on by
  // one, so the next code overwrites the second; the last code is stored
  // exactly.
  template <bool kWhole = false>
  static std::size_t encode(u8* dst, const u16*& in,
                            std::size_t units) noexcept {
    std::size_t n = units;
    if constexpr (!kWhole) {
      n = 0;
      while (n < units && in[n] != 0) ++n;
    }
    if (n == 0) return 0;
    u8* d = dst;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const u32 code = sjis::ucs2_to_bytes.code[in[i]];
      const u32 two = code >> 8 != 0;
      d[0] = static_cast<u8>(code >> (8 * two));
      d[1] = static_cast<u8>(code);
      d += 1 + two;
    }
    const u32 code = sjis::ucs2_to_bytes.code[in[n - 1]];
    if (code >= 0x100) {
      d[0] = static_cast<u8>(code >> 8);
      d[1] = static_cast<u8>(code);
      d += 2;
    } else {
      *d++ = static_cast<u8>(code);
    }
    in += n;
    return static_cast<std::size_t>(d - dst);
  }

  // Two bytes for a double-byte code, one for a single byte, '?' for a
  // unit without a code.
  template <typename S>
  static bool put(S& sink, u32 unit) noexcept {
    return put_sjis(sink, sjis::ucs2_to_bytes.code[unit]);
  }

  static unsigned length(const u16* in) noexcept {
    unsigned n = 8;
    // A code above 0xFF takes two bytes.
    for (unsigned i = 0; i < 8; ++i)
      n += sjis::ucs2_to_bytes.code[in[i]] > 0xFF;
    return n;
  }
};

#if defined(ZENKODE_SJIS_WIDE)
// Takes what a kernel pair of x86/sjis.h takes of a UCS-2 text;
// ucs2_to_bytes() then goes on from where it stopped.
template <Convert<u16, u8> kConvert, Count<u16> kCount, typename S>
i32 unicode_to_sjis_wide(S& sink, const u16* in) noexcept {
  in = sink.kernel(in, kConvert, kCount);
  return ucs2_to_bytes<SjisCodec>(sink, in);
}
#endif

}  // namespace

i32 sjis_to_unicode(u16* out, const u8* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SJIS_WIDE)
  if (isa >= Isa::avx512) {
    return with_sink(out, size, [&](auto& sink) {
      return bytes_to_ucs2<
          SjisDecoderWide<sjis::to_ucs2_avx512, sjis::count_to_ucs2_avx512>>(
          sink, in);
    });
  }
  if (isa >= Isa::avx2) {
    return with_sink(out, size, [&](auto& sink) {
      return bytes_to_ucs2<
          SjisDecoderWide<sjis::to_ucs2_avx2, sjis::count_to_ucs2_avx2>>(sink,
                                                                         in);
    });
  }
#endif
  return with_sink(out, size, [&](auto& sink) {
    return bytes_to_ucs2<SjisDecoder>(sink, in);
  });
}

i32 unicode_to_sjis(u8* out, const u16* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SJIS_WIDE)
  if (isa >= Isa::avx512) {
    return with_sink(out, size, [&](auto& sink) {
      return unicode_to_sjis_wide<sjis::from_ucs2_avx512,
                                  sjis::count_from_ucs2_avx512>(sink, in);
    });
  }
  if (isa >= Isa::avx2) {
    return with_sink(out, size, [&](auto& sink) {
      return unicode_to_sjis_wide<sjis::from_ucs2_avx2,
                                  sjis::count_from_ucs2_avx2>(sink, in);
    });
  }
#endif
  return with_sink(out, size, [&](auto& sink) {
    return ucs2_to_bytes<SjisCodec>(sink, in);
  });
}

}  // namespace zenkode::ZENKODE_TIER
