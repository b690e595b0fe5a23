// UTF-7 as UTF7ToUnicode reads it, and the UTF-7 encoders' places to cut.
#include <cstring>

#include "source.h"

namespace zenkode_tool {

// The UTF-7 character classes: 1 direct, 2 optional direct, 3 '+', 0 must
// be encoded (and refused outside a run by the decoder).
int Utf7Class(unsigned Unit) {
  if (Unit >= 0x80 || Unit == 0) return 0;
  if ((Unit >= 'A' && Unit <= 'Z') || (Unit >= 'a' && Unit <= 'z') ||
      (Unit >= '0' && Unit <= '9') ||
      std::strchr("'(),-./:?@ \t\r\n", static_cast<int>(Unit)))
    return 1;
  if (std::strchr("!\"#$%&*;<=>[]^_{}`|", static_cast<int>(Unit))) return 2;
  if (Unit == '+') return 3;
  return 0;
}

namespace {

// Outside a run any place between characters is a place to cut. Inside a
// run, eight digits make three whole code units with no bits left over, so
// after every eighth digit that more digits follow, the run can go on in a
// new piece opened by '+'. A byte the decoder refuses outside a run is
// reported where it is.
//
// Checked, the scanner also decodes the runs: a run holding a code unit
// that the library would not carry exactly (a surrogate, a character the
// target's steps would change) is taken out whole and decoded by the
// layer, each character at the digit where its bits start; a lone
// surrogate is ill-formed there. No cut inside a run after a unit that
// could join the next one.
class Utf7 : public SourceScanner {
 public:
  void Check(const Policy& Chosen) override {
    P = Chosen;
    Checking = true;
  }
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    while (I < End) {
      const u8 B = T[I];
      if (B == 0) {
        // A NUL ends the run, and the text; no signature follows it.
        Fresh = false;
        if (InRun && EndRun(R, I)) return;
        return Stopped(R, I);
      }
      if (InRun) {
        if (Base64Value(B) >= 0) {
          if (Digits == 7 && I + 1 == End && !Eof) break;
          if (Checking) Digit(I, B);
          ++I;
          if (++Digits == 8) {
            Digits = 0;
            if (I < End && Base64Value(T[I]) >= 0 && MayCut()) {
              R.Cut = I;
              AtCut = true;
            }
          }
          continue;
        }
        if (EndRun(R, B == '-' ? I + 1 : I)) return;
        if (B == '-') ++I;
        // Otherwise the byte is read again outside the run.
      } else if (B == '+') {
        if (I + 1 == End && !Eof) break;
        if (I + 1 < End && T[I + 1] == '-') {
          I += 2;
        } else {
          InRun = true;
          // A run opening the input may start with the signature.
          Opening = Fresh && I == 0;
          RunStart = I;
          Digits = 0;
          Bits = 0;
          BitCount = 0;
          RunDigits = false;
          RunHasUnit = false;
          RunUnits.clear();
          ++I;
          continue;
        }
      } else if (Utf7Class(B) == 0) {
        return Refuse(R, I, 1, "not UTF-7 outside a base64 run");
      } else {
        ++I;
      }
      Fresh = false;
      R.Cut = I;
      AtCut = false;
    }
    if (Eof && InRun && I == End && EndRun(R, I)) return;
    R.Next = I;
  }
  void TakeCut() override { AtStart = AtCut; }
  void Reset() override {
    InRun = AtCut = AtStart = Slow = false;
    RunUnits.clear();
  }
  std::size_t Prefix(char* Out) const override {
    if (!AtStart) return 0;
    Out[0] = '+';
    return 1;
  }
  void Shift(std::size_t Count) override {
    RunStart = RunStart > Count ? RunStart - Count : 0;
    std::size_t Kept = 0;
    for (const Pending& U : RunUnits)
      if (U.At >= Count) RunUnits[Kept++] = Pending{U.Unit, U.At - Count};
    RunUnits.resize(Kept);
    PendingAt = PendingAt > Count ? PendingAt - Count : 0;
  }

