// Runs of JIS X 0208 characters between Shift_JIS, EUC-JP and the
// double-byte sets of ISO-2022-JP, converted a vector at a time: 16 bytes
// (SSE2), 32 (AVX2) or 64 (AVX-512). Each JIS X 0208 row and cell maps to
// the other forms by arithmetic alone, with no table, and keeps its length
// (two bytes for two bytes, ASCII byte for byte), so a block's output is
// the block itself, transformed byte by byte.
//
// Every kernel follows the contract of engine/kernel.h: convert() takes
// whole characters from in on into dst, never more than capacity bytes and
// nothing stored past what it reports; count() is the same walk without
// stores. Both stop before anything they do not take (see each below),
// which the converter's plain steps then handle, and before a character
// that a block would split. They read whole blocks
// from in on that stay inside in's page, so they may look at bytes past
// the terminator, never past that page, and what they return never depends
// on those bytes.
#ifndef ZENKODE_X86_JIS_PAIRS_H
#define ZENKODE_X86_JIS_PAIRS_H

#include <cstddef>

#include "zenkode/engine/isa.h"
#include "zenkode/engine/kernel.h"

#if defined(ZENKODE_X86)
namespace zenkode::jis_pairs {

#define ZENKODE_JIS_PAIRS_DECLARE(tier, target)                              \
  namespace tier {                                                           \
  /* EUC-JP to Shift_JIS: ASCII (0x01-0x7F) and plane-1 pairs with both   */ \
  /* bytes 0xA1-0xFE.                                                     */ \
  target Step<u8> euc_to_sjis(const u8* in, u8* dst,                         \
                              std::size_t capacity) noexcept;                \
  target Step<u8> euc_to_sjis_count(const u8* in) noexcept;                  \
  /* Shift_JIS to EUC-JP: ASCII and pairs of a lead byte 0x81-0x9F or     */ \
  /* 0xE0-0xEF and a trail byte 0x40-0x7E or 0x80-0xFC.                   */ \
  target Step<u8> sjis_to_euc(const u8* in, u8* dst,                         \
                              std::size_t capacity) noexcept;                \
  target Step<u8> sjis_to_euc_count(const u8* in) noexcept;                  \
  /* ISO-2022-JP in a JIS X 0208 or plane-1 designation to Shift_JIS:     */ \
  /* pairs with both bytes 0x21-0x7E.                                     */ \
  target Step<u8> jis_to_sjis(const u8* in, u8* dst,                         \
                              std::size_t capacity) noexcept;                \
  target Step<u8> jis_to_sjis_count(const u8* in) noexcept;                  \
  /* Shift_JIS to ISO-2022-JP-3 within a double-byte run: pairs as       */  \
  /* sjis_to_euc() takes them (no ASCII), every plane-1 one (ESC $ ( O),  */ \
  /* the JIS X 0208 ones (ESC $ B) or those less the kanji that plane 1   */ \
  /* redefined (strict ESC $ B).                                          */ \
  target Step<u8> sjis_to_jis_plane1(const u8* in, u8* dst,                  \
                                     std::size_t capacity) noexcept;         \
  target Step<u8> sjis_to_jis_plane1_count(const u8* in) noexcept;           \
  target Step<u8> sjis_to_jis_x0208(const u8* in, u8* dst,                   \
                                    std::size_t capacity) noexcept;          \
  target Step<u8> sjis_to_jis_x0208_count(const u8* in) noexcept;            \
  target Step<u8> sjis_to_jis_x0208_strict(const u8* in, u8* dst,            \
                                           std::size_t capacity) noexcept;   \
  target Step<u8> sjis_to_jis_x0208_strict_count(const u8* in) noexcept;     \
  }

ZENKODE_JIS_PAIRS_DECLARE(sse2, ZENKODE_TARGET_SSE2)
ZENKODE_JIS_PAIRS_DECLARE(avx2, ZENKODE_TARGET_AVX2)
ZENKODE_JIS_PAIRS_DECLARE(avx512, ZENKODE_TARGET_AVX512)

#undef ZENKODE_JIS_PAIRS_DECLARE

}  // namespace zenkode::jis_pairs
#endif

#endif  // ZENKODE_X86_JIS_PAIRS_H
