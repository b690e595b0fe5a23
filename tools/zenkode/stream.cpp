#include "stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "zenkode.h"

namespace zenkode_tool {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);
// A piece larger than this without a place to cut is refused: the library
// counts in 32 bits, and the command promises bounded memory.
constexpr std::size_t MaxPiece = std::size_t{256} << 20;

using u8 = unsigned char;
using u16 = unsigned short;

}  // namespace

// Text of one unit type (char: bytes, u16: UCS-2 code units) flowing from
// one step of the conversion to the next.
template <typename Unit>
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void Put(const Unit* Data, std::size_t Count) = 0;
  // The text has ended; Nul: at a NUL of the input, which the output gets
  // as well.
  virtual void End(bool Nul) = 0;
  // Makes this step the first of the chain, the one that reads the input
  // and its NULs. False for a step that cannot be first.
  virtual bool MakeSource() { return false; }
};

namespace {

// --- Finding the places to cut ---------------------------------------------

// Nul: a 0 unit; Ends: a character at which the library's text ends early
// (what follows up to the next NUL is dropped); Error: refused input.
enum class Stop { None, Nul, Ends, Error };

struct ScanResult {
  std::size_t Next = 0;     // first unit not yet scanned
  std::size_t Cut = None;   // a place to cut found by this scan
  Stop Kind = Stop::None;   // the scan stopped at At:
  std::size_t At = None;    // a 0 unit, or input the decoder refuses
  std::size_t NulLength = 1;  // bytes of the 0 unit in UCS-2 input
  std::string Error;
};

// Walks a text character by character in the way one library routine
// reads it, and reports where the text may be cut. The scanner keeps the
// decoder's state where its scan ended and where its last cut lies.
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
};

bool IsSjisLead(u8 B) { return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC); }
bool IsHalfWidthKana(u8 B) { return B >= 0xA1 && B <= 0xDF; }

// Shift_JIS as _getsjis reads it: a lead byte takes the next byte whatever
// it is. No cut after a half-width katakana (it may merge with a sound
// mark); for the ISO-2022-JP-3 encoder only after a byte below 0x80, where
// the encoder has returned to ASCII.
class SjisScanner : public Scanner<char> {
 public:
  explicit SjisScanner(bool ForJisEncoder) : ForJisEncoder(ForJisEncoder) {}
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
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
};

// Bytes copied as they are: any place is a place to cut.
class ByteScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool,
           ScanResult& R) override {
    const void* Zero = std::memchr(Text + I, 0, End - I);
    if (Zero != nullptr)
      return SjisScanner::Stopped(
          R, static_cast<std::size_t>(static_cast<const char*>(Zero) - Text));
    R.Next = End;
    if (End > I) R.Cut = End;
  }
};

// EUC-JP as EucToSjis reads it: SS2 and a byte 0xA1-0xFF take one more
// byte, SS3 two, whatever they are; a NUL among them ends the text.
class EucScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    if (SjisScanner::QuickRun(T, I, End, Eof, R, [T](std::size_t P) {
          // After a byte below 0x80: it is a character of its own or the
          // last byte of one, unless it follows SS3, which takes two.
          return T[P - 1] < 0x80 && (P == 1 || T[P - 2] != 0x8F);
        }))
      return;
    std::size_t Cut = None;
    while (I < End) {
      const u8 B = T[I];
      if (B == 0) {
        R.Cut = Cut;
        return SjisScanner::Stopped(R, I);
      }
      const std::size_t Length = B == 0x8F ? 3 : (B == 0x8E || B >= 0xA1) ? 2 : 1;
      if (Length == 2 && I + 2 <= End && T[I + 1] != 0) {
        I += 2;  // the common case, a whole two-byte character
      } else if (!Complete(T, I, End, Length, Eof, I)) {
        break;
      }
      Cut = I;
    }
    R.Cut = Cut;
    R.Next = I;
  }
  // Moves At past a character of Length units that starts there, or up to
  // a 0 unit inside it. False when End cuts it off and more may follow.
  template <typename Unit>
  static bool Complete(const Unit* T, std::size_t Start, std::size_t End,
                       std::size_t Length, bool Eof, std::size_t& At) {
    std::size_t I = Start + 1;
    for (; I < Start + Length; ++I) {
      if (I == End) {
        if (!Eof) return false;
        break;
      }
      if (T[I] == 0) break;
    }
    At = I;
    return true;
  }
};

