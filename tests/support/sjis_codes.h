// The shape of Shift_JIS double-byte codes, for sweeps over all of them.
#ifndef ZENKODE_TESTS_SJIS_CODES_H
#define ZENKODE_TESTS_SJIS_CODES_H

namespace zktest {

constexpr bool is_lead(unsigned b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool is_trail(unsigned b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Calls f(code) for each of the 11,280 well-formed double-byte codes, in
// ascending order.
template <typename F>
void for_each_double_byte(F f) {
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_lead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (is_trail(trail)) f(lead << 8 | trail);
    }
  }
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_SJIS_CODES_H
