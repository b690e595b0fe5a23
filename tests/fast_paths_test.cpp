// The building blocks of the converters' fast paths against their plain
// definitions: ASCII runs (ascii.h) and Shift_JIS characters found a block
// at a time (sjis_block.h), at every alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "zenkode/engine/ascii.h"
#include "zenkode/chars/sjis_block.h"
#if defined(ZENKODE_X86)
#include "zenkode/x86/sse2/sjis_block.h"
#endif
#include "zenkode/chars/sjis_char.h"

namespace {

using zenkode::u16;
using zenkode::u8;

template <typename Unit>
std::size_t plain_run(const Unit* p) {
  std::size_t n = 0;
  while (p[n] >= 1 && p[n] <= 0x7F) ++n;
  return n;
}

// A text of `length` 'a's with `stop` at `at`, terminated, placed at every
// offset within a 16-byte block.
template <typename Unit>
void check_runs(const std::vector<u16>& stops) {
  alignas(16) Unit buffer[128];
  for (const u16 stop : stops) {
    for (std::size_t shift = 0; shift < 16 / sizeof(Unit); ++shift) {
      for (std::size_t at = 0; at < 40; ++at) {
        Unit* text = buffer + shift;
        std::fill(std::begin(buffer), std::end(buffer), Unit{'a'});
        text[at] = static_cast<Unit>(stop);
        text[60] = 0;
        EXPECT_EQ(zenkode::ascii::run(text), plain_run(text))
            << std::hex << stop << " at " << std::dec << at << " shift "
            << shift;
      }
    }
  }
}

TEST(AsciiRun, StopsAtEveryValueOutsideAscii) {
  std::vector<u16> bytes;
  for (u16 b = 0; b < 0x100; ++b) bytes.push_back(b);
  check_runs<u8>(bytes);
  check_runs<u16>({0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100, 0x017F,
                   0x3042, 0x7F7F, 0x8000, 0xFF01, 0xFFFF});
}

// The lead bytes of lead-range masks of every width, against a walk from
// the lowest bit: a lead-range byte at a character boundary is a lead
// byte, and the byte after it its trail.
template <typename Mask>
Mask walk_leads(Mask in_lead) {
  Mask leads = 0;
  for (unsigned i = 0; i < sizeof(Mask) * 8; ++i) {
    if ((in_lead >> i & 1) != 0) {
      leads |= Mask{1} << i;
      ++i;
    }
  }
  return leads;
}

TEST(SjisBlock, LeadBytesOfEveryMaskWidth) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 100000; ++round) {
    // Sparse, dense and full masks, so that runs of every length occur.
    std::uint64_t in_lead = random();
    if (round % 3 == 0) in_lead |= random();
    if (round % 3 == 1) in_lead &= random();
    if (round % 101 == 0) in_lead = ~std::uint64_t{0} << (round % 64);
    ASSERT_EQ(zenkode::sjis::lead_bytes(in_lead), walk_leads(in_lead))
        << std::hex << in_lead;
    const auto low = static_cast<std::uint32_t>(in_lead);
    ASSERT_EQ(zenkode::sjis::lead_bytes(low), walk_leads(low))
        << std::hex << low;
  }
}

#if defined(ZENKODE_X86)
// Where characters begin and which are double-byte, by reading them one at
// a time as get_sjis does.
struct Walk {
  unsigned starts = 0, leads = 0, next = 0;
  bool kana_start = false;
};

Walk walk(const u8* base, unsigned offset) {
  Walk w;
  unsigned i = offset;
  while (i < 16) {
    w.starts |= 1u << i;
    if (zenkode::sjis::is_hankana(base[i])) w.kana_start = true;
    if (zenkode::sjis::is_lead(base[i])) {
      w.leads |= 1u << i;
      i += 2;
    } else {
      i += 1;
    }
  }
  w.next = i;
  return w;
}

TEST(SjisBlock, FindsTheCharactersOfEveryBlock) {
  // Bytes drawn from the classes that matter: ASCII, lead bytes, trail
  // bytes in and out of the lead range, half-width katakana, the single
  // bytes outside Shift_JIS and the terminator.
  const u8 pool[] = {0x41, 0x0A, 0x40, 0x7E, 0x81, 0x82, 0x9F,
                     0xE0, 0xEF, 0xF0, 0xFC, 0x80, 0xA0, 0xFD,
                     0xFF, 0xA1, 0xB6, 0xDE, 0xDF, 0x00};
  std::mt19937 random(9);
  alignas(16) u8 block[32];
  for (int round = 0; round < 200000; ++round) {
    // Mostly without the rarer classes, so that many blocks are accepted.
    const std::size_t classes = round % 3 == 0 ? std::size(pool) : 11;
    for (u8& b : block) b = pool[random() % classes];
    block[16] = round % 5 == 0 ? 0 : block[16];
    const unsigned offset = random() % 16;
    const Walk expected = walk(block, offset);
    bool zero = false;
    for (unsigned i = offset; i < 16; ++i) zero = zero || block[i] == 0;
    const bool cut = expected.next == 17 && block[16] == 0;
    zenkode::sse2::Block got;
    const bool accepted = zenkode::sse2::classify(block, offset, got);
    ASSERT_EQ(accepted, !zero && !expected.kana_start && !cut) << round;
    if (!accepted) continue;
    ASSERT_EQ(got.starts, expected.starts) << round;
    ASSERT_EQ(got.leads, expected.leads) << round;
    ASSERT_EQ(got.next, expected.next) << round;
    EXPECT_EQ(zenkode::bits::popcount(got.starts),
              static_cast<unsigned>(__builtin_popcount(expected.starts)));
  }
}

#endif  // ZENKODE_X86

}  // namespace