// UTF-8 as UTF8ToUnicode reads it: the lead byte alone gives the length.
// A sequence that decodes to 0 (an overlong NUL) ends the library's text.
class Utf8Scanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    // Without a lead byte C0 or E0 no sequence decodes to 0, and a place to
    // cut can be told from the bytes before it.
    if (std::memchr(T + I, 0xC0, End - I) == nullptr &&
        std::memchr(T + I, 0xE0, End - I) == nullptr &&
        SjisScanner::QuickRun(T, I, End, Eof, R, [T](std::size_t P) {
          for (std::size_t K = 1; K <= 3 && K <= P; ++K)
            if (Length(T[P - K]) == K && SurelyStarts(T, P - K)) return true;
          return false;
        }))
      return;
    while (I < End) {
      const u8 B = T[I];
      if (B == 0) return SjisScanner::Stopped(R, I);
      if (B < 0x80) {
        R.Cut = ++I;
        continue;
      }
      const std::size_t Length = Utf8Scanner::Length(B);
      std::size_t After = I;
      if (!EucScanner::Complete(T, I, End, Length, Eof, After)) break;
      if ((B == 0xC0 || B == 0xE0) && After == I + Length &&
          _utf8toucs2(Text + I, nullptr) == 0) {
        // The library stops here: the rest of this text is dropped.
        R.Next = I;
        R.Kind = Stop::Ends;
        R.At = I;
        return;
      }
      I = After;
      R.Cut = I;
    }
    R.Next = I;
  }

 private:
  // The length a lead byte announces.
  static std::size_t Length(u8 B) {
    return (B & 0xFC) == 0xFC   ? 6
           : (B & 0xF8) == 0xF8 ? 5
           : (B & 0xF0) == 0xF0 ? 4
           : (B & 0xE0) == 0xE0 ? 3
           : (B & 0xC0) == 0xC0 ? 2
                                : 1;
  }
  // Whether a character starts at S whatever came before: no byte in the
  // five before it announces a sequence long enough to take it in.
  static bool SurelyStarts(const u8* T, std::size_t S) {
    for (std::size_t Q = S >= 5 ? S - 5 : 0; Q < S; ++Q)
      if (Length(T[Q]) > S - Q) return false;
    return true;
  }
};

