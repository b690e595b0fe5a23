// UTF-8 to UCS-2 and back. One code unit is one character: every unit,
// surrogates included, is written as its own sequence of at most three
// bytes, and a sequence of four to six bytes is read as '?'.
//
// The decoder is lenient: the lead byte alone gives the length, and the
// following bytes are taken as continuation bytes whatever they are. The
// one thing it checks is the terminator, which ends a sequence wherever it
// stands: the missing bits are zero, and nothing after it is read.
#include <cstddef>
#include <cstdint>

#include "zenkode/codecs/ucs2_text.h"
#include "zenkode/engine/ascii.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/sink.h"
#include "zenkode/engine/tier.h"
#include "zenkode/internal.h"
#if defined(ZENKODE_SSE2)
#include "zenkode/x86/utf8_decode.h"
#include "zenkode/x86/utf8_encode.h"
#endif

namespace zenkode::ZENKODE_TIER {
namespace {

// Length of the sequence that lead byte b announces; continuation bytes
// and ASCII are sequences of one.
constexpr i32 sequence_length(u8 b) noexcept {
  if ((b & 0xFC) == 0xFC) return 6;
  if ((b & 0xF8) == 0xF8) return 5;
  if ((b & 0xF0) == 0xF0) return 4;
  if ((b & 0xE0) == 0xE0) return 3;
  if ((b & 0xC0) == 0xC0) return 2;
  return 1;
}

// The number of bytes of the n-byte sequence at p that come before the
// terminator: n, or fewer when the terminator cuts the sequence short.
constexpr i32 bytes_present(const u8* p, i32 n) noexcept {
  i32 k = 1;
  while (k < n && p[k] != 0) ++k;
  return k;
}

}  // namespace

u16 utf8_to_ucs2(const u8* p, i32* length) noexcept {
  const u8 b0 = p[0];
  const i32 n = sequence_length(b0);
  if (length != nullptr) *length = n;
  if (n > 3) return 0xFFFF;
  if (n == 1) return b0;
  // A continuation byte at or after the terminator contributes zero bits.
  const i32 present = bytes_present(p, n);
  const u32 b1 = present > 1 ? p[1] & 0x3F : 0;
  if (n == 2) return static_cast<u16>((b0 & 0x1F) << 6 | b1);
  const u32 b2 = present > 2 ? p[2] & 0x3F : 0;
  return static_cast<u16>((b0 & 0x0F) << 12 | b1 << 6 | b2);
}

i32 ucs2_to_utf8(u8* out, u32 unit) noexcept {
  unit &= 0xFFFF;
  i32 n = 0;
  if (unit < 0x80) {
    out[n++] = static_cast<u8>(unit);
  } else if (unit < 0x800) {
    out[n++] = static_cast<u8>(0xC0 | (unit >> 6 & 0x1F));
    out[n++] = static_cast<u8>(0x80 | (unit & 0x3F));
  } else {
    out[n++] = static_cast<u8>(0xE0 | (unit >> 12 & 0x0F));
    out[n++] = static_cast<u8>(0x80 | (unit >> 6 & 0x3F));
    out[n++] = static_cast<u8>(0x80 | (unit & 0x3F));
  }
  out[n] = 0;
  return n;
}

namespace {

// Decodes up to kDecodeBlock ASCII characters and sequences of two or three
// bytes that the terminator does not cut and that do not decode to 0 into dst
// and returns how many units it wrote; it stops early before anything else.
inline std::size_t ucs2_block(u16* dst, const u8*& in) noexcept {
  std::size_t k = 0;
  const u8* p = in;
  for (; k < kDecodeBlock; ++k) {
    const u32 b0 = p[0];
    if (b0 - 1 < 0x7F) {
      dst[k] = static_cast<u16>(b0);
      ++p;
    } else if ((b0 & 0xF0) == 0xE0) {
      if (p[1] == 0 || p[2] == 0) break;
      const u32 unit = (b0 & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      if (unit == 0) break;
      dst[k] = static_cast<u16>(unit);
      p += 3;
    } else if ((b0 & 0xE0) == 0xC0) {
      if (p[1] == 0) break;
      const u32 unit = (b0 & 0x1F) << 6 | (p[1] & 0x3Fu);
      if (unit == 0) break;
      dst[k] = static_cast<u16>(unit);
      p += 2;
    } else {
      break;
    }
  }
  in = p;
  return k;
}

#if defined(ZENKODE_SSE2)
// Counts the characters of the 16-byte block at base (16-aligned) that
// begin at base + offset (offset < 16, a sequence boundary), where every
// lead byte is followed by exactly its continuation bytes and every
// continuation byte follows its lead byte: then each byte that is not a
// continuation byte begins a character. next receives the offset in the
// following block of its first character (0 to 2). False for a block
// that is not so (or holds the terminator, a lead byte of four bytes or
// more, or 0xC0 or 0xE0, which may decode to 0 and end the text).
ZENKODE_NO_ASAN inline bool count_block(const u8* base, unsigned offset,
                                        unsigned& chars,
                                        unsigned& next) noexcept {
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(base));
  const unsigned from = 0xFFFFu << offset & 0xFFFFu;
  const __m128i zero = _mm_setzero_si128();
  if (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) &
      from) {
    return false;
  }
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & from;
  if (high == 0) {
    chars = 16 - offset;
    next = 0;
    return true;
  }
  // Bytes 0x80-0xFF as signed values less 0x80: continuation bytes are
  // 0x00-0x3F, two-byte leads 0x40-0x5F, three-byte leads 0x60-0x6F.
  const __m128i x = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  const auto above = [&](int limit) {
    return static_cast<unsigned>(_mm_movemask_epi8(
               _mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(limit))))) &
           from;
  };
  const unsigned lead = above(0x3F);
  const unsigned lead3 = above(0x5F);
  const unsigned unsafe =
      above(0x6F) |
      (static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
           _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))),
           _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0)))))) &
       from);
  if (unsafe != 0) return false;
  const unsigned continuation = high & ~lead;
  const unsigned expected = lead << 1 | lead3 << 2;
  if ((expected & 0xFFFFu) != continuation) return false;
  // Continuation bytes that the block's last lead bytes reach into the next
  // block: base[16] is there, as base[15] is not the terminator, and
  // base[17] then too.
  const unsigned carried = expected >> 16;
  if ((carried & 1) != 0 && (base[16] & 0xC0) != 0x80) return false;
  if ((carried & 2) != 0 && (base[17] & 0xC0) != 0x80) return false;
  chars = bits::count_bits(~continuation & from);
  next = (carried & 2) != 0 ? 2 : carried;
  return true;
}

