// ISO-2022-JP as Iso2022jpToSjis reads it.
#include <cstring>

#include "blocks.h"
#include "source.h"

namespace zenkode_tool {

namespace {

// Any place between characters and escape sequences is a place to cut; the
// next piece starts with the escape of the set in force there.
//
// Checked, the input holds only bytes below 0x80; an ESC starts one of the
// designations below; SO comes only in the JIS X 0201 Roman set and SI
// only in its katakana; a katakana is 21-5F; and in a two-byte set a byte
// 21-7E is followed by a second byte 21-7E, the two making a code the set
// assigns. Everything else is ill-formed: the library would copy it into
// its Shift_JIS as garbage, or take a control byte or an ESC as the second
// byte of a pair. The text after it is read on in the set in force; an
// escape sequence it does not know is left out whole.
//
// JIS X 0213:2004's plane 1 (ESC $ ( Q), which the library does not know,
// is plane 1: its escape is left out and the text goes on as after
// ESC $ ( O. JIS X 0212 (ESC $ ( D) is written by the layer.
class Jis : public SourceScanner {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    while (I < End) {
      if (I + 64 <= End && (State == Ascii || State == X0208 ||
                            State == Plane1 || State == Roman)) {
        if (const std::size_t Block =
                JisBlock(T + I, State == X0208 || State == Plane1)) {
          R.Cut = I += Block;
          AtCut = State;
          continue;
        }
      }
      const u8 B = T[I];
      AtCut = State;
      if (B == 0) return Stopped(R, I);
      if (B == 0x1B) {
        // The longest designation takes 3 bytes after the ESC.
        std::size_t Seen = 0;
        while (Seen < 3 && I + 1 + Seen < End && T[I + 1 + Seen] != 0) ++Seen;
        if (Seen < 3 && I + 1 + Seen == End && !Eof) break;
        bool Unknown = false;
        const std::size_t Length = Designate(T + I + 1, Seen, Unknown);
        if (Length == 0) {
          // The whole sequence goes: intermediate bytes 20-2F, then a
          // final byte 30-7E.
          std::size_t K = 1;
          while (I + K < End && T[I + K] >= 0x20 && T[I + K] <= 0x2F) ++K;
          if (I + K == End && !Eof) break;
          if (I + K < End && T[I + K] >= 0x30 && T[I + K] <= 0x7E) ++K;
          return Refuse(R, I, K,
                        "an escape sequence that designates no known set");
        }
        if (Unknown) {
          // Known here but not to the library: left out, the state kept.
          AtCut = State;
          R.Next = I;
          R.Kind = Stop::Skip;
          R.At = I;
          R.Length = Length;
          return;
        }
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
        if (Pair(R, I, B - 0x20u, T[I + 1] - 0x20u)) return;
        I += 2;
      } else if (B >= 0x80) {
        return Refuse(R, I, 1, "a byte above 0x7F");
      } else if (B == 0x0E || B == 0x0F) {
        return Refuse(R, I, 1, "a shift (SO or SI) outside JIS X 0201");
      } else if (State == Kana && B >= 0x60 && B <= 0x7E) {
        return Refuse(R, I, 1, "not a JIS X 0201 katakana");
      } else if (State == Kana && B >= 0x21 && B <= 0x5F && P.KanaOut) {
        return Out(R, I, 1, Char{0xFF61u + (B - 0x21u), 0});
      } else if (State == Kana && B >= 0x21 && B <= 0x5F && P.WidenOut) {
        // A sound mark after it (5E or 5F) may merge with it.
        if (I + 1 == End && !Eof) break;
        const std::uint32_t Next =
            I + 1 < End && (T[I + 1] == 0x5E || T[I + 1] == 0x5F)
                ? 0xFF61u + (T[I + 1] - 0x21u)
                : 0;
        int Used = 1;
        const Char C = P.Widen->Widen(0xFF61u + (B - 0x21u), Next, Used);
        return Out(R, I, static_cast<std::size_t>(Used), C);
      } else {
        ++I;
      }
      R.Cut = I;
      AtCut = State;
    }
    R.Next = I;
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
  // In the order the library compares them; the first of a state is the
  // one a piece starts with.
  static constexpr TDesignation Designations[] = {
      {"$(O", Plane1}, {"$(P", Plane2}, {"$(D", X0212}, {"$@", X0208},
      {"$B", X0208},   {"(B", Ascii},   {"(J", Roman},  {"(I", Kana},
  };

  // The designation that the Seen bytes at P after an ESC start: the state
  // it enters, and its length with the ESC; 0 for none. The sequences are
  // prefix-free, so the library's order does not matter. Unknown: one the
  // library does not know.
  std::size_t Designate(const u8* At, std::size_t Seen, bool& Unknown) {
    TState Next = Ascii;
    std::size_t Length = 0;
    if (Seen >= 2 && At[0] == '$') {
      if (At[1] == '@' || At[1] == 'B') {
        Next = X0208;
        Length = 3;
      } else if (At[1] == '(' && Seen >= 3) {
        switch (At[2]) {
          case 'O':
            Next = Plane1;
            Length = 4;
            break;
          case 'Q':
            Next = Plane1;
            Length = 4;
            Unknown = true;
            break;
          case 'P':
            Next = Plane2;
            Length = 4;
            break;
          case 'D':
            Next = X0212;
            Length = 4;
            break;
          default:
            break;
        }
      }
    } else if (Seen >= 2 && At[0] == '(') {
      if (At[1] == 'B' || At[1] == 'J' || At[1] == 'I') {
        Next = At[1] == 'B' ? Ascii : At[1] == 'J' ? Roman : Kana;
        Length = 3;
      }
    }
    if (Length > 0) State = Next;
    return Length;
  }

  // Checks the pair of row and cell at At: true when the scan stops there.
  bool Pair(ScanResult& R, std::size_t At, unsigned Row, unsigned Cell) {
    if (State == X0212) {
      const std::uint32_t CodePoint = X0212CodePoint(Row, Cell);
      if (CodePoint == 0) {
        Refuse(R, At, 2, "a code that JIS X 0212 does not assign");
        return true;
      }
      Out(R, At, 2, Char{CodePoint, 0});
      return true;
    }
    return JisX0213(R, At, 2, Row, Cell, State == Plane2 ? 2 : 1);
  }

  TState State = Ascii, AtCut = Ascii, AtStart = Ascii;
};

}  // namespace

std::unique_ptr<Scanner<char>> JisScanner() { return std::make_unique<Jis>(); }

}  // namespace zenkode_tool
