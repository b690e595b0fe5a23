// Detecting the encoding of a text from its first bytes.
//
// Whatever detection takes a text for, the conversion reads it in that
// encoding, so a wrong guess is other text written with status 0. Every
// step below therefore takes an encoding only on evidence that text in
// other encodings hardly ever shows, and a text that two encodings read
// equally well is refused with both named, for the user to choose with -f.
// Every "is it well-formed in X" question goes to WellFormed, which makes
// the checks the conversion makes: a text is never detected as an encoding
// it then fails to convert from for being ill-formed in it.
//
// In order:
//   - a byte-order mark;
//   - UTF-16 without one, when its NULs show it plainly;
//   - NULs in any other text: binary;
//   - 7-bit text: ISO-2022-JP by its designations, UTF-7 by its signature
//     or by Japanese text in its '+' runs, else ASCII, which every target
//     takes as it is;
//   - UTF-8 with at least one multi-byte sequence: its structure makes a
//     chance match of Shift_JIS or EUC-JP text unlikely;
//   - Shift_JIS and EUC-JP, by well-formedness and, for a long text that
//     both read, the library's statistics.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "convert.h"
#include "scan.h"
#include "zenkode.h"

namespace zenkode_tool {

namespace {

using Byte = unsigned char;

Detected Found(Source From, const char* Name, std::size_t MarkLength = 0) {
  Detected D;
  D.From = From;
  D.Name = Name;
  D.MarkLength = MarkLength;
  return D;
}

Detected Refused(const char* Name, std::vector<Source> Candidates = {}) {
  Detected D;
  D.Result = Detected::Undecided;
  D.Name = Name;
  D.Candidates = std::move(Candidates);
  return D;
}

bool StartsWith(const Byte* Text, std::size_t Size, const char* Prefix) {
  const std::size_t Length = std::strlen(Prefix);
  return Size >= Length && std::memcmp(Text, Prefix, Length) == 0;
}

// --- UTF-16 without a byte-order mark ---------------------------------------

// Fewer units than this are too few to show a pattern: "日本" in UTF-16LE
// is four bytes that Shift_JIS reads as well.
constexpr std::size_t kUtf16MinUnits = 8;
// The text is looked at in this many stretches; the narrow units must turn
// up in half of them at least, so that a few NULs in one place (a header, a
// table of numbers) do not make a text UTF-16, while a line that opens with
// Japanese text and ends in ASCII still shows itself.
constexpr std::size_t kUtf16Stretches = 8;
constexpr std::size_t kUtf16StretchesNeeded = 4;

// A C0 control that text holds: tab, line breaks, escape.
bool IsTextControl(Byte C) { return (C >= '\t' && C <= '\r') || C == 0x1B; }

// Whether Text shows UTF-16 with its high bytes first (big-endian) or
// second (little-endian) plainly: its NULs are the high bytes of ASCII and
// Latin-1 characters (narrow units), found over much of the text, and NULs
// in the other place (the low byte of U+3000, U+4E00 and the like, which
// Japanese text has too) are at most half as many. A U+0000 unit, or a narrow
// unit that is a control no text holds, is binary data.
// Whether Text, of an even length, reads in UTF-16 as nothing but kana,
// kanji, Japanese punctuation and full-width forms.
bool JapaneseUtf16(const Byte* Text, std::size_t Size, bool BigEndian) {
  if (Size == 0 || Size % 2 != 0) return false;
  for (std::size_t I = 0; I < Size; I += 2) {
    const unsigned U =
        BigEndian ? Text[I] << 8 | Text[I + 1] : Text[I + 1] << 8 | Text[I];
    const bool Japanese =
        (U >= 0x3000 && U <= 0x30FF) || (U >= 0x3400 && U <= 0x4DBF) ||
        (U >= 0x4E00 && U <= 0x9FFF) || (U >= 0xFF00 && U <= 0xFFEF);
    if (!Japanese) return false;
  }
  return true;
}

// Whether a text read as Shift_JIS (or EUC-JP) holds an ASCII character
// (not the second byte of a pair).
bool HasAscii(const Byte* Text, std::size_t Size, bool Sjis) {
  for (std::size_t I = 0; I < Size;) {
    if (Text[I] < 0x80) return true;
    const bool Lead = Sjis ? (Text[I] >= 0x81 && Text[I] <= 0x9F) ||
                                 (Text[I] >= 0xE0 && Text[I] <= 0xFC)
                           : Text[I] >= 0xA1 || Text[I] == 0x8E;
    I += Lead ? 2 : Sjis ? 1 : Text[I] == 0x8F ? 3 : 1;
  }
  return false;
}

bool PlainUtf16(const Byte* Text, std::size_t Size, bool BigEndian) {
  const std::size_t Units = Size / 2;
  if (Units < kUtf16MinUnits) return false;
  const std::size_t High = BigEndian ? 0 : 1;
  std::size_t Narrow = 0, Round = 0;
  bool Seen[kUtf16Stretches] = {};
  for (std::size_t I = 0; I < Units; ++I) {
    const Byte Hi = Text[2 * I + High], Lo = Text[2 * I + (1 - High)];
    if (Hi == 0) {
      if (Lo == 0 || (Lo < 0x20 && !IsTextControl(Lo)) ||
          (Lo >= 0x7F && Lo < 0xA0))
        return false;
      ++Narrow;
      Seen[I * kUtf16Stretches / Units] = true;
    } else if (Lo == 0) {
      ++Round;
    }
  }
  const auto Stretches = std::count(Seen, Seen + kUtf16Stretches, true);
  return Round * 2 <= Narrow &&
         static_cast<std::size_t>(Stretches) >= kUtf16StretchesNeeded;
}

// --- 7-bit text -------------------------------------------------------------

// Whether Text holds a designation of ISO-2022-JP or one of its extensions:
// JIS X 0208 (ESC $ @, ESC $ B), JIS X 0213 (ESC $ ( O, P, Q), JIS X 0212
// (ESC $ ( D), ASCII, JIS X 0201 Roman and katakana (ESC ( B, J, I).
bool HasDesignation(const Byte* Text, std::size_t Size) {
  static constexpr const char* kDesignations[] = {
      "$@", "$B", "$(O", "$(P", "$(Q", "$(D", "(B", "(J", "(I"};
  const Byte* const End = Text + Size;
  for (const Byte* At = Text; At < End; ++At) {
    At = static_cast<const Byte*>(
        std::memchr(At, 0x1B, static_cast<std::size_t>(End - At)));
    if (At == nullptr) return false;
    for (const char* Designation : kDesignations)
      if (StartsWith(At + 1, static_cast<std::size_t>(End - At - 1),
                     Designation))
        return true;
  }
  return false;
}

// U+FEFF in UTF-7: "+/v" and a fourth character that holds its last two
// bits (zero) and the first four of what follows.
bool HasUtf7Signature(const Byte* Text, std::size_t Size) {
  return StartsWith(Text, Size, "+/v8") || StartsWith(Text, Size, "+/v9") ||
         StartsWith(Text, Size, "+/v+") || StartsWith(Text, Size, "+/v/");
}

// How much the '+' runs of a 7-bit text look like Japanese text in UTF-7.
//
// ASCII text has its own '+' runs: "C++", "a+b", "rock+roll", "1 + 1". A
// UTF-7 encoder writes '+' as "+-" and ends every run on a whole code unit
// with its spare bits zero, so most of them are not UTF-7 at all. The rest
// (a word of 3, 6 or 8 letters after a '+', say) decode to code units
// spread over the whole range, where Japanese text is made of a few
// blocks. Evidence adds up, in bits, how unlikely the runs are as chance:
// a unit of kana, Japanese punctuation or the full-width forms (512 of the
// 65536 units) counts 7, a kanji that Shift_JIS holds (about 10000) counts
// 3, each zero spare bit 1.
struct Utf7Runs {
  // Every run ends as an encoder ends it.
  bool Encoded = true;
  // Units of Japanese text, and units that are neither that, ASCII nor a
  // symbol of JIS X 0208 or JIS X 0213.
  std::size_t Japanese = 0, Foreign = 0;
  int Evidence = 0;

