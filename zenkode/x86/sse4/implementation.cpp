// The sse4 tier's table: the sse2 tier's, but for the kernels where a byte
// shuffle pays.
#include "zenkode/engine/implementation.h"
#include "zenkode/x86/jis_pairs.h"
#include "zenkode/x86/sse2/kernels.h"
#include "zenkode/x86/sse4/kernels.h"

namespace zenkode::sse4 {

// Returns this tier's table. Only UTF-8 decoding, its count and UCS-2 to UTF-8 encoding use the
// sse4 kernels; every other entry, including the UCS-2 to UTF-8 count, comes from the sse2 tier or
// its JIS pair kernels.
const Implementation& implementation() noexcept {
  // Being static constexpr, the table is built at compile time, so no guarded first-call
  // initialisation runs and every call yields the same object.
  static constexpr Implementation kTable = {
      Isa::sse4,
      {utf8_to_ucs2, utf8_to_ucs2_count, 32},
      {ucs2_to_utf8, sse2::ucs2_to_utf8_count, 1},
      {sse2::sjis_to_ucs2, sse2::sjis_to_ucs2_count, 1},
      {sse2::ucs2_to_sjis, sse2::ucs2_to_sjis_count, 1},
      {jis_pairs::sse2::sjis_to_euc, jis_pairs::sse2::sjis_to_euc_count, 1},
      {jis_pairs::sse2::euc_to_sjis, jis_pairs::sse2::euc_to_sjis_count, 1},
      {sse2::ucs2_to_utf7, sse2::ucs2_to_utf7_count, 1},
      {sse2::ucs2_to_utf7_strict, sse2::ucs2_to_utf7_strict_count, 1},
      {sse2::utf7_to_ucs2, sse2::utf7_to_ucs2_count, 1},
      {jis_pairs::sse2::jis_to_sjis, jis_pairs::sse2::jis_to_sjis_count, 1},
      {jis_pairs::sse2::sjis_to_jis_plane1,
       jis_pairs::sse2::sjis_to_jis_plane1_count, 1},
      {jis_pairs::sse2::sjis_to_jis_x0208,
       jis_pairs::sse2::sjis_to_jis_x0208_count, 1},
      {jis_pairs::sse2::sjis_to_jis_x0208_strict,
       jis_pairs::sse2::sjis_to_jis_x0208_strict_count, 1},
      sse2::span,
      sse2::ascii_run,
      sse2::ascii_run16,
      sse2::sjis_run,
      sse2::detect_seven_bit,
      sse2::detect_settled,
      sse2::detect_ucs2,
  };
  // The reference stays valid for the whole program because the table has static storage.
  return kTable;
}

}  // namespace zenkode::sse4
