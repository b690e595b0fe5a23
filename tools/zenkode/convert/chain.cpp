// The chain of steps from the source to the target, its ends, and the
// converter that feeds it.
#include <cstring>
#include <string>

#include "characters.h"
#include "convert.h"
#include "scan.h"
#include "step.h"
#include "zenkode.h"

namespace zenkode_tool {

namespace {

// The end of the chain for byte targets: writes the text, and itself the
// characters the first step took out of it, or, where the target cannot
// hold one, a replacement (substituting) or nothing (Unwritable stops the
// conversion).
class ByteSink : public Receiver<char> {
 public:
  ByteSink(Output& Out, Target To, bool Substitute, Counter& Count)
      : Out(Out), To(To), Substitute(Substitute), Count(Count) {
    WriteChar(To, Char{IsUnicode(To) ? 0xFFFDu : 0x3013u, 0}, Replacement);
  }
  char* Space(std::size_t Size) override {
    Bytes.Reserve(Size, 0);
    return Bytes.data();
  }
  void Commit(std::size_t Size) override {
    if (Size == 0) return;
    if (Iso2022) Track(Bytes.data(), Size);
    Out.Write(Bytes.data(), Size);
  }
  void End(Mark M, const Char* C) override {
    // The library leaves its ISO-2022-JP text in the last set it
    // designated: every text ends in ASCII, as the encoding wants.
    if (Open) {
      Out.Write("\x1B(B", 3);
      Open = false;
    }
    if (M == Mark::Nul) Out.Write("", 1);
    if (M == Mark::Replace) Replace();
    if (M == Mark::Char) Write(*C);
  }

 protected:
  void Replace() {
    Out.Write(Replacement.data(), Replacement.size());
    ++Count.Count;
  }
  void Write(const Char& C) {
    Scratch.clear();
    if (WriteChar(To, C, Scratch)) {
      Out.Write(Scratch.data(), Scratch.size());
      return;
    }
    if (Substitute) return Replace();
    // Name the code point the target lacks.
    std::string Probe;
    if (C.Second != 0 && WriteChar(To, Char{C.First, 0}, Probe))
      throw Unwritable{C.Second};
    throw Unwritable{C.First};
  }

  // Whether the text written so far leaves a set other than ASCII in
  // force: its last escape sequence is not ESC ( B.
  void Track(const char* Text, std::size_t Size) {
    for (std::size_t I = Size; I-- > 0;)
      if (Text[I] == '\x1B') {
        Open = !(I + 2 < Size && Text[I + 1] == '(' && Text[I + 2] == 'B');
        return;
      }
  }

  Output& Out;
  Target To;
  bool Substitute;
  Counter& Count;
  bool Iso2022 = To == Target::Jis || To == Target::JisStrict ||
                 To == Target::JisCompatible;
  bool Open = false;
  std::string Replacement, Scratch;
  Units<char> Bytes;
};

// The end of the chain for UTF-16 and UCS-2: code units written in the
// target's byte order.
class UnitSink : public Receiver<u16> {
 public:
  UnitSink(Output& Out, Target To, bool Substitute, Counter& Count)
      : Bytes(Out, To, Substitute, Count), BigEndian(To == Target::Utf16Be) {}
  u16* Space(std::size_t Size) override {
    UnitsIn.Reserve(Size, 0);
    return UnitsIn.data();
  }
  void Commit(std::size_t Size) override {
    char* B = Bytes.Space(2 * Size);
    const u16* Data = UnitsIn.data();
    for (std::size_t I = 0; I < Size; ++I) {
      const char Low = static_cast<char>(Data[I] & 0xFF);
      const char High = static_cast<char>(Data[I] >> 8);
      B[2 * I] = BigEndian ? High : Low;
      B[2 * I + 1] = BigEndian ? Low : High;
    }
    Bytes.Commit(2 * Size);
  }
  void End(Mark M, const Char* C) override {
    if (M == Mark::Nul) Bytes.Put("\0", 2);
    if (M != Mark::Nul) Bytes.End(M, C);
  }

