// Round-trip targets: well-formed text built from the fuzzer's bytes goes
// out to another encoding and back through the library's converters and
// must come back unchanged.
//
//   roundtrip_Euc         Shift_JIS -> EUC-JP -> Shift_JIS
//   roundtrip_Iso2022jp3  Shift_JIS -> ISO-2022-JP-3 (plain, strict and
//                         compatible) -> Shift_JIS
//   roundtrip_Unicode     Shift_JIS -> UCS-2 -> Shift_JIS
//   roundtrip_UTF8        UCS-2 -> UTF-8 -> UCS-2
//   roundtrip_UTF7        UCS-2 -> UTF-7 (and strict) -> UCS-2
//
// Well-formed Shift_JIS here is ASCII and the double-byte codes. Half-width
// katakana are left out: every converter reading Shift_JIS widens them, so
// they never come back. ESC is left out of the ISO-2022-JP text, where it
// would start an escape sequence on the way back. Through UCS-2 only the
// codes that the character tables read as a unit which they write back as
// the same code take part (zenkode/tables/exceptions.txt lists the
// deliberate departures; unassigned codes read as U+3013). Every UCS-2 unit
// but 0 is well-formed UCS-2.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/targets.h"
#include "zenkode/internal.h"
#include "zenkode/tables/tables.h"

