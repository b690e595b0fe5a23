#include "stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "zenkode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zenkode_tool {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);
// A piece larger than this without a place to cut is refused: the library
// counts in 32 bits, and the command promises bounded memory.
constexpr std::size_t MaxPiece = std::size_t{256} << 20;

using u8 = unsigned char;
using u16 = unsigned short;

// A buffer that grows and is kept for the whole run, its room left
// uninitialised: pages are touched only where units are written.
template <typename Unit>
class Units {
 public:
  Unit* data() { return Data.get(); }
  std::size_t size() const { return Size; }
  // Room for Count units, the first Keep of them kept.
  void Reserve(std::size_t Count, std::size_t Keep) {
    if (Count <= Size) return;
    const std::size_t Grown = std::max(Count, Size + Size / 2);
    std::unique_ptr<Unit[]> More(new Unit[Grown]);
    std::copy(Data.get(), Data.get() + std::min(Keep, Size), More.get());
    Data = std::move(More);
    Size = Grown;
  }

 private:
  std::unique_ptr<Unit[]> Data;
  std::size_t Size = 0;
};

}  // namespace

// What ends a text: the end of the input, a NUL of the input (the output
// gets one too), or an ill-formed character left out (the output gets a
// replacement character).
enum class Mark { None, Nul, Replace };

// Text of one unit type (char: bytes, u16: UCS-2 code units) flowing from
// one step of the conversion to the next.
template <typename Unit>
class Receiver {
 public:
  virtual ~Receiver() = default;
  // Room for Count more units of text, written in place and handed over
  // with Commit; valid until then.
  virtual Unit* Space(std::size_t Count) = 0;
  // Count units have been written at Space.
  virtual void Commit(std::size_t Count) = 0;
  void Put(const Unit* Data, std::size_t Count) {
    std::copy(Data, Data + Count, Space(Count));
    Commit(Count);
  }
  // The text has ended at M.
  virtual void End(Mark M) = 0;
  // Makes this step the first of the chain, the one that reads the input,
  // checks it and finds its NULs; Offset: of its first byte in the file.
  // False for a step that cannot be first.
  virtual bool MakeSource(bool /*Substitute*/, std::size_t /*Offset*/) {
    return false;
  }
};

namespace {

// --- Finding the places to cut ---------------------------------------------

// Nul: a 0 unit; Error: an ill-formed character of BadLength units.
enum class Stop { None, Nul, Error };

struct ScanResult {
  std::size_t Next = 0;       // first unit not yet scanned
  std::size_t Cut = None;     // a place to cut found by this scan
  Stop Kind = Stop::None;     // the scan stopped at At:
  std::size_t At = None;      // a 0 unit, or an ill-formed character
  std::size_t NulLength = 1;  // bytes of the 0 unit in UCS-2 input
  std::size_t BadLength = 0;  // units of the ill-formed character
  const char* Error = "";     // what is wrong with it
};

// The scan stopped at an ill-formed character.
void Refuse(ScanResult& R, std::size_t At, std::size_t Length,
            const char* Why) {
  R.Next = At;
  R.Kind = Stop::Error;
  R.At = At;
  R.BadLength = Length;
  R.Error = Why;
}

// Whether the 8 bytes at P are all ASCII other than NUL: a byte of 0x80 or
// more sets its top bit, and a 0 byte borrows in the subtraction.
inline bool PlainAscii8(const unsigned char* P) {
  std::uint64_t W;
  std::memcpy(&W, P, 8);
  return ((W | (W - 0x0101010101010101ull)) & 0x8080808080808080ull) == 0;
}

// The length of the well-formed UTF-8 sequence that B starts; 0 for a byte
// that starts none.
inline std::size_t Utf8Length(unsigned char B) {
  return B < 0x80   ? 1
         : B < 0xC2 ? 0
         : B < 0xE0 ? 2
         : B < 0xF0 ? 3
         : B < 0xF5 ? 4
                    : 0;
}

// Whether C may be byte K (from 1) of a well-formed sequence led by B.
inline bool FitsAt(unsigned char B, std::size_t K, unsigned char C) {
  unsigned char Low = 0x80, High = 0xBF;
  if (K == 1) {
    if (B == 0xE0) Low = 0xA0;   // overlong
    if (B == 0xED) High = 0x9F;  // surrogates
    if (B == 0xF0) Low = 0x90;   // overlong
    if (B == 0xF4) High = 0x8F;  // above U+10FFFF
  }
  return C >= Low && C <= High;
}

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

#if defined(__SSE2__)
// Masks over 32 bytes, two vectors of 16.
struct Bytes32 {
  __m128i A, B;
  explicit Bytes32(const unsigned char* T)
      : A(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T))),
        B(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T + 16))) {}
  // The bytes in [Low, High], as signed bytes.
  std::uint64_t Within(int Low, int High) const {
    return Mask(Within(A, Low, High), Within(B, Low, High));
  }
  static __m128i Within(__m128i V, int Low, int High) {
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
  std::uint64_t Equal(int Value) const {
    const __m128i V = _mm_set1_epi8(static_cast<char>(Value));
    return Mask(_mm_cmpeq_epi8(A, V), _mm_cmpeq_epi8(B, V));
  }
  static std::uint64_t Mask(__m128i Low, __m128i High) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(Low)) |
           static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm_movemask_epi8(High)))
               << 16;
  }
};
constexpr std::uint64_t All32 = 0xFFFFFFFFu;
#endif

// Bytes of well-formed Shift_JIS at T that start with a character, 32 at
// most: 32, 31 when the 32nd is a lead byte, 0 when a byte needs a closer
// look. Which bytes are lead bytes follows from the runs of the bytes that
// can be one (81-9F, E0-FC): from a run's start every other byte, the byte
// after an odd run being the second byte of its last. Every byte but 00,
// 80, A0 and FD-FF is well-formed, except 01-3F and 7F after a lead byte.
inline std::size_t SjisBlock(const unsigned char* T) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  const std::uint64_t Lead = V.Within(-127, -97) | V.Within(-32, -4);
  const std::uint64_t Bad =
      V.Equal(0) | V.Equal(-128) | V.Equal(-96) | V.Within(-3, -1);
  if (Bad != 0) return 0;
  const std::uint64_t Odd = OddRunEnds(Lead);
  if (Odd & (V.Within(1, 0x3F) | V.Equal(0x7F))) return 0;
  return Odd & (All32 + 1) ? 31 : 32;
#else
  (void)T;
  return 0;
#endif
}

