// Shift_JIS text to UCS-2 and back, through the table readers of sjis.cpp.
#include <cstddef>

#include "zenkode/internal.h"
#include "zenkode/sink.h"

namespace zenkode {

i32 sjis_to_unicode(u16* out, const u8* in, u32 size) noexcept {
  Sink<u16> sink(out, size);
  for (;;) {
    i32 length = 0;
    const u16 code = get_sjis(in, &length);
    if (code == 0) break;
    // A lead byte directly before the terminator comes back with that 0x00
    // as its trail byte: it is converted (to a 0 unit, as any code that is
    // not Shift_JIS) and nothing after the terminator may be read.
    if (!sink.put({sjis_to_ucs2(code)})) break;
    if (length == 2 && in[1] == 0) break;
    in += length;
  }
  return sink.finish();
}

i32 unicode_to_sjis(u8* out, const u16* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  for (; *in != 0; ++in) {
    // set_mbyte writes what it counts: two bytes for a double-byte code, one
    // for a single byte, '?' for a unit without a code.
    u8 piece[2];
    const i32 n = set_mbyte(piece, ucs2_to_sjis(*in));
    if (!sink.put(piece, static_cast<std::size_t>(n))) break;
  }
  return sink.finish();
}

}  // namespace zenkode
