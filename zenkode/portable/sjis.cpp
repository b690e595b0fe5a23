// The portable tier's Shift_JIS <-> UCS-2 kernels: the plain loops.
#include "zenkode/portable/sjis.h"

#include "zenkode/portable/kernels.h"

namespace zenkode::portable {

// Each of these passes no limit to the plain loop, so the loop stops only at the terminator
// (Stop::end) or, in the storing forms, for room (Stop::room); bytes outside Shift_JIS become 0
// units instead of stopping it.
Step<u8> sjis_to_ucs2(const u8* in, u16* dst, std::size_t capacity) noexcept {
  return plain::sjis_to_ucs2(in, dst, capacity);
}
Step<u8> sjis_to_ucs2_count(const u8* in) noexcept {
  return plain::sjis_to_ucs2_count(in);
}
Step<u16> ucs2_to_sjis(const u16* in, u8* dst, std::size_t capacity) noexcept {
  return plain::ucs2_to_sjis(in, dst, capacity);
}
Step<u16> ucs2_to_sjis_count(const u16* in) noexcept {
  return plain::ucs2_to_sjis_count(in);
}

}  // namespace zenkode::portable
