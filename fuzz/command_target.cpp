// The zenkode command's whole path in one libFuzzer target: detection, the
// check of the input, and the chain of conversions, window by window
// (tools/zenkode/convert/convert.h). The first two bytes choose the source
// (or detection), the target, the window and the options; the rest is the
// text, followed by a line end and the marker "MK" in the ASCII set.
//
// With substitution the command must convert every input without an error,
// give the same bytes in a small window as in one piece, and bring the
// marker out at the end: no text after a bad character is lost. And it
// must not change text silently: every character comes out as itself or is
// counted as substituted. So the output, read back, is the input's text
// whenever no more characters were substituted than converting the input
// to UTF-8 substitutes (the ill-formed ones). Without substitution, it
// must either give those same bytes or refuse at an offset inside the
// text, before which the text converts (outside UTF-7 runs).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.h"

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

// Converts Text in windows of Window bytes (0: one piece); Count gets the
// characters substituted.
std::string Convert(const Settings& Chosen, const std::string& Text,
                    std::size_t Window, std::size_t* Count = nullptr) {
  StringOutput Out;
  Converter Convert(Chosen, Out);
  if (Window == 0) Window = Text.size() + 1;
  for (std::size_t At = 0; At < Text.size(); At += Window)
    Convert.Feed(Text.data() + At, std::min(Window, Text.size() - At));
  Convert.Finish();
  if (Count != nullptr) *Count = Convert.Substituted();
  return Out.Bytes;
}

// The source that reads what a target writes.
Source ReaderOf(Target To) {
  switch (To) {
    case Target::Sjis:
      return Source::Sjis;
    case Target::Euc:
      return Source::Euc;
    case Target::Jis:
    case Target::JisStrict:
    case Target::JisCompatible:
      return Source::Jis;
    case Target::Utf8:
      return Source::Utf8;
    case Target::Utf7:
    case Target::Utf7Strict:
      return Source::Utf7;
    case Target::Utf16Be:
      return Source::Utf16Be;
    default:
      return Source::Utf16Le;
  }
}

// UTF-8 with the characters that two code points of Unicode stand for in
// the legacy encodings written as the one they read back as.
std::string Canonical(std::string Utf8) {
  static const char* const Same[][2] = {
      {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C as U+FF5E
      {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 as U+2225
      {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 as U+FF0D
      {"\xC2\xA2", "\xEF\xBF\xA0"},      // U+00A2 as U+FFE0
      {"\xC2\xA3", "\xEF\xBF\xA1"},      // U+00A3 as U+FFE1
      {"\xC2\xAC", "\xEF\xBF\xA2"},      // U+00AC as U+FFE2
  };
  for (const auto& Pair : Same) {
    const std::string From = Pair[0], To = Pair[1];
    for (std::size_t At = Utf8.find(From); At != std::string::npos;
         At = Utf8.find(From, At + To.size()))
      Utf8.replace(At, From.size(), To);
  }
  return Utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data,
                                      std::size_t Size) {
  if (Size < 2) return 0;
  const unsigned Choice = Data[0], Options = Data[1];
  std::string Text(reinterpret_cast<const char*>(Data) + 2, Size - 2);

  Settings Chosen;
  Chosen.To = static_cast<Target>((Choice / 9) % 11);
  Chosen.KeepKana = (Options & 0x80) != 0;
  const unsigned From = Choice % 9;  // 8: detect
  if (From == 8) {
    const Detected Found = Detect(Text.data(), Text.size(), true);
    if (Found.Result == Detected::Undecided) {
      for (const Source Candidate : Found.Candidates)
        if (!WellFormed(Candidate, Text.data(), Text.size(), true))
          Fail("a refusal names an encoding the text is not well-formed in");
      return 0;
    }
    Chosen.From = Found.From;
  } else {
    Chosen.From = static_cast<Source>(From);
  }

  const bool Utf16 =
      Chosen.From == Source::Utf16Le || Chosen.From == Source::Utf16Be;
  if (Utf16) {
    // A byte-order mark at the start says the order of the rest.
    bool BigEndian = Chosen.From == Source::Utf16Be;
    if (Text.compare(0, 2, "\xFE\xFF") == 0) BigEndian = true;
    if (Text.compare(0, 2, "\xFF\xFE") == 0) BigEndian = false;
    Text.resize(Text.size() & ~std::size_t{1});
    Text +=
        BigEndian ? std::string("\0\n\0M\0K", 6) : std::string("\n\0M\0K\0", 6);
  } else {
    // Closes a UTF-7 run or an ISO-2022-JP two-byte set; a line end is no
    // lead byte's second byte.
    Text += Chosen.From == Source::Jis ? "\x1B(B\nMK" : "-\nMK";
  }
  const bool Wide = Chosen.To == Target::Utf16Le || Chosen.To == Target::Ucs2;
  const std::string Marker = Wide ? std::string("M\0K\0", 4)
                             : Chosen.To == Target::Utf16Be
                                 ? std::string("\0M\0K", 4)
                                 : std::string("MK");

  Chosen.Substitute = true;
  std::string Whole;
  std::size_t Substituted = 0;
  try {
    Whole = Convert(Chosen, Text, 0, &Substituted);
    if (Whole.size() < Marker.size() ||
        Whole.compare(Whole.size() - Marker.size(), Marker.size(), Marker) != 0)
      Fail("the text after a bad character was lost");
    if (Convert(Chosen, Text, 1 + (Options & 0x3F)) != Whole)
      Fail("a small window gave other bytes");
  } catch (const ConversionError&) {
    Fail("refused input although substituting");
  }

  // Every character comes out as itself or is counted.
  if (Chosen.KeepKana) {
    Settings ToUtf8 = Chosen;
    ToUtf8.To = Target::Utf8;
    std::size_t IllFormed = 0;
    const std::string Direct = Convert(ToUtf8, Text, 0, &IllFormed);
    if (Substituted < IllFormed) Fail("fewer substitutions than bad input");
    // A U+FEFF that opens the text reads back as a byte-order mark.
    if (Substituted == IllFormed && IllFormed == 0 &&
        Direct.compare(0, 3, "\xEF\xBB\xBF") != 0) {
      Settings Back;
      Back.From = ReaderOf(Chosen.To);
      Back.To = Target::Utf8;
      Back.KeepKana = true;
      try {
        if (Canonical(Convert(Back, Whole, 0)) != Canonical(Direct))
          Fail("a character changed without being counted");
      } catch (const ConversionError&) {
        Fail("the output does not read back");
      }
    }
  }

  Chosen.Substitute = false;
  try {
    if (Convert(Chosen, Text, 0) != Whole)
      Fail("well-formed text converted otherwise");
  } catch (const ConversionError& E) {
    if (E.Position >= Text.size()) Fail("refused at an offset past the text");
    // Inside a UTF-7 run a position is the digit where the character's bits
    // start, and the run's beginning alone is no UTF-7 text.
    if (Chosen.From == Source::Utf7) return 0;
    try {
      Convert(Chosen, Text.substr(0, E.Position), 0);
    } catch (const ConversionError&) {
      Fail("the text before the refused character is refused as well");
    }
  }
  return 0;
}
