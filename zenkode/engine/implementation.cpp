// The one place that maps a tier to its table.
#include "zenkode/engine/implementation.h"

namespace zenkode {

const Implementation& implementation(Isa isa) noexcept {
  switch (isa) {
#if defined(ZENKODE_X86)
    case Isa::avx512:
      return avx512::implementation();
    case Isa::avx2:
      return avx2::implementation();
    case Isa::sse4:
      return sse4::implementation();
    case Isa::sse2:
      return sse2::implementation();
#endif
    default:
      break;
  }
  return portable::implementation();
}

}  // namespace zenkode
