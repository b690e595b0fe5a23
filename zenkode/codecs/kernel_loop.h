// The loop of the converters that run a tier's kernel (engine/kernel.h):
// the kernel where it last stopped for a character at least a block back,
// then pieces: a run of ASCII whole, or one character by the converter's
// own step. After a stop for room or at the end of the text the pieces
// finish the conversion, and the sink's stop rule ends it.
#ifndef ZENKODE_CODECS_KERNEL_LOOP_H
#define ZENKODE_CODECS_KERNEL_LOOP_H

#include <cstddef>

#include "zenkode/engine/ascii.h"
#include "zenkode/engine/kernel.h"
#include "zenkode/engine/sink.h"

namespace zenkode {

// step(sink, in) emits the character at in (its first unit 0x80 or above)
// and moves in on; false to end the text.
template <typename In, typename Unit, typename S, typename StepFn>
i32 run_kernel(S& sink, const In* in, const Kernel<In, Unit>& kernel,
               StepFn&& step) noexcept {
  const In* retry = in;
  for (;;) {
    if (retry != nullptr && in >= retry) {
      const Step<In> taken = sink.kernel(in, kernel);
      in = taken.in;
      retry = taken.stop == Stop::character ? after_block(in, kernel.block)
                                            : nullptr;
    }
    const u32 c = *in;
    if (c < 0x80) {
      if (c == 0) break;
      const std::size_t n = ascii::run(in);
      if (!sink.put_run(in, n)) break;
      in += n;
    } else if (!step(sink, in)) {
      break;
    }
  }
  return sink.finish();
}

}  // namespace zenkode

#endif  // ZENKODE_CODECS_KERNEL_LOOP_H