// The same for EUC-JP: ASCII other than NUL, and pairs of bytes A1-FE; 0
// also for SS2 and SS3, which the scalar loop takes.
inline std::size_t EucBlock(const unsigned char* T) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  const std::uint64_t High = V.Within(-95, -2);
  if ((High | V.Within(1, 0x7F)) != All32) return 0;
  const std::uint64_t Odd = OddRunEnds(High);
  if (Odd & All32) return 0;  // a lead byte followed by ASCII
  return Odd ? 31 : 32;
#else
  (void)T;
  return 0;
#endif
}

// The same for UTF-8 in the three-byte sequences most text uses: ASCII
// other than NUL, and lead bytes E1-EC, EE and EF each followed by two
// continuation bytes. 0 for anything else (the scalar loop takes it); a
// sequence that the 32 bytes cut off is left for the next block.
inline std::size_t Utf8Block(const unsigned char* T) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  const std::uint64_t Lead = V.Within(-31, -20) | V.Within(-18, -17);
  const std::uint64_t Tail = V.Within(-128, -65);
  if ((Lead | Tail | V.Within(1, 0x7F)) != All32) return 0;
  const std::uint64_t Wanted = Lead << 1 | Lead << 2;
  if ((Wanted & All32) != Tail) return 0;
  const std::uint64_t Cut = Wanted >> 32;    // sequences past the end
  return Cut == 0 ? 32 : Cut & 2 ? 31 : 30;  // a lead byte at 31 or 30
#else
  (void)T;
  return 0;
#endif
}

// For ISO-2022-JP, the well-formed bytes at T up to the first that needs a
// closer look, 32 at most: in a two-byte set whole pairs of bytes 21-7E, in
// ASCII bytes 01-7F other than ESC, SO and SI. The sets change often, so
// the run ends anywhere in the 32 bytes.
inline std::size_t JisBlock(const unsigned char* T, bool TwoByte) {
#if defined(__SSE2__)
  const Bytes32 V(T);
  std::uint64_t Plain;
  if (TwoByte) {
    Plain = V.Within(0x21, 0x7E);
  } else {
    Plain =
        V.Within(1, 0x7F) & ~(V.Equal(0x1B) | V.Equal(0x0E) | V.Equal(0x0F));
  }
  const std::size_t Run =
      static_cast<std::size_t>(__builtin_ctzll(~Plain));  // bit 32 is clear
  return TwoByte ? Run & ~std::size_t{1} : Run;
#else
  (void)T;
  (void)TwoByte;
  return 0;
#endif
}

// Walks a text character by character in the way one library routine
// reads it, and reports where the text may be cut. The scanner keeps the
// decoder's state where its scan ended and where its last cut lies. The
// scanners of the first step also check the input and stop at the first
// ill-formed character; those of later steps read what the library wrote.
template <typename Unit>
class Scanner {
 public:
  virtual ~Scanner() = default;
  // Scans Text[From, End); Eof: nothing follows End. Stops early at a 0
  // unit, at refused input, or before a character that End cuts off.
  virtual void Run(const Unit* Text, std::size_t From, std::size_t End,
                   bool Eof, ScanResult& R) = 0;
  // The text before the last cut is converted: the next piece starts in
  // the state found there.
  virtual void TakeCut() {}
  // A new text starts.
  virtual void Reset() {}
  // Units that put the library into the next piece's starting state
  // (at most 4), written to Out; their number.
  virtual std::size_t Prefix(Unit*) const { return 0; }
  // Checks the text from now on (the scanner reads the input).
  virtual void Check() {}
};

bool IsSjisLead(u8 B) {
  return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
}
bool IsHalfWidthKana(u8 B) { return B >= 0xA1 && B <= 0xDF; }

// Shift_JIS as _getsjis reads it: a lead byte takes the next byte whatever
// it is. No cut after a half-width katakana (it may merge with a sound
// mark); for the ISO-2022-JP-3 encoder only after a byte below 0x80, where
// the encoder has returned to ASCII.
//
// Checked, the input is well-formed Shift_JIS: ASCII, half-width katakana
// A1-DF, and lead bytes 81-9F and E0-FC each followed by a second byte
// 40-7E or 80-FC. Ill-formed: the single bytes 80, A0 and FD-FF, and a lead
// byte whose next byte is no second byte or that ends the input; the
// library turns these into a code that is not Shift_JIS at all. The next
// byte after such a lead byte is read again as a character of its own, so
// "82 0A" loses only the 82.
class SjisScanner : public Scanner<char> {
 public:
  explicit SjisScanner(bool ForJisEncoder) : ForJisEncoder(ForJisEncoder) {}
  void Check() override { Checking = true; }
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    if (Checking) return Checked(T, I, End, Eof, R);
    if (!ForJisEncoder && QuickRun(T, I, End, Eof, R, [T](std::size_t P) {
          // After a byte that is neither a lead byte nor a half-width
          // katakana: that byte is a character of its own or the second
          // byte of a pair, so a character ends there, and it is no
          // katakana.
          const u8 B = T[P - 1];
          return !IsSjisLead(B) && !IsHalfWidthKana(B);
        }))
      return;
    // Kept in a local: stores through R could alias the text.
    std::size_t Cut = None;
    for (; I < End; ++I) {
      const u8 B = T[I];
      if (B < 0x80) {
        if (B == 0) {
          R.Cut = Cut;
          return Stopped(R, I);
        }
        Cut = I + 1;
      } else if (IsSjisLead(B)) {
        if (I + 1 == End) {
          if (!Eof) break;
          continue;
        }
        if (T[I + 1] != 0) ++I;
        if (!ForJisEncoder) Cut = I + 1;
      } else if (!IsHalfWidthKana(B) && !ForJisEncoder) {
        Cut = I + 1;
      }
    }
    R.Cut = Cut;
    R.Next = I;
  }

  static bool IsTrail(u8 B) { return B >= 0x40 && B <= 0xFC && B != 0x7F; }

  void Checked(const u8* T, std::size_t I, std::size_t End, bool Eof,
               ScanResult& R) {
    std::size_t Cut = None;
    while (I < End) {
      // Blocks of well-formed text; the last 32 bytes go one by one and
      // give the place to cut.
      if (I + 64 <= End) {
        if (const std::size_t Block = SjisBlock(T + I)) {
          I += Block;
          continue;
        }
      }
      if (I + 8 <= End && PlainAscii8(T + I)) {
        I += 8;
        Cut = I;
        continue;
      }
      const u8 B = T[I];
      if (B < 0x80) {
        if (B == 0) {
          R.Cut = Cut;
          return Stopped(R, I);
        }
        Cut = ++I;
      } else if (IsSjisLead(B)) {
        if (I + 1 == End) {
          if (!Eof) break;
          R.Cut = Cut;
          return Refuse(R, I, 1, "a Shift_JIS lead byte at the end");
        }
        if (!IsTrail(T[I + 1])) {
          R.Cut = Cut;
          return Refuse(R, I, 1, "a Shift_JIS lead byte without a second byte");
        }
        I += 2;
        if (!ForJisEncoder) Cut = I;
      } else if (IsHalfWidthKana(B)) {
        ++I;
      } else {
        R.Cut = Cut;
        return Refuse(R, I, 1, "not a Shift_JIS byte");
      }
    }
    R.Cut = Cut;
    R.Next = I;
  }

  static void Stopped(ScanResult& R, std::size_t At) {
    R.Next = At;
    R.Kind = Stop::Nul;
    R.At = At;
  }

  // For encodings where a place to cut can be told from the bytes just
  // before it, with no state: the text up to a NUL is converted whole, and
  // otherwise the last place that SafeAfter accepts, looked for backwards
  // from End over at most QuickReach bytes, is taken without scanning the
  // text before it. False when there is none: the caller scans forwards.
  template <typename SafeAfter>
  static bool QuickRun(const u8* T, std::size_t I, std::size_t End, bool Eof,
                       ScanResult& R, SafeAfter Safe) {
    if (const void* Zero = std::memchr(T + I, 0, End - I)) {
      Stopped(R, static_cast<std::size_t>(static_cast<const u8*>(Zero) - T));
      return true;
    }
    R.Next = I;  // nothing scanned: I stays the start of a character
    if (Eof) return true;
    const std::size_t Reach = End - I < QuickReach ? End - I : QuickReach;
    for (std::size_t P = End; P > End - Reach; --P)
      if (Safe(P)) {
        R.Cut = P;
        return true;
      }
    return false;
  }
  static constexpr std::size_t QuickReach = 4096;

 private:
  bool ForJisEncoder;
  bool Checking = false;
};

