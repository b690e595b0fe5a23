// EUC-JP as EucToSjis reads it.
#include "blocks.h"
#include "source.h"

namespace zenkode_tool {

namespace {

// EUC-JP, checked: ASCII; two bytes A1-FE (JIS X 0208 and JIS X 0213
// plane 1); SS2 8E and a byte A1-DF (half-width katakana); SS3 8F and two
// bytes A1-FE (JIS X 0213 plane 2, or JIS X 0212 in the rows plane 2
// leaves free). Ill-formed: the bytes 80-8D, 90-A0 and FF standing alone,
// which the library copies into its Shift_JIS as garbage; a lead byte (8E,
// 8F, A1-FE) without the bytes it needs, whose missing bytes the library
// takes from what follows (that lead byte alone is left out and the bytes
// after it are read again); and a code its set does not assign. Any place
// between characters is a place to cut. JIS X 0212 is always written by
// the layer: the library turns most of it into '?'.
class Euc : public SourceScanner {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    std::size_t Cut = None;
    while (I < End) {
      if (I + 64 <= End) {
        if (const std::size_t Block = EucBlock(T + I, P.ControlsOut)) {
          I += Block;
          Cut = I;
          continue;
        }
      }
      const u8 B = T[I];
      if (B >= 0xA1 && B != 0xFF) {
        R.Cut = Cut;
        if (I + 1 == End) {
          if (!Eof) break;
          return Refuse(R, I, 1, "an EUC-JP lead byte at the end");
        }
        if (!IsEucByte(T[I + 1]))
          return Refuse(R, I, 1, "an EUC-JP lead byte without a second byte");
        if (JisX0213(R, I, 2, B - 0xA0u, T[I + 1] - 0xA0u, 1)) return;
        Cut = I += 2;
        continue;
      }
      if (I + 8 <= End && Ascii8(T + I)) {
        Cut = I += 8;
        continue;
      }
      if (B < 0x80) {
        if (AsciiStops(R, I, B, Cut)) return;
        Cut = ++I;
        continue;
      }
      R.Cut = Cut;
      const std::size_t Length = B == 0x8F ? 3 : B == 0x8E ? 2 : 0;
      if (Length == 0) return Refuse(R, I, 1, "not an EUC-JP byte");
      if (I + Length > End && !Eof) break;
      bool Good = I + Length <= End;
      for (std::size_t K = 1; Good && K < Length; ++K)
        Good = B == 0x8E ? IsHalfWidthKana(T[I + K]) : IsEucByte(T[I + K]);
      if (!Good)
        return Refuse(R, I, 1,
                      B == 0x8E ? "SS2 without a half-width katakana"
                                : "SS3 without two bytes A1-FE");
      if (B == 0x8E) {
        const std::uint32_t Kana = 0xFF61u + (T[I + 1] - 0xA1u);
        if (P.KanaOut) return Out(R, I, 2, Char{Kana, 0});
        if (P.WidenOut) {
          // A sound mark after it (8E DE or 8E DF) may merge with it.
          if (I + 4 > End && !Eof) break;
          const std::uint32_t Next =
              I + 4 <= End && T[I + 2] == 0x8E &&
                      (T[I + 3] == 0xDE || T[I + 3] == 0xDF)
                  ? 0xFF61u + (T[I + 3] - 0xA1u)
                  : 0;
          int Used = 1;
          const Char C = P.Widen->Widen(Kana, Next, Used);
          return Out(R, I, 2 * static_cast<std::size_t>(Used), C);
        }
      } else {
        const unsigned Row = T[I + 1] - 0xA0u, Cell = T[I + 2] - 0xA0u;
        if (IsX0212Row(Row)) {
          const std::uint32_t CodePoint = X0212CodePoint(Row, Cell);
          if (CodePoint == 0)
            return Refuse(R, I, 3, "a code that JIS X 0212 does not assign");
          return Out(R, I, 3, Char{CodePoint, 0});
        }
        if (JisX0213(R, I, 3, Row, Cell, 2)) return;
      }
      Cut = I += Length;
    }
    R.Cut = Cut;
    R.Next = I;
  }

 private:
  static bool IsEucByte(u8 B) { return B >= 0xA1 && B <= 0xFE; }
};

}  // namespace

std::unique_ptr<Scanner<char>> EucScanner() { return std::make_unique<Euc>(); }

}  // namespace zenkode_tool
