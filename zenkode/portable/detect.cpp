// The portable tier's kernels of encoding detection (see
// engine/implementation.h): no vectors, but 64-bit words. The settled
// stretch goes 64 positions at a time on the bit masks of
// chars/detect_masks.h, the masks gathered from a byte table, and its last
// few positions eight at a time through the pair table; words pass over
// 7-bit stretches without '+' (counting designations on the way), and the
// UCS-2 stretch goes a code unit at a time.
//
// Only whether a word holds a byte is asked of it, never where, so the
// byte order does not matter.
#include <cstdint>
#include <cstring>

#include "zenkode/chars/detect_masks.h"
#include "zenkode/chars/detect_pairs.h"
#include "zenkode/portable/kernels.h"

namespace zenkode::portable {
namespace {

using detect::kEucPair;
using detect::kSjisPair;
using detect::kTriple;
using detect::PairEvidence;
using u64 = std::uint64_t;

constexpr u64 kOnes = 0x0101010101010101ull;
constexpr u64 kHighBits = 0x8080808080808080ull;

inline u64 load_word(const u8* p) noexcept {
  u64 w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the word holds a NUL byte.
constexpr bool has_nul(u64 w) noexcept {
  return ((w - kOnes) & ~w & kHighBits) != 0;
}

// Whether the word holds the byte c.
constexpr bool has_byte(u64 w, u8 c) noexcept {
  return has_nul(w ^ (kOnes * c));
}

// The top bit of each byte that equals c, exactly (no carry between bytes).
constexpr u64 bytes_equal(u64 w, u8 c) noexcept {
  const u64 x = w ^ (kOnes * c);
  return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The roles of a byte in the pair tests of a position, one bit each: as its
// first byte (UTF-8 lead 0xC0-0xFF, Shift_JIS lead, EUC byte: the class
// bits kTriple, kSjisPair and kEucPair), as its second byte (UTF-8
// continuation, Shift_JIS trail, EUC byte: the same shifted by 3) and as
// its third (UTF-8 continuation, bit 6); bit 7 for 0xA0-0xF7, the odd-high
// bytes.
struct ByteRoles {
  u8 role[256];
};

constexpr ByteRoles make_byte_roles() noexcept {
  ByteRoles t{};
  for (u32 b = 0; b < 256; ++b) {
    const u8 c = static_cast<u8>(b);
    const bool cont = c >= 0x80 && c <= 0xBF;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    const bool trail = (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
    u32 r = 0;
    if (c >= 0xC0) r |= kTriple;
    if (lead) r |= kSjisPair;
    if (detect::is_euc_byte(c)) r |= kEucPair;
    if (cont) r |= kTriple << 3;
    if (trail) r |= kSjisPair << 3;
    if (detect::is_euc_byte(c)) r |= kEucPair << 3;
    if (cont) r |= 0x40;
    if (detect::is_odd_high(c)) r |= 0x80;
    t.role[b] = static_cast<u8>(r);
  }
  return t;
}

inline constexpr ByteRoles kByteRoles = make_byte_roles();

// The class bits of a position from the roles of its three bytes.
constexpr u32 position_bits(u32 r0, u32 r1, u32 r2) noexcept {
  return r0 & (r1 >> 3) & (((r2 >> 6) & kTriple) | kSjisPair | kEucPair);
}

// Positions i .. i + 7 of the settled scan. Reads bytes i .. i + 9, which
// must lie inside the text; false, with nothing changed, when a NUL among
// bytes i .. i + 8 needs the plain steps.
inline bool settled_word(PairEvidence& st, const u8* text, i32 i) noexcept {
  const u8* p = text + i;
  const u64 w = load_word(p);
  if (has_nul(w) || p[8] == 0) return false;
  if ((w & kHighBits) == 0) {
    // No pair starts at a byte below 0x80, and such a byte ends every skip
    // (it is no UTF-8 continuation byte): eight of them leave none.
    detect::set_skips(st, 0);
    return true;
  }
  u32 r[10];
  for (int k = 0; k < 10; ++k) r[k] = kByteRoles.role[p[k]];
  const int odd = i % 2 == 0 ? 1 : 0;
  if (((r[odd] | r[odd + 2] | r[odd + 4] | r[odd + 6]) & 0x80) != 0) {
    st.odd_high = true;
  }
  u8 index[4];
  for (int k = 0; k < 4; ++k) {
    index[k] = static_cast<u8>(
        position_bits(r[2 * k], r[2 * k + 1], r[2 * k + 2]) +
        position_bits(r[2 * k + 1], r[2 * k + 2], r[2 * k + 3]) * 8);
  }
  detect::walk_pairs(st, index, 4);
  return true;
}

// The bits of a word whose bytes are each 0 or 1, byte k to bit k.
constexpr u64 byte_bits(u64 w) noexcept {
  return (w * 0x0102040810204080ull) >> 56;
}

// Positions i .. i + 63 of the settled scan on bit masks, the masks
// gathered from the byte table: the roles of eight bytes packed into a
// word, one role bit at a time moved into eight mask bits by a
// multiplication. Reads bytes i .. i + 65, which must lie inside the text;
// false, with nothing changed, when a NUL among bytes i .. i + 64 needs
// the plain steps.
inline bool settled_masks(detect::Chains& ch, const u8* text, i32 i) noexcept {
  const u8* p = text + i;
  u64 any = 0;
  for (int k = 0; k < 64; k += 8) {
    const u64 w = load_word(p + k);
    if (has_nul(w)) return false;
    any |= w;
  }
  if (p[64] == 0) return false;
  if ((any & kHighBits) == 0) {
    // As in settled_word: bytes below 0x80 end every skip.
    ch.ascii();
    return true;
  }
  // Role bits: 0 UTF-8 lead, 1 Shift_JIS lead, 2 EUC byte, 3 UTF-8
  // continuation, 4 Shift_JIS trail, 7 odd-high.
  u64 lead8 = 0, lead_sjis = 0, euc = 0, cont = 0, trail = 0, high = 0;
  for (int k = 0; k < 64; k += 8) {
    u64 roles = 0;
    for (int b = 0; b < 8; ++b) {
      roles |= static_cast<u64>(kByteRoles.role[p[k + b]]) << (8 * b);
    }
    lead8 |= byte_bits(roles & kOnes) << k;
    lead_sjis |= byte_bits((roles >> 1) & kOnes) << k;
    euc |= byte_bits((roles >> 2) & kOnes) << k;
    cont |= byte_bits((roles >> 3) & kOnes) << k;
    trail |= byte_bits((roles >> 4) & kOnes) << k;
    high |= byte_bits((roles >> 7) & kOnes) << k;
  }
  const u32 r64 = kByteRoles.role[p[64]];
  const u32 r65 = kByteRoles.role[p[65]];
  // The masks of the second and third bytes, with bytes 64 and 65.
  const u64 cont1 = cont >> 1 | static_cast<u64>(r64 >> 3 & 1) << 63;
  const u64 cont2 = cont >> 2 | static_cast<u64>(r64 >> 3 & 1) << 62 |
                    static_cast<u64>(r65 >> 3 & 1) << 63;
  const u64 trail1 = trail >> 1 | static_cast<u64>(r64 >> 4 & 1) << 63;
  const u64 euc1 = euc >> 1 | static_cast<u64>(r64 >> 2 & 1) << 63;
  const detect::Classes c{lead8 & cont1 & cont2, lead_sjis & trail1, euc & euc1,
                          high};
  ch.block<detect::WordCount>(c, detect::odd_bits(i));
  return true;
}

// Positions i .. i + 7 of the 7-bit scan, taken only when they do nothing
// but count JIS designations: no NUL among bytes i .. i + 8, no byte above
// 0x7F and (when plus_stops) no '+' among bytes i .. i + 7. Reads bytes
// i .. i + 10, which must lie inside the text.
inline bool seven_bit_word(const u8* text, i32 i, bool plus_stops,
                           i32& escapes) noexcept {
  const u8* p = text + i;
  const u64 w = load_word(p);
  if ((w & kHighBits) != 0 || has_nul(w) || p[8] == 0 ||
      (plus_stops && has_byte(w, '+'))) {
    return false;
  }
  // ESC $ @, ESC $ B, ESC $ ( O, ESC $ ( P, without a branch on ESC: in
  // Japanese text it comes and goes too irregularly to predict.
  const u64 w2 = load_word(p + 2);
  const u64 w3 = load_word(p + 3);
  const u64 designations =
      bytes_equal(w, 0x1B) & bytes_equal(load_word(p + 1), '$') &
      (bytes_equal(w2, '@') | bytes_equal(w2, 'B') |
       (bytes_equal(w2, '(') & (bytes_equal(w3, 'O') | bytes_equal(w3, 'P'))));
  // One bit per byte at most: the multiplication adds them up in the top
  // byte.
  escapes += static_cast<i32>(((designations >> 7) * kOnes) >> 56);
  return true;
}

}  // namespace

i32 detect_seven_bit(const u8* text, i32 i, i32 length, bool plus_stops,
                     i32& escapes) noexcept {
  // The counts stay in registers: the text's bytes may alias what the
  // caller's references name.
  i32 found = escapes;
  while (length - i >= 11 && seven_bit_word(text, i, plus_stops, found)) {
    i += 8;
  }
  escapes = found;
  return i;
}

i32 detect_settled(const u8* text, i32 i, i32 length,
                   PairEvidence& st) noexcept {
  PairEvidence found = st;
  detect::Chains ch(found);
  while (length - i >= 66 && settled_masks(ch, text, i)) i += 64;
  ch.store(found);
  while (length - i >= 10 && settled_word(found, text, i)) i += 8;
  st = found;
  return i;
}

// A code unit (two positions) at a time from an even position: the low
// byte at the even position, the high byte at the odd one. From an odd
// position it takes nothing.
i32 detect_ucs2(const u8* text, i32 i, i32 length, i32& line_breaks) noexcept {
  if (i % 2 != 0 || length - i < 3) return i;
  // The units whose positions leave at least 3 bytes, counted down.
  const u8* p = text + i;
  const u8* const start = p;
  i32 found = line_breaks;
  for (i32 units = (length - i - 1) / 2; units > 0; --units, p += 2) {
    const u8 low = p[0];
    const u8 high = p[1];
    if (high == 0) {
      if (low == 0) break;
      if (low == '\r' || low == '\n') ++found;
    } else if (detect::is_odd_high(high)) {
      break;
    }
  }
  line_breaks = found;
  return i + static_cast<i32>(p - start);
}

}  // namespace zenkode::portable
