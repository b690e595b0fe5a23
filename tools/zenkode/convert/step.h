// The steps of a conversion: each holds the text that cannot be converted
// yet, converts it up to the last place to cut whenever text arrives
// (through one of the library's routines), and hands the result on to the
// next step; the last step writes the output.
#ifndef ZENKODE_TOOL_STEP_H
#define ZENKODE_TOOL_STEP_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "convert.h"
#include "scan.h"
#include "units.h"
#include "zenkode.h"

namespace zenkode_tool {

// A piece larger than this without a place to cut is refused: the library
// counts in 32 bits, and the command promises bounded memory.
constexpr std::size_t MaxPiece = std::size_t{256} << 20;

// The characters replaced so far.
class Counter {
 public:
  std::size_t Count = 0;
};

// What ends a text: the end of the input, a NUL of the input (the output
// gets one too), an ill-formed character left out (the output gets a
// replacement character), or a character the layer writes itself.
enum class Mark { None, Nul, Replace, Char };

// The end of the chain cannot write a character: the first step says
// where it was.
struct Unwritable {
  std::uint32_t CodePoint;
};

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
  // The text has ended at M (Mark::Char: C follows it).
  virtual void End(Mark M, const Char* C = nullptr) = 0;
  // Makes this step the first of the chain, the one that reads the input,
  // checks it and finds its NULs: it substitutes or not, takes out what P
  // says, and its first byte is at Offset in the file. False for a step
  // that cannot be first.
  virtual bool MakeSource(bool Substitute, std::size_t Offset,
                          const Policy& P) {
    (void)Substitute;
    (void)Offset;
    (void)P;
    return false;
  }
};

// Whether what a routine made of a piece may go on (see
// Scanner::Accepts).
template <typename Out>
class Check {
 public:
  virtual bool operator()(const Out* Output, std::size_t Count) const = 0;
};

template <typename In, typename Out>
class Runner {
 public:
  virtual ~Runner() = default;
  // Converts Text[0, Length) (with a 0 unit at Length) and passes the
  // result on, if Accept takes it: false when it did not.
  virtual bool Run(const In* Text, std::size_t Length, Receiver<Out>& Next,
                   const Check<Out>& Accept) = 0;
};

template <typename Out, typename In>
using LibraryFunction = int(ZENKODE_CALL*)(Out*, const In*, unsigned int);

// One of the library's string converters: straight into a buffer that is
// large enough for any input of that length, measuring only when the
// buffer turns out too small after all.
//
// NoZeros: 0 units in the output become U+FFFD, so that the next step does
// not end its text (UTF7ToUnicode's answer to a NUL inside a run).
template <typename In, typename Out>
class LibraryRunner : public Runner<In, Out> {
 public:
  LibraryRunner(LibraryFunction<Out, In> Function, std::size_t Growth,
                bool NoZeros = false)
      : Function(Function), Growth(Growth), NoZeros(NoZeros) {}
  bool Run(const In* Text, std::size_t Length, Receiver<Out>& Next,
           const Check<Out>& Accept) override {
    // The library's bound on its output (zenkode.h): converted in one pass
    // straight into the next step's text.
    std::size_t Room = Length * Growth + 8;
    Out* Into = Next.Space(Room);
    int Count = Function(Into, Text, Capacity(Room));
    if (Count < 0) {
      const int Needed = Function(nullptr, Text, 0);
      if (Needed < 0)
        throw ConversionError(ConversionError::IllFormed, 0,
                              "refused by the decoder");
      Room = static_cast<std::size_t>(Needed) + 1;
      Into = Next.Space(Room);
      Count = Function(Into, Text, Capacity(Room));
      if (Count < 0)
        throw ConversionError(ConversionError::IllFormed, 0,
                              "conversion failed");
    }
    if (NoZeros)
      std::replace(Into, Into + Count, Out(0), static_cast<Out>(0xFFFD));
    if (!Accept(Into, static_cast<std::size_t>(Count))) return false;
    Next.Commit(static_cast<std::size_t>(Count));
    return true;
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
  bool Run(const char* Text, std::size_t Length, Receiver<char>& Next,
           const Check<char>&) override {
    Next.Put(Text, Length);
    return true;
  }
};

// UTF-16 bytes to code units.
class Utf16Runner : public Runner<char, u16> {
 public:
  explicit Utf16Runner(bool BigEndian) : BigEndian(BigEndian) {}
  bool Run(const char* Text, std::size_t Length, Receiver<u16>& Next,
           const Check<u16>&) override {
    const u8* T = reinterpret_cast<const u8*>(Text);
    const std::size_t Count = Length / 2;
    u16* Units = Next.Space(Count);
    for (std::size_t I = 0; I < Count; ++I) {
      const u8 First = T[2 * I], Second = T[2 * I + 1];
      Units[I] = static_cast<u16>(BigEndian ? First << 8 | Second
                                            : Second << 8 | First);
    }
    Next.Commit(Count);
    return true;
  }