// EUC-JP as EucToSjis reads it, checked: ASCII; two bytes A1-FE (JIS X
// 0208 and JIS X 0213 plane 1); SS2 8E and a byte A1-DF (half-width
// katakana); SS3 8F and two bytes A1-FE (JIS X 0213 plane 2 and JIS X
// 0212). Ill-formed: the bytes 80-8D, 90-A0 and FF standing alone, which the
// library copies into its Shift_JIS as garbage, and a lead byte (8E, 8F,
// A1-FE) without the bytes it needs, whose missing bytes the library takes
// from what follows; that lead byte alone is left out and the bytes after
// it are read again. Any place between characters is a place to cut.
class EucScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    std::size_t Cut = None;
    while (I < End) {
      if (I + 64 <= End) {
        if (const std::size_t Block = EucBlock(T + I)) {
          I += Block;
          continue;
        }
      }
      const u8 B = T[I];
      if (B >= 0xA1 && B != 0xFF) {
        if (I + 1 == End) {
          if (!Eof) break;
          R.Cut = Cut;
          return Refuse(R, I, 1, "an EUC-JP lead byte at the end");
        }
        if (!IsEucByte(T[I + 1])) {
          R.Cut = Cut;
          return Refuse(R, I, 1, "an EUC-JP lead byte without a second byte");
        }
        Cut = I += 2;
        continue;
      }
      if (I + 8 <= End && PlainAscii8(T + I)) {
        Cut = I += 8;
        continue;
      }
      if (B < 0x80) {
        if (B == 0) {
          R.Cut = Cut;
          return SjisScanner::Stopped(R, I);
        }
        Cut = ++I;
        continue;
      }
      const std::size_t Length = B == 0x8F ? 3 : B == 0x8E ? 2 : 0;
      if (Length == 0) {
        R.Cut = Cut;
        return Refuse(R, I, 1, "not an EUC-JP byte");
      }
      if (I + Length > End && !Eof) break;
      bool Good = I + Length <= End;
      for (std::size_t K = 1; Good && K < Length; ++K)
        Good = B == 0x8E ? IsHalfWidthKana(T[I + K]) : IsEucByte(T[I + K]);
      if (!Good) {
        R.Cut = Cut;
        return Refuse(R, I, 1,
                      B == 0x8E ? "SS2 without a half-width katakana"
                                : "SS3 without two bytes A1-FE");
      }
      Cut = I += Length;
    }
    R.Cut = Cut;
    R.Next = I;
  }
  static bool IsEucByte(u8 B) { return B >= 0xA1 && B <= 0xFE; }
};

// UTF-8, checked: the well-formed sequences of one to three bytes, the ones
// the library decodes into the character they stand for. Ill-formed, each
// maximal part of a sequence that fits the well-formed ones left out as one
// character: stray continuation bytes and the lead bytes C0, C1 and F5-FF
// (the library makes them C1 controls or '?'), overlong forms and encoded
// surrogates (which the library decodes, an overlong NUL ending its text),
// and sequences cut short. A well-formed four-byte sequence, a character
// above U+FFFF, is refused as well: the library's UCS-2 cannot hold it and
// gives '?'. A place to cut is after any whole character.
class Utf8Scanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    std::size_t Cut = None;
    while (I < End) {
      if (I + 32 <= End) {
        if (const std::size_t Block = Utf8Block(T + I)) {
          Cut = I += Block;
          continue;
        }
      }
      if (I + 8 <= End && PlainAscii8(T + I)) {
        Cut = I += 8;
        continue;
      }
      const u8 B = T[I];
      if (B < 0x80) {
        if (B == 0) {
          R.Cut = Cut;
          return SjisScanner::Stopped(R, I);
        }
        Cut = ++I;
        continue;
      }
      const std::size_t Length = Utf8Length(B);
      std::size_t K = 1;  // bytes of the sequence that fit
      while (K < Length && I + K < End && FitsAt(B, K, T[I + K])) ++K;
      if (K < Length && I + K == End && !Eof) break;  // more may follow
      if (K < Length || Length == 0) {
        R.Cut = Cut;
        return Refuse(
            R, I, K, I + K == End ? "a UTF-8 sequence cut short" : "not UTF-8");
      }
      if (Length == 4) {
        R.Cut = Cut;
        return Refuse(R, I, 4, "a character above U+FFFF");
      }
      Cut = I += Length;
    }
    R.Cut = Cut;
    R.Next = I;
  }
};

