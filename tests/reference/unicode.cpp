// Shift_JIS text to UCS-2 and back, through the table readers of sjis.cpp.
#include "reference/reference.h"
#include "reference/sink.h"
#include "reference/sjis_text.h"

namespace zenkode::reference {

i32 sjis_to_unicode(u16* out, const u8* in, u32 size) noexcept {
  Sink<u16> sink(out, size);
  // A lead byte cut off by the terminator becomes a 0 unit, as any code
  // that is not Shift_JIS.
  for_each_sjis(in, [&](u16 code) { return sink.put({sjis_to_ucs2(code)}); });
  return sink.finish();
}

i32 unicode_to_sjis(u8* out, const u16* in, u32 size) noexcept {
  Sink<u8> sink(out, size);
  for (; *in != 0; ++in) {
    // Two bytes for a double-byte code, one for a single byte, '?' for a
    // unit without a code.
    if (!put_sjis(sink, ucs2_to_sjis(*in))) break;
  }
  return sink.finish();
}

}  // namespace zenkode::reference
