// The sse4 tier's kernels (see engine/kernel.h for their contract),
// compiled for SSSE3, SSE4.1 and POPCNT through target attributes.
#ifndef ZENKODE_X86_SSE4_KERNELS_H
#define ZENKODE_X86_SSE4_KERNELS_H

#include <cstddef>

#include "zenkode/engine/isa.h"
#include "zenkode/engine/kernel.h"

namespace zenkode::sse4 {

ZENKODE_TARGET_SSE4 Step<u8> utf8_to_ucs2(const u8* in, u16* dst,
                                          std::size_t capacity) noexcept;
ZENKODE_TARGET_SSE4 Step<u8> utf8_to_ucs2_count(const u8* in) noexcept;
ZENKODE_TARGET_SSE4 Step<u16> ucs2_to_utf8(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept;

}  // namespace zenkode::sse4

#endif  // ZENKODE_X86_SSE4_KERNELS_H