// ISO-2022-JP as Iso2022jpToSjis reads it. Any place between characters
// and escape sequences is a place to cut; the next piece starts with the
// escape of the set in force there.
//
// Checked, the input holds only bytes below 0x80; an ESC starts one of the
// designations the library knows; SO comes only in the JIS X 0201 Roman
// set and SI only in its katakana; a katakana is 21-5F; and in a two-byte
// set a byte 21-7E is followed by a second byte 21-7E. Everything else is
// ill-formed, each byte by itself: the library would copy it into its
// Shift_JIS as garbage, or take a control byte or an ESC as the second byte
// of a pair. The text after it is read on in the set in force.
class JisScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    while (I < End) {
      if (I + 32 <= End && (State == Ascii || State >= X0208)) {
        if (const std::size_t Block = JisBlock(T + I, State >= X0208)) {
          R.Cut = I += Block;
          AtCut = State;
          continue;
        }
      }
      const u8 B = T[I];
      if (B == 0) return SjisScanner::Stopped(R, I);
      if (B == 0x1B) {
        // The longest designation takes 3 bytes after the ESC.
        std::size_t Seen = 0;
        while (Seen < 3 && I + 1 + Seen < End && T[I + 1 + Seen] != 0) ++Seen;
        if (Seen < 3 && I + 1 + Seen == End && !Eof) break;
        const std::size_t Length = Designate(T + I + 1, Seen);
        if (Length == 1)
          return Refuse(R, I, 1,
                        "an escape sequence that designates no known set");
        I += Length;
      } else if (B == 0x0F && State == Kana) {
        State = Roman;
        ++I;
      } else if (B == 0x0E && State == Roman) {
        State = Kana;
        ++I;
      } else if (B >= 0x21 && B <= 0x7E && State >= X0208) {
        if (I + 1 == End && !Eof) break;
        if (I + 1 == End || T[I + 1] < 0x21 || T[I + 1] > 0x7E)
          return Refuse(R, I, 1, "the first byte of a pair without its second");
        I += 2;
      } else if (B >= 0x80) {
        return Refuse(R, I, 1, "a byte above 0x7F");
      } else if (B == 0x0E || B == 0x0F) {
        return Refuse(R, I, 1, "a shift (SO or SI) outside JIS X 0201");
      } else if (State == Kana && B >= 0x60 && B <= 0x7E) {
        return Refuse(R, I, 1, "not a JIS X 0201 katakana");
      } else {
        ++I;
      }
      R.Cut = I;
      AtCut = State;
    }
    R.Next = I;
  }
  // The designation that the Seen bytes at P after an ESC start: the
  // state it enters, and its length with the ESC; 1 for none. The
  // sequences are prefix-free, so the library's order does not matter.
  std::size_t Designate(const u8* P, std::size_t Seen) {
    TState Next = Ascii;
    std::size_t Length = 1;
    if (Seen >= 2 && P[0] == '$') {
      if (P[1] == '@' || P[1] == 'B') {
        Next = X0208;
        Length = 3;
      } else if (P[1] == '(' && Seen >= 3) {
        Next = P[2] == 'O' ? Plane1 : P[2] == 'P' ? Plane2 : X0212;
        Length = P[2] == 'O' || P[2] == 'P' || P[2] == 'D' ? 4 : 1;
      }
    } else if (Seen >= 2 && P[0] == '(') {
      Next = P[1] == 'B' ? Ascii : P[1] == 'J' ? Roman : Kana;
      Length = P[1] == 'B' || P[1] == 'J' || P[1] == 'I' ? 3 : 1;
    }
    if (Length > 1) State = Next;
    return Length;
  }
  void TakeCut() override { AtStart = AtCut; }
  void Reset() override { State = AtCut = AtStart = Ascii; }
  std::size_t Prefix(char* Out) const override {
    for (const auto& D : Designations)
      if (D.Next == AtStart && AtStart != Ascii) {
        Out[0] = 0x1B;
        std::memcpy(Out + 1, D.Bytes, std::strlen(D.Bytes));
        return std::strlen(D.Bytes) + 1;
      }
    return 0;
  }

 private:
  enum TState { Ascii, Roman, Kana, X0208, Plane1, Plane2, X0212 };
  struct TDesignation {
    const char* Bytes;  // after the ESC
    TState Next;
  };
  // In the order the library compares them.
  static constexpr TDesignation Designations[] = {
      {"$(O", Plane1}, {"$(P", Plane2}, {"$(D", X0212}, {"$@", X0208},
      {"$B", X0208},   {"(B", Ascii},   {"(J", Roman},  {"(I", Kana},
  };
  TState State = Ascii, AtCut = Ascii, AtStart = Ascii;
};

// The UTF-7 character classes: 1 direct, 2 optional direct, 3 '+', 0 must
// be encoded (and refused outside a run by the decoder).
int Utf7Class(unsigned Unit) {
  if (Unit >= 0x80) return 0;
  if ((Unit >= 'A' && Unit <= 'Z') || (Unit >= 'a' && Unit <= 'z') ||
      (Unit >= '0' && Unit <= '9') ||
      std::strchr("'(),-./:?@ \t\r\n", static_cast<int>(Unit)))
    return Unit == 0 ? 0 : 1;
  if (Unit != 0 && std::strchr("!\"#$%&*;<=>[]^_{}`|", static_cast<int>(Unit)))
    return 2;
  if (Unit == '+') return 3;
  return 0;
}

bool IsBase64(u8 B) {
  return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') ||
         (B >= '0' && B <= '9') || B == '+' || B == '/';
}

