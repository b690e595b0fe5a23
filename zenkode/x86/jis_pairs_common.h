// What the jis_pairs kernels of every width share (x86/sse2/, x86/avx2/,
// x86/avx512/jis_pairs.cpp, each compiling jis_pairs_loop.h once over the
// operations of its vector width): the forms' bit table and the run rule
// of Shift_JIS lead bytes.
#ifndef ZENKODE_X86_JIS_PAIRS_COMMON_H
#define ZENKODE_X86_JIS_PAIRS_COMMON_H

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/jis_char.h"
#include "zenkode/engine/bits.h"
#include "zenkode/tables/tables.h"
#include "zenkode/x86/jis_pairs.h"

namespace zenkode::jis_pairs {

// Which plane-1 double-byte codes each JIS X 0208 form takes: one bit per
// code from 0x8100 (lead bytes 0x81-0xEF), set for well-formed codes only.
inline constexpr std::size_t kFormWords = (0xF000 - 0x8100) / 32;

struct FormBits {
  std::uint32_t words[2][kFormWords];  // [0]: x0208, [1]: x0208_strict
};

constexpr FormBits make_form_bits() noexcept {
  FormBits f{};
  for (u32 code = 0x8100; code < 0xF000; ++code) {
    if (!sjis::is_double_byte(code) || !jis::is_x0208(code)) continue;
    const u32 i = code - 0x8100;
    f.words[0][i / 32] |= std::uint32_t{1} << (i % 32);
    f.words[1][i / 32] |= std::uint32_t{1} << (i % 32);
  }
  for (const u16 code : tables::x0208pullout_table) {
    const u32 i = code - 0x8100u;
    f.words[1][i / 32] &= ~(std::uint32_t{1} << (i % 32));
  }
  return f;
}

inline constexpr FormBits kFormBits = make_form_bits();

// Whether a well-formed plane-1 code (lead 0x81-0xEF) goes out in form f
// (x0208 or x0208_strict).
inline bool takes(Form f, u32 code) noexcept {
  const u32 i = code - 0x8100;
  return (kFormBits.words[static_cast<int>(f) - 1][i / 32] >> (i % 32) & 1) !=
         0;
}

// Bit i set at even offsets from the start of each run of set bits of m:
// where a run of bytes that each may open a character does open one.
constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
constexpr std::uint64_t kOddBits = ~kEvenBits;
inline std::uint64_t run_openers(std::uint64_t m) noexcept {
  // Adding a run's lowest bit carries through the run and clears it; only
  // runs that start at an odd bit get one.
  const std::uint64_t odd_starts = m & ~(m << 1) & kOddBits;
  const std::uint64_t odd_runs = m & ~(m + odd_starts);
  return (odd_runs & kOddBits) | (m & ~odd_runs & kEvenBits);
}

}  // namespace zenkode::jis_pairs

#endif  // ZENKODE_X86_JIS_PAIRS_COMMON_H
