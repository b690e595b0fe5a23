// The library's routines under their C++ names. exports.cpp forwards the
// exported C names to these; unit tests may call them directly.
//
// Byte texts are const std::uint8_t*, UCS-2 texts const std::uint16_t*.
// 16-bit codes travel in std::uint32_t arguments of which only the low 16
// bits count; 16-bit results are returned with the high bits 0.
#ifndef ZENKODE_INTERNAL_H
#define ZENKODE_INTERNAL_H

#include <cstdint>

#include "zenkode/engine/isa.h"
#include "zenkode/engine/types.h"

namespace zenkode {

inline constexpr i32 kVersion = 122;

// The converters take the tier to run on (engine/isa.h); the exported
// functions pass isa::chosen(). The Shift_JIS primitives (codecs/sjis.cpp)
// have one form for every tier.

// codecs/sjis.cpp: Shift_JIS character primitives and the table readers.
u16 get_sjis(const u8* p, i32* length) noexcept;
i32 set_mbyte(u8* out, u32 code) noexcept;
u16 sjis_to_jis(u32 code, i32* plane) noexcept;
u16 jis_to_sjis(u32 code, i32 plane) noexcept;
u16 x0212_to_sjis(u32 code) noexcept;
i32 sjis_class(u32 code) noexcept;
i32 is_x0208_pullout(u32 code) noexcept;
u16 sjis_to_ucs2(u32 code) noexcept;
u16 ucs2_to_sjis(u32 unit) noexcept;

enum class Iso2022Mode : i32 { plain = 0, strict = 1, compatible = 2 };

// codecs/detect.cpp: the encoding a byte text most likely has (KC_*), on
// the tier given: isa::chosen() when none is, and otherwise one that
// isa::runs() said yes to.
i32 kanji_code_type(const u8* text, i32 length,
                    Isa tier = isa::chosen()) noexcept;

// The same, on the tier given: isa::chosen() when none is, and otherwise
// one that isa::runs() said yes to.
i32 sjis_to_unicode(u16* out, const u8* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
i32 unicode_to_sjis(u8* out, const u16* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
u16 utf8_to_ucs2(const u8* p, i32* length) noexcept;
i32 ucs2_to_utf8(u8* out, u32 unit) noexcept;
i32 unicode_to_utf8(u8* out, const u16* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
i32 utf8_to_unicode(u16* out, const u8* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
i32 utf7_encode(u8* out, const u16* units, u32 size, i32 n,
                Isa tier = isa::chosen()) noexcept;
i32 utf7_decode(u16* out, const u8* in, u32 size, i32* consumed,
                Isa tier = isa::chosen()) noexcept;
i32 utf16_to_utf7(u8* out, const u16* in, u32 size, i32 strict,
                  Isa tier = isa::chosen()) noexcept;
i32 utf7_to_unicode(u16* out, const u8* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
i32 sjis_to_iso2022jp(u8* out, const u8* in, u32 size, i32 mode,
                      Isa tier = isa::chosen()) noexcept;
i32 iso2022jp_to_sjis(u8* out, const u8* in, u32 size,
                      Isa tier = isa::chosen()) noexcept;
i32 sjis_to_euc(u8* out, const u8* in, u32 size,
                Isa tier = isa::chosen()) noexcept;
i32 euc_to_sjis(u8* out, const u8* in, u32 size,
                Isa tier = isa::chosen()) noexcept;
i32 x0201_to_x0208_kana(u8* out, const u8* in, u32 size,
                        Isa tier = isa::chosen()) noexcept;
i32 winsjis_to_sjis(u8* out, const u8* in, u32 size,
                    Isa tier = isa::chosen()) noexcept;
}  // namespace zenkode

#endif  // ZENKODE_INTERNAL_H