// UTF-7 as UTF7ToUnicode reads it. Outside a run any place between
// characters is a place to cut. Inside a run, eight digits make three
// whole code units with no bits left over, so after every eighth digit
// that more digits follow, the run can go on in a new piece opened by
// '+'. A byte the decoder refuses outside a run is reported where it is.
class Utf7Scanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    while (I < End) {
      const u8 B = T[I];
      if (B == 0) return SjisScanner::Stopped(R, I);
      if (InRun) {
        if (B == '-') {
          InRun = false;
          ++I;
        } else if (IsBase64(B)) {
          if (Digits == 7) {
            if (I + 1 == End && !Eof) break;
            ++I;
            Digits = 0;
            if (I < End && IsBase64(T[I])) {
              R.Cut = I;
              AtCut = true;
            }
            continue;
          }
          ++Digits;
          ++I;
          continue;
        } else {
          InRun = false;  // the byte is read again outside the run
        }
      } else if (B == '+') {
        if (I + 1 == End && !Eof) break;
        if (I + 1 < End && T[I + 1] == '-') {
          I += 2;
        } else {
          InRun = true;
          Digits = 0;
          ++I;
          continue;
        }
      } else if (Utf7Class(B) == 0) {
        return Refuse(R, I, 1, "not UTF-7 outside a base64 run");
      } else {
        ++I;
      }
      R.Cut = I;
      AtCut = false;
    }
    R.Next = I;
  }
  void TakeCut() override { AtStart = AtCut; }
  void Reset() override { InRun = AtCut = AtStart = false; }
  std::size_t Prefix(char* Out) const override {
    if (!AtStart) return 0;
    Out[0] = '+';
    return 1;
  }

 private:
  bool InRun = false;
  int Digits = 0;  // of the current group of eight
  bool AtCut = false, AtStart = false;
};

// UCS-2 as bytes, little- or big-endian: any place between code units is a
// place to cut.
class Ucs2ByteScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    for (; I + 1 < End; I += 2) {
      if (Text[I] == 0 && Text[I + 1] == 0) {
        R.NulLength = 2;
        return SjisScanner::Stopped(R, I);
      }
      R.Cut = I + 2;
    }
    R.Next = I;
    if (I < End && Eof)
      Refuse(R, I, 1, "UCS-2 input ends in the middle of a code unit");
  }
};

// UCS-2 code units for UnicodeToSjis and UnicodeToUTF8 (any place is a
// place to cut) or for the UTF-7 encoder (only after a character it writes
// directly, where no run is open).
class UnitScanner : public Scanner<u16> {
 public:
  // Utf7: 0 none, 1 normal, 2 strict.
  explicit UnitScanner(int Utf7) : Utf7(Utf7) {}
  void Run(const u16* Text, std::size_t I, std::size_t End, bool,
           ScanResult& R) override {
    if (Utf7 == 0) {
#if defined(__SSE2__)
      // 32 units at a time.
      const __m128i Zero = _mm_setzero_si128();
      for (; I + 32 <= End; I += 32) {
        const __m128i* P = reinterpret_cast<const __m128i*>(Text + I);
        const __m128i Min = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(P), Zero),
                         _mm_cmpeq_epi16(_mm_loadu_si128(P + 1), Zero)),
            _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(P + 2), Zero),
                         _mm_cmpeq_epi16(_mm_loadu_si128(P + 3), Zero)));
        if (_mm_movemask_epi8(Min) != 0) break;
      }
#endif
      while (I < End && Text[I] != 0) ++I;
      if (I < End) return SjisScanner::Stopped(R, I);
      R.Next = I;
      if (I > 0) R.Cut = I;
      return;
    }
    for (; I < End; ++I) {
      const u16 U = Text[I];
      if (U == 0) return SjisScanner::Stopped(R, I);
      {
        const int Class = Utf7Class(U);
        if (Class == 1 || (Class == 2 && Utf7 == 1)) R.Cut = I + 1;
      }
    }
    R.Next = I;
  }

 private:
  int Utf7;
};

// --- Converting one piece --------------------------------------------------

template <typename In, typename Out>
class Runner {
 public:
  virtual ~Runner() = default;
  // Converts Text[0, Length) (with a 0 unit at Length) and passes the
  // result on.
  virtual void Run(const In* Text, std::size_t Length, Receiver<Out>& Next) = 0;
};

template <typename Out, typename In>
using LibraryFunction = int(ZENKODE_CALL*)(Out*, const In*, unsigned int);

// One of the library's string converters: straight into a buffer that is
// large enough for any input of that length, measuring only when the
// buffer turns out too small after all.
//
// NoZeros: 0 units in the output (SjisToUnicode's answer to a code that is
// not Shift_JIS, which only text made from UCS-2 code points without a
// Shift_JIS code of their own, U+0080 and U+F8F0-U+F8F3, can reach inside
// the chain) become U+FFFD, so that the next step does not end its text.
template <typename In, typename Out>
class LibraryRunner : public Runner<In, Out> {
 public:
  LibraryRunner(LibraryFunction<Out, In> Function, std::size_t Growth,
                bool NoZeros = false)
      : Function(Function), Growth(Growth), NoZeros(NoZeros) {}
  void Run(const In* Text, std::size_t Length, Receiver<Out>& Next) override {
    // The library's bound on its output (zenkode.h): converted in one pass
    // straight into the next step's text.
    std::size_t Room = Length * Growth + 8;
    Out* Into = Next.Space(Room);
    int Count = Function(Into, Text, Capacity(Room));
    if (Count < 0) {
      const int Needed = Function(nullptr, Text, 0);
      if (Needed < 0) throw InputError("refused by the decoder");
      Room = static_cast<std::size_t>(Needed) + 1;
      Into = Next.Space(Room);
      Count = Function(Into, Text, Capacity(Room));
      if (Count < 0) throw InputError("conversion failed");
    }
    if (NoZeros)
      std::replace(Into, Into + Count, Out(0), static_cast<Out>(0xFFFD));
    Next.Commit(static_cast<std::size_t>(Count));
  }

 private:
  static unsigned int Capacity(std::size_t Room) {
    return static_cast<unsigned int>(std::min<std::size_t>(Room, UINT_MAX));
  }
  LibraryFunction<Out, In> Function;
  std::size_t Growth;
  bool NoZeros;
};

// Shift_JIS to Shift_JIS unchanged.
class CopyRunner : public Runner<char, char> {
 public:
  void Run(const char* Text, std::size_t Length,
           Receiver<char>& Next) override {
    Next.Put(Text, Length);
  }
};

// UCS-2 bytes to code units.
class Ucs2Runner : public Runner<char, u16> {
 public:
  explicit Ucs2Runner(bool BigEndian) : BigEndian(BigEndian) {}
  void Run(const char* Text, std::size_t Length, Receiver<u16>& Next) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    const std::size_t Count = Length / 2;
    u16* Units = Next.Space(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      const u8 First = T[2 * I], Second = T[2 * I + 1];
      Units[I] = static_cast<u16>(BigEndian ? First << 8 | Second
                                            : Second << 8 | First);
    }
    Next.Commit(Count);
  }

 private:
  bool BigEndian;
};

// --- Steps ------------------------------------------------------------------

