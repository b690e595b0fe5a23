// Reading and writing Shift_JIS text a character at a time, shared by the
// converters that read or write it.
#ifndef ZENKODE_REFERENCE_SJIS_TEXT_H
#define ZENKODE_REFERENCE_SJIS_TEXT_H

#include <cstddef>

#include "reference/reference.h"
#include "reference/sink.h"

namespace zenkode::reference {

// Writes one SJIS code as _setmbyte does (one byte below 0x100, '?' for 0,
// else two bytes, high byte first) as a single piece.
inline bool put_sjis(Sink<u8>& sink, u32 code) noexcept {
  u8 piece[2];
  const i32 n = set_mbyte(piece, code);
  return sink.put(piece, static_cast<std::size_t>(n));
}

// Calls emit(code) for every character of a Shift_JIS text as get_sjis
// reads it (half-width katakana widened), until the terminator or until
// emit returns false. A lead byte directly before the terminator comes
// back with that 0x00 as its trail byte; it is the last character, and
// nothing after the terminator is read.
template <typename Emit>
void for_each_sjis(const u8* in, Emit emit) noexcept {
  for (;;) {
    i32 length = 0;
    const u16 code = get_sjis(in, &length);
    if (code == 0 || !emit(code)) return;
    if (length == 2 && in[1] == 0) return;
    in += length;
  }
}

}  // namespace zenkode::reference

#endif  // ZENKODE_REFERENCE_SJIS_TEXT_H
