// The streaming conversion behind the zenkode command: input of any size
// goes through the library's converters a window at a time.
//
// The library converts whole NUL-terminated texts and keeps no state
// between calls. A large input is therefore cut into pieces that are
// converted one by one, and a cut is made only where converting the two
// sides separately gives exactly what converting them together gives:
//   - never inside a character or an escape sequence;
//   - never after a half-width katakana, which may merge with a following
//     sound mark when it is widened;
//   - into ISO-2022-JP input anywhere between characters, the next piece
//     starting with the escape that designates the set in force at the cut;
//   - into UTF-7 input outside a base64 run, or inside one after a whole
//     group of eight digits (three code units) that more digits follow, the
//     next piece starting with '+';
//   - into text for the ISO-2022-JP-3 encoder only after an ASCII byte (the
//     encoder is back in ASCII), and into text for the UTF-7 encoder only
//     after a character it writes directly (no run is open).
// Every step of a conversion (a decoder into Shift_JIS or UCS-2, the
// encoder out of it, and kana widening or code page 932 remapping between)
// is a stage that looks for its own cuts in its own input, so a cut that is
// safe for the input need not be safe for the text in between.
//
// A NUL in the input ends the library's text: the pieces between NULs are
// converted as separate texts and each NUL is written to the output as a
// NUL of the output encoding.
//
// The first step checks its input as it scans it. An ill-formed character
// (see Scanner::Run in stream.cpp and the man page for what that is in
// each encoding) is never handed to the library, which would carry it
// through as garbage or end the text at it: the conversion stops there
// with an InputError naming its byte offset, or, with Substitute, the
// character is dropped, the text before it and the text after it are
// converted as two texts (like the two sides of a NUL, but with the
// decoder's state carried over), and the output gets a replacement
// character between them: U+FFFD in Unicode output, the geta mark U+3013
// in Shift_JIS, EUC-JP and ISO-2022-JP output.
#ifndef ZENKODE_TOOL_STREAM_H
#define ZENKODE_TOOL_STREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace zenkode_tool {

enum class Source { Sjis, Euc, Jis, Utf8, Utf7, Ucs2Le, Ucs2Be };
enum class Target {
  Sjis,
  Euc,
  Jis,
  JisStrict,
  JisCompatible,
  Utf8,
  Utf7,
  Utf7Strict,
  Ucs2
};

struct Settings {
  Source From = Source::Sjis;
  Target To = Target::Sjis;
  bool WidenKana = false;   // half-width katakana to full width
  bool FromCp932 = false;   // code page 932 remapping of Shift_JIS input
  bool Substitute = false;  // replace ill-formed input instead of failing
  std::size_t Offset = 0;   // of the first byte fed, in the file (for errors)
};

// The encoding of a text as the command detects it.
struct Detected {
  enum Kind { Found, Undecided };
  Kind Result = Found;
  Source From = Source::Sjis;
  std::size_t MarkLength = 0;  // of a byte-order mark to skip
  const char* Name = "";       // for --guess and messages
};

// Detects the encoding of Sample, the first bytes of a text: a byte-order
// mark; then well-formed UTF-8 holding a multi-byte sequence (Sample may
// end in the middle of one); then what GetKanjiCodeType says. Undecided
// for a text the library calls unknown or binary. Chosen: a Source, or -1
// for detection (then only the byte-order marks of that Source count).
Detected Detect(const char* Sample, std::size_t Size, int Chosen);

// Whether Text is well-formed UTF-8 with at least one multi-byte sequence;
// a sequence cut off by the end of Text counts as well-formed.
bool LooksLikeUtf8(const char* Text, std::size_t Size);

// Where converted bytes go. Write reports failure by throwing.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Write(const void* Data, std::size_t Count) = 0;
};

// Input that the chosen decoder refuses; the text says why and where
// ("illegal input sequence at position N ..."), Position is N.
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& Text, std::size_t Position = 0)
      : std::runtime_error(Text), Position(Position) {}
  std::size_t Position;
};

template <typename Unit>
class Receiver;

class Converter {
 public:
  Converter(const Settings& Chosen, Output& Out);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts what can be converted of the input so far; the rest waits for
  // more input. Throws InputError.
  void Feed(const char* Data, std::size_t Count);
  // The same without a copy: room for Count bytes of input, to be read
  // into in place, then Commit with the number of bytes put there.
  char* Space(std::size_t Count);
  void Commit(std::size_t Count);
  // The input has ended: converts the rest.
  void Finish();

 private:
  std::unique_ptr<Receiver<char>> Chain;  // the first stage; it owns the rest
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_STREAM_H