// One step: holds the text that cannot be converted yet, converts up to the
// last place to cut whenever text arrives, and the rest when the text ends.
template <typename In, typename Out>
class Step : public Receiver<In> {
 public:
  Step(std::unique_ptr<Scanner<In>> Scan, std::unique_ptr<Runner<In, Out>> Run,
       std::unique_ptr<Receiver<Out>> Next)
      : Scan(std::move(Scan)), Run(std::move(Run)), Next(std::move(Next)) {
    Buffer.Reserve(Head + 1, 0);
  }

  bool MakeSource(bool Substituting, std::size_t Start) override {
    Source = true;
    Substitute = Substituting;
    Offset = Start;
    Scan->Check();
    return true;
  }

  In* Space(std::size_t Count) override {
    Buffer.Reserve(Head + Length + Count + 1, Head + Length);
    return Text() + Length;
  }

  void Commit(std::size_t Count) override {
    if (Dropping && !Source) return;
    Length += Count;
    Process(false);
  }

  void End(Mark M) override {
    Process(true);
    Dropping = false;
    Clear();
    Scan->Reset();
    Next->End(M);
  }

 private:
  // Room before the text for the prefix of a piece.
  static constexpr std::size_t Head = 8;

  In* Text() { return Buffer.data() + Head; }

  void Process(bool Eof) {
    for (;;) {
      if (Dropping) {
        // Inside the chain the library's text ended early at a 0 unit; the
        // rest of this text is dropped, as the library drops it.
        return Discard(Length);
      }
      ScanResult R;
      Scan->Run(Text(), Scanned, Length, Eof, R);
      Scanned = R.Next;
      if (R.Cut != None) Cut = R.Cut;
      if (R.Kind == Stop::Error) {
        if (!Substitute) Refused(R);
        // The text before the character and the text after it go in as two
        // texts, the decoder's state carried over as at a cut.
        Convert(R.At);
        Scan->TakeCut();
        Discard(R.At + R.BadLength);
        Next->End(Mark::Replace);
        continue;
      }
      if (R.Kind == Stop::Nul) {
        Convert(R.At);
        if (Source) {
          Discard(R.At + R.NulLength);
          Scan->Reset();
          Next->End(Mark::Nul);
        } else {
          Discard(R.At);
          Dropping = true;
        }
        continue;
      }
      if (Eof) {
        Convert(Length);
        return Discard(Length);
      }
      if (Cut != None && Cut > 0) {
        Convert(Cut);
        Discard(Cut);
        Scan->TakeCut();
      } else if (Length > MaxPiece) {
        throw InputError("no place to cut the text within " +
                             std::to_string(MaxPiece) + " units after byte " +
                             std::to_string(Offset),
                         Offset);
      }
      return;
    }
  }

  // The error for an ill-formed character, iconv's words with the bytes.
  [[noreturn]] void Refused(const ScanResult& R) {
    std::string Bytes;
    for (std::size_t K = 0; K < R.BadLength && K < 6; ++K) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "%s%02X", K == 0 ? "" : " ",
                    static_cast<unsigned>(Text()[R.At + K]) & 0xFF);
      Bytes += Hex;
    }
    throw InputError("illegal input sequence at position " +
                         std::to_string(Offset + R.At) + " (" + Bytes + ": " +
                         R.Error + ")",
                     Offset + R.At);
  }

  // Converts Text()[0, Count) with the prefix of its starting state.
  void Convert(std::size_t Count) {
    In PrefixUnits[Head];
    const std::size_t Extra = Scan->Prefix(PrefixUnits);
    if (Count == 0) return;
    std::copy(PrefixUnits, PrefixUnits + Extra, Text() - Extra);
    const In Saved = Text()[Count];
    Text()[Count] = 0;
    Run->Run(Text() - Extra, Count + Extra, *Next);
    Text()[Count] = Saved;
  }

  void Discard(std::size_t Count) {
    if (Count < Length) std::copy(Text() + Count, Text() + Length, Text());
    Length -= Count;
    Offset += Count;
    Scanned = Scanned > Count ? Scanned - Count : 0;
    Cut = None;
  }

  void Clear() { Discard(Length); }

  std::unique_ptr<Scanner<In>> Scan;
  std::unique_ptr<Runner<In, Out>> Run;
  std::unique_ptr<Receiver<Out>> Next;
  Units<In> Buffer;         // Head units of room, the text, a 0 unit
  std::size_t Length = 0;   // of the text
  std::size_t Scanned = 0;  // of the text
  std::size_t Cut = None;   // the last place to cut found
  std::size_t Offset = 0;   // of the text's first unit in the input
  bool Source = false;
  bool Substitute = false;
  bool Dropping = false;
};

// The end of the chain: bytes, or UCS-2 written little-endian. Replacement:
// what stands for an ill-formed character of the input.
class ByteSink : public Receiver<char> {
 public:
  ByteSink(Output& Out, std::string Replacement)
      : Out(Out), Replacement(std::move(Replacement)) {}
  char* Space(std::size_t Count) override {
    Bytes.Reserve(Count, 0);
    return Bytes.data();
  }
  void Commit(std::size_t Count) override {
    if (Count != 0) Out.Write(Bytes.data(), Count);
  }
  void End(Mark M) override {
    if (M == Mark::Nul) Out.Write("", 1);
    if (M == Mark::Replace) Out.Write(Replacement.data(), Replacement.size());
  }

 private:
  Output& Out;
  std::string Replacement;
  Units<char> Bytes;
};

class UnitSink : public Receiver<u16> {
 public:
  explicit UnitSink(Output& Out) : Out(Out) {}
  u16* Space(std::size_t Count) override {
    UnitsIn.Reserve(Count, 0);
    return UnitsIn.data();
  }
  void Commit(std::size_t Count) override {
    Bytes.Reserve(2 * Count, 0);
    const u16* Data = UnitsIn.data();
    char* B = Bytes.data();
    for (std::size_t I = 0; I < Count; ++I) {
      B[2 * I] = static_cast<char>(Data[I] & 0xFF);
      B[2 * I + 1] = static_cast<char>(Data[I] >> 8);
    }
    if (Count != 0) Out.Write(B, 2 * Count);
  }
  void End(Mark M) override {
    if (M == Mark::Nul) Out.Write("\0", 2);
    if (M == Mark::Replace) Out.Write("\xFD\xFF", 2);
  }

 private:
  Output& Out;
  Units<u16> UnitsIn;
  Units<char> Bytes;
};

// --- Building the chain -----------------------------------------------------

