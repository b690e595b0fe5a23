// The instruction-set tiers, named once, and the one function that picks
// the tier a call runs on.
//
//   portable  plain C++, what every processor gets;
//   sse       128-bit vectors (SSE2), every x86-64 processor and every x86
//             processor of this century;
//   avx2      256-bit vectors (AVX2 with BMI1/BMI2, POPCNT, LZCNT);
//   avx512    512-bit vectors (AVX-512 F/BW/VL/VBMI/VBMI2).
//
// Every x86 build, 32-bit included, carries every tier: the converters'
// loops are compiled once per vector width class (codecs/, see tier.h) and
// the wider kernels (x86/) are ordinary functions marked with the target
// attributes below, called only once the tier says the processor has them.
// Other processors get portable.
//
// best() asks the processor once, through the compiler's runtime (which
// also checks that the system saves the wider registers). chosen() is
// best(), lowered by the environment variable ZENKODE_ISA (portable, sse,
// avx2, avx512) for benchmarks, tests and users who must rule a path out;
// a tier the processor lacks, or an unknown value, is ignored. It is worked
// out once per process: a constant of the process, like the processor
// model the compiler's runtime keeps, not state that a call can change.
//
// Every converter takes the tier as an argument, so that a test or a
// benchmark names the tier it checks; the exported functions pass chosen().
#ifndef ZENKODE_ENGINE_ISA_H
#define ZENKODE_ENGINE_ISA_H

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define ZENKODE_X86 1
#define ZENKODE_TARGET_SSE __attribute__((target("sse2")))
#define ZENKODE_TARGET_AVX2 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))
#define ZENKODE_TARGET_AVX512                        \
  __attribute__((                                    \
      target("avx512f,avx512bw,avx512vl,avx512vbmi," \
             "avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt")))
#endif

namespace zenkode {

enum class Isa : int { portable = 0, sse = 1, avx2 = 2, avx512 = 3 };

inline constexpr Isa kAllIsas[] = {Isa::portable, Isa::sse, Isa::avx2,
                                   Isa::avx512};

namespace isa {

// The tier's name as ZENKODE_ISA spells it.
constexpr const char* name(Isa isa) noexcept {
  switch (isa) {
    case Isa::sse:
      return "sse";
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

// The widest tier this processor runs.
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
