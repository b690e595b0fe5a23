// UTF-16 (and UCS-2) input, little- or big-endian.
#include "source.h"

namespace zenkode_tool {

namespace {

// Checked: any code unit but a surrogate, and surrogate pairs, which the
// layer writes itself (the library holds no character above U+FFFF); a
// lone surrogate is ill-formed, and so is a byte left over at the end. Any
// place between characters is a place to cut, but not after one that a
// following mark could join into a two-code-point character.
class Utf16 : public SourceScanner {
 public:
  explicit Utf16(bool BigEndian) : BigEndian(BigEndian) {}
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    std::size_t Cut = None;
    for (; I + 1 < End;) {
      const std::uint32_t U = Unit(T + I);
      if (U < 0x80) {
        if (U == 0) {
          R.Cut = Cut;
          R.NulLength = 2;
          return Stopped(R, I);
        }
        if (P.ControlsOut && IsShiftControl(U)) {
          R.Cut = Cut;
          return Out(R, I, 2, Char{U, 0});
        }
        Cut = I += 2;
        continue;
      }
      if (U >= 0xD800 && U <= 0xDFFF) {
        R.Cut = Cut;
        if (U >= 0xDC00)
          return Refuse(R, I, 2, "a low surrogate without a high surrogate");
        if (I + 3 >= End) {
          if (!Eof) break;
          return Refuse(R, I, 2, "a high surrogate at the end");
        }
        const std::uint32_t Low = Unit(T + I + 2);
        if (Low < 0xDC00 || Low > 0xDFFF)
          return Refuse(R, I, 2, "a high surrogate without a low surrogate");
        return Out(R, I, 4,
                   Char{0x10000 + ((U - 0xD800) << 10) + (Low - 0xDC00), 0});
      }
      switch (Classify(P, U)) {
        case Fate::Plain:
          break;
        case Fate::Out:
          R.Cut = Cut;
          return Out(R, I, 2, Char{U, 0});
        case Fate::Widen: {
          R.Cut = Cut;
          if (I + 4 > End && !Eof) {
            R.Next = I;
            return;
          }
          std::uint32_t Next = 0;
          if (I + 4 <= End) Next = Unit(T + I + 2);
          if (Next != 0xFF9E && Next != 0xFF9F) Next = 0;
          int Used = 1;
          const Char C = P.Widen->Widen(U, Next, Used);
          return Out(R, I, 2 * Used, C);
        }
        case Fate::PairMark:
          R.Cut = Cut;
          if (I >= 2 && IsPair(Unit(T + I - 2), U))
            return Out(R, I - 2, 4, Char{Unit(T + I - 2), U});
          if (!UnicodeExact(U)) return Out(R, I, 2, Char{U, 0});
          break;
      }
      I += 2;
      if (!(P.ThroughSjis && IsPairBase(U))) Cut = I;
    }
    R.Cut = Cut;
    R.Next = I;
    if (I + 1 == End && Eof)
      Refuse(R, I, 1, "UTF-16 input ends in the middle of a code unit");
  }

 private:
  std::uint32_t Unit(const u8* At) const {
    return BigEndian ? (At[0] << 8 | At[1]) : (At[1] << 8 | At[0]);
  }
  bool BigEndian;
};

}  // namespace

std::unique_ptr<Scanner<char>> Utf16Scanner(bool BigEndian) {
  return std::make_unique<Utf16>(BigEndian);
}

}  // namespace zenkode_tool
