// UCS-2 to UTF-8 with AVX2 or AVX-512, in whole blocks of units, for
// codecs/utf8.cpp. Call a routine only on a tier that has its instructions
// (Isa::avx2, Isa::avx512). Each unit is its own sequence of one to three
// bytes; the caller goes on with the narrower paths where these stop.
//
// Each is a kernel pair of engine/sink.h: encode_*(in, dst, capacity)
// converts, measure_*(in) counts. All of them read only aligned blocks of
// 16, 32 or 64 bytes from in on (in must be 16-aligned), so they may look
// at units past the terminator inside the block that holds it, never past
// it (an aligned block never crosses a page); what they return never
// depends on those units.
#ifndef ZENKODE_UTF8_ENCODE_WIDE_H
#define ZENKODE_UTF8_ENCODE_WIDE_H

#include <cstddef>

#include "zenkode/engine/sink.h"
#include "zenkode/engine/tier.h"
#include "zenkode/internal.h"

#if defined(ZENKODE_SSE2)
namespace zenkode::utf8_wide {

// The bytes that the units from in on take, in blocks of 8 units up to a
// 64-byte boundary and of 32 from there, up to the first block that holds
// the terminator.
ZENKODE_TARGET_AVX2 Step<u16> measure_avx2(const u16* in) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> measure_avx512(const u16* in) noexcept;

// Encodes whole blocks of 16 units from in on into dst while 48 bytes (a
// block's most) still fit in capacity, up to the first block that holds
// the terminator. Stores nothing at or past dst plus the bytes written.
// The AVX-512 routine takes blocks of 16 units from a 32-byte boundary on:
// where in is not on one, its first block is the 8 units up to it, and its
// last one is 8 units too. Either takes blocks of 16 units while 48 bytes
// fit, unless the terminator comes first.
ZENKODE_TARGET_AVX2 Step<u16> encode_avx2(const u16* in, u8* dst,
                                          std::size_t capacity) noexcept;
ZENKODE_TARGET_AVX512 Step<u16> encode_avx512(const u16* in, u8* dst,
                                              std::size_t capacity) noexcept;

}  // namespace zenkode::utf8_wide
#endif

#endif  // ZENKODE_UTF8_ENCODE_WIDE_H
