// Shift_JIS text to UCS-2 and back. Each direction is one loop over a sink
// (measuring and converting are its two instances) that runs the tier's
// kernel (engine/implementation.h), which takes ASCII and double-byte codes,
// and takes what it leaves piece by piece (half-width katakana, widened and
// merged with a sound mark after them, where the kernel of whole blocks
// leaves them).
#include <cstddef>

#include "zenkode/chars/sjis_kana.h"
#include "zenkode/codecs/kernel_loop.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/chars/sjis_flat.h"
#include "zenkode/codecs/sjis_text.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/sink.h"
#include "zenkode/internal.h"

namespace zenkode {
namespace {

// The character at in (its first byte 0x80 or above): emits it, moves in
// on; false to end the text.
template <typename S>
bool decode_step(S& sink, const u8*& in) noexcept {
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
    unsigned bytes = 1;
    const u16 unit = sjis::widen_kana(b0, in[1], bytes);
    in += bytes;
    return sink.put(unit);
  }
  // 0x80, 0xA0, 0xFD-0xFF are not Shift_JIS: a 0 unit each.
  ++in;
  return sink.put(u16{0});
}

// The unit at in (0x80 or above): two bytes for a double-byte code, one for
// a single byte, '?' for a unit without a code.
template <typename S>
bool encode_step(S& sink, const u16*& in) noexcept {
  return put_sjis(sink, sjis::ucs2_to_bytes.code[*in++]);
}

}  // namespace

i32 sjis_to_unicode(u16* out, const u8* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.sjis_to_ucs2,
                      [](auto& s, const u8*& p) { return decode_step(s, p); });
  });
}

i32 unicode_to_sjis(u8* out, const u16* in, u32 size, Isa isa) noexcept {
  const Implementation& tier = implementation(isa);
  return with_sink(out, size, [&](auto& sink) {
    return run_kernel(sink, in, tier.ucs2_to_sjis,
                      [](auto& s, const u16*& p) { return encode_step(s, p); });
  });
}

}  // namespace zenkode