 private:
  ByteSink Bytes;
  bool BigEndian;
  Units<u16> UnitsIn;
};

template <typename In, typename Out>
std::unique_ptr<Receiver<In>> MakeStep(std::unique_ptr<Scanner<In>> Scan,
                                       Runner<In, Out>* Run,
                                       std::unique_ptr<Receiver<Out>> Next) {
  return std::make_unique<Step<In, Out>>(
      std::move(Scan), std::unique_ptr<Runner<In, Out>>(Run), std::move(Next));
}

template <typename In, typename Out>
LibraryRunner<In, Out>* Library(LibraryFunction<Out, In> Function,
                                std::size_t Growth, bool NoZeros = false) {
  return new LibraryRunner<In, Out>(Function, Growth, NoZeros);
}

struct Ends {
  const Settings& Chosen;
  Output& Out;
  Counter& Count;
  std::unique_ptr<Receiver<char>> Bytes() const {
    return std::make_unique<ByteSink>(Out, Chosen.To, Chosen.Substitute, Count);
  }
};

std::unique_ptr<Receiver<u16>> FromUnits(const Ends& E);

// The chain from Shift_JIS text to the target. Every library routine that
// reads Shift_JIS widens half-width katakana; to Shift_JIS the first step
// takes them out and the layer widens them.
std::unique_ptr<Receiver<char>> FromSjis(const Ends& E) {
  switch (E.Chosen.To) {
    case Target::Sjis:
      return E.Bytes();
    case Target::Euc:
      return MakeStep<char, char>(SjisScanner(false),
                                  Library<char, char>(SjisToEuc, 2), E.Bytes());
    case Target::Jis:
    case Target::JisStrict:
    case Target::JisCompatible:
      return MakeStep<char, char>(
          SjisScanner(true),
          Library<char, char>(E.Chosen.To == Target::Jis ? SjisToIso2022jp3
                              : E.Chosen.To == Target::JisStrict
                                  ? SjisToIso2022jp3Strict
                                  : SjisToIso2022jp3Compatible,
                              5),
          E.Bytes());
    default:
      return MakeStep<char, u16>(SjisScanner(false),
                                 Library<char, u16>(SjisToUnicode, 1),
                                 FromUnits(E));
  }
}

// The chain from UCS-2 text to the target.
std::unique_ptr<Receiver<u16>> FromUnits(const Ends& E) {
  switch (E.Chosen.To) {
    case Target::Utf8:
      return MakeStep<u16, char>(
          UnitScanner(0), Library<u16, char>(UnicodeToUTF8, 3), E.Bytes());
    case Target::Utf7:
    case Target::Utf7Strict: {
      const bool Strict = E.Chosen.To == Target::Utf7Strict;
      return MakeStep<u16, char>(
          UnitScanner(Strict ? 2 : 1),
          Library<u16, char>(Strict ? UnicodeToUTF7Strict : UnicodeToUTF7, 5),
          E.Bytes());
    }
    case Target::Utf16Le:
    case Target::Utf16Be:
    case Target::Ucs2:
      return std::make_unique<UnitSink>(E.Out, E.Chosen.To, E.Chosen.Substitute,
                                        E.Count);
    default:
      return MakeStep<u16, char>(
          UnitScanner(0), Library<u16, char>(UnicodeToSjis, 2), FromSjis(E));
  }
}

bool IsUnicodeSource(Source From) {
  return From == Source::Utf8 || From == Source::Utf7 ||
         From == Source::Utf16Le || From == Source::Utf16Be;
}

// What the first step takes out, for the source and the target.
Policy PolicyFor(Source From, const Settings& Chosen, const Widener* Widen) {
  const Target To = Chosen.To;
  Policy P;
  P.Widen = Widen;
  P.Cp932 = From == Source::Cp932;
  P.UnitsOut = IsUnicode(To);
  P.ControlsOut = (To == Target::Jis || To == Target::JisStrict ||
                   To == Target::JisCompatible) &&
                  From != Source::Jis;
  if (IsUnicodeSource(From)) {
    P.ThroughSjis = !IsUnicode(To);
    P.WidenOut = !Chosen.KeepKana && (IsUnicode(To) || To == Target::Sjis);
    // UnicodeToSjis keeps them; the routines after it widen them.
    P.KanaOut = Chosen.KeepKana && !IsUnicode(To) && To != Target::Sjis;
  } else {
    P.ThroughUnicode = IsUnicode(To);
    P.KanaOut = Chosen.KeepKana && To != Target::Sjis;
    // To Unicode too: a kana with a sound mark may widen into a code
    // SjisToUnicode does not read (ｸﾟ to ク゚).
    P.WidenOut = !Chosen.KeepKana && (To == Target::Sjis || IsUnicode(To));
  }
  return P;
}

std::unique_ptr<Scanner<char>> ScannerFor(Source From) {
  switch (From) {
    case Source::Sjis:
    case Source::Cp932:
      return SjisScanner(false);
    case Source::Euc:
      return EucScanner();
    case Source::Jis:
      return JisScanner();
    case Source::Utf8:
      return Utf8Scanner();
    case Source::Utf7:
      return Utf7Scanner();
    case Source::Utf16Le:
      return Utf16Scanner(false);
    case Source::Utf16Be:
      break;
  }
  return Utf16Scanner(true);
}

}  // namespace

const char* NameOf(Source From) {
  switch (From) {
    case Source::Sjis:
      return "Shift_JIS";
    case Source::Cp932:
      return "CP932";
    case Source::Euc:
      return "EUC-JP";
    case Source::Jis:
      return "ISO-2022-JP";
    case Source::Utf8:
      return "UTF-8";
    case Source::Utf7:
      return "UTF-7";
    case Source::Utf16Le:
      return "UTF-16LE";
    case Source::Utf16Be:
      break;
  }
  return "UTF-16BE";
}

const char* NameOf(Target To) {
  switch (To) {
    case Target::Sjis:
      return "Shift_JIS";
    case Target::Euc:
      return "EUC-JP";
    case Target::Jis:
      return "ISO-2022-JP-3";
    case Target::JisStrict:
      return "ISO-2022-JP-3 (strict)";
    case Target::JisCompatible:
      return "ISO-2022-JP-3 (compatible)";
    case Target::Utf8:
      return "UTF-8";
    case Target::Utf7:
      return "UTF-7";
    case Target::Utf7Strict:
      return "UTF-7 (strict)";
    case Target::Utf16Le:
      return "UTF-16LE";
    case Target::Utf16Be:
      return "UTF-16BE";
    case Target::Ucs2:
      break;
  }
  return "UCS-2";
}

bool IsUnicode(Target To) {
  return To == Target::Utf8 || To == Target::Utf7 || To == Target::Utf7Strict ||
         To == Target::Utf16Le || To == Target::Utf16Be || To == Target::Ucs2;
}

Converter::Converter(const Settings& S, Output& O)
    : Chosen(S), Out(O), Count(std::make_unique<Counter>()) {
  if (Chosen.Mark) {
    if (Chosen.To == Target::Utf8) Out.Write("\xEF\xBB\xBF", 3);
    if (Chosen.To == Target::Utf16Le || Chosen.To == Target::Ucs2)
      Out.Write("\xFF\xFE", 2);
    if (Chosen.To == Target::Utf16Be) Out.Write("\xFE\xFF", 2);
  }
  Pending = Chosen.From == Source::Utf8 || Chosen.From == Source::Utf16Le ||
            Chosen.From == Source::Utf16Be;
  if (!Pending) Build(Chosen.From, 0);
}

Converter::~Converter() = default;

void Converter::Build(Source From, std::size_t MarkLength) {
  const Ends E{Chosen, Out, *Count};
  // Widening by the layer (see Policy::WidenOut), and of the kana inside
  // a UTF-7 run it decodes itself.
  if (!Chosen.KeepKana) Widen = std::make_unique<Widener>();
  const Policy P = PolicyFor(From, Chosen, Widen.get());
  switch (From) {
    case Source::Sjis:
    case Source::Cp932:
      Chain = FromSjis(E);
      break;
    case Source::Euc:
      Chain = MakeStep<char, char>(
          EucScanner(), Library<char, char>(EucToSjis, 1), FromSjis(E));
      break;
    case Source::Jis:
      Chain = MakeStep<char, char>(
          JisScanner(), Library<char, char>(Iso2022jpToSjis, 1), FromSjis(E));
      break;
    case Source::Utf8:
      // To Shift_JIS in one step, whose result can be checked.
      if (!IsUnicode(Chosen.To))
        Chain = MakeStep<char, char>(Utf8Scanner(), new Utf8ToSjisRunner,
                                     FromSjis(E));
      else
        Chain = MakeStep<char, u16>(
            Utf8Scanner(), Library<char, u16>(UTF8ToUnicode, 1), FromUnits(E));
      break;
    case Source::Utf7:
      Chain = MakeStep<char, u16>(Utf7Scanner(),
                                  Library<char, u16>(UTF7ToUnicode, 1, true),
                                  FromUnits(E));
      break;
    case Source::Utf16Le:
    case Source::Utf16Be: {
      const bool BigEndian = From == Source::Utf16Be;
      Chain = MakeStep<char, u16>(Utf16Scanner(BigEndian),
                                  new Utf16Runner(BigEndian), FromUnits(E));
      break;
    }
  }
  const std::size_t Start = Chosen.Offset + MarkLength;
  // Shift_JIS to Shift_JIS: a step of its own checks the input.
  if (!Chain->MakeSource(Chosen.Substitute, Start, P)) {
    Chain = MakeStep<char, char>(SjisScanner(false), new CopyRunner,
                                 std::move(Chain));
    Chain->MakeSource(Chosen.Substitute, Start, P);
  }
}

// Whether the input opens with a byte-order mark, once enough of it is
// there: the mark is left out (and a UTF-16 mark says the byte order).
void Converter::Decide(bool Eof) {
  const bool Utf8 = Chosen.From == Source::Utf8;
  const std::size_t Needed = Utf8 ? 3 : 2;
  if (Head.size() < Needed && !Eof) return;
  const auto Opens = [&](const char* Mark, std::size_t Length) {
    return Head.size() >= Length && std::memcmp(Head.data(), Mark, Length) == 0;
  };
  Source From = Chosen.From;
  std::size_t MarkLength = 0;
  if (Utf8) {
    if (Opens("\xEF\xBB\xBF", 3)) MarkLength = 3;
  } else if (Opens("\xFF\xFE", 2)) {
    From = Source::Utf16Le;
    MarkLength = 2;
  } else if (Opens("\xFE\xFF", 2)) {
    From = Source::Utf16Be;
    MarkLength = 2;
  }
  Pending = false;
  Build(From, MarkLength);
  std::string Rest = Head.substr(MarkLength);
  Head.clear();
  if (!Rest.empty()) Chain->Put(Rest.data(), Rest.size());
}

void Converter::Feed(const char* Data, std::size_t Size) {
  if (Pending) {
    Head.append(Data, Size);
    return Decide(false);
  }
  Chain->Put(Data, Size);
}

char* Converter::Space(std::size_t Size) {
  if (Pending) {
    HeadSpace.resize(Size);
    return HeadSpace.data();
  }
  return Chain->Space(Size);
}

void Converter::Commit(std::size_t Size) {
  if (Pending) return Feed(HeadSpace.data(), Size);
  Chain->Commit(Size);
}

void Converter::Finish() {
  if (Pending) Decide(true);
  Chain->End(Mark::None);
}

std::size_t Converter::Substituted() const { return Count->Count; }

bool WellFormed(Source From, const char* Text, std::size_t Size,
                bool Complete) {
  const std::unique_ptr<Scanner<char>> Scan = ScannerFor(From);
  Policy P;
  P.Cp932 = From == Source::Cp932;
  Scan->Check(P);
  std::size_t I = 0;
  while (I < Size) {
    ScanResult R;
    Scan->Run(Text, I, Size, Complete, R);
    switch (R.Kind) {
      case Stop::Error:
        return false;
      case Stop::Nul:
        I = R.At + R.NulLength;
        break;
      case Stop::Special:
        for (const TakenOut& T : *R.Taken)
          if (T.Bad) return false;
        Scan->TakeCut();
        I = R.At + R.Length;
        break;
      case Stop::Skip:
        Scan->TakeCut();
        I = R.At + R.Length;
        break;
      case Stop::None:
        return true;
    }
  }
  return true;
}

}  // namespace zenkode_tool