// The sse tier's counting of whole 16-byte blocks from in on while
// count_block() accepts them: where it stopped (inside the block it did
// not take) and how many characters it passed. The converting pass has no
// such blocks: decoding the characters of a block that SSE2 has checked
// (without byte shuffles, which SSE2 lacks, one at a time) was slower than
// block()'s loop, which needs no check first.
Step<u8> count_sse(const u8* in) noexcept {
  unsigned offset =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(in) & 15);
  const u8* base = in - offset;
  std::size_t chars = 0;
  for (;; base += 16) {
    unsigned block_chars = 0;
    unsigned next = 0;
    if (!count_block(base, offset, block_chars, next)) break;
    chars += block_chars;
    offset = next;
  }
  return {base + offset, chars};
}

// Where the blocks are tried again after a kernel stopped at in: the
// aligned block of `size` bytes that holds in was not taken, so from the
// next one on.
inline const u8* after_block(const u8* in, std::uintptr_t size) noexcept {
  return in - (reinterpret_cast<std::uintptr_t>(in) & (size - 1)) + size;
}
#endif

// UCS-2 to UTF-8 for ucs2_to_bytes(), on tier kIsa.
template <Isa kIsa>
struct Utf8Codec {
  static constexpr std::size_t kMaxBytes = 3;

  template <bool kWhole = false>
  static std::size_t encode(u8* dst, const u16*& in,
                            std::size_t units) noexcept {
    u8* d = dst;
    const u16* p = in;
    for (std::size_t k = 0; k < units && (kWhole || *p != 0); ++k, ++p) {
      const u32 unit = *p;
      if (unit < 0x80) {
        *d++ = static_cast<u8>(unit);
      } else if (unit < 0x800) {
        d[0] = static_cast<u8>(0xC0 | unit >> 6);
        d[1] = static_cast<u8>(0x80 | (unit & 0x3F));
        d += 2;
      } else {
        d[0] = static_cast<u8>(0xE0 | unit >> 12);
        d[1] = static_cast<u8>(0x80 | (unit >> 6 & 0x3F));
        d[2] = static_cast<u8>(0x80 | (unit & 0x3F));
        d += 3;
      }
    }
    in = p;
    return static_cast<std::size_t>(d - dst);
  }

  template <typename S>
  static bool put(S& sink, u32 unit) noexcept {
    if (unit < 0x800) {
      return sink.put(static_cast<u8>(0xC0 | unit >> 6),
                      static_cast<u8>(0x80 | (unit & 0x3F)));
    }
    return sink.put({static_cast<u8>(0xE0 | unit >> 12),
                     static_cast<u8>(0x80 | (unit >> 6 & 0x3F)),
                     static_cast<u8>(0x80 | (unit & 0x3F))});
  }

#if defined(ZENKODE_SSE2)
  // 3 bytes a unit, less one for every unit below 0x800 and one more for
  // every unit below 0x80.
  static unsigned length(const u16* in) noexcept {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    const unsigned below_80 = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero)));
    const unsigned below_800 = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7FF)), zero)));
    return 24 - (bits::count_bits(below_80) + bits::count_bits(below_800)) / 2;
  }
#endif

