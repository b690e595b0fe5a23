// The one contract of a kernel: a routine that converts a stretch of input
// at once, with vectors or with a plain loop. A kernel comes as a pair of
// functions over the same input:
//
//   Step<In> convert(const In* in, Out* dst, std::size_t capacity)
//       converts whole characters from in on into dst, never more than
//       capacity units, only what it can state exactly; it stores nothing
//       at or past dst + written, and returns where it stopped, how many
//       units it wrote and why it stopped;
//   Step<In> count(const In* in)
//       the same walk without stores: where convert() would stop given
//       unlimited room, how many units it would write, and why.
//
// Why a kernel stops:
//
//   Stop::end        at the terminator, or near it: the rest of the text is
//                    the converter's, piece by piece;
//   Stop::room       the next block would not fit in capacity (convert
//                    only): the converter goes on piece by piece, and the
//                    stop rule of the sink ends it;
//   Stop::character  before a character the kernel leaves to the
//                    converter. A kernel that takes whole blocks may stop at
//                    the start of the block that holds it; Kernel::block
//                    says how far the converter goes on by itself before it
//                    calls again.
//
// A kernel never sees the buffer's size, the terminator's place in it or
// a null output: sink.h runs it into the room that certainly holds whole
// pieces and a terminator after them.
#ifndef ZENKODE_ENGINE_KERNEL_H
#define ZENKODE_ENGINE_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "zenkode/engine/types.h"

namespace zenkode {

enum class Stop : unsigned char { end, room, character };

template <typename In>
struct Step {
  const In* in;
  std::size_t written;
  Stop stop = Stop::character;
};

template <typename In, typename Out>
struct Kernel {
  Step<In> (*convert)(const In* in, Out* dst, std::size_t capacity) noexcept;
  Step<In> (*count)(const In* in) noexcept;
  // The aligned blocks it takes, in units of In: after a stop for a
  // character, the converter calls again once it has passed the block that
  // holds the stop (1: right after the character).
  std::size_t block;
};

// Where a kernel with blocks of `block` units is worth calling again after
// it stopped at `at`: the start of the next aligned block.
template <typename In>
inline const In* after_block(const In* at, std::size_t block) noexcept {
  const std::uintptr_t bytes = block * sizeof(In);
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(at);
  return reinterpret_cast<const In*>(p - (p & (bytes - 1)) + bytes);
}

}  // namespace zenkode

#endif  // ZENKODE_ENGINE_KERNEL_H
