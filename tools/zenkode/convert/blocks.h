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
// One vector of 16 bytes, each xored with 0x80: signed comparisons then
// order them as the unsigned bytes they are, so a range of byte values is
// two comparisons. Its masks stay vectors until a block is decided.
// A byte mask of 16 lanes, combined with | and &.
struct Lanes {
  __m128i M;
  Lanes operator|(Lanes O) const { return {_mm_or_si128(M, O.M)}; }
  Lanes operator&(Lanes O) const { return {_mm_and_si128(M, O.M)}; }
};

struct Flipped {
  __m128i X;
  explicit Flipped(const unsigned char* T)
      : X(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T)),
                        _mm_set1_epi8(static_cast<char>(0x80)))) {}
  // The signed value a byte becomes.
  static char S(unsigned Value) { return static_cast<char>(Value ^ 0x80u); }
  // The bytes in [Low, High].
  Lanes In(unsigned Low, unsigned High) const {
    const __m128i All = _mm_cmpeq_epi8(X, X);
    const __m128i Above =
        Low == 0 ? All : _mm_cmpgt_epi8(X, _mm_set1_epi8(S(Low - 1)));
    const __m128i Below =
        High == 0xFF ? All : _mm_cmplt_epi8(X, _mm_set1_epi8(S(High + 1)));
    return {_mm_and_si128(Above, Below)};
  }
  Lanes Is(unsigned Value) const {
    return {_mm_cmpeq_epi8(X, _mm_set1_epi8(S(Value)))};
  }
};

// Masks over 32 bytes, two vectors of 16.
struct Bytes32 {
  Flipped A, B;
  explicit Bytes32(const unsigned char* T) : A(T), B(T + 16) {}
  // The bytes in [Low, High] (byte values 0x00 to 0xFF).
  std::uint64_t In(unsigned Low, unsigned High) const {
    return Mask(A.In(Low, High), B.In(Low, High));
  }
  std::uint64_t Equal(unsigned Value) const {
    return Mask(A.Is(Value), B.Is(Value));
  }
  static std::uint64_t Mask(Lanes Low, Lanes High) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(Low.M)) |
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_movemask_epi8(High.M)))
               << 16;
  }
};
constexpr std::uint64_t All32 = 0xFFFFFFFFu;

// Whether the 32 bytes hold ESC, SO or SI.
inline bool Controls(const Bytes32& V) {
  const auto Of = [](const Flipped& F) {
    return F.Is(0x1B) | F.Is(0x0E) | F.Is(0x0F);
  };
  return Bytes32::Mask(Of(V.A), Of(V.B)) != 0;
}

// The pairs whose row is one the tables need not look at: every code of it
// assigned, and read and written by the library as the command does. Lead:
// the row bytes of JIS X 0208 as Base + row (0xA0 for EUC-JP, 0x20 for
// ISO-2022-JP); Trail: the same bytes one further on (the cells). Rows 1,
// 16-46, 48-83 whole, and the kana, digits, Latin letters and common
// symbols of rows 2-5 and 47.
inline Lanes PlainJisRows(const Flipped& Lead, const Flipped& Trail,
                          unsigned Base) {
  const auto Cells = [&](unsigned Low, unsigned High) {
    return Trail.In(Base + Low, Base + High);
  };
  return Lead.Is(Base + 1) | Lead.In(Base + 16, Base + 46) |
         Lead.In(Base + 48, Base + 83) | (Lead.Is(Base + 2) & Cells(1, 14)) |
         (Lead.Is(Base + 3) & (Cells(16, 25) | Cells(33, 58) | Cells(65, 90))) |
         (Lead.Is(Base + 4) & Cells(1, 83)) |
         (Lead.Is(Base + 5) & Cells(1, 86)) |
         (Lead.Is(Base + 47) & Cells(1, 51));
}

