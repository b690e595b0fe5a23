/*
 * Writes one character in any target and finds the Shift_JIS code behind each code point.
 * WriteChar sends Unicode targets to direct encoders. For legacy targets, it looks up a Shift_JIS
 * code, through PairCode for a two-code-point character or SjisCodeOf otherwise, and hands it to
 * PutLegacy, which writes single bytes itself and passes double-byte codes to the library's
 * converters. Widener builds its three tables once, in its constructor, by running the library's
 * kana widening on each half-width kana, alone and with each sound mark; Widen only reads them.
 */
#include "characters.h"

#include <algorithm>
#include <iterator>

#include "mappings.h"
#include "zenkode.h"

namespace zenkode_tool {

namespace {

// Binary search, so Table must be sorted ascending by the key Of gives. With duplicate keys it
// returns the first match; with no match it returns nullptr.
template <typename Entry, std::size_t N, typename Key, typename KeyOf>
const Entry* Find(const Entry (&Table)[N], Key Wanted, KeyOf Of) {
  const Entry* At =
      std::lower_bound(std::begin(Table), std::end(Table), Wanted,
                       [&](const Entry& E, Key K) { return Of(E) < K; });
  return At != std::end(Table) && Of(*At) == Wanted ? At : nullptr;
}

// The Shift_JIS code the command writes for one code point; 0 for none.
std::uint16_t SjisCodeOf(std::uint32_t CodePoint) {
  if (CodePoint == 0) return 0;
  if (CodePoint < 0x80) return static_cast<std::uint16_t>(CodePoint);
  // Half-width katakana map one to one onto single bytes: U+FF61 gives 0xA1 and U+FF9F gives 0xDF.
  if (IsHalfWidthKanaCode(CodePoint))
    return static_cast<std::uint16_t>(CodePoint - 0xFF61 + 0xA1);
  if (UnicodeExact(CodePoint)) {
    // The library reads a zero-terminated text, so the unit is followed by 0.
    const u16 In[2] = {static_cast<u16>(CodePoint), 0};
    char Out[4];
    const int Count = UnicodeToSjis(Out, In, sizeof Out);
    // One byte is returned as is, and two bytes are packed lead-high: 0x82 then 0xA0 gives 0x82A0.
    // Any other count means no code.
    if (Count == 1) return static_cast<u8>(Out[0]);
    if (Count == 2)
      return static_cast<std::uint16_t>(static_cast<u8>(Out[0]) << 8 |
                                        static_cast<u8>(Out[1]));
    return 0;
  }
  // Code points the library does not write as the command does fall back to the command's own
  // table.
  const auto* E =
      Find(mappings::UnicodeExtra, CodePoint,
           [](const mappings::UnicodeChar& U) { return U.CodePoint; });
  return E != nullptr ? E->Code : 0;
}

std::uint16_t PairCode(std::uint32_t First, std::uint32_t Second) {
  // Linear scan of every pair. A result of 0 means no pair, so a pair's code is never 0.
  for (const mappings::PairChar& P : mappings::Pairs)
    if (P.First == First && P.Second == Second) return P.Code;
  return 0;
}

// Standard UTF-8. For example, U+3042 gives 0xE0|3, 0x80|0x01 and 0x80|0x02, which is E3 81 82.
void PutUtf8(std::uint32_t C, std::string& Out) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | C >> 6);
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | C >> 12);
    Out += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | C >> 18);
    Out += static_cast<char>(0x80 | (C >> 12 & 0x3F));
    Out += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// The UTF-16 code units of C, appended to Units; their number.
std::size_t PutUtf16(std::uint32_t C, u16* Units) {
  if (C < 0x10000) {
    Units[0] = static_cast<u16>(C);
    return 1;
  }
  // Surrogate pair: U+1F600 becomes 0xF600 after subtracting 0x10000. That gives D800|0x3D = D83D
  // and DC00|0x200 = DE00.
  C -= 0x10000;
  Units[0] = static_cast<u16>(0xD800 | C >> 10);
  Units[1] = static_cast<u16>(0xDC00 | (C & 0x3FF));
  return 2;
}

// Units must have room for four units: two code points, each possibly a surrogate pair.
std::size_t Utf16Of(const Char& C, u16* Units) {
  std::size_t Count = PutUtf16(C.First, Units);
  if (C.Second != 0) Count += PutUtf16(C.Second, Units + Count);
  return Count;
}

void PutUnits(const u16* Units, std::size_t Count, bool BigEndian,
              std::string& Out) {
  for (std::size_t I = 0; I < Count; ++I) {
    const char Low = static_cast<char>(Units[I] & 0xFF);
    const char High = static_cast<char>(Units[I] >> 8);
    Out += BigEndian ? High : Low;
    Out += BigEndian ? Low : High;
  }
}

using ByteFunction = int(ZENKODE_CALL*)(char*, const char*, unsigned int);

