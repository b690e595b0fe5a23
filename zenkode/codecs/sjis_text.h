// Writing Shift_JIS text a character at a time, shared by the converters
// that write it. Works with every sink of engine/sink.h.
#ifndef ZENKODE_SJIS_TEXT_H
#define ZENKODE_SJIS_TEXT_H

#include "zenkode/internal.h"
#include "zenkode/engine/sink.h"

namespace zenkode {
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

}  // namespace zenkode

#endif  // ZENKODE_SJIS_TEXT_H
