// The scanners' fast path: 32 bytes at a time with SSE2, where the
// compiler targets it (every x86-64 build); elsewhere the scanners go byte
// by byte. Each block function returns how many bytes at T hold only
// characters that need no closer look (32, or fewer where a character
// crosses the end of the block), or 0 when one does: the scalar loop then
// takes them. They read up to 64 bytes from T.
#ifndef ZENKODE_TOOL_BLOCKS_H
#define ZENKODE_TOOL_BLOCKS_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zenkode_tool {

// Positions just after the runs of set bits in Run (bit 32: a run reaching
// the end) that have an odd length, counted from the run's start; Run holds
// 32 bits and its bit 0 starts a character. Adding a one at the start of a
// run carries through it to the bit after it, so runs that start at even
// and at odd positions are added apart and the parity read off where the
// carries end.
inline std::uint64_t OddRunEnds(std::uint64_t Run) {
  const std::uint64_t Starts = Run & ~(Run << 1);
  const std::uint64_t FromEven = (Run + (Starts & 0x55555555u)) & ~Run;
  const std::uint64_t FromOdd = (Run + (Starts & 0xAAAAAAAAu)) & ~Run;
  // An odd run from an even start ends before an odd position, and one
  // from an odd start before an even position (32 included).
  return (FromEven & 0xAAAAAAAAu) | (FromOdd & 0x155555555ull);
}

// The first bytes of the pairs in the runs of Run (bytes that can start a
// pair; bit 0 starts a character): every other byte from a run's start.
// The same carry finds the runs that start at odd positions.
inline std::uint64_t PairStarts(std::uint64_t Run) {
  const std::uint64_t Starts = Run & ~(Run << 1);
  const std::uint64_t FromOdd = (Run + (Starts & 0x55555555u)) & Run;
  const std::uint64_t FromEven = Run & ~FromOdd;
  return (FromEven & 0x55555555u) | (FromOdd & 0xAAAAAAAAu);
}

#if defined(__SSE2__)
// Masks over 32 bytes, two vectors of 16.
struct Bytes32 {
  __m128i A, B;
  explicit Bytes32(const unsigned char* T)
      : A(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T))),
        B(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T + 16))) {}
  // The bytes in [Low, High] (byte values 0x00 to 0xFF).
  std::uint64_t In(unsigned Low, unsigned High) const {
    if (Low < 0x80 && High >= 0x80)
      return Signed(static_cast<int>(Low), 127) |
             Signed(-128, static_cast<int>(High) - 256);
    return Signed(
        Low >= 0x80 ? static_cast<int>(Low) - 256 : static_cast<int>(Low),
        High >= 0x80 ? static_cast<int>(High) - 256 : static_cast<int>(High));
  }
  std::uint64_t Equal(unsigned Value) const {
    const __m128i V = _mm_set1_epi8(static_cast<char>(Value));
    return Mask(_mm_cmpeq_epi8(A, V), _mm_cmpeq_epi8(B, V));
  }

 private:
  std::uint64_t Signed(int Low, int High) const {
    return Mask(Signed(A, Low, High), Signed(B, Low, High));
  }
  static __m128i Signed(__m128i V, int Low, int High) {
    const __m128i Above =
        Low == -128
            ? _mm_cmpeq_epi8(V, V)
            : _mm_cmpgt_epi8(V, _mm_set1_epi8(static_cast<char>(Low - 1)));
    const __m128i Below =
        High == 127
            ? _mm_cmpeq_epi8(V, V)
            : _mm_cmplt_epi8(V, _mm_set1_epi8(static_cast<char>(High + 1)));
    return _mm_and_si128(Above, Below);
  }
  static std::uint64_t Mask(__m128i Low, __m128i High) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(Low)) |
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_movemask_epi8(High)))
               << 16;
  }
};
constexpr std::uint64_t All32 = 0xFFFFFFFFu;

// Whether the 32 bytes hold ESC, SO or SI.
inline bool Controls(const Bytes32& V) {
  return (V.Equal(0x1B) | V.Equal(0x0E) | V.Equal(0x0F)) != 0;
}

// The pairs whose row is one the tables need not look at: every code of it
// assigned, and read and written by the library as the command does. Lead:
// the row bytes of JIS X 0208 as Base + row (0xA0 for EUC-JP, 0x20 for
// ISO-2022-JP); Trail: the same 32 bytes one further on (the cells). Rows
// 1, 16-46, 48-83 whole, and the kana, digits, Latin letters and common
// symbols of rows 2-5 and 47.
inline std::uint64_t PlainJisRows(const Bytes32& Lead, const Bytes32& Trail,
                                  unsigned Base) {
  const auto Cells = [&](unsigned Low, unsigned High) {
    return Trail.In(Base + Low, Base + High);
  };
  return Lead.Equal(Base + 1) | Lead.In(Base + 16, Base + 46) |
         Lead.In(Base + 48, Base + 83) | (Lead.Equal(Base + 2) & Cells(1, 14)) |
         (Lead.Equal(Base + 3) &
          (Cells(16, 25) | Cells(33, 58) | Cells(65, 90))) |
         (Lead.Equal(Base + 4) & Cells(1, 83)) |
         (Lead.Equal(Base + 5) & Cells(1, 86)) |
         (Lead.Equal(Base + 47) & Cells(1, 51));
}
#endif

