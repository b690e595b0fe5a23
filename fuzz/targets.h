// The fuzzed entry points: every string converter and the detector, each
// with the shape of its input and its output and the termination rule it
// follows after an overflow.
#ifndef ZENKODE_FUZZ_TARGETS_H
#define ZENKODE_FUZZ_TARGETS_H

#include <cstdint>
#include <cstring>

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

struct Target {
  const char* name;
  Shape shape;
  Overflow overflow;
  BytesToBytes b2b = nullptr;
  BytesToUnits b2u = nullptr;
  UnitsToBytes u2b = nullptr;
  bool may_refuse = false;  // -1 for input that is not in the encoding
};

inline i32 iso_plain(u8* o, const u8* i, u32 s) { return sjis_to_iso2022jp(o, i, s, 0); }
inline i32 iso_strict(u8* o, const u8* i, u32 s) { return sjis_to_iso2022jp(o, i, s, 1); }
inline i32 iso_compat(u8* o, const u8* i, u32 s) { return sjis_to_iso2022jp(o, i, s, 2); }
inline i32 utf7(u8* o, const u16* i, u32 s) { return utf16_to_utf7(o, i, s, 0); }
inline i32 utf7_strict(u8* o, const u16* i, u32 s) { return utf16_to_utf7(o, i, s, 1); }
inline i32 utf7_decode_run(u16* o, const u8* i, u32 s) {
  return utf7_decode(o, i, s, nullptr);
}
// The whole input as one run, however long.
inline i32 utf7_encode_all(u8* o, const u16* i, u32 s) {
  i32 n = 0;
  while (i[n] != 0) ++n;
  return utf7_encode(o, i, s, n);
}

inline const Target kTargets[] = {
    {"SjisToUnicode", Shape::bytes_to_units, Overflow::standard, nullptr, sjis_to_unicode},
    {"UnicodeToSjis", Shape::units_to_bytes, Overflow::standard, nullptr, nullptr, unicode_to_sjis},
    {"SjisToIso2022jp3", Shape::bytes_to_bytes, Overflow::standard, iso_plain},
    {"SjisToIso2022jp3Strict", Shape::bytes_to_bytes, Overflow::standard, iso_strict},
    {"SjisToIso2022jp3Compatible", Shape::bytes_to_bytes, Overflow::standard, iso_compat},
    {"Iso2022jpToSjis", Shape::bytes_to_bytes, Overflow::standard, iso2022jp_to_sjis},
    {"SjisToEuc", Shape::bytes_to_bytes, Overflow::standard, sjis_to_euc},
    {"EucToSjis", Shape::bytes_to_bytes, Overflow::standard, euc_to_sjis},
    {"X0201ToX0208Kana", Shape::bytes_to_bytes, Overflow::standard, x0201_to_x0208_kana},
    {"WinsjisToSzenkode", Shape::bytes_to_bytes, Overflow::standard, winsjis_to_sjis},
    {"UnicodeToUTF8", Shape::units_to_bytes, Overflow::standard, nullptr, nullptr, unicode_to_utf8},
    {"UTF8ToUnicode", Shape::bytes_to_units, Overflow::standard, nullptr, utf8_to_unicode},
    {"UnicodeToUTF7", Shape::units_to_bytes, Overflow::either, nullptr, nullptr, utf7},
    {"UnicodeToUTF7Strict", Shape::units_to_bytes, Overflow::either, nullptr, nullptr, utf7_strict},
    {"UTF7ToUnicode", Shape::bytes_to_units, Overflow::either, nullptr, utf7_to_unicode, nullptr, true},
    {"_utf7decode", Shape::bytes_to_units, Overflow::standard, nullptr, utf7_decode_run},
    {"_utf7encode", Shape::units_to_bytes, Overflow::strict, nullptr, nullptr, utf7_encode_all},
    {"GetKanjiCodeType", Shape::detect, Overflow::standard},
};

inline const Target* find_target(const char* name) {
  for (const Target& t : kTargets) {
    if (std::strcmp(t.name, name) == 0) return &t;
  }
  return nullptr;
}

}  // namespace zkfuzz

#endif  // ZENKODE_FUZZ_TARGETS_H
