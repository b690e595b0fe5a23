#include "zenkode/engine/isa.h"

#include <cstdlib>
#include <cstring>

namespace zenkode::isa {

bool parse(const char* text, Isa* isa) noexcept {
  if (text == nullptr) return false;
  for (const Isa candidate : kAllIsas) {
    if (std::strcmp(text, name(candidate)) == 0) {
      *isa = candidate;
      return true;
    }
  }
  return false;
}

Isa best() noexcept {
#if defined(ZENKODE_X86)
  if (__builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx2") &&
      __builtin_cpu_supports("bmi2")) {
    return Isa::avx512;
  }
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("popcnt")) {
    return Isa::avx2;
  }
  if (__builtin_cpu_supports("sse2")) return Isa::sse;
#endif
  return Isa::portable;
}

Isa chosen() noexcept {
  static const Isa tier = [] {
    const Isa widest = best();
    Isa asked = widest;
    if (parse(std::getenv("ZENKODE_ISA"), &asked) && runs(asked)) return asked;
    return widest;
  }();
  return tier;
}

}  // namespace zenkode::isa