// ISO-2022-JP as Iso2022jpToSjis reads it. Any place between characters
// and escape sequences is a place to cut; the next piece starts with the
// escape of the set in force there.
class JisScanner : public Scanner<char> {
 public:
  void Run(const char* Text, std::size_t I, std::size_t End, bool Eof,
           ScanResult& R) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    while (I < End) {
      const u8 B = T[I];
      if (B == 0) return SjisScanner::Stopped(R, I);
      if (B == 0x1B) {
        // The longest designation takes 3 bytes after the ESC.
        std::size_t Seen = 0;
        while (Seen < 3 && I + 1 + Seen < End && T[I + 1 + Seen] != 0) ++Seen;
        if (Seen < 3 && I + 1 + Seen == End && !Eof) break;
        std::size_t Length = 1;
        for (const auto& D : Designations) {
          const std::size_t N = std::strlen(D.Bytes);
          if (N <= Seen && std::memcmp(T + I + 1, D.Bytes, N) == 0) {
            State = D.Next;
            Length = N + 1;
            break;
          }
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
        I += (I + 1 == End || T[I + 1] == 0) ? 1 : 2;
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
      (Unit >= '0' && Unit <= '9') || std::strchr("'(),-./:?@ \t\r\n", static_cast<int>(Unit)))
    return Unit == 0 ? 0 : 1;
  if (Unit != 0 && std::strchr("!\"#$%&*;<=>[]^_{}`|", static_cast<int>(Unit))) return 2;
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
        R.Next = I;
        R.Kind = Stop::Error;
        R.At = I;
        char Message[80];
        std::snprintf(Message, sizeof Message,
                      "not UTF-7: byte 0x%02X outside a base64 run", B);
        R.Error = Message;
        return;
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
    if (I < End && Eof) {
      R.Kind = Stop::Error;
      R.At = I;
      R.Error = "UCS-2 input ends in the middle of a code unit";
    }
    R.Next = I;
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
  virtual void Run(const In* Text, std::size_t Length,
                   Receiver<Out>& Next) = 0;
};

template <typename Out, typename In>
using LibraryFunction = int(ZENKODE_CALL*)(Out*, const In*, unsigned int);

// One of the library's string converters: straight into a buffer that is
// large enough for any input of that length, measuring only when the
// buffer turns out too small after all.
template <typename In, typename Out>
class LibraryRunner : public Runner<In, Out> {
 public:
  LibraryRunner(LibraryFunction<Out, In> Function, std::size_t Growth)
      : Function(Function), Growth(Growth) {}
  void Run(const In* Text, std::size_t Length, Receiver<Out>& Next) override {
    Reserve(Length * Growth + 8);
    int Count = Function(Buffer.data(), Text, Capacity());
    if (Count < 0) {
      const int Needed = Function(nullptr, Text, 0);
      if (Needed < 0) throw InputError("refused by the decoder");
      Reserve(static_cast<std::size_t>(Needed) + 1);
      Count = Function(Buffer.data(), Text, Capacity());
      if (Count < 0) throw InputError("conversion failed");
    }
    Next.Put(Buffer.data(), static_cast<std::size_t>(Count));
  }

 private:
  void Reserve(std::size_t Units) {
    if (Buffer.size() < Units) Buffer.resize(Units);
  }
  unsigned int Capacity() const {
    return static_cast<unsigned int>(
        std::min<std::size_t>(Buffer.size(), UINT_MAX));
  }
  LibraryFunction<Out, In> Function;
  std::size_t Growth;
  std::vector<Out> Buffer;
};

// Shift_JIS to Shift_JIS unchanged.
class CopyRunner : public Runner<char, char> {
 public:
  void Run(const char* Text, std::size_t Length, Receiver<char>& Next) override {
    Next.Put(Text, Length);
  }
};

// UCS-2 bytes to code units.
class Ucs2Runner : public Runner<char, u16> {
 public:
  explicit Ucs2Runner(bool BigEndian) : BigEndian(BigEndian) {}
  void Run(const char* Text, std::size_t Length, Receiver<u16>& Next) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    Units.resize(Length / 2);
    for (std::size_t I = 0; I < Units.size(); ++I) {
      const u8 First = T[2 * I], Second = T[2 * I + 1];
      Units[I] = static_cast<u16>(BigEndian ? First << 8 | Second
                                            : Second << 8 | First);
    }
    Next.Put(Units.data(), Units.size());
  }

 private:
  bool BigEndian;
  std::vector<u16> Units;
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
    Buffer.resize(Head + 1);
  }

  bool MakeSource() override { return Source = true; }

  void Put(const In* Data, std::size_t Count) override {
    if (Dropping && !Source) return;
    if (Buffer.size() < Head + Length + Count + 1)
      Buffer.resize(std::max(Head + Length + Count + 1, Buffer.size() * 2));
    std::copy(Data, Data + Count, Buffer.begin() + Head + Length);
    Length += Count;
    Process(false);
  }

  void End(bool Nul) override {
    Process(true);
    Dropping = false;
    Clear();
    Scan->Reset();
    Next->End(Nul);
  }

 private:
  // Room before the text for the prefix of a piece.
  static constexpr std::size_t Head = 8;

  In* Text() { return Buffer.data() + Head; }

  void Process(bool Eof) {
    for (;;) {
      if (Dropping) {
        // The library's text ended early; the rest, up to the next NUL of
        // the input, is dropped.
        std::size_t Zero = 0;
        while (Zero < Length && Text()[Zero] != 0) ++Zero;
        if (!Source || Zero == Length) return Discard(Length);
        Discard(Zero + 1);
        Dropping = false;
        Scan->Reset();
        Next->End(true);
        continue;
      }
      ScanResult R;
      Scan->Run(Text(), Scanned, Length, Eof, R);
      Scanned = R.Next;
      if (R.Cut != None) Cut = R.Cut;
      if (R.Kind == Stop::Error) {
        throw InputError(R.Error + " at byte " +
                         std::to_string(Offset + R.At));
      }
      if (R.Kind != Stop::None) {
        Convert(R.At);
        if (Source && R.Kind == Stop::Nul) {
          Discard(R.At + R.NulLength);
          Scan->Reset();
          Next->End(true);
        } else {
          // Inside the chain a 0 unit ends the text for the library too.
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
                         std::to_string(Offset));
      }
      return;
    }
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
    std::copy(Text() + Count, Text() + Length, Text());
    Length -= Count;
    Offset += Count;
    Scanned = Scanned > Count ? Scanned - Count : 0;
    Cut = None;
  }

