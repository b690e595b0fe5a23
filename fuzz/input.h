// What every fuzz harness does with the fuzzer's bytes: stop on a broken
// invariant with a message naming the target, and turn the bytes into the
// text a converter reads.
#ifndef ZENKODE_FUZZ_INPUT_H
#define ZENKODE_FUZZ_INPUT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zenkode/engine/isa.h"

extern "C" const char zk_fuzz_target_name[];

namespace zkfuzz {

// The instruction-set tier the harness is running the library on.
inline zenkode::Isa tier_under_test = zenkode::Isa::portable;

[[noreturn]] inline void fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "%s on %s: %s (%ld, %ld)\n", zk_fuzz_target_name,
               zenkode::isa::name(tier_under_test), what, a, b);
  std::abort();
}
inline void require(bool ok, const char* what, long a = 0, long b = 0) {
  if (!ok) fail(what, a, b);
}

// A number that depends on every byte, to pick sizes and canaries from.
inline std::uint32_t seed_of(const std::uint8_t* data, std::size_t size) {
  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  return seed;
}

// Little-endian code units up to the first 0 unit (an odd last byte is
// dropped).
inline std::u16string as_units(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

// The bytes up to the first 0x00; with plus_first, behind a '+' (the input
// of a routine that decodes one '+' run).
inline std::string as_text(const std::uint8_t* data, std::size_t size,
                           bool plus_first) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
  if (plus_first) text.insert(0, "+");
  return text;
}

}  // namespace zkfuzz

#endif  // ZENKODE_FUZZ_INPUT_H
