// Scanners: each walks a text character by character in the way one
// library routine reads it and reports where the text may be cut. The
// scanner of the first step also checks the input, stops at the first
// ill-formed character, and takes out the characters the library would
// not carry exactly (which the end of the chain then writes itself).
#ifndef ZENKODE_TOOL_SCAN_H
#define ZENKODE_TOOL_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "convert.h"
#include "units.h"

namespace zenkode_tool {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// One character that the layer writes itself: one code point, or two for
// the characters Unicode writes as a sequence.
struct Char {
  std::uint32_t First = 0;
  std::uint32_t Second = 0;
};

// A character taken out of the library's text by a scan: what to write
// for it, and where it starts in the text. Bad: it is ill-formed (inside a
// UTF-7 run, which the layer then decodes itself). Plain: a code unit the
// next step takes as text (one of such a run that needs no more).
struct TakenOut {
  Char What;
  std::size_t At = 0;
  bool Bad = false;
  bool Plain = false;
  const char* Why = nullptr;  // Bad: what is wrong with it
};

// Nul: a 0 unit; Error: an ill-formed character of Length units; Special:
// characters the layer writes itself (Taken), Length units from At; Skip:
// Length units that write nothing but change the decoder's state (an
// escape sequence the library does not know).
enum class Stop { None, Nul, Error, Special, Skip };

struct ScanResult {
  std::size_t Next = 0;       // first unit not yet scanned
  std::size_t Cut = None;     // a place to cut found by this scan
  Stop Kind = Stop::None;     // the scan stopped at At:
  std::size_t At = None;      // a 0 unit, ill-formed or special text
  std::size_t NulLength = 1;  // bytes of the 0 unit in UTF-16 input
  std::size_t Length = 0;     // units of the ill-formed or special text
  const char* Error = "";     // what is wrong with it
  const std::vector<TakenOut>* Taken = nullptr;  // Special
};

// The scan stopped at an ill-formed character.
inline void Refuse(ScanResult& R, std::size_t At, std::size_t Length,
                   const char* Why) {
  R.Next = At;
  R.Kind = Stop::Error;
  R.At = At;
  R.Length = Length;
  R.Error = Why;
}

// The scan stopped at a 0 unit.
inline void Stopped(ScanResult& R, std::size_t At) {
  R.Next = At;
  R.Kind = Stop::Nul;
  R.At = At;
}

// The scan stopped at Length units of special text at At.
inline void TakeOut(ScanResult& R, std::size_t At, std::size_t Length,
                    const std::vector<TakenOut>& Taken) {
  R.Next = At;
  R.Kind = Stop::Special;
  R.At = At;
  R.Length = Length;
  R.Taken = &Taken;
}

class Widener;

// What the first step takes out of the library's text, worked out from the
// source and the target.
struct Policy {
  // A Shift_JIS-family source whose text goes through SjisToUnicode:
  // the codes it reads otherwise are taken out.
  bool ThroughUnicode = false;
  // A Unicode source whose text goes through UnicodeToSjis: the code
  // points it does not write exactly are taken out, and so are the
  // two-code-point characters.
  bool ThroughSjis = false;
  // Half-width katakana are taken out (kept), where a library step would
  // widen them.
  bool KanaOut = false;
  // Half-width katakana are taken out and widened by the layer, where no
  // library step would widen them (to Shift_JIS, and Unicode to Unicode).
  bool WidenOut = false;
  // ESC, SO and SI are taken out: the target (ISO-2022-JP) cannot hold
  // them as characters, its encoder would copy them into its own escapes.
  bool ControlsOut = false;
  // The target is Unicode: a character the layer takes out that the UCS-2
  // steps after the first carry exactly may go on as their text.
  bool UnitsOut = false;
  // The Shift_JIS scanner reads code page 932.
  bool Cp932 = false;
  // Widens for WidenOut (owned by the converter).
  const Widener* Widen = nullptr;
};

// Whether a character taken out goes on as text of the UCS-2 steps (one
// code point in the BMP, no surrogate, toward a Unicode target), so that
// their output keeps it with the text around it.
inline bool AsText(const Policy& P, const Char& C) {
  return P.UnitsOut && C.Second == 0 && C.First != 0 &&
         (C.First < 0xD800 || (C.First >= 0xE000 && C.First <= 0xFFFF));
}

template <typename Unit>
class Scanner {
 public:
  virtual ~Scanner() = default;
  // Scans Text[From, End); Eof: nothing follows End. Stops early at a 0
  // unit, at refused or special input, or before a character that End
  // cuts off.
  virtual void Run(const Unit* Text, std::size_t From, std::size_t End,
                   bool Eof, ScanResult& R) = 0;
  // The text before the last cut (or before the stop) is converted: the
  // next piece starts in the state found there.
  virtual void TakeCut() {}
  // A new text starts.
  virtual void Reset() {}
  // Units that put the library into the next piece's starting state
  // (at most 4), written to Out; their number.
  virtual std::size_t Prefix(Unit*) const { return 0; }
  // Checks the text from now on (the scanner reads the input), taking
  // out what P says.
  virtual void Check(const Policy& P) { (void)P; }
  // The step dropped the first Count units of its text (positions the
  // scanner keeps move down by Count).
  virtual void Shift(std::size_t Count) { (void)Count; }

