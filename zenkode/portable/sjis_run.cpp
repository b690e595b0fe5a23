// The portable tier's run of Shift_JIS that the kana filters pass
// unchanged, a character at a time (ASCII a word of 8 bytes at a time).
#include <cstddef>

#include "zenkode/chars/sjis_char.h"
#include "zenkode/engine/ascii.h"
#include "zenkode/engine/byte_ranges.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {

std::size_t sjis_run(const u8* p, const ByteRanges& leads) noexcept {
  std::size_t n = 0;
  for (;;) {
    const u32 b = p[n];
    if (b - 1 < 0x7F) {
      n += ascii::run(p + n);
      continue;
    }
    if (b == 0 || sjis::is_hankana(b)) return n;
    if (sjis::is_lead(b)) {
      if (p[n + 1] == 0 || leads.contains(static_cast<u8>(b))) return n;
      n += 2;
    } else {
      ++n;
    }
  }
}

}  // namespace zenkode::portable