// Text must be zero-terminated. A zero or negative count from the library appends nothing.
void PutConverted(ByteFunction Function, const char* Text, std::string& Out) {
  char Bytes[32];
  const int Count = Function(Bytes, Text, sizeof Bytes);
  if (Count > 0) Out.append(Bytes, static_cast<std::size_t>(Count));
}

ByteFunction JisEncoder(Target To) {
  return To == Target::Jis         ? SjisToIso2022jp3
         : To == Target::JisStrict ? SjisToIso2022jp3Strict
                                   : SjisToIso2022jp3Compatible;
}

// One code point in a legacy target; false when it cannot hold it.
bool PutLegacy(Target To, std::uint32_t CodePoint, std::uint16_t Code,
               std::string& Out) {
  // Code 0 means no Shift_JIS code. Only EUC-JP then has a way out, the three-byte form 0x8F plus
  // the table's two bytes with the high bit set; for example, 0x2237 gives 8F A2 B7.
  if (Code == 0) {
    // EUC-JP also holds JIS X 0212.
    if (To != Target::Euc) return false;
    const auto* E =
        Find(mappings::X0212ByCodePoint, CodePoint,
             [](const mappings::X0212Char& X) { return X.CodePoint; });
    if (E == nullptr) return false;
    Out += '\x8F';
    Out += static_cast<char>((E->Code >> 8) | 0x80);
    Out += static_cast<char>((E->Code & 0xFF) | 0x80);
    return true;
  }
  if (Code < 0x80) {
    // ISO-2022-JP holds ESC, SO and SI only as its own escapes.
    if (IsShiftControl(Code) && To != Target::Sjis && To != Target::Euc)
      return false;
    Out += static_cast<char>(Code);
    return true;
  }
  if (Code < 0x100) {
    // A half-width katakana, kept as it is: the library would widen it.
    if (To == Target::Sjis) {
      Out += static_cast<char>(Code);
    } else if (To == Target::Euc) {
      Out += '\x8E';
      Out += static_cast<char>(Code);
    } else {
      // In ISO-2022-JP the kana set takes the byte minus 0x80. For example, 0xB1 becomes ESC ( I,
      // 0x31, ESC ( B, returning to ASCII at once.
      Out += "\x1B(I";
      Out += static_cast<char>(Code - 0x80);
      Out += "\x1B(B";
    }
    return true;
  }
  // The two code bytes are zero-terminated because PutConverted hands them to the library as a
  // text.
  const char Bytes[3] = {static_cast<char>(Code >> 8),
                         static_cast<char>(Code & 0xFF), 0};
  if (To == Target::Sjis)
    Out.append(Bytes, 2);
  else if (To == Target::Euc)
    PutConverted(SjisToEuc, Bytes, Out);
  else {
    // A text of its own, back in ASCII at its end.
    PutConverted(JisEncoder(To), Bytes, Out);
    Out += "\x1B(B";
  }
  return true;
}

}  // namespace

Char SjisCharacter(std::uint16_t Code) {
  const auto* E = Find(mappings::SjisExtra, Code,
                       [](const mappings::SjisChar& S) { return S.Code; });
  // When the code is not in the table, the Char is returned as default-constructed.
  Char C;
  if (E != nullptr) {
    C.First = E->First;
    C.Second = E->Second;
  }
  return C;
}

bool Cp932Differs(std::uint16_t Code, Char& C) {
  const auto* E = Find(mappings::Cp932Extra, Code,
                       [](const mappings::Cp932Char& S) { return S.Code; });
  if (E == nullptr) return false;
  C = Char{E->CodePoint, 0};
  return true;
}

std::uint16_t JisToSjis(unsigned Row, unsigned Cell, int Plane) {
  if (Plane == 1) {
    // Two rows share a lead byte. Rows 1 to 62 start at 0x81 and rows 63 and up at 0xE0, skipping
    // the 0xA0 to 0xDF kana range. For example, plane 1 row 4 cell 2 gives lead 0x82 and trail
    // 2+0x9E = 0xA0, which is 0x82A0.
    const unsigned Lead =
        Row <= 62 ? 0x81 + (Row - 1) / 2 : 0xE0 + (Row - 63) / 2;
    const unsigned Trail =
        Row % 2 == 1 ? Cell + 0x3F + (Cell >= 64 ? 1 : 0) : Cell + 0x9E;
    return static_cast<std::uint16_t>(Lead << 8 | Trail);
  }
  // Plane 2 uses only some rows; the others have no Shift_JIS code.
  if (IsX0212Row(Row)) return 0;
  return static_cast<std::uint16_t>(
      _jis2sjis((Row + 0x20) << 8 | (Cell + 0x20), 2));
}

bool IsX0212Row(unsigned Row) {
  // The listed rows, like those up to 77 not listed, are rows plane 2 uses; row 78 and above are
  // not X0212 rows.
  switch (Row) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
      return false;
    default:
      return Row < 78;
  }
}

