// The largest output of every string converter for an input of n units
// (bytes, or UCS-2 code units, before the terminator), terminator not
// included: the bounds zenkode.h documents, as functions, for the bounds
// test and the differential fuzz targets.
#ifndef ZENKODE_TESTS_BOUNDS_H
#define ZENKODE_TESTS_BOUNDS_H

#include <cstdint>
#include <cstring>

namespace zktest {

struct OutputBound {
  const char* name;  // the exported name
  std::uint64_t (*max)(std::uint64_t n);
};

inline constexpr OutputBound kOutputBounds[] = {
    {"SjisToUnicode", [](std::uint64_t n) { return n; }},
    {"UnicodeToSjis", [](std::uint64_t n) { return 2 * n; }},
    // Half-width katakana and ASCII by turns: ESC $ ( O and the character
    // for one byte, ESC ( B and the byte for the next.
    {"SjisToIso2022jp3",
     [](std::uint64_t n) { return n == 0 ? 0 : 5 * n + 1; }},
    // The same, with the kana under the shorter ESC $ B.
    {"SjisToIso2022jp3Strict", [](std::uint64_t n) { return (9 * n + 1) / 2; }},
    {"SjisToIso2022jp3Compatible",
     [](std::uint64_t n) { return (9 * n + 1) / 2; }},
    {"Iso2022jpToSjis", [](std::uint64_t n) { return n; }},
    // Half-width katakana widen to two bytes; a plane-2 lead byte before the
    // terminator gives SS3 and two bytes.
    {"SjisToEuc", [](std::uint64_t n) { return n == 0 ? 0 : 2 * n + 1; }},
    // A lead byte before the terminator gives a double-byte code.
    {"EucToSjis", [](std::uint64_t n) { return n == 0 ? 0 : n + 1; }},
    {"X0201ToX0208Kana", [](std::uint64_t n) { return 2 * n; }},
    {"WinsjisToSzenkode", [](std::uint64_t n) { return 2 * n; }},
    {"UnicodeToUTF8", [](std::uint64_t n) { return 3 * n; }},
    {"UTF8ToUnicode", [](std::uint64_t n) { return n; }},
    // One-unit runs ("+xxx-", five bytes) between direct characters.
    {"UnicodeToUTF7", [](std::uint64_t n) { return n == 0 ? 0 : 3 * n + 2; }},
    {"UnicodeToUTF7Strict",
     [](std::uint64_t n) { return n == 0 ? 0 : 3 * n + 2; }},
    {"UTF7ToUnicode", [](std::uint64_t n) { return n; }},
    // n bytes from the '+' on; "+-" gives one unit.
    {"_utf7decode", [](std::uint64_t n) { return n / 2; }},
    // Exact: '+', a digit per 6 bits (the last one filled with zero bits),
    // '-'.
    {"_utf7encode", [](std::uint64_t n) { return 2 + (8 * n + 2) / 3; }},
};

// The bound of the converter with that exported name; nullptr for none.
inline const OutputBound* output_bound(const char* name) {
  for (const OutputBound& b : kOutputBounds) {
    if (std::strcmp(b.name, name) == 0) return &b;
  }
  return nullptr;
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_BOUNDS_H
