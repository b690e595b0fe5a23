// Shift_JIS (and code page 932) as the library's routines read it.
#include <algorithm>
#include <cstring>

#include "blocks.h"
#include "source.h"

namespace zenkode_tool {

namespace {

// Shift_JIS as _getsjis reads it: a lead byte takes the next byte whatever
// it is. No cut after a half-width katakana (it may merge with a sound
// mark); for the ISO-2022-JP-3 encoder only after a byte below 0x80, where
// the encoder has returned to ASCII.
//
// Checked, the input is well-formed Shift_JIS: ASCII, half-width katakana
// A1-DF, and lead bytes 81-9F and E0-FC each followed by a second byte
// 40-7E or 80-FC, the two making a code that JIS X 0213 (or code page 932)
// assigns. Ill-formed: the single bytes 80, A0 and FD-FF, a lead byte whose
// next byte is no second byte or that ends the input (the library turns
// these into a code that is not Shift_JIS at all; the next byte is read
// again as a character of its own, so "82 0A" loses only the 82), and an
// unassigned code (which the library reads as the geta mark).
class Sjis : public SourceScanner {
 public:
  explicit Sjis(bool ForJisEncoder) : ForJisEncoder(ForJisEncoder) {}
  void Check(const Policy& Chosen) override {
    Checking = true;
    P = Chosen;
  }
  // What SjisToUnicode made of the text shows U+30FB and U+3013 only for
  // the codes that are those characters: it read every code it was
  // trusted with as the command does.
  bool Accepts(const char*, std::size_t Length, const void* Output,
               std::size_t Count) const override {
    if (!P.ThroughUnicode) return true;
    const u16* Units = static_cast<const u16*>(Output);
    std::size_t Stand = 0, K = 0;
    // Four units at a time while none is a stand-in (a unit equal to one
    // gives a 0 lane in the exclusive or, which borrows).
    const auto Zero = [](std::uint64_t V) {
      return (V - 0x0001000100010001ull) & ~V & 0x8000800080008000ull;
    };
    for (; K + 4 <= Count; K += 4) {
      std::uint64_t W;
      std::memcpy(&W, Units + K, 8);
      if (Zero(W ^ 0x30FB30FB30FB30FBull) | Zero(W ^ 0x3013301330133013ull))
        for (std::size_t J = K; J < K + 4; ++J)
          Stand += (Units[J] == 0x30FB) | (Units[J] == 0x3013);
    }
    for (; K < Count; ++K) Stand += (Units[K] == 0x30FB) | (Units[K] == 0x3013);
    return Stand == static_cast<std::size_t>(std::count_if(
                        LegitAt.begin(), LegitAt.end(),
                        [Length](std::size_t At) { return At < Length; }));
  }
  void Careful(std::size_t Until) override { CarefulUntil = Until; }
  void Rewind() override { LegitAt.clear(); }
  void Shift(std::size_t Count) override {
    CarefulUntil = CarefulUntil > Count ? CarefulUntil - Count : 0;
    std::size_t Kept = 0;
    for (const std::size_t At : LegitAt)
      if (At >= Count) LegitAt[Kept++] = At - Count;
    LegitAt.resize(Kept);
  }
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    if (Checking) return Checked(T, I, End, Eof, R);
    if (!ForJisEncoder && QuickRun(T, I, End, Eof, R, [T](std::size_t At) {
          // After a byte that is neither a lead byte nor a half-width
          // katakana: that byte is a character of its own or the second
          // byte of a pair, so a character ends there, and it is no
          // katakana.
          const u8 B = T[At - 1];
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

 private:
  void Checked(const u8* T, std::size_t I, std::size_t End, bool Eof,
               ScanResult& R) {
    std::size_t Cut = None;
    while (I < End) {
      // Blocks of well-formed text; the last 32 bytes go one by one and
      // give the place to cut.
      if (I + 64 <= End) {
        const Look How = P.Cp932 || I < CarefulUntil ? Look::Exact
                         : P.ThroughUnicode          ? Look::Trusting
                                                     : Look::Assigned;
        std::uint64_t Legit = 0;
        if (const std::size_t Block = SjisBlock(
                T + I, How, P.KanaOut || P.WidenOut, P.ControlsOut, Legit)) {
          if (P.ThroughUnicode)
            for (; Legit != 0; Legit &= Legit - 1)
              LegitAt.push_back(
                  I + static_cast<std::size_t>(__builtin_ctzll(Legit)));
          I += Block;
          continue;
        }
      }
      if (I + 8 <= End && Ascii8(T + I)) {
        I += 8;
        Cut = I;
        continue;
      }
      const u8 B = T[I];
      if (B < 0x80) {
        if (AsciiStops(R, I, B, Cut)) return;
        Cut = ++I;
      } else if (IsSjisLead(B)) {
        R.Cut = Cut;
        if (I + 1 == End) {
          if (!Eof) break;
          return Refuse(R, I, 1, "a Shift_JIS lead byte at the end");
        }
        if (!IsSjisTrail(T[I + 1]))
          return Refuse(R, I, 1, "a Shift_JIS lead byte without a second byte");
        const std::size_t Index = SjisIndex(B, T[I + 1]);
        const std::uint16_t Code =
            static_cast<std::uint16_t>(B << 8 | T[I + 1]);
        Char C;
        if (P.Cp932) {
          if (!Cp932Assigned(Index))
            return Refuse(R, I, 2, "a code that code page 932 does not assign");
          if (Cp932Differs(Code, C)) return Out(R, I, 2, C);
        } else if ((!P.ThroughUnicode || I < CarefulUntil) &&
                   !SjisAssigned(Index)) {
          return Refuse(R, I, 2, "a code that JIS X 0213 does not assign");
        }
        if (P.ThroughUnicode) {
          // Trusting, only the codes SjisToUnicode reads as another
          // character without a stand-in get a look.
          const bool Look =
              P.Cp932 || I < CarefulUntil
                  ? !SjisExact(Index)
                  : (Code >= 0x81AD && Code <= 0x81B0) || Code == 0xFC5A;
          if (Look) return Out(R, I, 2, SjisCharacter(Code));
          if (Code == 0x8145 || Code == 0x81AC) LegitAt.push_back(I);
        }
        I += 2;
        if (!ForJisEncoder) Cut = I;
      } else if (IsHalfWidthKana(B)) {
        // The half-width middle dot widens to U+30FB.
        if (B == 0xA5 && P.ThroughUnicode && !P.KanaOut) LegitAt.push_back(I);
        if (P.KanaOut) {
          R.Cut = Cut;
          return Out(R, I, 1, Char{0xFF61u + (B - 0xA1u), 0});
        }
        if (P.WidenOut) {
          // A sound mark after it may merge with it.
          R.Cut = Cut;
          if (I + 1 == End && !Eof) break;
          const std::uint32_t Next =
              I + 1 < End && (T[I + 1] == 0xDE || T[I + 1] == 0xDF)
                  ? 0xFF61u + (T[I + 1] - 0xA1u)
                  : 0;
          int Used = 1;
          const Char C = P.Widen->Widen(0xFF61u + (B - 0xA1u), Next, Used);
          return Out(R, I, static_cast<std::size_t>(Used), C);
        }
        ++I;
      } else {
        R.Cut = Cut;
        return Refuse(R, I, 1, "not a Shift_JIS byte");
      }
    }
    R.Cut = Cut;
    R.Next = I;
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
    for (std::size_t At = End; At > End - Reach; --At)
      if (Safe(At)) {
        R.Cut = At;
        return true;
      }
    return false;
  }
  static constexpr std::size_t QuickReach = 4096;

  bool ForJisEncoder;
  bool Checking = false;
  std::size_t CarefulUntil = 0;  // look closely at the text before this
  // Where the codes 8145 and 81AC are, whose characters SjisToUnicode's
  // stand-ins are.
  std::vector<std::size_t> LegitAt;
};

}  // namespace

std::unique_ptr<Scanner<char>> SjisScanner(bool ForJisEncoder) {
  return std::make_unique<Sjis>(ForJisEncoder);
}

}  // namespace zenkode_tool
