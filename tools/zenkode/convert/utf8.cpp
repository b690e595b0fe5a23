// UTF-8 as UTF8ToUnicode reads it.
#include "blocks.h"
#include "characters.h"
#include "scan.h"

namespace zenkode_tool {

namespace {

std::uint32_t Decode(const u8* T, std::size_t Length) {
  switch (Length) {
    case 2:
      return (T[0] & 0x1Fu) << 6 | (T[1] & 0x3Fu);
    case 3:
      return (T[0] & 0x0Fu) << 12 | (T[1] & 0x3Fu) << 6 | (T[2] & 0x3Fu);
    case 4:
      return (T[0] & 0x07u) << 18 | (T[1] & 0x3Fu) << 12 | (T[2] & 0x3Fu) << 6 |
             (T[3] & 0x3Fu);
    default:
      return T[0];
  }
}

// UTF-8, checked: the well-formed sequences, the ones of up to three bytes
// read by the library into the character they stand for. Ill-formed, each
// maximal part of a sequence that fits the well-formed ones left out as one
// character: stray continuation bytes and the lead bytes C0, C1 and F5-FF
// (the library makes them C1 controls or '?'), overlong forms and encoded
// surrogates (which the library decodes, an overlong NUL ending its text),
// and sequences cut short. A four-byte sequence, a character above U+FFFF
// that the library's UCS-2 cannot hold, is taken out and written by the
// layer. A place to cut is after any whole character, but not after one
// that a following mark could join into a two-code-point character.
class Utf8 : public Scanner<char> {
 public:
  void Check(const Policy& Chosen) override { P = Chosen; }
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    // With the code points going to Shift_JIS each needs a look; elsewhere
    // only EF's half-width katakana when the layer widens them.
    const bool Blocks = !P.ThroughSjis;
    std::size_t Cut = None;
    while (I < End) {
      if (Blocks && I + 32 <= End) {
        if (const std::size_t Block =
                Utf8Block(T + I, P.WidenOut, P.ControlsOut)) {
          Cut = I += Block;
          continue;
        }
      }
      if (I + 8 <= End && PlainAscii8(T + I) &&
          !(P.ControlsOut && HasShiftControl8(T + I))) {
        Cut = I += 8;
        continue;
      }
      const u8 B = T[I];
      if (B < 0x80) {
        if (B == 0) {
          R.Cut = Cut;
          return Stopped(R, I);
        }
        if (P.ControlsOut && IsShiftControl(B)) {
          R.Cut = Cut;
          return Out(R, I, 1, Char{B, 0});
        }
        Cut = ++I;
        continue;
      }
      const std::size_t Length = Utf8Length(B);
      std::size_t K = 1;  // bytes of the sequence that fit
      while (K < Length && I + K < End && FitsAt(B, K, T[I + K])) ++K;
      if (K < Length && I + K == End && !Eof) break;  // more may follow
      R.Cut = Cut;
      if (K < Length || Length == 0)
        return Refuse(
            R, I, K, I + K == End ? "a UTF-8 sequence cut short" : "not UTF-8");
      const std::uint32_t CodePoint = Decode(T + I, Length);
      switch (Classify(P, CodePoint)) {
        case Fate::Plain:
          break;
        case Fate::Out:
          return Out(R, I, Length, Char{CodePoint, 0});
        case Fate::Widen: {
          // A sound mark after it (EF BE 9E or 9F) may merge with it.
          const std::size_t J = I + Length;
          if (J + 3 > End && !Eof) {
            R.Next = I;
            return;
          }
          std::uint32_t Next = 0;
          if (J + 3 <= End && T[J] == 0xEF && T[J + 1] == 0xBE &&
              (T[J + 2] == 0x9E || T[J + 2] == 0x9F))
            Next = 0xFF00u + T[J + 2];
          int Used = 1;
          const Char C = P.Widen->Widen(CodePoint, Next, Used);
          return Out(R, I, Length + (Used == 2 ? 3 : 0), C);
        }
        case Fate::PairMark: {
          if (I > 0) {
            std::size_t S = I - 1;
            while (S > 0 && (T[S] & 0xC0) == 0x80) --S;
            const std::uint32_t Before = Decode(T + S, I - S);
            if (IsPair(Before, CodePoint))
              return Out(R, S, I + Length - S, Char{Before, CodePoint});
          }
          if (!UnicodeExact(CodePoint))
            return Out(R, I, Length, Char{CodePoint, 0});
          break;
        }
      }
      I += Length;
      if (!(P.ThroughSjis && IsPairBase(CodePoint))) Cut = I;
    }
    R.Cut = Cut;
    R.Next = I;
  }

 private:
  void Out(ScanResult& R, std::size_t At, std::size_t Length, const Char& C) {
    Taken.assign(1, TakenOut{C, At, false});
    TakeOut(R, At, Length, Taken);
  }

  Policy P;
  std::vector<TakenOut> Taken;
};

}  // namespace

std::unique_ptr<Scanner<char>> Utf8Scanner() {
  return std::make_unique<Utf8>();
}

}  // namespace zenkode_tool
