// What every fuzz harness does with the fuzzer's bytes: stop on a broken
// invariant with a message naming the target, and turn the bytes into the
// text a converter reads.
#ifndef ZENKODE_FUZZ_INPUT_H
#define ZENKODE_FUZZ_INPUT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/guarded.h"
#include "zenkode/engine/isa.h"

extern "C" const char zk_fuzz_target_name[];

namespace zkfuzz {

// How many buffer sizes a harness tries for one input. Fuzzing, a few
// picked by the input (none, one unit, the exact size and those just
// around it, and some the input's hash draws), so that the fuzzer runs
// many inputs a second and different inputs reach different sizes.
// Replaying (the replay_<target> tests over the seeds and the kept
// findings, built with ZKFUZZ_EVERY_SIZE), every size as well, so that a
// finding made at any size fails there again.
#if defined(ZKFUZZ_EVERY_SIZE)
inline constexpr bool kEverySize = true;
#else
inline constexpr bool kEverySize = false;
#endif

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

// The text a harness makes of the input lives in a buffer kept from input
// to input (a fresh string each time would cost AddressSanitizer a new
// allocation, filled and faulted in, for every input); valid until the
// next call.

// Little-endian code units up to the first 0 unit (an odd last byte is
// dropped).
inline const std::u16string& as_units(const std::uint8_t* data,
                                      std::size_t size) {
  static std::u16string units;
  units.clear();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

// The bytes up to the first 0x00; with plus_first, behind a '+' (the input
// of a routine that decodes one '+' run).
inline const std::string& as_text(const std::uint8_t* data, std::size_t size,
                                  bool plus_first) {
  static std::string text;
  const void* nul = size == 0 ? nullptr : std::memchr(data, 0, size);
  const std::size_t n = nul == nullptr
                            ? size
                            : static_cast<std::size_t>(
                                  static_cast<const std::uint8_t*>(nul) - data);
  text.clear();
  if (plus_first) text += '+';
  text.append(reinterpret_cast<const char*>(data), n);
  return text;
}

// Where a harness puts the text a converter reads: one region, mapped once,
// whose last readable unit is followed by an unreadable page. Each text is
// copied to its very end, terminator last, so that one read past the
// terminator faults, as with a GuardedText of its own, without mapping and
// unmapping pages for every input. A text too long for the region gets a
// GuardedText of its own.
class GuardedSlot {
 public:
  // The n units and a 0 unit after them; valid until the next place().
  template <typename Unit>
  const Unit* place(const Unit* units, std::size_t n) {
    const std::size_t bytes = (n + 1) * sizeof(Unit);
    if (bytes > kCapacity) {
      large_ = std::make_unique<zktest::GuardedText>(
          zktest::GuardedText::of(std::basic_string<Unit>(units, n)));
      return reinterpret_cast<const Unit*>(large_->chars());
    }
    large_.reset();
    // The region ends on a page boundary, so the text is aligned for Unit.
    char* const end = region_.data() + kCapacity;
    auto* const start = reinterpret_cast<Unit*>(end - bytes);
    if (n > 0) std::memcpy(start, units, n * sizeof(Unit));
    start[n] = Unit{0};
    return start;
  }
  template <typename Unit>
  const Unit* place(const std::basic_string<Unit>& text) {
    return place(text.data(), text.size());
  }

 private:
  // Inputs longer than -max_len=4096 bytes only come from replayed files.
  static constexpr std::size_t kCapacity = std::size_t{1} << 16;

  // The mapped region's writable bytes (a GuardedText hands them out read
  // only; they are the harness's own).
  struct Region {
    zktest::GuardedText text =
        zktest::GuardedText::unterminated(std::string(kCapacity, '\0'));
    char* data() { return const_cast<char*>(text.chars()); }
  };
  Region region_;
  std::unique_ptr<zktest::GuardedText> large_;
};

inline GuardedSlot& guarded_slot() {
  static GuardedSlot slot;
  return slot;
}

}  // namespace zkfuzz

#endif  // ZENKODE_FUZZ_INPUT_H
