/*
 * Detects the tiers this processor can run and fixes, once per process, the tier the exported
 * functions use. features() gathers the feature bits (none off x86), best() reduces them with
 * best_of(), and chosen() caches best() or a lower tier named in ZENKODE_ISA.
 */
#include "zenkode/engine/isa.h"

#include <cstdlib>
#include <cstring>

#if defined(ZENKODE_X86)
#include <cpuid.h>
#endif

namespace zenkode::isa {

bool parse(const char* text, Isa* isa) noexcept {
  // getenv gives null when ZENKODE_ISA is unset, and that null lands here.
  if (text == nullptr) return false;
  for (const Isa candidate : kAllIsas) {
    if (std::strcmp(text, name(candidate)) == 0) {
      *isa = candidate;
      return true;
    }
  }
  return false;
}

#if defined(ZENKODE_X86)
namespace {

// LZCNT: CPUID 0x80000001, ECX bit 5 (ABM on AMD processors, which
// includes it), for which not every compiler's __builtin_cpu_supports has
// a name.
bool has_lzcnt() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_LZCNT) != 0;
}

}  // namespace
#endif

unsigned features() noexcept {
  unsigned has = 0;
#if defined(ZENKODE_X86)
  const auto add = [&has](bool present, unsigned feature) {
    if (present) has |= feature;
  };
  add(__builtin_cpu_supports("sse2"), kSse2);
  add(__builtin_cpu_supports("ssse3"), kSsse3);
  add(__builtin_cpu_supports("sse4.1"), kSse41);
  add(__builtin_cpu_supports("avx2"), kAvx2);
  add(__builtin_cpu_supports("bmi"), kBmi);
  add(__builtin_cpu_supports("bmi2"), kBmi2);
  add(__builtin_cpu_supports("popcnt"), kPopcnt);
  add(has_lzcnt(), kLzcnt);
  add(__builtin_cpu_supports("avx512f"), kAvx512f);
  add(__builtin_cpu_supports("avx512bw"), kAvx512bw);
  add(__builtin_cpu_supports("avx512vl"), kAvx512vl);
  add(__builtin_cpu_supports("avx512vbmi"), kAvx512vbmi);
  add(__builtin_cpu_supports("avx512vbmi2"), kAvx512vbmi2);
#endif
  return has;
}

Isa best() noexcept { return best_of(features()); }

Isa chosen() noexcept {
  static const Isa tier = [] {
    const Isa widest = best();
    Isa asked = widest;
    // runs() accepts only tiers at or below best(), so the variable can lower the tier but never
    // raise it: avx512 asked on an avx2 processor is ignored.
    if (parse(std::getenv("ZENKODE_ISA"), &asked) && runs(asked)) return asked;
    return widest;
  }();
  return tier;
}

}  // namespace zenkode::isa