#if defined(ZENKODE_SSE2)
  // Blocks of 16 units with AVX-512 or AVX2 on those tiers: up to the
  // block that holds the terminator, or while the sink certainly has room
  // for 48 bytes a block.
  template <typename S>
  static void wide_blocks(S& sink, const u16*& in) noexcept {
    if constexpr (kIsa >= Isa::avx512) {
      in = sink.kernel(in, utf8_wide::encode_avx512, utf8_wide::measure_avx512);
    } else if constexpr (kIsa >= Isa::avx2) {
      in = sink.kernel(in, utf8_wide::encode_avx2, utf8_wide::measure_avx2);
    }
  }
#endif
};

// UTF-8 to UCS-2 for bytes_to_ucs2(), on tier kIsa. The value 0 ends the
// text, whether it came from the terminator or from an overlong form such
// as C0 80. A sequence that the terminator cuts short still gives its
// character (a zero byte adds zero bits) and is the last one.
template <Isa kIsa>
struct Utf8Decoder {
#if defined(ZENKODE_SSE2)
  // Whole blocks by the tier's kernel: 64 bytes at a time with AVX-512, 32
  // with AVX2. The sse tier only counts them, 16 bytes at a time (the
  // measuring twin of a block, see count_sse()); converting, it decodes a
  // block of characters at a time by block() and never comes back here.
  // Returns where to try again (null: never).
  template <typename S>
  static const u8* blocks(S& sink, const u8*& in) noexcept {
    if constexpr (kIsa >= Isa::avx512) {
      in = sink.kernel(in, utf8_wide::decode_avx512, utf8_wide::count_avx512);
      return after_block(in, 64);
    } else if constexpr (kIsa >= Isa::avx2) {
      in = sink.kernel(in, utf8_wide::decode_avx2, utf8_wide::count_avx2);
      return after_block(in, 32);
    } else if constexpr (S::measuring) {
      const Step<u8> step = count_sse(in);
      sink.add(step.written);
      in = step.in;
      return after_block(in, 16);
    } else {
      return nullptr;
    }
  }
#endif

  static std::size_t block(u16* dst, const u8*& in) noexcept {
    return ucs2_block(dst, in);
  }

  template <typename S>
  static bool step(S& sink, const u8*& in) noexcept {
    const u32 b0 = in[0];
    if ((b0 & 0xF0) == 0xE0) {
      const u32 b1 = in[1];
      const u32 b2 = b1 != 0 ? in[2] : 0;
      const u32 unit = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
      in += 3;
      return unit != 0 && sink.put(static_cast<u16>(unit)) && b2 != 0;
    }
    if ((b0 & 0xE0) == 0xC0) {
      const u32 b1 = in[1];
      const u32 unit = (b0 & 0x1F) << 6 | (b1 & 0x3F);
      in += 2;
      return unit != 0 && sink.put(static_cast<u16>(unit)) && b1 != 0;
    }
    if (b0 < 0xC0) {
      // A stray continuation byte stands for itself.
      ++in;
      return sink.put(static_cast<u16>(b0));
    }
    // Four to six bytes: one '?', the bytes passed over unread, though a
    // terminator among them ends the text all the same.
    const i32 n = sequence_length(static_cast<u8>(b0));
    const bool whole = bytes_present(in, n) == n;
    in += n;
    return sink.put(u16{'?'}) && whole;
  }
};

}  // namespace

namespace {

template <Isa kIsa>
i32 unicode_to_utf8_on(u8* out, const u16* in, u32 size) noexcept {
  return with_sink(out, size, [&](auto& sink) {
    return ucs2_to_bytes<Utf8Codec<kIsa>>(sink, in);
  });
}

template <Isa kIsa>
i32 utf8_to_unicode_on(u16* out, const u8* in, u32 size) noexcept {
  return with_sink(out, size, [&](auto& sink) {
    return bytes_to_ucs2<Utf8Decoder<kIsa>>(sink, in);
  });
}

}  // namespace

i32 unicode_to_utf8(u8* out, const u16* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  if (isa >= Isa::avx512) return unicode_to_utf8_on<Isa::avx512>(out, in, size);
  if (isa >= Isa::avx2) return unicode_to_utf8_on<Isa::avx2>(out, in, size);
  return unicode_to_utf8_on<Isa::sse>(out, in, size);
#else
  return unicode_to_utf8_on<Isa::portable>(out, in, size);
#endif
}

i32 utf8_to_unicode(u16* out, const u8* in, u32 size,
                    [[maybe_unused]] Isa isa) noexcept {
#if defined(ZENKODE_SSE2)
  if (isa >= Isa::avx512) return utf8_to_unicode_on<Isa::avx512>(out, in, size);
  if (isa >= Isa::avx2) return utf8_to_unicode_on<Isa::avx2>(out, in, size);
  return utf8_to_unicode_on<Isa::sse>(out, in, size);
#else
  return utf8_to_unicode_on<Isa::portable>(out, in, size);
#endif
}

}  // namespace zenkode::ZENKODE_TIER
