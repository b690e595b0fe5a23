// The converters on the tier asked for: the portable loops, or the ones
// compiled with 128-bit vectors, which call the wider kernels themselves
// when the tier allows them.
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace zenkode {

#if defined(ZENKODE_X86)
#define ZENKODE_ON_TIER(tier, routine, ...)             \
  ((tier) >= Isa::sse ? sse::routine(__VA_ARGS__, tier) \
                      : portable::routine(__VA_ARGS__, tier))
#else
#define ZENKODE_ON_TIER(tier, routine, ...) portable::routine(__VA_ARGS__, tier)
#endif

i32 kanji_code_type(const u8* text, i32 length, Isa tier) noexcept {
  return ZENKODE_ON_TIER(tier, kanji_code_type, text, length);
}

}  // namespace zenkode
