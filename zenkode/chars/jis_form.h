// Which double-byte Shift_JIS codes go out under ESC $ B in ISO-2022-JP:
// in the compatible form every JIS X 0208 character, in the strict form
// those less the kanji that plane 1 of JIS X 0213 redefined
// (tables::x0208pullout_table). Everything else of plane 1 goes out under
// ESC $ ( O. The encoder and the kernels that take runs of such pairs ask
// the same bits.
#ifndef ZENKODE_JIS_FORM_H
#define ZENKODE_JIS_FORM_H

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/jis_char.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/types.h"
#include "zenkode/tables/tables.h"

namespace zenkode::jis {

enum class X0208Form : int { compatible = 0, strict = 1 };

// One bit per code from 0x8100 (lead bytes 0x81-0xEF), set for well-formed
// codes only.
inline constexpr std::size_t kX0208Words = (0xF000 - 0x8100) / 32;

struct X0208Bits {
  std::uint32_t words[2][kX0208Words];  // by X0208Form
};

constexpr X0208Bits make_x0208_bits() noexcept {
  X0208Bits f{};
  for (u32 code = 0x8100; code < 0xF000; ++code) {
    if (!sjis::is_double_byte(code) || !is_x0208(code)) continue;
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

inline constexpr X0208Bits kX0208Bits = make_x0208_bits();

// Whether a well-formed double-byte code goes out under ESC $ B in form f.
// Plane 2 (lead bytes 0xF0 and above) never does.
constexpr bool in_x0208(X0208Form f, u32 code) noexcept {
  if (code < 0x8100 || code >= 0xF000) return false;
  const u32 i = code - 0x8100;
  return (kX0208Bits.words[static_cast<int>(f)][i / 32] >> (i % 32) & 1) != 0;
}

}  // namespace zenkode::jis

#endif  // ZENKODE_JIS_FORM_H
