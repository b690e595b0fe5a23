// Reading and writing Shift_JIS text a character at a time, shared by the
// converters that read or write it. Works with every sink of sink.h.
#ifndef ZENKODE_SJIS_TEXT_H
#define ZENKODE_SJIS_TEXT_H

#include "zenkode/internal.h"
#include "zenkode/engine/tier.h"
#include "zenkode/engine/sink.h"
#include "zenkode/codecs/sjis_char.h"

namespace zenkode {
inline namespace ZENKODE_TIER_INLINE {

// Writes one SJIS code as _setmbyte does (one byte below 0x100, '?' for 0,
// else two bytes, high byte first) as a single piece.
template <typename S>
inline bool put_sjis(S& sink, u32 code) noexcept {
  code &= 0xFFFF;
  if (code >= 0x100) {
    return sink.put(static_cast<u8>(code >> 8), static_cast<u8>(code));
  }
  return sink.put(code == 0 ? u8{'?'} : static_cast<u8>(code));
}

// Calls emit(code) for every character of a Shift_JIS text as get_sjis
// reads it (half-width katakana widened), until the terminator or until
// emit returns false. A lead byte directly before the terminator comes
// back with that 0x00 as its trail byte; it is the last character, and
// nothing after the terminator is read.
template <typename Emit>
inline void for_each_sjis(const u8* in, Emit emit) noexcept {
  for (;;) {
    i32 length = 0;
    const u16 code = sjis::read(in, &length);
    if (code == 0 || !emit(code)) return;
    if (length == 2 && in[1] == 0) return;
    in += length;
  }
}

}  // namespace ZENKODE_TIER_INLINE
}  // namespace zenkode

#endif  // ZENKODE_SJIS_TEXT_H