std::uint32_t X0212CodePoint(unsigned Row, unsigned Cell) {
  // The lookup key is the row and cell as bytes offset by 0x20, so row 1 cell 1 is 0x2121.
  const std::uint16_t Code =
      static_cast<std::uint16_t>((Row + 0x20) << 8 | (Cell + 0x20));
  const auto* E = Find(mappings::X0212, Code,
                       [](const mappings::X0212Char& X) { return X.Code; });
  return E != nullptr ? E->CodePoint : 0;
}

bool IsPair(std::uint32_t First, std::uint32_t Second) {
  return PairCode(First, Second) != 0;
}

Widener::Widener() {
  // The library widens (X0201ToX0208Kana) into Shift_JIS codes; their
  // characters are read as the command reads Shift_JIS (a kana with the
  // semi-voiced mark may become one of the two-code-point characters).
  const auto Read = [](const char* Text, Char& C) {
    char Wide[8] = {};
    const int Count = X0201ToX0208Kana(Wide, Text, sizeof Wide);
    if (Count == 2) {
      const u8 Lead = static_cast<u8>(Wide[0]),
               Trail = static_cast<u8>(Wide[1]);
      if (SjisExact(SjisIndex(Lead, Trail))) {
        u16 Units[4] = {};
        SjisToUnicode(Units, Wide, 4);
        C = Char{Units[0], 0};
      } else {
        C = SjisCharacter(static_cast<std::uint16_t>(Lead << 8 | Trail));
      }
      return true;  // one character
    }
    return false;
  };
  // There are 63 kana, bytes 0xA1 to 0xDF. 0xDE is the voiced mark and 0xDF the semi-voiced mark.
  for (int K = 0; K < 63; ++K) {
    const char Kana = static_cast<char>(0xA1 + K);
    const char Alone[2] = {Kana, 0};
    Read(Alone, Plain[K]);
    const char WithVoiced[3] = {Kana, '\xDE', 0};
    // When the kana and its mark do not widen into one two-byte code, the entry is cleared, and
    // Widen falls back to Plain, taking only the kana.
    if (!Read(WithVoiced, Voiced[K])) Voiced[K] = Char{};
    const char WithSemi[3] = {Kana, '\xDF', 0};
    if (!Read(WithSemi, SemiVoiced[K])) SemiVoiced[K] = Char{};
  }
}

// K must lie in U+FF61 to U+FF9F, index 0 to 62. For example, U+FF76 followed by U+FF9E returns
// Voiced[21] with Used set to 2.
Char Widener::Widen(std::uint32_t K, std::uint32_t Next, int& Used) const {
  const std::size_t I = K - 0xFF61;
  Used = 1;
  if (Next == 0xFF9E && Voiced[I].First != 0) {
    Used = 2;
    return Voiced[I];
  }
  if (Next == 0xFF9F && SemiVoiced[I].First != 0) {
    Used = 2;
    return SemiVoiced[I];
  }
  return Plain[I];
}

bool WriteChar(Target To, const Char& C, std::string& Out) {
  u16 Units[4];
  switch (To) {
    case Target::Utf8:
      PutUtf8(C.First, Out);
      if (C.Second != 0) PutUtf8(C.Second, Out);
      return true;
    case Target::Utf16Le:
    case Target::Utf16Be:
      PutUnits(Units, Utf16Of(C, Units), To == Target::Utf16Be, Out);
      return true;
    case Target::Ucs2:
      // UCS-2 cannot hold anything beyond the BMP, since it has no surrogates.
      if (C.First > 0xFFFF || C.Second > 0xFFFF) return false;
      PutUnits(Units, Utf16Of(C, Units), false, Out);
      return true;
    case Target::Utf7:
    case Target::Utf7Strict: {
      // The buffer holds room for up to four units plus a zero terminator for the library.
      u16 Text[5] = {};
      Utf16Of(C, Text);
      char Bytes[32];
      const int Count =
          (To == Target::Utf7 ? UnicodeToUTF7 : UnicodeToUTF7Strict)(
              Bytes, Text, sizeof Bytes);
      if (Count > 0) Out.append(Bytes, static_cast<std::size_t>(Count));
      return true;
    }
    default:
      break;
  }
  if (C.Second != 0) {
    // A known pair has one code of its own and is written as that single code.
    if (const std::uint16_t Code = PairCode(C.First, C.Second))
      return PutLegacy(To, C.First, Code, Out);
    // Two characters (a widened kana and its sound mark): each its own.
    const std::size_t Had = Out.size();
    if (PutLegacy(To, C.First, SjisCodeOf(C.First), Out) &&
        PutLegacy(To, C.Second, SjisCodeOf(C.Second), Out))
      return true;
    // If either half fails, Out is cut back to its earlier size so no half-written pair stays.
    Out.resize(Had);
    return false;
  }
  return PutLegacy(To, C.First, SjisCodeOf(C.First), Out);
}

}  // namespace zenkode_tool
