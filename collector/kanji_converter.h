// The binding of the conversion library. The program does not link against
// it: the library is loaded by file name when the dialog is built, and the
// entry points the program may use are looked up by their exported names.
#ifndef HARVELLE_KANJI_CONVERTER_H
#define HARVELLE_KANJI_CONVERTER_H

#include "platform/platform.h"
#include "zenkode/zenkode.h"

namespace harvelle {

class TKanjiConverter {
 public:
  explicit TKanjiConverter(TPlatform& Platform) : Platform(Platform) {}
  // Releases the library if it was loaded.
  ~TKanjiConverter();
  TKanjiConverter(const TKanjiConverter&) = delete;
  TKanjiConverter& operator=(const TKanjiConverter&) = delete;

  // Loads "zenkode.dll" and looks up every entry point below; true when the
  // library was loaded. A name the library does not export leaves its field
  // null. Called once.
  bool Load();

  HMODULE Module = nullptr;
  // Each field is named, and typed, like the export it holds.
  decltype(&::GetZenkodeVersion) GetZenkodeVersion = nullptr;
  decltype(&::GetKanjiCodeType) GetKanjiCodeType = nullptr;
  decltype(&::SjisToUnicode) SjisToUnicode = nullptr;
  decltype(&::UnicodeToSjis) UnicodeToSjis = nullptr;
  decltype(&::SjisToIso2022jp3) SjisToIso2022jp3 = nullptr;
  decltype(&::SjisToIso2022jp3Strict) SjisToIso2022jp3Strict = nullptr;
  decltype(&::SjisToIso2022jp3Compatible) SjisToIso2022jp3Compatible = nullptr;
  decltype(&::Iso2022jpToSjis) Iso2022jpToSjis = nullptr;
  decltype(&::SjisToEuc) SjisToEuc = nullptr;
  decltype(&::EucToSjis) EucToSjis = nullptr;
  decltype(&::X0201ToX0208Kana) X0201ToX0208Kana = nullptr;
  decltype(&::WinsjisToSzenkode) WinsjisToSzenkode = nullptr;
  decltype(&::UnicodeToUTF8) UnicodeToUTF8 = nullptr;
  decltype(&::UTF8ToUnicode) UTF8ToUnicode = nullptr;
  decltype(&::UnicodeToUTF7) UnicodeToUTF7 = nullptr;
  decltype(&::UnicodeToUTF7Strict) UnicodeToUTF7Strict = nullptr;
  decltype(&::UTF7ToUnicode) UTF7ToUnicode = nullptr;

 private:
  TPlatform& Platform;
};

}  // namespace harvelle

#endif  // HARVELLE_KANJI_CONVERTER_H
