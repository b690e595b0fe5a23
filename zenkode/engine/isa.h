// The instruction-set tiers, named once, and the one function that picks
// the tier a call runs on.
//
//   portable  plain C++, what every processor gets;
//   sse2      128-bit vectors (SSE2), every x86-64 processor and every x86
//             processor of this century;
//   sse4      128-bit vectors with the byte shuffle (SSSE3, SSE4.1 and
//             POPCNT): the processors without AVX2 sold until recently;
//   avx2      256-bit vectors (AVX2 with BMI1/BMI2, POPCNT, LZCNT);
//   avx512    512-bit vectors (AVX-512 F/BW/VL/VBMI/VBMI2, and what avx2
//             needs).
//
// Every x86 build, 32-bit included, carries every tier: each tier's
// kernels (portable/, x86/sse2/, x86/sse4/, x86/avx2/, x86/avx512/) are
// ordinary functions marked with the target attributes below, reached through
// the tier's table (implementation.h) only once the tier says the processor has
// them; the converters themselves are compiled once. Other processors get
// portable.
//
// best() asks the processor for every feature that a tier's target
// attribute enables, not just the ones that mark the tier: the compiler
// may use any of them anywhere in the tier's code (needs() lists them, and
// tests/isa_test.cpp holds that list to the attributes). It asks through
// the compiler's runtime, which also checks that the system saves the
// wider registers. chosen() is best(), lowered by the environment variable
// ZENKODE_ISA (portable, sse2, sse4, avx2, avx512) for benchmarks, tests and
// users who must rule a path out; a tier the processor lacks, or an unknown
// value, is ignored. It is worked out once per process: a constant of the
// process, like the processor model the compiler's runtime keeps, not
// state that a call can change.
//
// Every converter takes the tier as an argument, so that a test or a
// benchmark names the tier it checks; the exported functions pass chosen().
#ifndef ZENKODE_ENGINE_ISA_H
#define ZENKODE_ENGINE_ISA_H

#include <initializer_list>

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define ZENKODE_X86 1
// What each tier's code is compiled for, as the target attribute names it.
#define ZENKODE_SSE2_FEATURES "sse2"
#define ZENKODE_SSE4_FEATURES "sse2,ssse3,sse4.1,popcnt"
#define ZENKODE_AVX2_FEATURES "avx2,bmi,bmi2,popcnt,lzcnt"
#define ZENKODE_AVX512_FEATURES                       \
  "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2," \
  "avx2,bmi,bmi2,popcnt,lzcnt"
#define ZENKODE_TARGET_SSE2 __attribute__((target(ZENKODE_SSE2_FEATURES)))
#define ZENKODE_TARGET_SSE4 __attribute__((target(ZENKODE_SSE4_FEATURES)))
#define ZENKODE_TARGET_AVX2 __attribute__((target(ZENKODE_AVX2_FEATURES)))
#define ZENKODE_TARGET_AVX512 __attribute__((target(ZENKODE_AVX512_FEATURES)))
#endif

namespace zenkode {

enum class Isa : int { portable = 0, sse2 = 1, sse4 = 2, avx2 = 3, avx512 = 4 };

inline constexpr Isa kAllIsas[] = {Isa::portable, Isa::sse2, Isa::sse4,
                                   Isa::avx2, Isa::avx512};

namespace isa {

// The tier's name as ZENKODE_ISA spells it.
constexpr const char* name(Isa isa) noexcept {
  switch (isa) {
    case Isa::sse2:
      return "sse2";
    case Isa::sse4:
      return "sse4";
    case Isa::avx2:
      return "avx2";
    case Isa::avx512:
      return "avx512";
    case Isa::portable:
      break;
  }
  return "portable";
}

// The tier named by text; false for anything else.
bool parse(const char* text, Isa* isa) noexcept;

// The processor features the tiers' code uses, one bit each: every name in
// the ZENKODE_*_FEATURES lists above.
enum Feature : unsigned {
  kSse2 = 1u << 0,
  kAvx2 = 1u << 1,
  kBmi = 1u << 2,  // BMI1
  kBmi2 = 1u << 3,
  kPopcnt = 1u << 4,
  kLzcnt = 1u << 5,
  kAvx512f = 1u << 6,
  kAvx512bw = 1u << 7,
  kAvx512vl = 1u << 8,
  kAvx512vbmi = 1u << 9,
  kAvx512vbmi2 = 1u << 10,
  kSsse3 = 1u << 11,
  kSse41 = 1u << 12,
};

// The features a tier's code may use: its ZENKODE_*_FEATURES list.
constexpr unsigned needs(Isa isa) noexcept {
  constexpr unsigned sse4 = kSse2 | kSsse3 | kSse41 | kPopcnt;
  // AVX2 implies SSSE3 and SSE4.1, which the compiler may use there too.
  constexpr unsigned avx2 = sse4 | kAvx2 | kBmi | kBmi2 | kLzcnt;
  switch (isa) {
    case Isa::sse2:
      return kSse2;
    case Isa::sse4:
      return sse4;
    case Isa::avx2:
      return avx2;
    case Isa::avx512:
      return avx2 | kAvx512f | kAvx512bw | kAvx512vl | kAvx512vbmi |
             kAvx512vbmi2;
    case Isa::portable:
      break;
  }
  return 0;
}

// The widest tier a processor with the features `has` runs.
constexpr Isa best_of(unsigned has) noexcept {
  for (const Isa isa : {Isa::avx512, Isa::avx2, Isa::sse4, Isa::sse2}) {
    if ((needs(isa) & ~has) == 0) return isa;
  }
  return Isa::portable;
}

// The features this processor has (none but on x86).
unsigned features() noexcept;

// The widest tier this processor runs: best_of(features()).
Isa best() noexcept;

// best(), lowered by ZENKODE_ISA; the tier the exported functions use.
Isa chosen() noexcept;

// Whether this processor runs the tier.
inline bool runs(Isa isa) noexcept {
  return static_cast<int>(isa) <= static_cast<int>(best());
}

}  // namespace isa

constexpr bool operator>=(Isa a, Isa b) noexcept {
  return static_cast<int>(a) >= static_cast<int>(b);
}
constexpr bool operator<(Isa a, Isa b) noexcept { return !(a >= b); }

}  // namespace zenkode

#endif  // ZENKODE_ENGINE_ISA_H
