// What the jis_pairs kernels of every width share (x86/sse2/, x86/avx2/,
// x86/avx512/jis_pairs.cpp, each compiling jis_pairs_loop.h once over the
// operations of its vector width): the bits of the ESC $ B forms
// (chars/jis_form.h) and the run rule of lead bytes (chars/sjis_block.h).
#ifndef ZENKODE_X86_JIS_PAIRS_COMMON_H
#define ZENKODE_X86_JIS_PAIRS_COMMON_H

#include <cstddef>
#include <cstdint>

#include "zenkode/chars/jis_form.h"
#include "zenkode/chars/sjis_block.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/types.h"
#include "zenkode/x86/jis_pairs.h"

namespace zenkode::jis_pairs {

// The double-byte characters the Shift_JIS to ISO-2022-JP kernels take:
// those that go out under the designation in force.
enum class Form : int {
  plane1,        // every plane-1 character (ESC $ ( O)
  x0208,         // the JIS X 0208 characters (ESC $ B, compatible mode)
  x0208_strict,  // those less the kanji that plane 1 redefined (strict)
};

// Whether a well-formed plane-1 code (lead 0x81-0xEF) goes out in form f
// (x0208 or x0208_strict).
inline bool takes(Form f, u32 code) noexcept {
  return jis::in_x0208(
      f == Form::x0208 ? jis::X0208Form::compatible : jis::X0208Form::strict,
      code);
}

constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;

}  // namespace zenkode::jis_pairs

#endif  // ZENKODE_X86_JIS_PAIRS_COMMON_H
