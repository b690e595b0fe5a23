// The avx2 and avx512 tiers' kernels of encoding detection (see
// engine/implementation.h), written once over the operations of one vector
// width: x86/avx2/ and x86/avx512/detect.cpp each include this file once,
// inside their namespace, after their Ops and with ZENKODE_DETECT_TARGET
// naming their instruction set; hence no include guard.
//
// Each stretch goes 64 positions at a time: Ops finds a block's masks (in
// two halves or at once), and the rules that follow are the same for both
// widths (chars/detect_masks.h for the settled stretch, detect_common.h for
// the others). The sse2 tier's kernels then take what the blocks of 64
// leave, 16 positions at a time.
//
// Ops provides, for the block of 64 positions at p:
//   load(p)         the block's bytes and the bytes after each (Bytes),
//                   for the settled stretch;
//   has_nul(b)      whether a NUL among them needs the plain steps;
//   ascii(b)        whether no byte is above 0x7F (no pair, and every skip
//                   ends);
//   classify(p, b)  the class masks;
//   seven_bit(p, plus_stops, stop, counted)
//                   the positions that need the plain steps and those that
//                   start a JIS designation;
//   ucs2(p)         the masks of the UCS-2 stretch.

namespace {

// The settled stretch from position i, as long as bytes up to position +
// 65 lie inside the text and a block's positions and the byte after them
// hold no NUL.
ZENKODE_DETECT_TARGET i32 settled_blocks(const u8* text, i32 i, i32 length,
                                         detect::PairEvidence& st) noexcept {
  detect::Chains ch(st);
  for (; length - i >= 66; i += 64) {
    const u8* p = text + i;
    detect::prefetch_ahead(p);
    const typename Ops::Bytes b = Ops::load(p);
    if (Ops::has_nul(b)) break;
    if (Ops::ascii(b)) {
      ch.ascii();
      continue;
    }
    ch.block<detect::PopcntCount>(Ops::classify(p, b), detect::odd_bits(i));
  }
  ch.store(st);
  return i;
}

// The 7-bit stretch from position i, as long as bytes up to position + 66
// lie inside the text; stops at the first position that needs the plain
// steps.
ZENKODE_DETECT_TARGET i32 seven_bit_blocks(const u8* text, i32 i, i32 length,
                                           bool plus_stops,
                                           i32& escapes) noexcept {
  // The count stays in a register: the text's bytes may alias escapes.
  i32 found = escapes;
  for (; length - i >= 67; i += 64) {
    const u8* p = text + i;
    detect::prefetch_ahead(p);
    std::uint64_t stop = 0;
    std::uint64_t counted = 0;
    Ops::seven_bit(p, plus_stops, stop, counted);
    const i32 n = detect::seven_bit_end(stop, counted, found);
    if (n < 64) {
      i += n;
      break;
    }
  }
  escapes = found;
  return i;
}

// The UCS-2 stretch from position i, as long as bytes up to position + 64
// lie inside the text; stops at the block that makes the text binary.
ZENKODE_DETECT_TARGET i32 ucs2_blocks(const u8* text, i32 i, i32 length,
                                      i32& line_breaks) noexcept {
  i32 found = line_breaks;
  for (; length - i >= 65; i += 64) {
    const u8* p = text + i;
    detect::prefetch_ahead(p);
    if (!detect::ucs2_block(Ops::ucs2(p), i, found)) break;
  }
  line_breaks = found;
  return i;
}

}  // namespace

ZENKODE_DETECT_TARGET i32 detect_seven_bit(const u8* text, i32 i, i32 length,
                                           bool plus_stops,
                                           i32& escapes) noexcept {
  i = seven_bit_blocks(text, i, length, plus_stops, escapes);
  return sse2::detect_seven_bit(text, i, length, plus_stops, escapes);
}

ZENKODE_DETECT_TARGET i32 detect_settled(const u8* text, i32 i, i32 length,
                                         detect::PairEvidence& st) noexcept {
  i = settled_blocks(text, i, length, st);
  return sse2::detect_settled(text, i, length, st);
}

ZENKODE_DETECT_TARGET i32 detect_ucs2(const u8* text, i32 i, i32 length,
                                      i32& line_breaks) noexcept {
  i = ucs2_blocks(text, i, length, line_breaks);
  return sse2::detect_ucs2(text, i, length, line_breaks);
}