template <typename In, typename Out>
std::unique_ptr<Receiver<In>> MakeStep(Scanner<In>* Scan, Runner<In, Out>* Run,
                                       std::unique_ptr<Receiver<Out>> Next) {
  return std::make_unique<Step<In, Out>>(std::unique_ptr<Scanner<In>>(Scan),
                                         std::unique_ptr<Runner<In, Out>>(Run),
                                         std::move(Next));
}

template <typename In, typename Out>
LibraryRunner<In, Out>* Library(LibraryFunction<Out, In> Function,
                                std::size_t Growth, bool NoZeros = false) {
  return new LibraryRunner<In, Out>(Function, Growth, NoZeros);
}

// Steps reading Shift_JIS.
std::unique_ptr<Receiver<char>> ReadSjis(LibraryFunction<char, char> Function,
                                         std::size_t Growth,
                                         std::unique_ptr<Receiver<char>> Next) {
  return MakeStep<char, char>(new SjisScanner(false), Library(Function, Growth),
                              std::move(Next));
}

bool IsUnicode(Target To) {
  return To == Target::Utf8 || To == Target::Utf7 || To == Target::Utf7Strict ||
         To == Target::Ucs2;
}

template <typename In>
std::string Encoded(LibraryFunction<char, In> Function, const In* Text) {
  char Bytes[32];
  const int Count = Function(Bytes, Text, sizeof Bytes);
  return std::string(Bytes, Count > 0 ? static_cast<std::size_t>(Count) : 0);
}

// What the output gets for an ill-formed character of the input: U+FFFD,
// or the geta mark U+3013 in the encodings that have no U+FFFD.
std::string Replacement(Target To) {
  static const u16 Unit[] = {0xFFFD, 0};
  const char* const Geta = "\x81\xAC";
  switch (To) {
    case Target::Sjis:
      return Geta;
    case Target::Euc:
      return Encoded<char>(SjisToEuc, Geta);
    case Target::Jis:
      return Encoded<char>(SjisToIso2022jp3, Geta);
    case Target::JisStrict:
      return Encoded<char>(SjisToIso2022jp3Strict, Geta);
    case Target::JisCompatible:
      return Encoded<char>(SjisToIso2022jp3Compatible, Geta);
    case Target::Utf8:
      return Encoded<u16>(UnicodeToUTF8, Unit);
    case Target::Utf7:
      return Encoded<u16>(UnicodeToUTF7, Unit);
    case Target::Utf7Strict:
      return Encoded<u16>(UnicodeToUTF7Strict, Unit);
    case Target::Ucs2:
      break;
  }
  return "\xFD\xFF";
}

std::unique_ptr<ByteSink> Sink(Target To, Output& Out) {
  return std::make_unique<ByteSink>(Out, Replacement(To));
}

std::unique_ptr<Receiver<u16>> FromUnits(Target To, bool Widen, Output& Out);

// The chain from Shift_JIS text to the target. FromUnicode: the Shift_JIS
// was made from UCS-2 (see LibraryRunner's NoZeros).
std::unique_ptr<Receiver<char>> FromSjis(Target To, bool Widen, Output& Out,
                                         bool FromUnicode = false) {
  std::unique_ptr<Receiver<char>> Chain;
  switch (To) {
    case Target::Sjis:
      Chain = Sink(To, Out);
      break;
    case Target::Euc:
      Chain = ReadSjis(SjisToEuc, 2, Sink(To, Out));
      break;
    case Target::Jis:
    case Target::JisStrict:
    case Target::JisCompatible:
      Chain = MakeStep<char, char>(
          new SjisScanner(true),
          Library<char, char>(To == Target::Jis ? SjisToIso2022jp3
                              : To == Target::JisStrict
                                  ? SjisToIso2022jp3Strict
                                  : SjisToIso2022jp3Compatible,
                              5),
          Sink(To, Out));
      break;
    default:
      Chain =
          MakeStep<char, u16>(new SjisScanner(false),
                              Library<char, u16>(SjisToUnicode, 1, FromUnicode),
                              FromUnits(To, false, Out));
      break;
  }
  if (Widen) Chain = ReadSjis(X0201ToX0208Kana, 2, std::move(Chain));
  return Chain;
}

// The chain from UCS-2 text to the target.
std::unique_ptr<Receiver<u16>> FromUnits(Target To, bool Widen, Output& Out) {
  if (Widen || !IsUnicode(To)) {
    // Widening works on Shift_JIS: the text goes through it.
    return MakeStep<u16, char>(new UnitScanner(0),
                               Library<u16, char>(UnicodeToSjis, 2),
                               FromSjis(To, Widen, Out, true));
  }
  switch (To) {
    case Target::Utf8:
      return MakeStep<u16, char>(new UnitScanner(0),
                                 Library<u16, char>(UnicodeToUTF8, 3),
                                 Sink(To, Out));
    case Target::Utf7:
    case Target::Utf7Strict:
      return MakeStep<u16, char>(
          new UnitScanner(To == Target::Utf7 ? 1 : 2),
          Library<u16, char>(
              To == Target::Utf7 ? UnicodeToUTF7 : UnicodeToUTF7Strict, 5),
          Sink(To, Out));
    default:
      return std::make_unique<UnitSink>(Out);
  }
}

}  // namespace

Converter::Converter(const Settings& Chosen, Output& Out) {
  const Target To = Chosen.To;
  const bool Widen = Chosen.WidenKana;
  switch (Chosen.From) {
    case Source::Sjis:
      Chain = FromSjis(To, Widen, Out);
      if (Chosen.FromCp932)
        Chain = ReadSjis(WinsjisToSzenkode, 2, std::move(Chain));
      // Shift_JIS to Shift_JIS: a step of its own checks the input.
      if (!Chain->MakeSource(Chosen.Substitute, Chosen.Offset))
        Chain = MakeStep<char, char>(new SjisScanner(false), new CopyRunner,
                                     std::move(Chain));
      break;
    case Source::Euc:
      Chain = MakeStep<char, char>(new EucScanner,
                                   Library<char, char>(EucToSjis, 1),
                                   FromSjis(To, Widen, Out));
      break;
    case Source::Jis:
      Chain = MakeStep<char, char>(new JisScanner,
                                   Library<char, char>(Iso2022jpToSjis, 1),
                                   FromSjis(To, Widen, Out));
      break;
    case Source::Utf8:
      Chain = MakeStep<char, u16>(new Utf8Scanner,
                                  Library<char, u16>(UTF8ToUnicode, 1),
                                  FromUnits(To, Widen, Out));
      break;
    case Source::Utf7:
      Chain = MakeStep<char, u16>(new Utf7Scanner,
                                  Library<char, u16>(UTF7ToUnicode, 1, true),
                                  FromUnits(To, Widen, Out));
      break;
    case Source::Ucs2Le:
    case Source::Ucs2Be:
      Chain = MakeStep<char, u16>(new Ucs2ByteScanner,
                                  new Ucs2Runner(Chosen.From == Source::Ucs2Be),
                                  FromUnits(To, Widen, Out));
      break;
  }
  Chain->MakeSource(Chosen.Substitute, Chosen.Offset);
}

