// The conversion layer behind the zenkode command: the library's converters
// made honest. The library keeps the contract of its DLL callers (kana
// widened, '?' for a character without a mapping, UCS-2 only, holes in its
// tables); this layer converts every character that both encodings hold,
// exactly, and stops (or, substituting, counts) where the target cannot
// hold a character. It knows nothing of files or arguments, so any front
// end can use it.
//
// Input of any size goes through the library a window at a time: the
// library converts whole NUL-terminated texts and keeps no state between
// calls, so a large input is cut into pieces converted one by one, and a
// cut is made only where converting the two sides separately gives what
// converting them together gives (chain.h says where).
//
// The first step checks its input as it scans it. An ill-formed character
// is never handed to the library: the conversion stops there with a
// ConversionError naming its byte offset, or, substituting, the output
// gets a replacement character instead (U+FFFD in Unicode output, the geta
// mark U+3013 in Shift_JIS, EUC-JP and ISO-2022-JP output). A character
// the library would convert to something else (a hole in its tables, a
// character outside the BMP, a two-code-point character, JIS X 0212) is
// taken out of the library's text and written by this layer itself.
#ifndef ZENKODE_TOOL_CONVERT_H
#define ZENKODE_TOOL_CONVERT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zenkode_tool {

// Shift_JIS is Shift_JIS with JIS X 0213; Cp932 is Windows code page 932.
// Utf16Le/Utf16Be also read UCS-2.
enum class Source { Sjis, Cp932, Euc, Jis, Utf8, Utf7, Utf16Le, Utf16Be };

// Jis is ISO-2022-JP-3 (JisStrict and JisCompatible its other two modes);
// Ucs2 is UCS-2 little-endian, which holds no character above U+FFFF.
enum class Target {
  Sjis,
  Euc,
  Jis,
  JisStrict,
  JisCompatible,
  Utf8,
  Utf7,
  Utf7Strict,
  Utf16Le,
  Utf16Be,
  Ucs2
};

// The encoding's name as messages and --list give it ("Shift_JIS",
// "EUC-JP", "UTF-16LE", ...).
const char* NameOf(Source From);
const char* NameOf(Target To);
// Whether the target is a Unicode encoding.
bool IsUnicode(Target To);

struct Settings {
  Source From = Source::Sjis;
  Target To = Target::Utf8;
  // Half-width katakana stay half-width where the target holds them;
  // otherwise they are widened to full width (with a following sound mark
  // merged: ｶﾞ to ガ), as the library does.
  bool KeepKana = false;
  // Replace a character that is ill-formed or that the target cannot hold
  // instead of stopping at it, and count it.
  bool Substitute = false;
  // Write a byte-order mark before the text (UTF-8 and UTF-16 targets).
  bool Mark = false;
  // Of the first byte fed, in the file (for the positions in errors).
  std::size_t Offset = 0;
};

// Where converted bytes go. Write reports failure by throwing.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const void* Data, std::size_t Count) = 0;
};

// Input the conversion stops at; what() is the English message, the
// fields let a front end say it otherwise.
class ConversionError : public std::runtime_error {
 public:
  enum Kind {
    IllFormed,   // Bytes is ill-formed in the source encoding (Why says how)
    Unmappable,  // the target cannot hold CodePoint
    TooLong      // no place to cut the text within the bound of a piece
  };
  ConversionError(Kind What, std::size_t Position, std::string Text)
      : std::runtime_error(std::move(Text)), What(What), Position(Position) {}
  Kind What;
  std::size_t Position;         // byte offset of the character in the file
  std::uint32_t CodePoint = 0;  // Unmappable
  std::string Bytes;            // IllFormed: the bytes in hex ("82 0A")
  std::string Why;              // IllFormed: what is wrong with them
};
// The name the older code used.
using InputError = ConversionError;

template <typename Unit>
class Receiver;
class Counter;
class Widener;

class Converter {
 public:
  Converter(const Settings& Chosen, Output& Out);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts what can be converted of the input so far; the rest waits for
  // more input. Throws ConversionError.
  void Feed(const char* Data, std::size_t Count);
  // The same without a copy: room for Count bytes of input, to be read
  // into in place, then Commit with the number of bytes put there.
  char* Space(std::size_t Count);
  void Commit(std::size_t Count);
  // The input has ended: converts the rest.
  void Finish();
  // Characters replaced so far (substituting).
  std::size_t Substituted() const;

 private:
  void Build(Source From, std::size_t MarkLength);
  void Decide(bool Eof);

  Settings Chosen;
  Output& Out;
  std::unique_ptr<Counter> Count;
  std::unique_ptr<Widener> Widen;
  std::unique_ptr<Receiver<char>> Chain;  // the first step; it owns the rest
  // Until the input shows whether it opens with a byte-order mark (UTF-8
  // and UTF-16 sources), its first bytes wait here.
  bool Pending = false;
  std::string Head, HeadSpace;
};

// Whether Text is well-formed in From as far as it goes: Complete says
// Text is the whole text (else it may end inside a character).
bool WellFormed(Source From, const char* Text, std::size_t Size, bool Complete);

// The encoding of a text as the command detects it.
struct Detected {
  enum Kind { Found, Undecided };
  Kind Result = Found;
  Source From = Source::Sjis;
  // Of a byte-order mark at the start (the converter skips it itself).
  std::size_t MarkLength = 0;
  const char* Name = "";  // for --guess and messages ("ASCII", "EUC-JP"...)
  // Undecided: the encodings the text is well-formed in (none for binary
  // or unknown text).
  std::vector<Source> Candidates;
};

// Detects the encoding of Sample, the first bytes of a text; Complete: the
// sample is the whole text.
Detected Detect(const char* Sample, std::size_t Size, bool Complete);

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_CONVERT_H
