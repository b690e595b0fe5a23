// The fuzzed entry points: every string converter and the detector, each
// with the shape of its input and its output and the termination rule it
// follows after an overflow. The same table is built for the library
// (kTargets<Library>) and for the frozen plain converters
// (kTargets<Reference>, tests/reference/), entry for entry, so that the
// differential targets can run both on one input.
#ifndef ZENKODE_FUZZ_TARGETS_H
#define ZENKODE_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "fuzz/input.h"
#include "zenkode/internal.h"

namespace zkfuzz {

using namespace zenkode;

enum class Shape { bytes_to_bytes, bytes_to_units, units_to_bytes, detect };

enum class Overflow {
  standard,  // terminated exactly when the dropped piece ends at size
  strict,    // never terminated
  either,    // depends on where it falls: a nested UTF-7 run that overflows
             // may leave the inner routine's terminator behind
};

using BytesToBytes = i32 (*)(u8*, const u8*, u32);
using BytesToUnits = i32 (*)(u16*, const u8*, u32);
using UnitsToBytes = i32 (*)(u8*, const u16*, u32);
using Detect = i32 (*)(const u8*, i32);

struct Target {
  const char* name;
  Shape shape;
  Overflow overflow;
  BytesToBytes b2b = nullptr;
  BytesToUnits b2u = nullptr;
  UnitsToBytes u2b = nullptr;
  Detect detect = nullptr;
  bool may_refuse = false;  // -1 for input that is not in the encoding
  bool run_only = false;    // _utf7decode: the input is a '+' run
};

// The routines of the wrappers below, from one implementation.
#define ZKFUZZ_ROUTINES(ns)                                             \
  static constexpr auto kanji_code_type = &ns::kanji_code_type;         \
  static constexpr auto sjis_to_unicode = &ns::sjis_to_unicode;         \
  static constexpr auto unicode_to_sjis = &ns::unicode_to_sjis;         \
  static constexpr auto sjis_to_iso2022jp = &ns::sjis_to_iso2022jp;     \
  static constexpr auto iso2022jp_to_sjis = &ns::iso2022jp_to_sjis;     \
  static constexpr auto sjis_to_euc = &ns::sjis_to_euc;                 \
  static constexpr auto euc_to_sjis = &ns::euc_to_sjis;                 \
  static constexpr auto x0201_to_x0208_kana = &ns::x0201_to_x0208_kana; \
  static constexpr auto winsjis_to_sjis = &ns::winsjis_to_sjis;         \
  static constexpr auto unicode_to_utf8 = &ns::unicode_to_utf8;         \
  static constexpr auto utf8_to_unicode = &ns::utf8_to_unicode;         \
  static constexpr auto utf16_to_utf7 = &ns::utf16_to_utf7;             \
  static constexpr auto utf7_to_unicode = &ns::utf7_to_unicode;         \
  static constexpr auto utf7_decode = &ns::utf7_decode;                 \
  static constexpr auto utf7_encode = &ns::utf7_encode;

// The library's routines on the tier under test (input.h): every harness
// runs each input on every tier this processor has (for_each_tier below).

struct Library {
  static i32 kanji_code_type(const u8* t, i32 n) {
    return zenkode::kanji_code_type(t, n, tier_under_test);
  }
  static i32 sjis_to_unicode(u16* o, const u8* i, u32 s) {
    return zenkode::sjis_to_unicode(o, i, s, tier_under_test);
  }
  static i32 unicode_to_sjis(u8* o, const u16* i, u32 s) {
    return zenkode::unicode_to_sjis(o, i, s, tier_under_test);
  }
  static i32 sjis_to_iso2022jp(u8* o, const u8* i, u32 s, i32 mode) {
    return zenkode::sjis_to_iso2022jp(o, i, s, mode, tier_under_test);
  }
  static i32 iso2022jp_to_sjis(u8* o, const u8* i, u32 s) {
    return zenkode::iso2022jp_to_sjis(o, i, s, tier_under_test);
  }
  static i32 sjis_to_euc(u8* o, const u8* i, u32 s) {
    return zenkode::sjis_to_euc(o, i, s, tier_under_test);
  }
  static i32 euc_to_sjis(u8* o, const u8* i, u32 s) {
    return zenkode::euc_to_sjis(o, i, s, tier_under_test);
  }
  static i32 x0201_to_x0208_kana(u8* o, const u8* i, u32 s) {
    return zenkode::x0201_to_x0208_kana(o, i, s, tier_under_test);
  }
  static i32 winsjis_to_sjis(u8* o, const u8* i, u32 s) {
    return zenkode::winsjis_to_sjis(o, i, s, tier_under_test);
  }
  static i32 unicode_to_utf8(u8* o, const u16* i, u32 s) {
    return zenkode::unicode_to_utf8(o, i, s, tier_under_test);
  }
  static i32 utf8_to_unicode(u16* o, const u8* i, u32 s) {
    return zenkode::utf8_to_unicode(o, i, s, tier_under_test);
  }
  static i32 utf16_to_utf7(u8* o, const u16* i, u32 s, i32 strict) {
    return zenkode::utf16_to_utf7(o, i, s, strict, tier_under_test);
  }
  static i32 utf7_to_unicode(u16* o, const u8* i, u32 s) {
    return zenkode::utf7_to_unicode(o, i, s, tier_under_test);
  }
  static i32 utf7_decode(u16* o, const u8* i, u32 s, i32* used) {
    return zenkode::utf7_decode(o, i, s, used, tier_under_test);
  }
  static i32 utf7_encode(u8* o, const u16* i, u32 s, i32 n) {
    return zenkode::utf7_encode(o, i, s, n, tier_under_test);
  }
};

// Runs one() on every tier this processor has, the tier set in
// tier_under_test; a failure names the tier. The harness prepares the
// input once, before, for all the tiers. Which tiers run is asked once:
// isa::runs() reads CPUID, which a virtual machine traps, at a cost that
// was a good part of the time of a short input.
template <typename One>
inline void for_each_tier(One one) {
  struct Tiers {
    Isa list[std::size(kAllIsas)];
    std::size_t count = 0;
  };
  static const Tiers tiers = [] {
    Tiers t;
    for (const Isa tier : kAllIsas) {
      if (isa::runs(tier)) t.list[t.count++] = tier;
    }
    return t;
  }();
  for (std::size_t i = 0; i < tiers.count; ++i) {
    tier_under_test = tiers.list[i];
    one();
  }
}

template <typename Impl>
struct Entries {
  static i32 iso_plain(u8* o, const u8* i, u32 s) {
    return Impl::sjis_to_iso2022jp(o, i, s, 0);
  }
  static i32 iso_strict(u8* o, const u8* i, u32 s) {
    return Impl::sjis_to_iso2022jp(o, i, s, 1);
  }
  static i32 iso_compat(u8* o, const u8* i, u32 s) {
    return Impl::sjis_to_iso2022jp(o, i, s, 2);
  }
  static i32 utf7(u8* o, const u16* i, u32 s) {
    return Impl::utf16_to_utf7(o, i, s, 0);
  }
  static i32 utf7_strict(u8* o, const u16* i, u32 s) {
    return Impl::utf16_to_utf7(o, i, s, 1);
  }
  static i32 utf7_decode_run(u16* o, const u8* i, u32 s) {
    return Impl::utf7_decode(o, i, s, nullptr);
  }
  // The whole input as one run, however long.
  static i32 utf7_encode_all(u8* o, const u16* i, u32 s) {
    i32 n = 0;
    while (i[n] != 0) ++n;
    return Impl::utf7_encode(o, i, s, n);
  }

