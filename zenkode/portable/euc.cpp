// The portable tier's EUC-JP <-> Shift_JIS kernels: ASCII and JIS X 0208
// (plane-1) pairs, which keep their length both ways and map by arithmetic
// alone, a character at a time (ASCII a word at a time where the text is
// aligned for it, see portable/utf8.h).
#include <cstddef>

#include "zenkode/chars/jis_char.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/portable/kernels.h"
#include "zenkode/portable/utf8.h"

namespace zenkode::portable {
namespace {

// Shift_JIS: ASCII and pairs of a lead byte 0x81-0x9F or 0xE0-0xEF and a
// trail byte 0x40 or above. The trail byte is read only after a lead byte:
// anything else may be the terminator, and nothing after it is read.
template <bool kStore>
ZENKODE_NO_ASAN Step<u8> plane1_run(const u8* p, u8* dst,
                                    std::size_t capacity) noexcept {
  std::size_t k = 0;
  for (;;) {
    const u32 b0 = p[0];
    if (b0 == 0) return {p, k, Stop::end};
    if (b0 < 0x80) {
      const unsigned n = kStore ? plain::take_ascii(p, dst + k, capacity - k)
                                : plain::count_ascii(p);
      if (n == 0) return {p, k, Stop::room};
      k += n;
      p += n;
      continue;
    }
    if (!sjis::is_lead(b0) || b0 >= 0xF0) return {p, k, Stop::character};
    const u32 b1 = p[1];
    if (b1 < 0x40) return {p, k, b1 == 0 ? Stop::end : Stop::character};
    if (kStore && k + 2 > capacity) return {p, k, Stop::room};
    if constexpr (kStore) {
      const u16 euc = jis::from_sjis(b0, b1) | 0x8080;
      dst[k] = static_cast<u8>(euc >> 8);
      dst[k + 1] = static_cast<u8>(euc);
    }
    k += 2;
    p += 2;
  }
}

// EUC-JP: ASCII and plane-1 pairs 0xA1-0xFE 0xA1-0xFE.
template <bool kStore>
ZENKODE_NO_ASAN Step<u8> euc_pairs(const u8* p, u8* dst,
                                   std::size_t capacity) noexcept {
  std::size_t k = 0;
  for (;;) {
    const u32 b0 = p[0];
    if (b0 == 0) return {p, k, Stop::end};
    if (b0 < 0x80) {
      const unsigned n = kStore ? plain::take_ascii(p, dst + k, capacity - k)
                                : plain::count_ascii(p);
      if (n == 0) return {p, k, Stop::room};
      k += n;
      p += n;
      continue;
    }
    if (b0 < 0xA1 || b0 == 0xFF) return {p, k, Stop::character};
    const u32 b1 = p[1];
    if (b1 < 0xA1 || b1 == 0xFF)
      return {p, k, b1 == 0 ? Stop::end : Stop::character};
    if (kStore && k + 2 > capacity) return {p, k, Stop::room};
    if constexpr (kStore) {
      const u16 code = jis::plane1_to_sjis(b0 & 0x7F, b1 & 0x7F);
      dst[k] = static_cast<u8>(code >> 8);
      dst[k + 1] = static_cast<u8>(code);
    }
    k += 2;
    p += 2;
  }
}

}  // namespace

Step<u8> sjis_to_euc(const u8* in, u8* dst, std::size_t capacity) noexcept {
  return plane1_run<true>(in, dst, capacity);
}
Step<u8> sjis_to_euc_count(const u8* in) noexcept {
  return plane1_run<false>(in, nullptr, 0);
}
Step<u8> euc_to_sjis(const u8* in, u8* dst, std::size_t capacity) noexcept {
  return euc_pairs<true>(in, dst, capacity);
}
Step<u8> euc_to_sjis_count(const u8* in) noexcept {
  return euc_pairs<false>(in, nullptr, 0);
}

}  // namespace zenkode::portable