Converter::~Converter() = default;

void Converter::Feed(const char* Data, std::size_t Count) {
  Chain->Put(Data, Count);
}

char* Converter::Space(std::size_t Count) { return Chain->Space(Count); }

void Converter::Commit(std::size_t Count) { Chain->Commit(Count); }

void Converter::Finish() { Chain->End(Mark::None); }

bool LooksLikeUtf8(const char* Text, std::size_t Size) {
  const u8* T = reinterpret_cast<const u8*>(Text);
  bool Multi = false;
  std::size_t I = 0;
  while (I < Size) {
    if (I + 8 <= Size) {
      // NULs are as good as any ASCII here.
      std::uint64_t W;
      std::memcpy(&W, T + I, 8);
      if ((W & 0x8080808080808080ull) == 0) {
        I += 8;
        continue;
      }
    }
    const u8 B = T[I];
    if (B < 0x80) {
      ++I;
      continue;
    }
    const std::size_t Length = Utf8Length(B);
    if (Length == 0) return false;
    std::size_t K = 1;
    while (K < Length && I + K < Size && FitsAt(B, K, T[I + K])) ++K;
    if (K < Length && I + K < Size) return false;
    Multi = true;
    I += Length;  // past Size for a sequence the end cuts off
  }
  return Multi;
}

namespace {

// Whether the scanner finds no ill-formed character in Text (the last
// character may be cut off).
bool WellFormed(Scanner<char>&& Scan, const char* Text, std::size_t Size) {
  Scan.Check();
  ScanResult R;
  Scan.Run(Text, 0, Size, false, R);
  return R.Kind != Stop::Error;
}

}  // namespace

Detected Detect(const char* Sample, std::size_t Size, int Chosen) {
  const auto Starts = [&](const char* Mark, std::size_t Length) {
    return Size >= Length && std::memcmp(Sample, Mark, Length) == 0;
  };
  const bool Utf8Mark = Starts("\xEF\xBB\xBF", 3);
  const bool LeMark = Starts("\xFF\xFE", 2), BeMark = Starts("\xFE\xFF", 2);
  const auto Found = [](Source From, std::size_t Mark, const char* Name) {
    Detected D;
    D.From = From;
    D.MarkLength = Mark;
    D.Name = Name;
    return D;
  };
  if (Chosen == static_cast<int>(Source::Utf8))
    return Found(Source::Utf8, Utf8Mark ? 3 : 0, "UTF-8");
  if (Chosen == static_cast<int>(Source::Ucs2Le))
    return Found(BeMark ? Source::Ucs2Be : Source::Ucs2Le,
                 LeMark || BeMark ? 2 : 0, "UCS-2");
  if (Chosen >= 0) return Found(static_cast<Source>(Chosen), 0, "");
  if (Utf8Mark) return Found(Source::Utf8, 3, "UTF-8 (BOM)");
  if (LeMark) return Found(Source::Ucs2Le, 2, "UCS-2LE (BOM)");
  if (BeMark) return Found(Source::Ucs2Be, 2, "UCS-2BE (BOM)");

  // The library counts no two-byte UTF-8 sequence, so it takes Latin,
  // Greek, Cyrillic or Hebrew UTF-8 for EUC-JP or Shift_JIS: well-formed
  // UTF-8 is settled first. Text in the other encodings is hardly ever
  // well-formed UTF-8 as well.
  if (LooksLikeUtf8(Sample, Size)) return Found(Source::Utf8, 0, "UTF-8");

  Detected Undecided = Found(Source::Sjis, 0, "unknown");
  Undecided.Result = Detected::Undecided;
  if (Size < 2) {
    // Too short for the library: a single ASCII byte, or nothing, is ASCII.
    if (Size == 0 || static_cast<u8>(Sample[0]) < 0x80)
      return Found(Source::Sjis, 0, "ASCII");
    return Undecided;
  }
  // The detection may look two bytes past the length: give it two NULs.
  std::vector<char> Text(Sample, Sample + Size);
  Text.resize(Size + 2, 0);
  const int Length = static_cast<int>(std::min<std::size_t>(Size, 0x7FFFFFFF));
  switch (GetKanjiCodeType(Text.data(), Length)) {
    case KC_ASCII:
      break;
    case KC_JIS:
      return Found(Source::Jis, 0, "ISO-2022-JP");
    case KC_SJIS:
      return Found(Source::Sjis, 0, "Shift_JIS");
    case KC_EUC:
      return Found(Source::Euc, 0, "EUC-JP");
    case KC_UNICODE:
      return Found(Source::Ucs2Le, 0, "UCS-2LE");
    case KC_UTF8:
      return Found(Source::Utf8, 0, "UTF-8");
    case KC_UTF7:
      // Plain ASCII may be taken for UTF-7; what the UTF-7 decoder
      // refuses is read as it is.
      if (UTF7ToUnicode(nullptr, Text.data(), 0) >= 0)
        return Found(Source::Utf7, 0,
                     std::memchr(Sample, '+', Size) ? "UTF-7" : "ASCII");
      break;
    case KC_BINARY:
      Undecided.Name = "binary";
      return Undecided;
    default:
      return Undecided;
  }
  // ASCII, or too few 8-bit bytes for the library's pair counts (it passes
  // over the first one): a text that is well-formed Shift_JIS but not
  // EUC-JP, or the other way round, is taken for that; one that is both,
  // such as a few kana, stays undecided.
  const bool High = std::any_of(
      Sample, Sample + Size, [](char C) { return static_cast<u8>(C) >= 0x80; });
  if (!High) return Found(Source::Sjis, 0, "ASCII");
  const bool Sjis = WellFormed(SjisScanner(false), Sample, Size);
  const bool Euc = WellFormed(EucScanner(), Sample, Size);
  if (Sjis && !Euc) return Found(Source::Sjis, 0, "Shift_JIS");
  if (Euc && !Sjis) return Found(Source::Euc, 0, "EUC-JP");
  return Undecided;
}

}  // namespace zenkode_tool
