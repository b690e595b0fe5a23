// The tiers' tables of kernels, in the shape of one implementation per
// instruction set: the converters (codecs/) are plain C++ compiled once,
// and where a stretch of input can go fast they ask the table of the tier
// they run on for that kernel. Every tier fills every entry: the portable
// tier's are the plain loops, so asking never needs a test for "is there
// one".
//
// Each tier's table and kernels live in a folder of their own: portable/,
// and on x86 x86/sse2/, x86/avx2/ and x86/avx512/, whose functions are
// compiled for their instruction set through target attributes, so that
// every x86 build, 32-bit included, carries every tier.
#ifndef ZENKODE_ENGINE_IMPLEMENTATION_H
#define ZENKODE_ENGINE_IMPLEMENTATION_H

#include <cstddef>

#include "zenkode/engine/byte_ranges.h"
#include "zenkode/engine/isa.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"

namespace zenkode {

namespace detect {
struct PairEvidence;  // chars/detect_pairs.h
}

struct Implementation {
  Isa isa;
  // UTF-8 to UCS-2: ASCII and sequences of two or three bytes that do not
  // decode to 0, leaving longer ones, stray bytes and the terminator.
  Kernel<u8, u16> utf8_to_ucs2;
  // UCS-2 to UTF-8: every unit up to the terminator.
  Kernel<u16, u8> ucs2_to_utf8;
  // Shift_JIS to UCS-2: everything up to the terminator, but that the
  // kernels of whole blocks leave half-width katakana (which may merge with
  // a sound mark) to the converter.
  Kernel<u8, u16> sjis_to_ucs2;
  // UCS-2 to Shift_JIS: every unit up to the terminator.
  Kernel<u16, u8> ucs2_to_sjis;
  // Shift_JIS to EUC-JP: ASCII and JIS X 0208 (plane-1) pairs, a lead byte
  // 0x81-0x9F or 0xE0-0xEF with a trail byte 0x40 or above.
  Kernel<u8, u8> sjis_to_euc;
  // EUC-JP to Shift_JIS: ASCII and plane-1 pairs 0xA1-0xFE 0xA1-0xFE.
  Kernel<u8, u8> euc_to_sjis;
  // UCS-2 to UTF-7, normal and strict, and back: direct characters, '+'
  // and whole base64 runs; the decoder stops at a byte refused outside a
  // run.
  Kernel<u16, u8> ucs2_to_utf7;
  Kernel<u16, u8> ucs2_to_utf7_strict;
  Kernel<u8, u16> utf7_to_ucs2;
  // ISO-2022-JP in a JIS X 0208 or plane-1 designation to Shift_JIS: pairs
  // with both bytes 0x21-0x7E.
  Kernel<u8, u8> jis_to_sjis;
  // Shift_JIS to ISO-2022-JP within a double-byte run: pairs as
  // sjis_to_euc takes them (no ASCII) that go out under the designation in
  // force: every plane-1 pair (ESC $ ( O), the JIS X 0208 ones (ESC $ B),
  // or those less the kanji that plane 1 redefined (strict ESC $ B; see
  // chars/jis_form.h).
  Kernel<u8, u8> sjis_to_jis_plane1;
  Kernel<u8, u8> sjis_to_jis_x0208;
  Kernel<u8, u8> sjis_to_jis_x0208_strict;

  // Run finders: how many bytes from p lie in the set (which never holds
  // the terminator), and how many bytes or units from p are 0x01-0x7F.
  std::size_t (*span)(const u8* p, const ByteRanges& set) noexcept;
  std::size_t (*ascii_run)(const u8* p) noexcept;
  std::size_t (*ascii_run16)(const u16* p) noexcept;
  // Shift_JIS that the kana filters pass unchanged: how many bytes from p
  // (a character boundary) are whole characters, ending before the
  // terminator, half-width katakana, a lead byte that the terminator cuts
  // off and a lead byte in `leads`.
  std::size_t (*sjis_run)(const u8* p, const ByteRanges& leads) noexcept;

  // The long stretches of encoding detection (codecs/detect.cpp), which
  // counts evidence at positions i (the bytes from text + i) of a text of
  // `length` bytes. Each takes the positions from i on for as long as they
  // need none of the scan's other rules, in blocks of its own, and returns
  // the first position it did not take (i when it takes none); the plain
  // steps go on from there. They read no byte at or past text + length and
  // take no position past length - 2. Every bound is written as the bytes
  // left, length - i >= n: i + n would overflow for a length near
  // INT32_MAX.
  //
  // Before the first byte above 0x7F, with no NUL and outside a UTF-7 run:
  // a position only counts a JIS designation into escapes, unless its
  // first byte is NUL or above 0x7F, its second byte is NUL, or (when
  // plus_stops, while the UTF-7 test runs) its first byte is '+'. Stops at
  // or before the first such position.
  i32 (*detect_seven_bit)(const u8* text, i32 i, i32 length, bool plus_stops,
                          i32& escapes) noexcept;
  // Past the first byte above 0x80, before any NUL: the pair tests and the
  // odd-high flag of st, for positions whose two bytes are not NUL.
  i32 (*detect_settled)(const u8* text, i32 i, i32 length,
                        detect::PairEvidence& st) noexcept;
  // Past the first NUL, with no odd-high byte so far: a position only adds
  // a UCS-2 line break (CR or LF, then NUL, at an even position) to
  // line_breaks. Stops at or before the first that makes the text binary:
  // NUL NUL at an even position, a byte 0xA0-0xF7 at an odd one.
  i32 (*detect_ucs2)(const u8* text, i32 i, i32 length,
                     i32& line_breaks) noexcept;
};

// The table of a tier that isa::runs() said yes to.
const Implementation& implementation(Isa isa) noexcept;

namespace portable {
const Implementation& implementation() noexcept;
}
#if defined(ZENKODE_X86)
namespace sse2 {
const Implementation& implementation() noexcept;
}
namespace sse4 {
const Implementation& implementation() noexcept;
}
namespace avx2 {
const Implementation& implementation() noexcept;
}
namespace avx512 {
const Implementation& implementation() noexcept;
}
#endif

}  // namespace zenkode

#endif  // ZENKODE_ENGINE_IMPLEMENTATION_H
