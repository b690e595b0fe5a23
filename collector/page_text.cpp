#include "page_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/vcl.h"

namespace harvelle {

namespace {

bool IsLineBreak(char Byte) { return Byte == '\r' || Byte == '\n'; }

// The library takes capacities as unsigned 32-bit counts and the detection
// length as a signed one: a longer text cannot be handed to it.
constexpr std::size_t LongestConvertibleText = 0x7FFFFFFF;

}  // namespace

std::string ToShiftJis(const TKanjiConverter& KanjiConverter,
                       std::string Text) {
  const TKanjiConverter& K = KanjiConverter;
  static constexpr char Bom[] = "\xEF\xBB\xBF";
  const bool HasBom = Text.compare(0, 3, Bom) == 0;
  if (HasBom) Text.erase(0, 3);

  const std::size_t L = Text.size();
  if (L > LongestConvertibleText) return Text;
  int CodeType = KC_UTF8;
  if (!HasBom) {
    if (K.GetKanjiCodeType == nullptr) return Text;
    // The terminator is the farthest byte the detection may look at.
    CodeType = K.GetKanjiCodeType(Text.c_str(), static_cast<int>(L) - 1);
  }

  const auto Capacity = static_cast<unsigned int>(2 * L);
  std::vector<char> Out(2 * L);
  int Result = -1;
  // Decodes into UCS-2 and then encodes that as Shift_JIS.
  auto ThroughUnicode = [&](auto Decode) {
    if (Decode == nullptr || K.UnicodeToSjis == nullptr) return;
    std::vector<unsigned short> Tmp(2 * L);
    if (Decode(Tmp.data(), Text.c_str(), Capacity) < 0) return;
    Result = K.UnicodeToSjis(Out.data(), Tmp.data(), Capacity);
  };
  switch (CodeType) {
    case KC_JIS:
      if (K.Iso2022jpToSjis != nullptr)
        Result = K.Iso2022jpToSjis(Out.data(), Text.c_str(), Capacity);
      break;
    case KC_EUC:
      if (K.EucToSjis != nullptr)
        Result = K.EucToSjis(Out.data(), Text.c_str(), Capacity);
      break;
    case KC_UNICODE:
      if (K.UnicodeToSjis != nullptr) {
        // The text's own bytes as 16-bit units, ended by a 0 unit.
        std::vector<unsigned short> Units(L / 2 + 2, 0);
        std::memcpy(Units.data(), Text.data(), L);
        Result = K.UnicodeToSjis(Out.data(), Units.data(), Capacity);
      }
      break;
    case KC_UTF8:
      ThroughUnicode(K.UTF8ToUnicode);
      break;
    case KC_UTF7:
      // A 7-bit text with '\' or '~' is detected as UTF-7 but rejected by
      // the decoder; it then stays as it is.
      ThroughUnicode(K.UTF7ToUnicode);
      break;
    default:
      return Text;
  }
  // A conversion that failed (-1, or an entry point the library lacks)
  // leaves the text as it was: nothing of the page is lost.
  if (Result >= 0) {
    const auto End = Out.begin() + std::min<std::size_t>(Result, Out.size());
    Text.assign(Out.begin(), std::find(Out.begin(), End, '\0'));
  }
  return Text;
}

std::string RemoveTags(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  std::size_t p = 0;
  while (p < Text.size()) {
    const std::size_t Open = Text.find('<', p);
    if (Open == std::string_view::npos) {
      Result.append(Text.substr(p));
      break;
    }
    Result.append(Text.substr(p, Open - p));
    std::size_t q = Open + 1;
    for (int Depth = 0; q < Text.size(); ++q) {
      if (Text[q] == '<') {
        ++Depth;
      } else if (Text[q] == '>') {
        if (Depth == 0) break;
        --Depth;
      }
    }
    p = q + 1;
  }
  return Result;
}

std::string CompactText(std::string_view Text) {
  const std::size_t L = Text.size();
  auto Break = [&](std::size_t k) { return IsLineBreak(Text[k]); };
  std::string Result;
  Result.reserve(L);
  // Step 1 marks the line breaks that disappear: a byte is marked when it
  // and the byte after it are line breaks, and of a run of four or more
  // the first two go at once. The rule is applied from left to right up to
  // the sixth byte from the end, seeing the marks already made, so a run
  // at the very end of the text keeps its bytes. A mark made at k + 1 is
  // carried to the next byte; nothing further ahead is ever marked.
  bool MarkedAhead = false;
  // Steps 2 and 3 on the unmarked bytes: blanks, tabs and angle brackets
  // that begin a character go, and so do ideographic spaces. The second
  // byte of a double-byte character is never taken for one of them.
  // Removing whole characters leaves the pairing of the bytes after them as
  // it was, which is why one pass gives what repeated searches from the
  // start would. Marked breaks go wherever they are, also right after a
  // lead byte, so that none is ever left behind as a stray marker.
  bool SecondByte = false;
  for (std::size_t k = 0; k < L; ++k) {
    if (MarkedAhead) {
      MarkedAhead = false;
      continue;
    }
    if (k + 5 < L && Break(k) && Break(k + 1)) {
      MarkedAhead = Break(k + 2) && Break(k + 3);
      continue;
    }
    const auto Byte = static_cast<unsigned char>(Text[k]);
    if (SecondByte) {
      SecondByte = false;
      if (Byte == 0x40 && static_cast<unsigned char>(Result.back()) == 0x81)
        Result.pop_back();
      else
        Result += Text[k];
    } else if (IsLeadByte(Byte)) {
      Result += Text[k];
      SecondByte = true;
    } else if (Byte != ' ' && Byte != '<' && Byte != '>' && Byte != '\t') {
      Result += Text[k];
    }
  }
  return Result;
}

std::string ExtractText(const TKanjiConverter& KanjiConverter,
                        std::string Text) {
  return CompactText(RemoveTags(ToShiftJis(KanjiConverter, std::move(Text))));
}

}  // namespace harvelle
