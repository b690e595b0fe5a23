// The portable tier's ISO-2022-JP kernels: runs of double-byte pairs
// between escape sequences, to and from Shift_JIS, a pair at a time. Each
// pair maps by arithmetic alone (and, for the ESC $ B forms, a bit of
// chars/jis_form.h) and keeps its length.
#include <cstddef>

#include "zenkode/chars/jis_char.h"
#include "zenkode/chars/jis_form.h"
#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {
namespace {

constexpr bool is_jis_byte(u32 b) noexcept { return b - 0x21 < 0x5E; }

// ISO-2022-JP in a JIS X 0208 or plane-1 designation: pairs with both bytes
// 0x21-0x7E. The second byte is read only after a first one in range:
// anything else may be the terminator.
template <bool kStore>
Step<u8> jis_pairs(const u8* p, u8* dst, std::size_t capacity) noexcept {
  std::size_t k = 0;
  for (;;) {
    const u32 b0 = p[0];
    if (!is_jis_byte(b0)) return {p, k, b0 == 0 ? Stop::end : Stop::character};
    const u32 b1 = p[1];
    if (!is_jis_byte(b1)) return {p, k, b1 == 0 ? Stop::end : Stop::character};
    if constexpr (kStore) {
      if (k + 2 > capacity) return {p, k, Stop::room};
      const u16 code = jis::plane1_to_sjis(b0, b1);
      dst[k] = static_cast<u8>(code >> 8);
      dst[k + 1] = static_cast<u8>(code);
    }
    k += 2;
    p += 2;
  }
}

enum class Form { plane1, x0208, x0208_strict };

// Shift_JIS within a double-byte run: pairs of a lead byte 0x81-0x9F or
// 0xE0-0xEF and a trail byte 0x40-0x7E or 0x80-0xFC that go out under the
// designation of kForm. The trail byte is read only after a lead byte.
template <Form kForm, bool kStore>
Step<u8> sjis_pairs(const u8* p, u8* dst, std::size_t capacity) noexcept {
  std::size_t k = 0;
  for (;;) {
    const u32 b0 = p[0];
    if (b0 == 0) return {p, k, Stop::end};
    if (!sjis::is_lead(b0) || b0 >= 0xF0) return {p, k, Stop::character};
    const u32 b1 = p[1];
    if (!sjis::is_trail(b1)) {
      return {p, k, b1 == 0 ? Stop::end : Stop::character};
    }
    if constexpr (kForm != Form::plane1) {
      const jis::X0208Form form = kForm == Form::x0208
                                      ? jis::X0208Form::compatible
                                      : jis::X0208Form::strict;
      if (!jis::in_x0208(form, b0 << 8 | b1)) return {p, k, Stop::character};
    }
    if constexpr (kStore) {
      if (k + 2 > capacity) return {p, k, Stop::room};
      const u16 code = jis::from_sjis(b0, b1);
      dst[k] = static_cast<u8>(code >> 8);
      dst[k + 1] = static_cast<u8>(code);
    }
    k += 2;
    p += 2;
  }
}

}  // namespace

Step<u8> jis_to_sjis(const u8* in, u8* dst, std::size_t capacity) noexcept {
  return jis_pairs<true>(in, dst, capacity);
}
Step<u8> jis_to_sjis_count(const u8* in) noexcept {
  return jis_pairs<false>(in, nullptr, 0);
}
Step<u8> sjis_to_jis_plane1(const u8* in, u8* dst,
                            std::size_t capacity) noexcept {
  return sjis_pairs<Form::plane1, true>(in, dst, capacity);
}
Step<u8> sjis_to_jis_plane1_count(const u8* in) noexcept {
  return sjis_pairs<Form::plane1, false>(in, nullptr, 0);
}
Step<u8> sjis_to_jis_x0208(const u8* in, u8* dst,
                           std::size_t capacity) noexcept {
  return sjis_pairs<Form::x0208, true>(in, dst, capacity);
}
Step<u8> sjis_to_jis_x0208_count(const u8* in) noexcept {
  return sjis_pairs<Form::x0208, false>(in, nullptr, 0);
}
Step<u8> sjis_to_jis_x0208_strict(const u8* in, u8* dst,
                                  std::size_t capacity) noexcept {
  return sjis_pairs<Form::x0208_strict, true>(in, dst, capacity);
}
Step<u8> sjis_to_jis_x0208_strict_count(const u8* in) noexcept {
  return sjis_pairs<Form::x0208_strict, false>(in, nullptr, 0);
}

}  // namespace zenkode::portable