// Bytes of well-formed Shift_JIS at T that start with a character, 32 at
// most: 32, 31 when the 32nd is a lead byte, 0 when a byte needs a closer
// look. Which bytes are lead bytes follows from the runs of the bytes that
// can be one (81-9F, E0-FC): from a run's start every other byte, the byte
// after an odd run being the second byte of its last. Every byte but 00,
// 80, A0 and FD-FF is well-formed, except 01-3F and 7F after a lead byte.
// A double-byte character needs a closer look outside the rows PlainJisRows
// lets through (their Shift_JIS lead and second bytes tested here, and the
// Greek letters), and so does a half-width katakana where NoKana says so.
// Code page 932 assigns every code let through here too, to the same
// character.
inline std::size_t SjisBlock(const unsigned char* T, bool NoKana,
                             bool NoControls) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  if (NoControls && Controls(V)) return 0;
  const std::uint64_t Lead = V.In(0x81, 0x9F) | V.In(0xE0, 0xFC);
  const std::uint64_t Bad =
      V.Equal(0) | V.Equal(0x80) | V.Equal(0xA0) | V.In(0xFD, 0xFF);
  if (Bad != 0) return 0;
  const std::uint64_t Odd = OddRunEnds(Lead);
  if (Odd & (V.In(1, 0x3F) | V.Equal(0x7F))) return 0;
  const std::uint64_t Leads = PairStarts(Lead);
  const Bytes32 W(T + 1);
  const std::uint64_t Plain =
      V.In(0x89, 0x97) | V.In(0x99, 0x9F) | V.In(0xE0, 0xE9) |
      (V.Equal(0x81) & W.In(0x40, 0xAC)) |
      (V.Equal(0x82) & (W.In(0x4F, 0x58) | W.In(0x60, 0x79) | W.In(0x81, 0x9A) |
                        W.In(0x9F, 0xF1))) |
      (V.Equal(0x83) &
       (W.In(0x40, 0x96) | W.In(0x9F, 0xB6) | W.In(0xBF, 0xD6))) |
      (V.Equal(0x88) & W.In(0x9F, 0xFC)) |
      (V.Equal(0x98) & (W.In(0x40, 0x72) | W.In(0x9F, 0xFC))) |
      (V.Equal(0xEA) & W.In(0x40, 0xA4));
  if (Leads & ~Plain) return 0;
  if (NoKana && (V.In(0xA1, 0xDF) & ~(Leads << 1) & All32)) return 0;
  return Odd & (All32 + 1) ? 31 : 32;
#else
  (void)T;
  (void)NoKana;
  (void)NoControls;
  return 0;
#endif
}

// The same for EUC-JP: ASCII other than NUL, and pairs of bytes A1-FE in
// the rows PlainJisRows lets through; 0 also for SS2 and SS3, which the
// scalar loop takes.
inline std::size_t EucBlock(const unsigned char* T, bool NoControls) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  if (NoControls && Controls(V)) return 0;
  const std::uint64_t High = V.In(0xA1, 0xFE);
  if ((High | V.In(1, 0x7F)) != All32) return 0;
  const std::uint64_t Odd = OddRunEnds(High);
  if (Odd & All32) return 0;  // a lead byte followed by ASCII
  const Bytes32 W(T + 1);
  if (PairStarts(High) & ~PlainJisRows(V, W, 0xA0)) return 0;
  return Odd ? 31 : 32;
#else
  (void)T;
  (void)NoControls;
  return 0;
#endif
}

// The same for UTF-8 in the three-byte sequences most text uses: ASCII
// other than NUL, and lead bytes E1-EC, EE and (unless NoEF) EF each
// followed by two continuation bytes. 0 for anything else (the scalar loop
// takes it); a sequence that the 32 bytes cut off is left for the next
// block.
inline std::size_t Utf8Block(const unsigned char* T, bool NoEF,
                             bool NoControls) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  if (NoControls && Controls(V)) return 0;
  const std::uint64_t Lead =
      V.In(0xE1, 0xEC) | (NoEF ? V.Equal(0xEE) : V.In(0xEE, 0xEF));
  const std::uint64_t Tail = V.In(0x80, 0xBF);
  if ((Lead | Tail | V.In(1, 0x7F)) != All32) return 0;
  const std::uint64_t Wanted = Lead << 1 | Lead << 2;
  if ((Wanted & All32) != Tail) return 0;
  const std::uint64_t Cut = Wanted >> 32;    // sequences past the end
  return Cut == 0 ? 32 : Cut & 2 ? 31 : 30;  // a lead byte at 31 or 30
#else
  (void)T;
  (void)NoEF;
  (void)NoControls;
  return 0;
#endif
}

// For ISO-2022-JP, the well-formed bytes at T up to the first that needs a
// closer look, 32 at most: in JIS X 0208 or plane 1 of JIS X 0213 whole
// pairs of bytes 21-7E in the rows PlainJisRows lets through, in ASCII
// bytes 01-7F other than ESC, SO and SI. The sets change often, so the run
// ends anywhere in the 32 bytes.
inline std::size_t JisBlock(const unsigned char* T, bool TwoByte) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  std::uint64_t Plain;
  if (TwoByte) {
    const Bytes32 W(T + 1);
    const std::uint64_t Pairs = V.In(0x21, 0x7E) & W.In(0x21, 0x7E) &
                                PlainJisRows(V, W, 0x20) & 0x55555555u;
    // A pair counts with both its bytes.
    Plain = Pairs | Pairs << 1;
  } else {
    Plain = V.In(1, 0x7F) & ~(V.Equal(0x1B) | V.Equal(0x0E) | V.Equal(0x0F));
  }
  const std::size_t Run = static_cast<std::size_t>(
      __builtin_ctzll(~Plain | (std::uint64_t{1} << 32)));
  return TwoByte ? Run & ~std::size_t{1} : Run;
#else
  (void)T;
  (void)TwoByte;
  return 0;
#endif
}

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_BLOCKS_H