// The same in Shift_JIS: Lead the lead bytes, Trail the second bytes.
inline Lanes PlainSjisCodes(const Flipped& Lead, const Flipped& Trail) {
  return Lead.In(0x89, 0x97) | Lead.In(0x99, 0x9F) | Lead.In(0xE0, 0xE9) |
         (Lead.Is(0x81) & Trail.In(0x40, 0xAC)) |
         (Lead.Is(0x82) & (Trail.In(0x4F, 0x58) | Trail.In(0x60, 0x79) |
                           Trail.In(0x81, 0x9A) | Trail.In(0x9F, 0xF1))) |
         (Lead.Is(0x83) & (Trail.In(0x40, 0x96) | Trail.In(0x9F, 0xB6) |
                           Trail.In(0xBF, 0xD6))) |
         (Lead.Is(0x88) & Trail.In(0x9F, 0xFC)) |
         (Lead.Is(0x98) & (Trail.In(0x40, 0x72) | Trail.In(0x9F, 0xFC))) |
         (Lead.Is(0xEA) & Trail.In(0x40, 0xA4));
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
//
// How closely the codes are looked at: Exact lets through only the rows
// above; Assigned every code but those of the lead bytes and corners where
// JIS X 0213 leaves codes unassigned (84, 86, 87, 82FA-82FC, FCF5-FCFC);
// Trusting every code but the five that SjisToUnicode reads as another
// character (81AD-81B0, FC5A), the rest being checked in its output, which
// shows the others as U+30FB or U+3013. Legit gets the pairs 8145 and 81AC,
// whose characters are U+30FB and U+3013 themselves, and the half-width
// middle dot A5.
enum class Look { Exact, Assigned, Trusting };

inline std::size_t SjisBlock(const unsigned char* T, Look How, bool NoKana,
                             bool NoControls, std::uint64_t& Legit) {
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
  if (How == Look::Exact) {
    const std::uint64_t Plain =
        Bytes32::Mask(PlainSjisCodes(V.A, W.A), PlainSjisCodes(V.B, W.B));
    if (Leads & ~Plain) return 0;
  } else {
    const auto Closer = [How](const Flipped& Lead, const Flipped& Trail) {
      if (How == Look::Assigned)
        return Lead.Is(0x84) | Lead.In(0x86, 0x87) |
               (Lead.Is(0x82) & Trail.In(0xFA, 0xFC)) |
               (Lead.Is(0xFC) & Trail.In(0xF5, 0xFC));
      return (Lead.Is(0x81) & Trail.In(0xAD, 0xB0)) |
             (Lead.Is(0xFC) & Trail.Is(0x5A));
    };
    if (Leads & Bytes32::Mask(Closer(V.A, W.A), Closer(V.B, W.B))) return 0;
  }
  if (NoKana && (V.In(0xA1, 0xDF) & ~(Leads << 1) & All32)) return 0;
  const auto Stand = [](const Flipped& Lead, const Flipped& Trail) {
    return Lead.Is(0x81) & (Trail.Is(0x45) | Trail.Is(0xAC));
  };
  // And the half-width middle dot, which widens to U+30FB.
  Legit = ((Leads & Bytes32::Mask(Stand(V.A, W.A), Stand(V.B, W.B))) |
           (V.Equal(0xA5) & ~(Leads << 1)));
  // A pair that the end of the block cuts off is the next block's.
  const std::size_t Size = Odd & (All32 + 1) ? 31 : 32;
  Legit &= (std::uint64_t{1} << Size) - 1;
  return Size;
#else
  (void)T;
  (void)How;
  (void)NoKana;
  (void)NoControls;
  (void)Legit;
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
  if (PairStarts(High) & ~Bytes32::Mask(PlainJisRows(V.A, W.A, 0xA0),
                                        PlainJisRows(V.B, W.B, 0xA0)))
    return 0;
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

// The lead bytes of the three-byte sequences in a block Utf8Block let
// through (bytes E1-EF).
inline std::uint64_t Utf8Leads(const unsigned char* T) {
#if defined(__SSE2__)
  return Bytes32(T).In(0xE1, 0xEF);
#else
  std::uint64_t Leads = 0;
  for (int K = 0; K < 32; ++K)
    if (T[K] >= 0xE1 && T[K] <= 0xEF) Leads |= std::uint64_t{1} << K;
  return Leads;
#endif
}

// The three-byte sequences among 32 bytes from T (reading 34) that need a
// closer look: the lead bytes of those that UnicodeToSjis writes as
// another character without saying so (U+2211, U+9B1D, U+F8F0-F8F3),
// where Misread (the rest it cannot write it writes as '?', U+309A, which
// may join the character before it, among them); of the half-width
// katakana (U+FF61-FF9F), where Kana.
inline std::uint64_t Utf8Closer(const unsigned char* T, bool Misread,
                                bool Kana) {
#if defined(__SSE2__)
  const Bytes32 X(T), Y(T + 1), Z(T + 2);
  const auto Of = [&](const Flipped& A, const Flipped& B, const Flipped& C) {
    Lanes Closer = {_mm_setzero_si128()};
    if (Misread)
      Closer = (A.Is(0xE2) & B.Is(0x88) & C.Is(0x91)) |
               (A.Is(0xE9) & B.Is(0xAC) & C.Is(0x9D)) |
               (A.Is(0xEF) & B.Is(0xA3) & C.In(0xB0, 0xB3));
    if (Kana)
      Closer = Closer | (A.Is(0xEF) & ((B.Is(0xBD) & C.In(0xA1, 0xBF)) |
                                       (B.Is(0xBE) & C.In(0x80, 0x9F))));
    return Closer;
  };
  return Bytes32::Mask(Of(X.A, Y.A, Z.A), Of(X.B, Y.B, Z.B));
#else
  std::uint64_t Closer = 0;
  for (int K = 0; K < 32; ++K) {
    const unsigned char* S = T + K;
    const std::uint32_t C =
        S[0] >= 0xE0 && S[0] <= 0xEF
            ? (S[0] & 0x0Fu) << 12 | (S[1] & 0x3Fu) << 6 | (S[2] & 0x3Fu)
            : 0;
    if ((Misread &&
         (C == 0x2211 || C == 0x9B1D || (C >= 0xF8F0 && C <= 0xF8F3))) ||
        (Kana && C >= 0xFF61 && C <= 0xFF9F))
      Closer |= std::uint64_t{1} << K;
  }
  return Closer;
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
                                Bytes32::Mask(PlainJisRows(V.A, W.A, 0x20),
                                              PlainJisRows(V.B, W.B, 0x20)) &
                                0x55555555u;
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
