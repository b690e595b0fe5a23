// What the scanners of the first step share: the policy of what they take
// out, and the taking out.
#ifndef ZENKODE_TOOL_SOURCE_H
#define ZENKODE_TOOL_SOURCE_H

#include <vector>

#include "characters.h"
#include "scan.h"

namespace zenkode_tool {

class SourceScanner : public Scanner<char> {
 public:
  void Check(const Policy& Chosen) override { P = Chosen; }

 protected:
  // Stops the scan at C, Length units at At, for the layer to write.
  void Out(ScanResult& R, std::size_t At, std::size_t Length, const Char& C) {
    Taken.assign(1, TakenOut{C, At, false, AsText(P, C)});
    TakeOut(R, At, Length, Taken);
  }

  // Whether the 8 bytes at T are plain ASCII for this scan (no NUL, and no
  // ESC, SO or SI where those are taken out).
  bool Ascii8(const u8* T) const {
    return PlainAscii8(T) && !(P.ControlsOut && HasShiftControl8(T));
  }

  // An ASCII byte B at At: true when the scan stops there, at a NUL or at
  // a shift control taken out; Cut: the place to cut found before it.
  bool AsciiStops(ScanResult& R, std::size_t At, u8 B, std::size_t Cut) {
    if (B != 0 && !(P.ControlsOut && IsShiftControl(B))) return false;
    R.Cut = Cut;
    if (B == 0)
      Stopped(R, At);
    else
      Out(R, At, 1, Char{B, 0});
    return true;
  }

  // Checks a character of JIS X 0213 (row and cell of plane 1 or 2),
  // Length units at At: true when the scan stops there, at a code the
  // plane does not assign or at one SjisToUnicode would read otherwise.
  bool JisX0213(ScanResult& R, std::size_t At, std::size_t Length, unsigned Row,
                unsigned Cell, int Plane) {
    const std::uint16_t Code = JisToSjis(Row, Cell, Plane);
    const std::size_t Index = Code == 0
                                  ? 0
                                  : SjisIndex(static_cast<u8>(Code >> 8),
                                              static_cast<u8>(Code & 0xFF));
    if (Code == 0 || !SjisAssigned(Index)) {
      Refuse(R, At, Length, "a code that JIS X 0213 does not assign");
      return true;
    }
    if (P.ThroughUnicode && !SjisExact(Index)) {
      Out(R, At, Length, SjisCharacter(Code));
      return true;
    }
    return false;
  }

  Policy P;
  std::vector<TakenOut> Taken;
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_SOURCE_H