 private:
  struct Pending {
    std::uint32_t Unit;
    std::size_t At;  // the digit where its bits start
  };

  // The run ends before RunEnd (a '-' that ends it included): true when the
  // scan stops there, at a run the layer decodes itself or at an
  // ill-formed one. A run is ill-formed without digits ("a+b", "1 + 1"
  // are no UTF-7), or when its digits end inside a code unit or leave bits
  // that are not zero: the library would make a character of them anyway.
  bool EndRun(ScanResult& R, std::size_t RunEnd) {
    InRun = false;
    AtCut = false;
    if (!Checking) return false;
    const bool Slowly = Slow;
    Slow = false;
    Fresh = false;
    if (!RunDigits) {
      Refuse(R, RunStart, RunEnd - RunStart, "'+' that opens no base64 run");
      return true;
    }
    const bool BadEnd = BitCount >= 6 || (Bits & ((1u << BitCount) - 1)) != 0;
    if (!Slowly && !BadEnd) return false;
    // The layer decodes the run: its whole code units as they are, and the
    // bits after them as one ill-formed character.
    Decoded();
    DropMark = Opening = false;
    if (BadEnd)
      Taken.push_back(TakenOut{Char{}, PendingAt, true, false,
                               "a base64 run that ends inside a code unit"});
    TakeOut(R, RunStart, RunEnd - RunStart, Taken);
    return true;
  }

  void Digit(std::size_t At, u8 B) {
    RunDigits = true;
    if (BitCount == 0) PendingAt = At;
    Bits = (Bits << 6 | static_cast<std::uint32_t>(Base64Value(B))) & 0x3FFFFF;
    BitCount += 6;
    if (BitCount < 16) return;
    BitCount -= 16;
    const std::uint32_t Unit = (Bits >> BitCount) & 0xFFFF;
    RunUnits.push_back(Pending{Unit, PendingAt});
    const bool First = !RunHasUnit;
    RunHasUnit = true;
    if (Opening && First && Unit == 0xFEFF) {
      // UTF-7's signature, a byte-order mark: left out.
      Slow = true;
      DropMark = true;
      return;
    }
    PendingAt = At;
    // A surrogate, and a NUL (which would end the library's text).
    if ((Unit >= 0xD800 && Unit <= 0xDFFF) || Unit == 0) {
      Slow = true;
      return;
    }
    switch (Classify(P, Unit)) {
      case Fate::Plain:
        break;
      case Fate::PairMark:
        if (!UnicodeExact(Unit) ||
            (RunUnits.size() >= 2 &&
             IsPair(RunUnits[RunUnits.size() - 2].Unit, Unit)))
          Slow = true;
        break;
      default:
        Slow = true;
        break;
    }
  }

  bool MayCut() const {
    if (!Checking) return true;
    if (Slow) return false;
    if (RunUnits.empty()) return true;
    // Not between two units that may make one character.
    const std::uint32_t Last = RunUnits.back().Unit;
    return !(P.ThroughSjis && IsPairBase(Last)) &&
           !(P.Widen != nullptr && IsHalfWidthKanaCode(Last));
  }

