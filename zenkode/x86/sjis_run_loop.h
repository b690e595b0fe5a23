// The window loop of the x86 tiers' sjis_run (the run of Shift_JIS that the
// kana filters pass unchanged), written once over the width of the aligned
// blocks it reads: 16 bytes (SSE2), 32 (AVX2) or 64 (AVX-512). Each
// x86/<tier>/sjis_run.cpp includes this file once, inside its namespace,
// before its Blocks and with ZENKODE_RUN_TARGET naming its instruction set;
// hence no include guard. It calls run<Blocks>(p, leads), where Blocks
// provides:
//
//   kWidth                  the block width;
//   Blocks(leads)           set up for the lead bytes that stop a run;
//   not_ascii(block)        bit i set where byte i of the aligned block is
//                           not 0x01-0x7F;
//   classify(block, masks)  the zero bytes, lead-range bytes (0x81-0x9F,
//                           0xE0-0xFC), half-width katakana and stopping
//                           lead-range bytes of the aligned block.
//
// Character boundaries come from the bytes alone: the byte before a run of
// lead-range bytes always ends a character (it is not a lead byte, so it
// is a single byte or a trail byte), so inside the run the lead bytes sit
// at even offsets from its start (sjis::lead_bytes) and every other byte
// of the run is a trail byte. A byte outside the lead range starts a
// character unless it directly follows such a lead byte.
//
// The blocks are aligned loads, which may look at bytes before p and past
// the terminator inside the block that holds them, never outside it: an
// aligned block never crosses a page boundary, and loading ends with the
// block of the terminator. AddressSanitizer cannot tell this from an
// overflow, so the loop is not instrumented.

namespace {

struct Masks {
  std::uint64_t zero, lead, kana, stop_lead;
};

// The number of bytes from p that are 0x01-0x7F.
template <class Blocks>
ZENKODE_RUN_TARGET ZENKODE_NO_ASAN inline std::size_t ascii_bytes(
    const Blocks& blocks, const u8* p) noexcept {
  constexpr std::uintptr_t kAlign = Blocks::kWidth - 1;
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) & kAlign;
  const u8* block = p - offset;
  std::uint64_t mask = blocks.not_ascii(block) >> offset;
  if (mask != 0) return bits::first_bit(mask);
  for (;;) {
    block += Blocks::kWidth;
    mask = blocks.not_ascii(block);
    if (mask != 0) {
      return static_cast<std::size_t>(block - p) + bits::first_bit(mask);
    }
  }
}

template <class Blocks>
ZENKODE_RUN_TARGET ZENKODE_NO_ASAN inline std::size_t run(
    const u8* p, const ByteRanges& leads) noexcept {
  const Blocks blocks(leads);
  std::size_t total = 0;
  for (;;) {
    // ASCII first, a block at a time: it passes unchanged, one byte a
    // character.
    const std::size_t ascii_run = ascii_bytes(blocks, p);
    total += ascii_run;
    p += ascii_run;
    // The aligned blocks of the 64 bytes from the one that holds p; bit i
    // of each mask is byte i of them. A block after the one that holds the
    // terminator may lie on a page that cannot be read, so loading ends
    // with that block.
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(p) & (Blocks::kWidth - 1);
    const u8* base = p - offset;
    Masks window{0, 0, 0, 0};
    for (unsigned k = 0; k < 64 / Blocks::kWidth; ++k) {
      Masks m;
      blocks.classify(base + Blocks::kWidth * k, m);
      // Zero bytes before p are none of the text's business.
      if (k == 0) m.zero &= ~std::uint64_t{0} << offset;
      const unsigned shift = Blocks::kWidth * k;
      window.zero |= m.zero << shift;
      window.lead |= m.lead << shift;
      window.kana |= m.kana << shift;
      window.stop_lead |= m.stop_lead << shift;
      if (m.zero != 0) break;
    }
    // From p on: bit 0 is p, a character boundary.
    const std::uint64_t zero = window.zero >> offset;
    const std::uint64_t lead_bytes = sjis::lead_bytes(window.lead >> offset);
    const std::uint64_t trails = lead_bytes << 1;
    const std::uint64_t stops = zero | ((window.kana >> offset) & ~trails) |
                                (lead_bytes & (zero >> 1)) |
                                (lead_bytes & (window.stop_lead >> offset));
    if (stops != 0) return total + bits::first_bit(stops);
    // A lead byte in the last place has its trail byte beyond the window:
    // the next window starts at it.
    const unsigned valid = 64 - static_cast<unsigned>(offset);
    std::size_t n = valid - ((lead_bytes >> (valid - 1)) & 1);
    if (n == 0) {
      // The window held p alone (the last byte of a 64-byte block), a lead
      // byte that does not stop the run: its trail byte is the first of
      // the next block, which ends the run only as the terminator.
      if (p[1] == 0) return total;
      n = 2;
    }
    total += n;
    p += n;
  }
}

}  // namespace
