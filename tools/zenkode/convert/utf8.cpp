// UTF-8 as UTF8ToUnicode reads it.
#include <algorithm>
#include <cstring>

#include "blocks.h"
#include "source.h"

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
// Whether UnicodeToSjis writes every character of a block of ASCII and
// three-byte sequences (as Utf8Block lets through) exactly, none being a
// mark that could join the one before it; Last: where the last three-byte
// sequence starts. The lead bytes are found at once, so the loop takes
// no branch on the mix of ASCII and Japanese text.
bool WritesExactly(const u8* T, std::size_t Size, std::size_t& Last) {
  std::uint64_t Leads = Utf8Leads(T) & ((std::uint64_t{1} << Size) - 1);
  if (Leads == 0) return true;
  Last = static_cast<std::size_t>(63 - __builtin_clzll(Leads));
  bool Exact = true;
  for (; Leads != 0; Leads &= Leads - 1) {
    const u8* At = T + __builtin_ctzll(Leads);
    const std::uint32_t CodePoint =
        (At[0] & 0x0Fu) << 12 | (At[1] & 0x3Fu) << 6 | (At[2] & 0x3Fu);
    Exact &= UnicodeExact(CodePoint) & (CodePoint != 0x309A);
  }
  return Exact;
}

// Where the last three-byte sequence of a block Utf8Block let through
// starts, in Last, when the block ends with one (true). Its blocks end
// with whole sequences.
bool LastThree(const u8* T, std::size_t Size, std::size_t& Last) {
  if (T[Size - 1] >= 0x80) Last = Size - 3;
  return true;
}

// The question marks in Size bytes at Text (few, as a rule).
std::size_t Marks(const char* Text, std::size_t Size) {
  std::size_t Count = 0;
  for (const char* End = Text + Size;
       (Text = static_cast<const char*>(std::memchr(Text, '?', End - Text)));
       ++Text)
    ++Count;
  return Count;
}

class Utf8 : public SourceScanner {
 public:
  // What UnicodeToSjis made of the text shows no '?' the text did not
  // have: every character it was trusted with had a code.
  bool Accepts(const char* Text, std::size_t Length, const void* Output,
               std::size_t Count) const override {
    if (!P.ThroughSjis) return true;
    return Marks(static_cast<const char*>(Output), Count) ==
           Marks(Text, Length);
  }
  void Careful(std::size_t Until) override { CarefulUntil = Until; }
  void Shift(std::size_t Count) override {
    CarefulUntil = CarefulUntil > Count ? CarefulUntil - Count : 0;
  }
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    std::size_t Cut = None;
    while (I < End) {
      if (I + 32 <= End) {
        // The half-width katakana (led by EF) get a look where they are
        // taken out, and with the code points going to Shift_JIS every
        // character does: a close one, or, trusting, a look at the few
        // that UnicodeToSjis changes silently, the rest being checked by
        // its '?'.
        const bool Kana = P.WidenOut || P.KanaOut;
        const bool Room = I + 34 <= End;  // for the look at patterns
        const bool Trusting = P.ThroughSjis && I >= CarefulUntil && Room;
        if (const std::size_t Block =
                Utf8Block(T + I, Kana && !Room, P.ControlsOut)) {
          const std::uint64_t InBlock = (std::uint64_t{1} << Block) - 1;
          std::size_t Last = None;
          const bool Plain =
              (!Room || (Utf8Closer(T + I, Trusting, Kana) & InBlock) == 0) &&
              (!P.ThroughSjis || Trusting ? LastThree(T + I, Block, Last)
                                          : WritesExactly(T + I, Block, Last));
          if (Plain) {
            // No cut after a character a mark could join.
            Cut = Last != None && IsPairBase(Decode(T + I + Last, 3))
                      ? I + Last
                      : I + Block;
            I += Block;
            continue;
          }
        }
      }
      if (I + 8 <= End && Ascii8(T + I)) {
        Cut = I += 8;
        continue;
      }
      const u8 B = T[I];
      if (B < 0x80) {
        if (AsciiStops(R, I, B, Cut)) return;
        Cut = ++I;
        continue;
      }
      const std::size_t Length = Utf8Length(B);
      std::size_t K = 1;  // bytes of the sequence that fit
      while (K < Length && I + K < End && FitsAt(B, K, T[I + K])) ++K;
      if (K < Length && I + K == End && !Eof) break;  // more may follow
      R.Cut = Cut;
      if (K < Length || Length == 0)
        return Refuse(R, I, K,
                      Length != 0 && I + K == End ? "a UTF-8 sequence cut short"
                                                  : "not UTF-8");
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
  std::size_t CarefulUntil = 0;  // look closely at the text before this
};

}  // namespace

std::unique_ptr<Scanner<char>> Utf8Scanner() {
  return std::make_unique<Utf8>();
}

}  // namespace zenkode_tool