  void Clear() { Discard(Length); }

  std::unique_ptr<Scanner<In>> Scan;
  std::unique_ptr<Runner<In, Out>> Run;
  std::unique_ptr<Receiver<Out>> Next;
  std::vector<In> Buffer;      // Head units of room, the text, a 0 unit
  std::size_t Length = 0;      // of the text
  std::size_t Scanned = 0;     // of the text
  std::size_t Cut = None;      // the last place to cut found
  std::size_t Offset = 0;      // of the text's first unit in the input
  bool Source = false;
  bool Dropping = false;
};

// The end of the chain: bytes, or UCS-2 written little-endian.
class ByteSink : public Receiver<char> {
 public:
  explicit ByteSink(Output& Out) : Out(Out) {}
  void Put(const char* Data, std::size_t Count) override {
    if (Count != 0) Out.Write(Data, Count);
  }
  void End(bool Nul) override {
    if (Nul) Out.Write("", 1);
  }

 private:
  Output& Out;
};

class UnitSink : public Receiver<u16> {
 public:
  explicit UnitSink(Output& Out) : Out(Out) {}
  void Put(const u16* Data, std::size_t Count) override {
    Bytes.resize(2 * Count);
    for (std::size_t I = 0; I < Count; ++I) {
      Bytes[2 * I] = static_cast<char>(Data[I] & 0xFF);
      Bytes[2 * I + 1] = static_cast<char>(Data[I] >> 8);
    }
    if (Count != 0) Out.Write(Bytes.data(), Bytes.size());
  }
  void End(bool Nul) override {
    if (Nul) Out.Write("\0", 2);
  }

 private:
  Output& Out;
  std::vector<char> Bytes;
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
                                std::size_t Growth) {
  return new LibraryRunner<In, Out>(Function, Growth);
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

std::unique_ptr<Receiver<u16>> FromUnits(Target To, bool Widen, Output& Out);

// The chain from Shift_JIS text to the target.
std::unique_ptr<Receiver<char>> FromSjis(Target To, bool Widen, Output& Out) {
  std::unique_ptr<Receiver<char>> Chain;
  switch (To) {
    case Target::Sjis:
      Chain = std::make_unique<ByteSink>(Out);
      break;
    case Target::Euc:
      Chain = ReadSjis(SjisToEuc, 2, std::make_unique<ByteSink>(Out));
      break;
    case Target::Jis:
    case Target::JisStrict:
    case Target::JisCompatible:
      Chain = MakeStep<char, char>(
          new SjisScanner(true),
          Library<char, char>(To == Target::Jis         ? SjisToIso2022jp3
                              : To == Target::JisStrict ? SjisToIso2022jp3Strict
                                                        : SjisToIso2022jp3Compatible,
                              5),
          std::make_unique<ByteSink>(Out));
      break;
    default:
      Chain = MakeStep<char, u16>(new SjisScanner(false),
                                  Library<char, u16>(SjisToUnicode, 1),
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
                               FromSjis(To, Widen, Out));
  }
  switch (To) {
    case Target::Utf8:
      return MakeStep<u16, char>(new UnitScanner(0),
                                 Library<u16, char>(UnicodeToUTF8, 3),
                                 std::make_unique<ByteSink>(Out));
    case Target::Utf7:
    case Target::Utf7Strict:
      return MakeStep<u16, char>(
          new UnitScanner(To == Target::Utf7 ? 1 : 2),
          Library<u16, char>(
              To == Target::Utf7 ? UnicodeToUTF7 : UnicodeToUTF7Strict, 5),
          std::make_unique<ByteSink>(Out));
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
      if (!Chain->MakeSource())
        Chain = MakeStep<char, char>(new ByteScanner, new CopyRunner,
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
                                  Library<char, u16>(UTF7ToUnicode, 1),
                                  FromUnits(To, Widen, Out));
      break;
    case Source::Ucs2Le:
    case Source::Ucs2Be:
      Chain = MakeStep<char, u16>(new Ucs2ByteScanner,
                                  new Ucs2Runner(Chosen.From == Source::Ucs2Be),
                                  FromUnits(To, Widen, Out));
      break;
  }
  Chain->MakeSource();
}

Converter::~Converter() = default;

void Converter::Feed(const char* Data, std::size_t Count) {
  Chain->Put(Data, Count);
}

void Converter::Finish() { Chain->End(false); }

}  // namespace zenkode_tool
