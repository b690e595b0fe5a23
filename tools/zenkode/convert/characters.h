// What the layer knows of single characters: the command's own mappings
// (mappings.h, generated beside the library's tables) where the library's
// tables have a hole, and the writing of one character in each target.
#ifndef ZENKODE_TOOL_CHARACTERS_H
#define ZENKODE_TOOL_CHARACTERS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert.h"
#include "scan.h"

namespace zenkode_tool {

// The index of a double-byte Shift_JIS code in the tables (0 to 11279):
// 188 codes a lead byte.
inline std::size_t SjisIndex(u8 Lead, u8 Trail) {
  const std::size_t Row = Lead <= 0x9F ? Lead - 0x81u : Lead - 0xC1u;
  const std::size_t Column = Trail <= 0x7E ? Trail - 0x40u : Trail - 0x41u;
  return Row * 188 + Column;
}

// Shift_JIS as the command reads it: whether the code is assigned, and
// whether SjisToUnicode reads it as the command does.
bool SjisAssigned(std::size_t Index);
bool SjisExact(std::size_t Index);
// The character of an assigned code that SjisToUnicode reads otherwise.
Char SjisCharacter(std::uint16_t Code);

// Code page 932: whether it assigns the code, and its character where it
// differs from Shift_JIS's reading (false where it does not).
bool Cp932Assigned(std::size_t Index);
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
bool UnicodeExact(std::uint32_t CodePoint);
// Whether the code point can end a two-code-point character, and whether
// a pair is one.
bool IsPairMark(std::uint32_t CodePoint);
bool IsPair(std::uint32_t First, std::uint32_t Second);
// Whether the code point can start a two-code-point character.
bool IsPairBase(std::uint32_t CodePoint);

// How the scanner of a Unicode source treats a code point under P: the
// library carries it, the layer writes it (Out), the layer widens it (a
// half-width katakana), or it may end a two-code-point character.
enum class Fate { Plain, Out, Widen, PairMark };
inline Fate Classify(const Policy& P, std::uint32_t CodePoint) {
  if (CodePoint < 0x80)
    return P.ControlsOut && IsShiftControl(CodePoint) ? Fate::Out : Fate::Plain;
  if (CodePoint > 0xFFFF) return Fate::Out;
  if (P.ThroughSjis) {
    if (IsPairMark(CodePoint)) return Fate::PairMark;
    if (P.KanaOut && IsHalfWidthKanaCode(CodePoint)) return Fate::Out;
    return UnicodeExact(CodePoint) ? Fate::Plain : Fate::Out;
  }
  if (P.WidenOut && IsHalfWidthKanaCode(CodePoint)) return Fate::Widen;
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
  Char Plain[63];
  std::uint32_t Voiced[63], SemiVoiced[63];
};

// Appends C to Out in the target's bytes (UTF-16 and UCS-2 in the byte
// order of the target); false when the target cannot hold it.
bool WriteChar(Target To, const Char& C, std::string& Out);

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_CHARACTERS_H