  // A scanner may let text through on trust and check it by what the
  // library makes of it: Accepts says whether Output, what the step's
  // routine made of Text[0, Length), shows nothing that scan let through
  // wrongly. When it does not, the step scans the text again from its
  // start (Rewind), looking closely at everything before Until (Careful).
  virtual bool Accepts(const Unit* Text, std::size_t Length, const void* Output,
                       std::size_t Count) const {
    (void)Text;
    (void)Length;
    (void)Output;
    (void)Count;
    return true;
  }
  virtual void Careful(std::size_t Until) { (void)Until; }
  virtual void Rewind() {}
};

// --- Byte helpers shared by the scanners -----------------------------------

// Whether the 8 bytes at P are all ASCII other than NUL: a byte of 0x80 or
// more sets its top bit, and a 0 byte borrows in the subtraction.
inline bool PlainAscii8(const unsigned char* P) {
  std::uint64_t W;
  std::memcpy(&W, P, 8);
  return ((W | (W - 0x0101010101010101ull)) & 0x8080808080808080ull) == 0;
}

// ESC, SO and SI, the bytes that switch sets in ISO-2022-JP.
inline bool IsShiftControl(std::uint32_t B) {
  return B == 0x1B || B == 0x0E || B == 0x0F;
}

// Whether the 8 bytes at P hold ESC, SO or SI: a byte equal to one of them
// gives a 0 byte in the exclusive or, which borrows.
inline bool HasShiftControl8(const unsigned char* P) {
  std::uint64_t W;
  std::memcpy(&W, P, 8);
  const auto Zero = [](std::uint64_t V) {
    return (V - 0x0101010101010101ull) & ~V & 0x8080808080808080ull;
  };
  return (Zero(W ^ 0x1B1B1B1B1B1B1B1Bull) | Zero(W ^ 0x0E0E0E0E0E0E0E0Eull) |
          Zero(W ^ 0x0F0F0F0F0F0F0F0Full)) != 0;
}

// The value of a base64 digit (UTF-7's alphabet); -1 for another byte.
inline int Base64Value(u8 B) {
  if (B >= 'A' && B <= 'Z') return B - 'A';
  if (B >= 'a' && B <= 'z') return B - 'a' + 26;
  if (B >= '0' && B <= '9') return B - '0' + 52;
  if (B == '+') return 62;
  if (B == '/') return 63;
  return -1;
}

inline bool IsSjisLead(u8 B) {
  return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
}
inline bool IsSjisTrail(u8 B) { return B >= 0x40 && B <= 0xFC && B != 0x7F; }
inline bool IsHalfWidthKana(u8 B) { return B >= 0xA1 && B <= 0xDF; }
inline bool IsHalfWidthKanaCode(std::uint32_t C) {
  return C >= 0xFF61 && C <= 0xFF9F;
}

// The length of the well-formed UTF-8 sequence that B starts; 0 for a byte
// that starts none.
inline std::size_t Utf8Length(unsigned char B) {
  return B < 0x80   ? 1
         : B < 0xC2 ? 0
         : B < 0xE0 ? 2
         : B < 0xF0 ? 3
         : B < 0xF5 ? 4
                    : 0;
}

// Whether C may be byte K (from 1) of a well-formed sequence led by B.
inline bool FitsAt(unsigned char B, std::size_t K, unsigned char C) {
  unsigned char Low = 0x80, High = 0xBF;
  if (K == 1) {
    if (B == 0xE0) Low = 0xA0;   // overlong
    if (B == 0xED) High = 0x9F;  // surrogates
    if (B == 0xF0) Low = 0x90;   // overlong
    if (B == 0xF4) High = 0x8F;  // above U+10FFFF
  }
  return C >= Low && C <= High;
}

// The scanners, by what they read.
std::unique_ptr<Scanner<char>> SjisScanner(bool ForJisEncoder);
std::unique_ptr<Scanner<char>> EucScanner();
std::unique_ptr<Scanner<char>> JisScanner();
std::unique_ptr<Scanner<char>> Utf8Scanner();
std::unique_ptr<Scanner<char>> Utf7Scanner();
std::unique_ptr<Scanner<char>> Utf16Scanner(bool BigEndian);
// UCS-2 code units for UnicodeToSjis and UnicodeToUTF8 (Utf7 0: any place
// is a place to cut) or for the UTF-7 encoder (1 normal, 2 strict: only
// after a character it writes directly, where no run is open).
std::unique_ptr<Scanner<u16>> UnitScanner(int Utf7);

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_SCAN_H