  // The characters of the run's units, for the layer to write.
  void Decoded() {
    Taken.clear();
    const std::size_t N = RunUnits.size();
    for (std::size_t K = DropMark ? 1 : 0; K < N; ++K) {
      const std::uint32_t U = RunUnits[K].Unit;
      const std::size_t At = RunUnits[K].At;
      std::uint32_t CodePoint = U;
      if (U >= 0xD800 && U <= 0xDFFF) {
        const bool Paired = U < 0xDC00 && K + 1 < N &&
                            RunUnits[K + 1].Unit >= 0xDC00 &&
                            RunUnits[K + 1].Unit <= 0xDFFF;
        if (!Paired) {
          Taken.push_back(TakenOut{Char{}, At, true});
          continue;
        }
        CodePoint =
            0x10000 + ((U - 0xD800) << 10) + (RunUnits[K + 1].Unit - 0xDC00);
        ++K;
      }
      // Widened where the chain would widen it (P.Widen is there when
      // the kana are not kept).
      if (P.Widen != nullptr && !P.KanaOut && IsHalfWidthKanaCode(CodePoint)) {
        const std::uint32_t Next = K + 1 < N ? RunUnits[K + 1].Unit : 0;
        int Used = 1;
        const Char Wide = P.Widen->Widen(CodePoint, Next, Used);
        Taken.push_back(TakenOut{Wide, At, false, AsText(P, Wide)});
        K += static_cast<std::size_t>(Used - 1);
        continue;
      }
      if (P.ThroughSjis && IsPairMark(CodePoint) && !Taken.empty() &&
          !Taken.back().Bad && Taken.back().What.Second == 0 &&
          IsPair(Taken.back().What.First, CodePoint)) {
        Taken.back().What.Second = CodePoint;
        Taken.back().Plain = false;
        continue;
      }
      if (CodePoint == 0) {
        // A NUL inside a run: a NUL of the output, as one outside.
        Taken.push_back(TakenOut{Char{}, At, false});
        continue;
      }
      // What the library would carry goes on as text; the rest the layer
      // writes.
      const bool Plain =
          CodePoint <= 0xFFFF && Classify(P, CodePoint) == Fate::Plain &&
          !(P.Widen != nullptr && IsHalfWidthKanaCode(CodePoint));
      Taken.push_back(TakenOut{Char{CodePoint, 0}, At, false, Plain});
    }
  }

  bool Checking = false;
  bool InRun = false;
  int Digits = 0;  // of the current group of eight
  bool AtCut = false, AtStart = false;
  // Checking: the run's decoding so far.
  bool Slow = false;
  bool RunDigits = false;   // the run has digits
  bool RunHasUnit = false;  // and a code unit
  // Nothing of the input has gone by yet; the run opens it; its first
  // unit is the signature.
  bool Fresh = true, Opening = false, DropMark = false;
  std::size_t RunStart = 0;
  std::uint32_t Bits = 0;
  int BitCount = 0;
  std::size_t PendingAt = 0;
  std::vector<Pending> RunUnits;
};

// UCS-2 code units for UnicodeToSjis and UnicodeToUTF8 (any place is a
// place to cut) or for the UTF-7 encoder (only after a character it writes
// directly, where no run is open).
class Units16 : public Scanner<u16> {
 public:
  explicit Units16(int Utf7) : Utf7(Utf7) {}
  void Run(const u16* Text, std::size_t I, std::size_t End, bool,
           ScanResult& R) override {
    if (Utf7 == 0) {
      // Four units at a time: a 0 unit borrows in the subtraction.
      for (; I + 4 <= End; I += 4) {
        std::uint64_t W;
        std::memcpy(&W, Text + I, 8);
        if ((W - 0x0001000100010001ull) & ~W & 0x8000800080008000ull) break;
      }
      while (I < End && Text[I] != 0) ++I;
      if (I < End) return Stopped(R, I);
      R.Next = I;
      if (I > 0) R.Cut = I;
      return;
    }
    for (; I < End; ++I) {
      const u16 U = Text[I];
      if (U == 0) return Stopped(R, I);
      const int Class = Utf7Class(U);
      if (Class == 1 || (Class == 2 && Utf7 == 1)) R.Cut = I + 1;
    }
    R.Next = I;
  }

 private:
  int Utf7;
};

}  // namespace

std::unique_ptr<Scanner<char>> Utf7Scanner() {
  return std::make_unique<Utf7>();
}

std::unique_ptr<Scanner<u16>> UnitScanner(int Utf7) {
  return std::make_unique<Units16>(Utf7);
}

}  // namespace zenkode_tool