 private:
  bool BigEndian;
};

// UTF-8 to Shift_JIS in one step, through UCS-2 of its own: the result can
// then be checked against the UTF-8 it came from.
class Utf8ToSjisRunner : public Runner<char, char> {
 public:
  bool Run(const char* Text, std::size_t Length, Receiver<char>& Next,
           const Check<char>& Accept) override {
    Wide.Reserve(Length + 8, 0);
    const int Count = UTF8ToUnicode(Wide.data(), Text, Capacity(Length + 8));
    if (Count < 0)
      throw ConversionError(ConversionError::IllFormed, 0, "conversion failed");
    Wide.data()[Count] = 0;
    return Sjis.Run(Wide.data(), static_cast<std::size_t>(Count), Next, Accept);
  }

 private:
  static unsigned int Capacity(std::size_t Room) {
    return static_cast<unsigned int>(std::min<std::size_t>(Room, UINT_MAX));
  }
  Units<u16> Wide;
  LibraryRunner<u16, char> Sjis{UnicodeToSjis, 2};
};

// The name a message gives a code point: "U+00E9".
inline std::string CodePointName(std::uint32_t CodePoint) {
  char Name[16];
  std::snprintf(Name, sizeof Name, "U+%04X", static_cast<unsigned>(CodePoint));
  return Name;
}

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