  void Weigh(std::uint32_t CodePoint) {
    if (CodePoint < 0x80) return;
    if ((CodePoint >= 0x3000 && CodePoint <= 0x30FF) ||
        (CodePoint >= 0xFF00 && CodePoint <= 0xFFEF)) {
      ++Japanese;
      Evidence += 7;
      return;
    }
    if (CodePoint >= 0x20000 && CodePoint <= 0x2FFFF) {
      // Plane 2 of JIS X 0213 reaches here; the library reads no
      // character outside the BMP to tell which.
      ++Japanese;
      Evidence += 3;
      return;
    }
    const unsigned int Code =
        CodePoint <= 0xFFFF ? _unicode2sjis(CodePoint) : 0;
    const int Class = Code > 0xFF ? _isszenkode(Code) : 0;
    if ((Class & (SJC_X0208_KANJI1 | SJC_X0208_KANJI2 | SJC_X0213_KANJI3 |
                  SJC_X0213_KANJI4)) != 0) {
      ++Japanese;
      Evidence += 3;
    } else if (Class == 0) {
      ++Foreign;
    }
  }

  bool LookJapanese() const {
    // Japanese text in UTF-7 may hold a symbol from elsewhere (a Latin
    // letter, a dingbat), but chance units are mostly foreign.
    return Encoded && Japanese > 0 && Japanese >= 4 * Foreign && Evidence >= 8;
  }
};

Utf7Runs ReadRuns(const Byte* Text, std::size_t Size, bool Complete) {
  Utf7Runs Runs;
  const Byte* const End = Text + Size;
  const Byte* At = Text;
  while (At < End) {
    At = static_cast<const Byte*>(
        std::memchr(At, '+', static_cast<std::size_t>(End - At)));
    if (At == nullptr) break;
    ++At;
    if (At < End && *At == '-') {  // "+-": a plus sign
      ++At;
      continue;
    }
    const Byte* const Start = At;
    std::uint32_t Bits = 0;  // the last Count bits not yet in a unit
    int Count = 0;
    std::uint32_t High = 0;  // a high surrogate waiting for its pair
    for (int Value; At < End && (Value = Base64Value(*At)) >= 0; ++At) {
      Bits = (Bits << 6 | static_cast<std::uint32_t>(Value)) & 0x3FFFFF;
      Count += 6;
      if (Count < 16) continue;
      Count -= 16;
      const std::uint32_t Unit = Bits >> Count & 0xFFFF;
      if (High != 0 && Unit >= 0xDC00 && Unit <= 0xDFFF) {
        Runs.Weigh(0x10000 + ((High - 0xD800) << 10) + (Unit - 0xDC00));
        High = 0;
        continue;
      }
      if (High != 0) ++Runs.Foreign;  // a lone high surrogate
      High = Unit >= 0xD800 && Unit <= 0xDBFF ? Unit : 0;
      if (High == 0) Runs.Weigh(Unit);
    }
    if (At == End && !Complete) break;  // the sample ends inside the run
    if (High != 0) ++Runs.Foreign;
    const std::uint32_t Spare = Bits & ((1u << Count) - 1);
    if (At == Start || Count >= 6 || Spare != 0)
      Runs.Encoded = false;
    else
      Runs.Evidence += Count;
  }
  return Runs;
}

// --- Shift_JIS and EUC-JP ---------------------------------------------------

// Below this many bytes above 0x7F, a text that Shift_JIS and EUC-JP both
// read is refused. Such a text is made of the bytes both encodings use
// (EUC-JP's kana and kanji read as Shift_JIS half-width katakana and
// pairs), and only the library's counts of likely pairs tell the readings
// apart. Under 16 two-byte characters (a word, a name, a line of kana)
// those counts rest on a handful of pairs and follow the characters the
// text happens to hold: "日本" in EUC-JP is a kana, a kanji and a kana in
// Shift_JIS. A wrong verdict converts without an error into other text, so
// a short text is left to the user.
constexpr std::size_t kLongHighBytes = 32;

int KanjiCodeType(const char* Sample, std::size_t Size) {
  // The library may look two bytes past the length, up to a NUL.
  std::vector<char> Text(Sample, Sample + Size);
  Text.resize(Size + 2, 0);
  return GetKanjiCodeType(
      Text.data(), static_cast<int>(std::min<std::size_t>(Size, INT_MAX)));
}

}  // namespace

Detected Detect(const char* Sample, std::size_t Size, bool Complete) {
  if (Size == 0) return Found(Source::Utf8, "ASCII");
  const Byte* const Text = reinterpret_cast<const Byte*>(Sample);

  if (StartsWith(Text, Size, "\xEF\xBB\xBF"))
    return Found(Source::Utf8, "UTF-8 (BOM)", 3);
  if (StartsWith(Text, Size, "\xFF\xFE"))
    return Found(Source::Utf16Le, "UTF-16LE (BOM)", 2);
  if (StartsWith(Text, Size, "\xFE\xFF"))
    return Found(Source::Utf16Be, "UTF-16BE (BOM)", 2);

  if (PlainUtf16(Text, Size, false) &&
      WellFormed(Source::Utf16Le, Sample, Size, Complete))
    return Found(Source::Utf16Le, "UTF-16LE");
  if (PlainUtf16(Text, Size, true) &&
      WellFormed(Source::Utf16Be, Sample, Size, Complete))
    return Found(Source::Utf16Be, "UTF-16BE");

  // No 8-bit encoding puts a NUL in text: this is binary data or UTF-16
  // too short or too odd to show itself, and any reading of it as 8-bit
  // text would write out NULs that were no part of the text. (The library's
  // statistics call a text binary for its NULs alone, so a text without
  // them that no encoding reads is "unknown".)
  if (std::memchr(Sample, 0, Size) != nullptr) return Refused("binary");

  const std::size_t HighBytes = static_cast<std::size_t>(
      std::count_if(Text, Text + Size, [](Byte B) { return B >= 0x80; }));
  if (HighBytes == 0) {
    if (std::memchr(Sample, 0x1B, Size) != nullptr) {
      if (HasDesignation(Text, Size) &&
          WellFormed(Source::Jis, Sample, Size, Complete))
        return Found(Source::Jis, "ISO-2022-JP");
      // Other escape sequences (a terminal's colours) in ASCII text.
      return Found(Source::Utf8, "ASCII");
    }
    if (HasUtf7Signature(Text, Size) &&
        WellFormed(Source::Utf7, Sample, Size, Complete))
      return Found(Source::Utf7, "UTF-7 (BOM)");
    if (std::memchr(Sample, '+', Size) != nullptr &&
        ReadRuns(Text, Size, Complete).LookJapanese() &&
        WellFormed(Source::Utf7, Sample, Size, Complete))
      return Found(Source::Utf7, "UTF-7");
    return Found(Source::Utf8, "ASCII");
  }

  if (WellFormed(Source::Utf8, Sample, Size, Complete))
    return Found(Source::Utf8, "UTF-8");

  const bool Sjis = WellFormed(Source::Sjis, Sample, Size, Complete);
  const bool Euc = WellFormed(Source::Euc, Sample, Size, Complete);
  // A short text without NULs may still be UTF-16 without a mark: "日本"
  // is 65E5 672C, which Shift_JIS reads as "蘰,g". When all its units
  // read as Japanese text and the 8-bit reading mixes in ASCII, as the
  // bytes of UTF-16 kana and kanji read as Shift_JIS or EUC-JP do, UTF-16
  // is one more encoding the text could be.
  if (HighBytes < kLongHighBytes && Complete &&
      ((Sjis && HasAscii(Text, Size, true)) ||
       (Euc && HasAscii(Text, Size, false)))) {
    std::vector<Source> Could;
    if (Sjis) Could.push_back(Source::Sjis);
    if (Euc) Could.push_back(Source::Euc);
    if (JapaneseUtf16(Text, Size, false)) Could.push_back(Source::Utf16Le);
    if (JapaneseUtf16(Text, Size, true)) Could.push_back(Source::Utf16Be);
    if (Could.size() > 1) return Refused("ambiguous", std::move(Could));
  }
  if (Sjis && !Euc) return Found(Source::Sjis, "Shift_JIS");
  if (Euc && !Sjis) return Found(Source::Euc, "EUC-JP");
  if (!Sjis && !Euc) return Refused("unknown");
  if (HighBytes >= kLongHighBytes) {
    switch (KanjiCodeType(Sample, Size)) {
      case KC_SJIS:
        return Found(Source::Sjis, "Shift_JIS");
      case KC_EUC:
        return Found(Source::Euc, "EUC-JP");
      default:
        break;
    }
  }
  return Refused("ambiguous", {Source::Sjis, Source::Euc});
}

}  // namespace zenkode_tool
