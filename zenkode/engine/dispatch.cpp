// The converters on the tier asked for: the portable loops, or the ones
// compiled with 128-bit vectors, which call the wider kernels themselves
// when the tier allows them.
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace zenkode {

#if defined(ZENKODE_X86)
// From Isa::sse up, the sse:: loops run and get the tier itself as their last argument, so they
// can still call the wider kernels it allows; any lower tier takes portable::.
#define ZENKODE_ON_TIER(tier, routine, ...)             \
  ((tier) >= Isa::sse ? sse::routine(__VA_ARGS__, tier) \
                      : portable::routine(__VA_ARGS__, tier))
#else
// Without x86 there is only the portable path, which still receives the tier after the converter's
// own arguments.
#define ZENKODE_ON_TIER(tier, routine, ...) portable::routine(__VA_ARGS__, tier)
#endif

// Each converter here forwards its arguments unchanged and in order, with the tier last, and
// returns the chosen loop's result as it stands.
i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, utf7_encode, out, units, size, n);
}
i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed,
                Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, utf7_decode, out, in, size, consumed);
}
i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict,
                  Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, utf16_to_utf7, out, in, size, strict);
}
i32 utf7_to_unicode(u16* out, const u8* in, u32 size, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, utf7_to_unicode, out, in, size);
}
i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode,
                      Isa tier) noexcept {
  // The mode is passed through untouched; its meaning belongs to the loops.
  return ZENKODE_ON_TIER(tier, sjis_to_iso2022jp, out, in, size, mode);
}
i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, iso2022jp_to_sjis, out, in, size);
}
i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, x0201_to_x0208_kana, out, in, size);
}
i32 winsjis_to_sjis(u8* out, const u8* in, u32 size, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, winsjis_to_sjis, out, in, size);
}

}  // namespace zenkode