namespace {

using namespace zkfuzz;
using namespace zenkode;

constexpr bool is_lead(u32 b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The table reading of a Shift_JIS code (0 for none) and the code a unit
// writes as (0 for none), read from the tables themselves.
u16 table_reading(u32 code) {
  if (code <= 0x7F) return static_cast<u16>(code);
  const u32 lead = code >> 8, trail = code & 0xFF;
  const u32 row = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
  const u32 column = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
  return tables::sjis2unicode_table[row * 188 + column];
}
u16 table_writing(u32 unit) {
  const u16* page = tables::unicode2sjis_pages[unit >> 8];
  return page != nullptr ? page[unit & 0xFF] : u16{0};
}

// Shift_JIS text from the fuzzer's bytes: a lead byte takes the next byte,
// folded onto the 188 trail bytes, as its trail; a byte 0x01-0x7F stands for
// itself; other bytes are skipped, and so is every code keep() refuses.
template <typename Keep>
std::string sjis_text(const std::uint8_t* data, std::size_t size, Keep keep) {
  std::string text;
  for (std::size_t i = 0; i < size;) {
    const u32 b = data[i];
    if (is_lead(b) && i + 1 < size) {
      const u32 column = data[i + 1] % 188u;
      const u32 trail = 0x40 + column + (column >= 0x3F ? 1 : 0);
      if (keep(b << 8 | trail)) {
        text += static_cast<char>(b);
        text += static_cast<char>(trail);
      }
      i += 2;
      continue;
    }
    if (b >= 0x01 && b <= 0x7F && keep(b)) text += static_cast<char>(b);
    ++i;
  }
  return text;
}

using Bytes = std::basic_string<u8>;
using Units = std::basic_string<u16>;

// A converter's output: units in a buffer of the harness.
template <typename Unit>
struct Output {
  const Unit* units;
  std::size_t size;
};

// The output buffers, kept from input to input: one for the way out, one
// for the way back. Fresh ones for every call would cost AddressSanitizer
// new pages to fault in.
template <typename Unit>
std::vector<Unit>& buffer(int way) {
  static std::vector<Unit> buffers[2];
  return buffers[way];
}

// Converts n units into a buffer larger than any converter's documented
// output bound (ISO-2022-JP-3's 5 units an input unit is the largest).
// Measuring is left to the protocol and differential targets, which hold it
// to converting; here it would only double the calls.
template <typename Out, typename In, typename F>
Output<Out> convert(F f, const In* units, std::size_t n, int way) {
  const In* p = guarded_slot().place(units, n);
  std::vector<Out>& out = buffer<Out>(way);
  out.assign(6 * n + 8, Out{0x5A});
  const i32 result = f(out.data(), p, static_cast<u32>(out.size()));
  require(result >= 0, "refused its own output", result);
  require(out[static_cast<std::size_t>(result)] == Out{0}, "no terminator",
          result);
  return {out.data(), static_cast<std::size_t>(result)};
}

template <typename Unit>
void require_same(const std::basic_string<Unit>& in, Output<Unit> back,
                  const char* how) {
  if (back.size == in.size() &&
      std::memcmp(back.units, in.data(), in.size() * sizeof(Unit)) == 0) {
    return;
  }
  std::size_t at = 0;
  while (at < in.size() && at < back.size && in[at] == back.units[at]) ++at;
  fail(how, static_cast<long>(at), static_cast<long>(back.size));
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

void sjis_via(const Bytes& sjis, i32 (*to)(u8*, const u8*, u32),
              i32 (*back)(u8*, const u8*, u32), const char* how) {
  const Output<u8> out = convert<u8>(to, sjis.data(), sjis.size(), 0);
  require_same(sjis, convert<u8>(back, out.units, out.size, 1), how);
}

void units_via(const Units& units, i32 (*to)(u8*, const u16*, u32),
               i32 (*back)(u16*, const u8*, u32), const char* how) {
  const Output<u8> out = convert<u8>(to, units.data(), units.size(), 0);
  require_same(units, convert<u16>(back, out.units, out.size, 1), how);
}

using L = Library;
using E = Entries<Library>;

bool is(const char* name) {
  return std::strcmp(zk_fuzz_target_name, name) == 0;
}

}  // namespace

// The text is built from the fuzzer's bytes once; each tier takes it there
// and back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (is("roundtrip_Euc")) {
    const Bytes sjis =
        bytes_of(sjis_text(data, size, [](u32) { return true; }));
    for_each_tier([&] {
      sjis_via(sjis, L::sjis_to_euc, L::euc_to_sjis,
               "EUC-JP: differs at (unit, length)");
    });
  } else if (is("roundtrip_Iso2022jp3")) {
    const Bytes sjis =
        bytes_of(sjis_text(data, size, [](u32 code) { return code != 0x1B; }));
    for_each_tier([&] {
      sjis_via(sjis, E::iso_plain, L::iso2022jp_to_sjis,
               "plain: differs at (unit, length)");
      sjis_via(sjis, E::iso_strict, L::iso2022jp_to_sjis,
               "strict: differs at (unit, length)");
      sjis_via(sjis, E::iso_compat, L::iso2022jp_to_sjis,
               "compatible: differs at (unit, length)");
    });
  } else if (is("roundtrip_Unicode")) {
    const Bytes sjis = bytes_of(sjis_text(data, size, [](u32 code) {
      const u16 unit = table_reading(code);
      return unit != 0 && table_writing(unit) == code;
    }));
    for_each_tier([&] {
      const Output<u16> units =
          convert<u16>(L::sjis_to_unicode, sjis.data(), sjis.size(), 0);
      require_same(sjis,
                   convert<u8>(L::unicode_to_sjis, units.units, units.size, 1),
                   "UCS-2: differs at (unit, length)");
    });
  } else if (is("roundtrip_UTF8")) {
    const std::u16string& text = as_units(data, size);
    const Units units(text.begin(), text.end());
    for_each_tier([&] {
      units_via(units, L::unicode_to_utf8, L::utf8_to_unicode,
                "UTF-8: differs at (unit, length)");
    });
  } else if (is("roundtrip_UTF7")) {
    const std::u16string& text = as_units(data, size);
    const Units units(text.begin(), text.end());
    for_each_tier([&] {
      units_via(units, E::utf7, L::utf7_to_unicode,
                "UTF-7: differs at (unit, length)");
      units_via(units, E::utf7_strict, L::utf7_to_unicode,
                "UTF-7 strict: differs at (unit, length)");
    });
  } else {
    fail("no such target");
  }
  return 0;
}
