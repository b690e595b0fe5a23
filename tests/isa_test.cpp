// The choice of tier never lands on code that needs an instruction the
// processor lacks. Each tier's code is compiled with a target attribute
// (ZENKODE_*_FEATURES in engine/isa.h), and the compiler may use any
// feature it names anywhere in that code, say LZCNT for a count of leading
// zeros, so the choice must ask the processor for every one of them. The
// table below names each feature an attribute may hold, the bit the choice
// keeps for it and how this test asks the processor for it on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zenkode/engine/isa.h"

#if defined(ZENKODE_X86) && defined(__clang__)
#include <cpuid.h>
#endif

namespace {

using zenkode::Isa;
namespace isa = zenkode::isa;

#if defined(ZENKODE_X86)
struct Feature {
  const char* name;  // as a target attribute spells it
  unsigned bit;
  bool (*present)();
};

#define ZK_ASK(name) [] { return __builtin_cpu_supports(name) != 0; }

#if defined(__clang__)
// clang's __builtin_cpu_supports has no name for it: CPUID 0x80000001,
// ECX bit 5.
bool lzcnt_present() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & bit_LZCNT) != 0;
}
#else
bool lzcnt_present() { return __builtin_cpu_supports("lzcnt") != 0; }
#endif

const Feature kFeatures[] = {
    {"sse2", isa::kSse2, ZK_ASK("sse2")},
    {"ssse3", isa::kSsse3, ZK_ASK("ssse3")},
    {"sse4.1", isa::kSse41, ZK_ASK("sse4.1")},
    {"avx2", isa::kAvx2, ZK_ASK("avx2")},
    {"bmi", isa::kBmi, ZK_ASK("bmi")},
    {"bmi2", isa::kBmi2, ZK_ASK("bmi2")},
    {"popcnt", isa::kPopcnt, ZK_ASK("popcnt")},
    {"lzcnt", isa::kLzcnt, lzcnt_present},
    {"avx512f", isa::kAvx512f, ZK_ASK("avx512f")},
    {"avx512bw", isa::kAvx512bw, ZK_ASK("avx512bw")},
    {"avx512vl", isa::kAvx512vl, ZK_ASK("avx512vl")},
    {"avx512vbmi", isa::kAvx512vbmi, ZK_ASK("avx512vbmi")},
    {"avx512vbmi2", isa::kAvx512vbmi2, ZK_ASK("avx512vbmi2")},
};

const Feature* feature(const std::string& name) {
  for (const Feature& f : kFeatures) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Each tier's target attribute.
struct Target {
  Isa isa;
  const char* features;
};

const Target kTargets[] = {{Isa::sse2, ZENKODE_SSE2_FEATURES},
                           {Isa::sse4, ZENKODE_SSE4_FEATURES},
                           {Isa::avx2, ZENKODE_AVX2_FEATURES},
                           {Isa::avx512, ZENKODE_AVX512_FEATURES}};

std::vector<std::string> names(const char* features) {
  std::vector<std::string> all(1);
  for (const char* c = features; *c != '\0'; ++c) {
    if (*c == ',') {
      all.emplace_back();
    } else {
      all.back() += *c;
    }
  }
  return all;
}

// What a tier needs holds every feature its attribute enables, and what
// the narrower tiers need: a tier runs their code too (the avx2 tier the
// sse2 loops, for one).
TEST(Tiers, NeedWhatTheirTargetAttributesEnable) {
  unsigned narrower = isa::needs(Isa::portable);
  for (const Target& t : kTargets) {
    const unsigned needs = isa::needs(t.isa);
    for (const std::string& name : names(t.features)) {
      const Feature* f = feature(name);
      ASSERT_NE(f, nullptr) << isa::name(t.isa) << " code is compiled for "
                            << name << ", which the choice of tier ignores";
      EXPECT_NE(needs & f->bit, 0u)
          << isa::name(t.isa) << " code is compiled for " << name
          << ", but the tier does not need it";
    }
    EXPECT_EQ(needs & narrower, narrower) << isa::name(t.isa);
    narrower = needs;
  }
}

// A processor that lacks any one feature of a tier's attribute gets a
// narrower tier; one that has them all gets the widest.
TEST(Tiers, AProcessorLackingOneFeatureGetsANarrowerTier) {
  unsigned all = 0;
  for (const Feature& f : kFeatures) all |= f.bit;
  EXPECT_EQ(isa::best_of(all), Isa::avx512);
  EXPECT_EQ(isa::best_of(0), Isa::portable);
  for (const Target& t : kTargets) {
    for (const std::string& name : names(t.features)) {
      const Feature* f = feature(name);
      ASSERT_NE(f, nullptr) << name;
      const Isa got = isa::best_of(all & ~f->bit);
      EXPECT_LT(static_cast<int>(got), static_cast<int>(t.isa))
          << "without " << name << " the choice is " << isa::name(got);
    }
  }
}

// On this processor: the choice sees what the processor reports, and every
// tier up to the one it picks has all its attribute's features here.
TEST(Tiers, TheChosenTierNeedsNothingThisProcessorLacks) {
  unsigned present = 0;
  for (const Feature& f : kFeatures) {
    if (f.present()) present |= f.bit;
  }
  EXPECT_EQ(isa::features(), present);
  const Isa best = isa::best();
  for (const Target& t : kTargets) {
    if (best >= t.isa) {
      for (const std::string& name : names(t.features)) {
        const Feature* f = feature(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(f->present())
            << isa::name(best) << " chosen, but this processor lacks " << name;
      }
    }
  }
}
#else
TEST(Tiers, OtherProcessorsGetThePortableTier) {
  EXPECT_EQ(isa::features(), 0u);
  EXPECT_EQ(isa::best(), Isa::portable);
}
#endif

}  // namespace
