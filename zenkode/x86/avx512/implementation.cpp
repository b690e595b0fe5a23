// The avx512 tier's table.
#include "zenkode/engine/implementation.h"
#include "zenkode/x86/avx2/kernels.h"
#include "zenkode/x86/sse2/kernels.h"
#include "zenkode/x86/jis_pairs.h"
#include "zenkode/x86/avx512/kernels.h"

namespace zenkode::avx512 {

// Returns the table that routes each conversion of the avx512 tier to its kernel and its count
// kernel; the JIS pair kernels come from jis_pairs::avx512, while span and ascii_run are reused
// from avx2 and ascii_run16 from sse2.
const Implementation& implementation() noexcept {
  // The table is constant-initialized, so it needs no guard on first call and lives for the whole
  // program; entries are positional, so their order must follow the order of Implementation's
  // members.
  static constexpr Implementation kTable = {
      Isa::avx512,
      {utf8_to_ucs2, utf8_to_ucs2_count, 64},
      {ucs2_to_utf8, ucs2_to_utf8_count, 1},
      {sjis_to_ucs2, sjis_to_ucs2_count, 1},
      {ucs2_to_sjis, ucs2_to_sjis_count, 1},
      {jis_pairs::avx512::sjis_to_euc, jis_pairs::avx512::sjis_to_euc_count, 1},
      {jis_pairs::avx512::euc_to_sjis, jis_pairs::avx512::euc_to_sjis_count, 1},
      {ucs2_to_utf7, ucs2_to_utf7_count, 1},
      {ucs2_to_utf7_strict, ucs2_to_utf7_strict_count, 1},
      {utf7_to_ucs2, utf7_to_ucs2_count, 1},
      {jis_pairs::avx512::jis_to_sjis, jis_pairs::avx512::jis_to_sjis_count, 1},
      {jis_pairs::avx512::sjis_to_jis_plane1,
       jis_pairs::avx512::sjis_to_jis_plane1_count, 1},
      {jis_pairs::avx512::sjis_to_jis_x0208,
       jis_pairs::avx512::sjis_to_jis_x0208_count, 1},
      {jis_pairs::avx512::sjis_to_jis_x0208_strict,
       jis_pairs::avx512::sjis_to_jis_x0208_strict_count, 1},
      avx2::span,
      avx2::ascii_run,
      sse2::ascii_run16,
      sjis_run,
      detect_seven_bit,
      detect_settled,
      detect_ucs2,
  };
  return kTable;
}

}  // namespace zenkode::avx512