  static constexpr Target table[] = {
      {"SjisToUnicode", Shape::bytes_to_units, Overflow::standard, nullptr,
       Impl::sjis_to_unicode},
      {"UnicodeToSjis", Shape::units_to_bytes, Overflow::standard, nullptr,
       nullptr, Impl::unicode_to_sjis},
      {"SjisToIso2022jp3", Shape::bytes_to_bytes, Overflow::standard,
       iso_plain},
      {"SjisToIso2022jp3Strict", Shape::bytes_to_bytes, Overflow::standard,
       iso_strict},
      {"SjisToIso2022jp3Compatible", Shape::bytes_to_bytes, Overflow::standard,
       iso_compat},
      {"Iso2022jpToSjis", Shape::bytes_to_bytes, Overflow::standard,
       Impl::iso2022jp_to_sjis},
      {"SjisToEuc", Shape::bytes_to_bytes, Overflow::standard,
       Impl::sjis_to_euc},
      {"EucToSjis", Shape::bytes_to_bytes, Overflow::standard,
       Impl::euc_to_sjis},
      {"X0201ToX0208Kana", Shape::bytes_to_bytes, Overflow::standard,
       Impl::x0201_to_x0208_kana},
      {"WinsjisToSzenkode", Shape::bytes_to_bytes, Overflow::standard,
       Impl::winsjis_to_sjis},
      {"UnicodeToUTF8", Shape::units_to_bytes, Overflow::standard, nullptr,
       nullptr, Impl::unicode_to_utf8},
      {"UTF8ToUnicode", Shape::bytes_to_units, Overflow::standard, nullptr,
       Impl::utf8_to_unicode},
      {"UnicodeToUTF7", Shape::units_to_bytes, Overflow::either, nullptr,
       nullptr, utf7},
      {"UnicodeToUTF7Strict", Shape::units_to_bytes, Overflow::either, nullptr,
       nullptr, utf7_strict},
      {"UTF7ToUnicode", Shape::bytes_to_units, Overflow::either, nullptr,
       Impl::utf7_to_unicode, nullptr, nullptr, true},
      {"_utf7decode", Shape::bytes_to_units, Overflow::standard, nullptr,
       utf7_decode_run, nullptr, nullptr, false, true},
      {"_utf7encode", Shape::units_to_bytes, Overflow::strict, nullptr, nullptr,
       utf7_encode_all},
      {"GetKanjiCodeType", Shape::detect, Overflow::standard, nullptr, nullptr,
       nullptr, Impl::kanji_code_type},
  };
};

template <typename Impl>
inline const Target* find_target(const char* name) {
  for (const Target& t : Entries<Impl>::table) {
    if (std::strcmp(t.name, name) == 0) return &t;
  }
  return nullptr;
}

}  // namespace zkfuzz

#endif  // ZENKODE_FUZZ_TARGETS_H
