// The portable tier's UTF-8 kernels: the plain loops.
#include "zenkode/portable/utf8.h"

#include "zenkode/portable/kernels.h"

namespace zenkode::portable {

// Passes no limit, so the plain loop runs until the terminator, a full buffer or a sequence it
// cannot take.
Step<u8> utf8_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept {
  return plain::utf8_to_ucs2(in, dst, capacity);
}
// Counts units without writing; C0 80 or E0 80 80 stops it as a character.
Step<u8> utf8_to_ucs2_count(const u8* in) noexcept {
  return plain::utf8_to_ucs2_count(in);
}
// Every unit up to the terminator, unless room runs out first.
Step<u16> ucs2_to_utf8(const u16* in, u8* dst, std::size_t capacity) noexcept {
  return plain::ucs2_to_utf8(in, dst, capacity);
}
Step<u16> ucs2_to_utf8_count(const u16* in) noexcept {
  return plain::ucs2_to_utf8_count(in);
}

}  // namespace zenkode::portable
