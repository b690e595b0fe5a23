// The sse2 tier's table.
#include "zenkode/engine/implementation.h"
#include "zenkode/x86/jis_pairs.h"
#include "zenkode/x86/sse2/kernels.h"

namespace zenkode::sse2 {

// Returns the sse2 tier's table: the Isa tag, then thirteen conversion entries, each a kernel
// beside its count-only twin, then the run finders and detection stretches, all placed in
// Implementation's member order.
const Implementation& implementation() noexcept {
  // A static constexpr table is built at compile time, so every call, from any thread, returns the
  // same object with no initialization guard.
  static constexpr Implementation kTable = {
      Isa::sse2,
      {utf8_to_ucs2, utf8_to_ucs2_count, 1},
      {ucs2_to_utf8, ucs2_to_utf8_count, 1},
      {sjis_to_ucs2, sjis_to_ucs2_count, 1},
      {ucs2_to_sjis, ucs2_to_sjis_count, 1},
      {jis_pairs::sse2::sjis_to_euc, jis_pairs::sse2::sjis_to_euc_count, 1},
      {jis_pairs::sse2::euc_to_sjis, jis_pairs::sse2::euc_to_sjis_count, 1},
      {ucs2_to_utf7, ucs2_to_utf7_count, 1},
      {ucs2_to_utf7_strict, ucs2_to_utf7_strict_count, 1},
      {utf7_to_ucs2, utf7_to_ucs2_count, 1},
      {jis_pairs::sse2::jis_to_sjis, jis_pairs::sse2::jis_to_sjis_count, 1},
      {jis_pairs::sse2::sjis_to_jis_plane1,
       jis_pairs::sse2::sjis_to_jis_plane1_count, 1},
      {jis_pairs::sse2::sjis_to_jis_x0208,
       jis_pairs::sse2::sjis_to_jis_x0208_count, 1},
      {jis_pairs::sse2::sjis_to_jis_x0208_strict,
       jis_pairs::sse2::sjis_to_jis_x0208_strict_count, 1},
      span,
      ascii_run,
      ascii_run16,
      sjis_run,
      detect_seven_bit,
      detect_settled,
      detect_ucs2,
  };
  return kTable;
}

}  // namespace zenkode::sse2
