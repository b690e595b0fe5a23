// The zenkode command's whole path in one libFuzzer target: detection, the
// check of the input, and the chain of library conversions, window by
// window (tools/zenkode/stream.h). The first two bytes choose the source
// (or detection), the target, the window and the options; the rest is the
// text, followed by a line end and the marker "MK" in the ASCII set.
//
// With substitution the command must convert every input without an error,
// give the same bytes in a small window as in one piece, and bring the
// marker out at the end: no text after a bad character is lost. Without
// it, it must either give those same bytes or refuse at an offset inside
// the text, before which the text converts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stream.h"

namespace {

using namespace zenkode_tool;

class StringOutput : public Output {
 public:
  void Write(const void* Data, std::size_t Count) override {
    Bytes.append(static_cast<const char*>(Data), Count);
  }
  std::string Bytes;
};

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "command fuzz: %s\n", What);
  std::abort();
}

// Converts Text in windows of Window bytes (0: one piece).
std::string Convert(const Settings& Chosen, const std::string& Text,
                    std::size_t Window) {
  StringOutput Out;
  Converter Convert(Chosen, Out);
  if (Window == 0) Window = Text.size() + 1;
  for (std::size_t At = 0; At < Text.size(); At += Window)
    Convert.Feed(Text.data() + At, std::min(Window, Text.size() - At));
  Convert.Finish();
  return Out.Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data,
                                      std::size_t Size) {
  if (Size < 2) return 0;
  const unsigned Choice = Data[0], Options = Data[1];
  std::string Text(reinterpret_cast<const char*>(Data) + 2, Size - 2);

  Settings Chosen;
  Chosen.To = static_cast<Target>((Choice / 7) % 9);
  Chosen.WidenKana = (Options & 0x80) != 0;
  const int From = static_cast<int>(Choice % 7) - 1;  // -1: detect
  const Detected Found = Detect(Text.data(), Text.size(), From);
  Chosen.From = Found.Result == Detected::Undecided ? Source::Sjis : Found.From;
  Chosen.FromCp932 = Chosen.From == Source::Sjis && (Options & 0x40) != 0;
  Text.erase(0, Found.MarkLength);

  const bool Ucs2 =
      Chosen.From == Source::Ucs2Le || Chosen.From == Source::Ucs2Be;
  if (Ucs2) {
    Text.resize(Text.size() & ~std::size_t{1});
    Text += Chosen.From == Source::Ucs2Le ? std::string("\n\0M\0K\0", 6)
                                          : std::string("\0\n\0M\0K", 6);
  } else {
    // Closes a UTF-7 run or an ISO-2022-JP two-byte set; a line end is no
    // lead byte's second byte.
    Text += Chosen.From == Source::Jis ? "\x1B(B\nMK" : "-\nMK";
  }
  const std::string Marker =
      Chosen.To == Target::Ucs2 ? std::string("M\0K\0", 4) : std::string("MK");

  Chosen.Substitute = true;
  std::string Whole;
  try {
    Whole = Convert(Chosen, Text, 0);
    if (Whole.size() < Marker.size() ||
        Whole.compare(Whole.size() - Marker.size(), Marker.size(), Marker) != 0)
      Fail("the text after a bad character was lost");
    if (Convert(Chosen, Text, 1 + (Options & 0x3F)) != Whole)
      Fail("a small window gave other bytes");
  } catch (const InputError&) {
    Fail("refused input although substituting");
  }

  Chosen.Substitute = false;
  try {
    if (Convert(Chosen, Text, 0) != Whole)
      Fail("well-formed text converted otherwise");
  } catch (const InputError& E) {
    if (E.Position >= Text.size()) Fail("refused at an offset past the text");
    try {
      Convert(Chosen, Text.substr(0, E.Position), 0);
    } catch (const InputError&) {
      Fail("the text before the refused character is refused as well");
    }
  }
  return 0;
}
