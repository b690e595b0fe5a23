// What the layer knows of single characters: the command's own mappings
// (mappings.h, generated beside the library's tables) where the library's
// tables have a hole, and the writing of one character in each target.
#ifndef ZENKODE_TOOL_CHARACTERS_H
#define ZENKODE_TOOL_CHARACTERS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert.h"
#include "mappings.h"
#include "scan.h"

namespace zenkode_tool {

// Bit I of a set of bits held in 64-bit words.
inline bool Bit(const std::uint64_t* Set, std::size_t I) {
  return (Set[I >> 6] >> (I & 63)) & 1;
}

// The index of a double-byte Shift_JIS code in the tables (0 to 11279):
// 188 codes a lead byte.
inline std::size_t SjisIndex(u8 Lead, u8 Trail) {
  const std::size_t Row = Lead <= 0x9F ? Lead - 0x81u : Lead - 0xC1u;
  const std::size_t Column = Trail <= 0x7E ? Trail - 0x40u : Trail - 0x41u;
  return Row * 188 + Column;
}

// Shift_JIS as the command reads it: whether the code is assigned, and
// whether SjisToUnicode reads it as the command does.
inline bool SjisAssigned(std::size_t Index) {
  return Bit(mappings::SjisAssigned, Index);
}
inline bool SjisExact(std::size_t Index) {
  return Bit(mappings::SjisLibraryExact, Index);
}
// The character of an assigned code that SjisToUnicode reads otherwise.
Char SjisCharacter(std::uint16_t Code);

// Code page 932: whether it assigns the code, and its character where it
// differs from Shift_JIS's reading (false where it does not).
inline bool Cp932Assigned(std::size_t Index) {
  return Bit(mappings::Cp932Assigned, Index);
}
bool Cp932Differs(std::uint16_t Code, Char& C);

// The Shift_JIS code of row and cell (1 to 94 each) of JIS X 0213 plane 1
// (JIS X 0208 included) or plane 2; 0 for a row plane 2 does not use.
std::uint16_t JisToSjis(unsigned Row, unsigned Cell, int Plane);
// Whether a row of the second plane's bytes is a JIS X 0212 row (one that
// JIS X 0213 plane 2 does not use).
bool IsX0212Row(unsigned Row);
// The code point of JIS X 0212 row and cell (1 to 94 each), 0 for none.
std::uint32_t X0212CodePoint(unsigned Row, unsigned Cell);

// Unicode code points as UnicodeToSjis writes them: whether it writes the
// code point (in the BMP) as the command does.
inline bool UnicodeExact(std::uint32_t CodePoint) {
  return CodePoint < 0x10000 && Bit(mappings::UnicodeLibraryExact, CodePoint);
}
// Whether the code point can end a two-code-point character, and whether
// a pair is one.
inline bool IsPairMark(std::uint32_t CodePoint) {
  // The second code points of the two-code-point characters.
  return CodePoint == 0x309A || CodePoint == 0x0300 || CodePoint == 0x0301 ||
         CodePoint == 0x02E5 || CodePoint == 0x02E9;
}
bool IsPair(std::uint32_t First, std::uint32_t Second);
// Whether the code point can start a two-code-point character.
inline bool IsPairBase(std::uint32_t CodePoint) {
  switch (CodePoint) {
    case 0x304B:  // か, き, く, け, こ with the semi-voiced mark
    case 0x304D:
    case 0x304F:
    case 0x3051:
    case 0x3053:
    case 0x30AB:  // カ, キ, ク, ケ, コ, セ, ツ, ト with the semi-voiced mark
    case 0x30AD:
    case 0x30AF:
    case 0x30B1:
    case 0x30B3:
    case 0x30BB:
    case 0x30C4:
    case 0x30C8:
    case 0x31F7:  // small フ with the semi-voiced mark
    case 0x00E6:  // æ, ɔ, ʌ, ə, ɚ with a grave or an acute accent
    case 0x0254:
    case 0x028C:
    case 0x0259:
    case 0x025A:
    case 0x02E9:  // the tone letters ˩˥ and ˥˩
    case 0x02E5:
      return true;
    default:
      return false;
  }
}

// How the scanner of a Unicode source treats a code point under P: the
// library carries it, the layer writes it (Out), the layer widens it (a
// half-width katakana), or it may end a two-code-point character.
enum class Fate { Plain, Out, Widen, PairMark };
inline Fate Classify(const Policy& P, std::uint32_t CodePoint) {
  if (CodePoint < 0x80)
    return P.ControlsOut && IsShiftControl(CodePoint) ? Fate::Out : Fate::Plain;
  if (CodePoint > 0xFFFF) return Fate::Out;
  if (IsHalfWidthKanaCode(CodePoint))
    return P.WidenOut ? Fate::Widen : P.KanaOut ? Fate::Out : Fate::Plain;
  if (P.ThroughSjis) {
    if (IsPairMark(CodePoint)) return Fate::PairMark;
    return UnicodeExact(CodePoint) ? Fate::Plain : Fate::Out;
  }
  return Fate::Plain;
}

// Half-width katakana widened as the library widens them: the character
// for K (U+FF61 to U+FF9F) followed by Next (or 0), and how many of the
// two it took (a sound mark merges with the kana before it).
class Widener {
 public:
  Widener();
  Char Widen(std::uint32_t K, std::uint32_t Next, int& Used) const;

 private:
  Char Plain[63], Voiced[63], SemiVoiced[63];
};

// Appends C to Out in the target's bytes (UTF-16 and UCS-2 in the byte
// order of the target); false when the target cannot hold it.
bool WriteChar(Target To, const Char& C, std::string& Out);

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_CHARACTERS_H
