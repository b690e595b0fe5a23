// The portable tier's UTF-7 kernels: the walk of portable/utf7_walk.h
// character by character, with the plain base64 of chars/utf7.h.
#include <cstddef>
#include <cstdint>

#include "zenkode/chars/utf7.h"
#include "zenkode/engine/bits.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {
namespace {

struct Ops {
  static void narrow(u8* dst, const u16* src, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<u8>(src[i]);
  }
  static void widen(u16* dst, const u8* src, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
  static void encode(u8* dst, const u16* units, std::size_t n) noexcept {
    utf7::put_run(dst, units, n);
  }
  static void decode(u16* dst, const u8* digits, std::size_t d) noexcept {
    utf7::get_units(dst, digits, d);
  }
};

}  // namespace

#define ZENKODE_UTF7_TARGET
#include "zenkode/portable/utf7_walk.h"
#undef ZENKODE_UTF7_TARGET

}  // namespace zenkode::portable
