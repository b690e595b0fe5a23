// Wider instruction sets, chosen at run time so that one build serves every
// x86 processor. A routine written for AVX2 (or AVX-512) is an ordinary
// function marked ZENKODE_TARGET_AVX2 (ZENKODE_TARGET_AVX512) in a file
// that is itself compiled for the baseline, and is called only after
// has_avx2() (has_avx512()) said yes; the SSE2 and portable paths stay
// and give the same results.
//
// The answer comes from the compiler's runtime, which asks the processor
// (and the system, for the wider registers' state) once when the library
// is loaded; asking here costs a load and a test.
//
// ZENKODE_ISA_CAP limits the choice at build time: 0 keeps to the baseline,
// 1 allows AVX2 but not AVX-512. The tests build capped copies of the
// library so that every path is compared with the plain converters on a
// machine that would otherwise always take the widest one.
#ifndef ZENKODE_CPU_H
#define ZENKODE_CPU_H

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define ZENKODE_X86_DISPATCH 1
#include <immintrin.h>
#define ZENKODE_TARGET_AVX2 \
  __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))
#define ZENKODE_TARGET_AVX512                                          \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,"        \
                        "avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt")))
#endif

#if !defined(ZENKODE_ISA_CAP)
#define ZENKODE_ISA_CAP 2
#endif

namespace zenkode::cpu {

#if defined(ZENKODE_X86_DISPATCH)
inline bool has_avx2() noexcept {
#if ZENKODE_ISA_CAP >= 1
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

inline bool has_avx512() noexcept {
#if ZENKODE_ISA_CAP >= 2
  return has_avx2() && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2");
#else
  return false;
#endif
}
#else
constexpr bool has_avx2() noexcept { return false; }
constexpr bool has_avx512() noexcept { return false; }
#endif

}  // namespace zenkode::cpu

#endif  // ZENKODE_CPU_H
