// The reference converters: the library's plain, one-character-at-a-time
// routines, frozen as they stood before the converters were rebuilt for
// speed, so that the fast ones can be held to them.
//
// Every file here is a copy of its counterpart in zenkode/ at that time,
// moved into namespace zenkode::reference: the sink (sink.h), the Shift_JIS
// primitives (sjis.cpp, sjis_text.h), detection and every converter. The
// only thing shared with the library is the generated character tables
// header, zenkode/tables/tables.h; the KC_* and SJC_* values the copies
// used from the public header are repeated below. Nothing here may change
// with the library: a behaviour change of a converter is a change of the
// library's contract, made on purpose in both places, never to make a fast
// path pass.
//
// Compiled only into the tests and the fuzz targets (target
// zenkode_reference). The differential fuzz targets (fuzz/diff_target.cpp)
// run a library converter and its reference twin on the same input, at
// every buffer size, and demand the same results and the same bytes in the
// whole output buffer.
#ifndef ZENKODE_REFERENCE_REFERENCE_H
#define ZENKODE_REFERENCE_REFERENCE_H

#include <cstdint>

namespace zenkode::reference {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// Values of the public header (KC_*, SJC_X0208_MASK) that the copies use.
inline constexpr i32 kKcAscii = 0x0000;
inline constexpr i32 kKcJis = 0x0100;
inline constexpr i32 kKcSjis = 0x0200;
inline constexpr i32 kKcEuc = 0x0400;
inline constexpr i32 kKcUnicode = 0x0800;
inline constexpr i32 kKcUtf8 = 0x0801;
inline constexpr i32 kKcUtf7 = 0x0802;
inline constexpr i32 kKcUnknown = 0x1000;
inline constexpr i32 kKcBinary = 0x2000;
inline constexpr i32 kSjcX0208Mask = 0x13;

// detect.cpp
i32 kanji_code_type(const u8* text, i32 length) noexcept;

// sjis.cpp: Shift_JIS character primitives and the table readers.
u16 get_sjis(const u8* p, i32* length) noexcept;
i32 set_mbyte(u8* out, u32 code) noexcept;
u16 sjis_to_jis(u32 code, i32* plane) noexcept;
u16 jis_to_sjis(u32 code, i32 plane) noexcept;
u16 x0212_to_sjis(u32 code) noexcept;
i32 sjis_class(u32 code) noexcept;
i32 is_x0208_pullout(u32 code) noexcept;
u16 sjis_to_ucs2(u32 code) noexcept;
u16 ucs2_to_sjis(u32 unit) noexcept;

// unicode.cpp: Shift_JIS <-> UCS-2 strings.
i32 sjis_to_unicode(u16* out, const u8* in, u32 size) noexcept;
i32 unicode_to_sjis(u8* out, const u16* in, u32 size) noexcept;

// utf8.cpp
u16 utf8_to_ucs2(const u8* p, i32* length) noexcept;
i32 ucs2_to_utf8(u8* out, u32 unit) noexcept;
i32 unicode_to_utf8(u8* out, const u16* in, u32 size) noexcept;
i32 utf8_to_unicode(u16* out, const u8* in, u32 size) noexcept;

// utf7.cpp
i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n) noexcept;
i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed) noexcept;
i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict) noexcept;
i32 utf7_to_unicode(u16* out, const u8* in, u32 size) noexcept;

// iso2022jp.cpp
enum class Iso2022Mode : i32 { plain = 0, strict = 1, compatible = 2 };
i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode) noexcept;
i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size) noexcept;

// euc.cpp
i32 sjis_to_euc(u8* out, const u8* in, u32 size) noexcept;
i32 euc_to_sjis(u8* out, const u8* in, u32 size) noexcept;

// kana.cpp: kana widening and Windows Shift_JIS remapping.
i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size) noexcept;
i32 winsjis_to_sjis(u8* out, const u8* in, u32 size) noexcept;

}  // namespace zenkode::reference

#endif  // ZENKODE_REFERENCE_REFERENCE_H