  bool MakeSource(bool Substituting, std::size_t Start,
                  const Policy& P) override {
    Source = true;
    Substitute = Substituting;
    Offset = Start;
    Scan->Check(P);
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

  void End(Mark M, const Char* C) override {
    Process(true);
    Dropping = false;
    Clear();
    Scan->Reset();
    Next->End(M, C);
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
        if (!Substitute) {
          // What comes before the character goes out, as iconv writes it.
          if (!Convert(R.At)) continue;
          Next->End(Mark::None);
          Refused(R);
        }
        // The text before the character and the text after it go in as two
        // texts, the decoder's state carried over as at a cut.
        if (!Convert(R.At)) continue;
        Scan->TakeCut();
        Discard(R.At + R.Length);
        Next->End(Mark::Replace);
        continue;
      }
      if (R.Kind == Stop::Special || R.Kind == Stop::Skip) {
        if (!Convert(R.At)) continue;
        Scan->TakeCut();
        if (R.Kind == Stop::Special) TakenOut(*R.Taken);
        Discard(R.At + R.Length);
        continue;
      }
      if (R.Kind == Stop::Nul) {
        if (!Convert(R.At)) continue;
        if (Source) {
          // A NUL is a character of the input like any other: the decoder's
          // state goes on after it (an ISO-2022-JP set stays in force).
          Scan->TakeCut();
          Discard(R.At + R.NulLength);
          Next->End(Mark::Nul);
        } else {
          Discard(R.At);
          Dropping = true;
        }
        continue;
      }
      if (Eof) {
        if (!Convert(Length)) continue;
        return Discard(Length);
      }
      if (Cut != None && Cut > 0) {
        if (!Convert(Cut)) continue;
        Discard(Cut);
        Scan->TakeCut();
      } else if (Length > MaxPiece) {
        throw ConversionError(
            ConversionError::TooLong, Offset,
            "no place to cut the text within " + std::to_string(MaxPiece) +
                " units after byte " + std::to_string(Offset));
      }
      return;
    }
  }

  // Hands the characters a scan took out to the end of the chain, which
  // writes them; one it cannot write stops the conversion here, where the
  // character is in the input.
  void TakenOut(const std::vector<TakenOut>& Taken) {
    std::vector<Out> Plain;
    const auto PutPlain = [&] {
      if (!Plain.empty()) Next->Put(Plain.data(), Plain.size());
      Plain.clear();
    };
    for (const zenkode_tool::TakenOut& T : Taken) {
      // Text for a step that reads UCS-2; a step that reads bytes gets it
      // written by the layer.
      if constexpr (std::is_same<Out, u16>::value) {
        if (T.Plain) {
          Plain.push_back(static_cast<Out>(T.What.First));
          continue;
        }
      }
      PutPlain();
      const std::size_t Position = Offset + T.At;
      if (T.Bad) {
        if (!Substitute) {
          PutPlain();
          Next->End(Mark::None);
          throw Error(ConversionError::IllFormed, Position,
                      T.Why != nullptr
                          ? T.Why
                          : "a UTF-16 code unit that stands for no character");
        }
        Next->End(Mark::Replace);
        continue;
      }
      if (T.What.First == 0) {
        Next->End(Mark::Nul);
        continue;
      }
      try {
        Next->End(Mark::Char, &T.What);
      } catch (const Unwritable& U) {
        ConversionError E(ConversionError::Unmappable, Position,
                          "cannot convert " + CodePointName(U.CodePoint) +
                              " at position " + std::to_string(Position));
        E.CodePoint = U.CodePoint;
        throw E;
      }
    }
    PutPlain();
  }

  static ConversionError Error(ConversionError::Kind What, std::size_t Position,
                               const std::string& Why) {
    ConversionError E(What, Position,
                      "illegal input sequence at position " +
                          std::to_string(Position) + " (" + Why + ")");
    E.Why = Why;
    return E;
  }

  // The error for an ill-formed character, iconv's words with the bytes.
  [[noreturn]] void Refused(const ScanResult& R) {
    std::string Bytes;
    for (std::size_t K = 0; K < R.Length && K < 6; ++K) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "%s%02X", K == 0 ? "" : " ",
                    static_cast<unsigned>(Text()[R.At + K]) & 0xFF);
      Bytes += Hex;
    }
    ConversionError E(ConversionError::IllFormed, Offset + R.At,
                      "illegal input sequence at position " +
                          std::to_string(Offset + R.At) + " (" + Bytes + ": " +
                          R.Error + ")");
    E.Bytes = Bytes;
    E.Why = R.Error;
    throw E;
  }

  // Converts Text()[0, Count) with the prefix of its starting state; false
  // when the scanner does not accept what the routine made of it (nothing
  // went on then).
  bool TryConvert(std::size_t Count) {
    In PrefixUnits[Head];
    const std::size_t Extra = Scan->Prefix(PrefixUnits);
    if (Count == 0) return true;
    std::copy(PrefixUnits, PrefixUnits + Extra, Text() - Extra);
    const In Saved = Text()[Count];
    Text()[Count] = 0;
    struct Accepting : Check<Out> {
      const Scanner<In>& Scan;
      const In* Piece;
      std::size_t Length;
      Accepting(const Scanner<In>& Scan, const In* Piece, std::size_t Length)
          : Scan(Scan), Piece(Piece), Length(Length) {}
      bool operator()(const Out* Output, std::size_t Units) const override {
        return Scan.Accepts(Piece, Length, Output, Units);
      }
    } Accept(*Scan, Text(), Count);
    const bool Done = Run->Run(Text() - Extra, Count + Extra, *Next, Accept);
    Text()[Count] = Saved;
    return Done;
  }

  // Converts Text()[0, Count); when the scanner does not accept the
  // result, scans the text again closely up to Count and says so (false):
  // the caller then goes back to scanning.
  bool Convert(std::size_t Count) {
    if (TryConvert(Count)) return true;
    if (Count <= CarefulUntil)
      throw std::logic_error("a closely scanned piece was not accepted");
    CarefulUntil = Count;
    Scan->Careful(Count);
    Scan->Rewind();
    Scanned = 0;
    Cut = None;
    return false;
  }

  void Discard(std::size_t Count) {
    if (Count < Length) std::copy(Text() + Count, Text() + Length, Text());
    Length -= Count;
    Offset += Count;
    Scanned = Scanned > Count ? Scanned - Count : 0;
    CarefulUntil = CarefulUntil > Count ? CarefulUntil - Count : 0;
    Cut = None;
    Scan->Shift(Count);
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
  // The text before this was scanned closely after a piece of it was not
  // accepted.
  std::size_t CarefulUntil = 0;
  bool Source = false;
  bool Substitute = false;
  bool Dropping = false;
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_STEP_H
