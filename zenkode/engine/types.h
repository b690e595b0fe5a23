// The library's basic types: byte texts are std::uint8_t, UCS-2 texts
// std::uint16_t; 16-bit codes travel in std::uint32_t arguments, counts and
// results in std::int32_t as the exported interface has them.
#ifndef ZENKODE_ENGINE_TYPES_H
#define ZENKODE_ENGINE_TYPES_H

#include <cstdint>

namespace zenkode {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

}  // namespace zenkode

// For routines that read whole aligned blocks around a text, which may
// hold bytes past its terminator but never cross into another page: safe,
// but AddressSanitizer cannot tell them from an overflow.
#if defined(__GNUC__) || defined(__clang__)
#define ZENKODE_NO_ASAN __attribute__((no_sanitize("address", "thread")))
#else
#define ZENKODE_NO_ASAN
#endif

#endif  // ZENKODE_ENGINE_TYPES_H
