/*
 * Loads the conversion library at run time and sets each function-pointer field of TKanjiConverter
 * from the export of the same name. The destructor frees the library only when Load obtained a
 * handle.
 */
#include "kanji_converter.h"

namespace harvelle {

namespace {

// The field takes whatever GetProcAddress returns, cast to the field's own pointer type.
template <typename Entry>
void Bind(TPlatform& Platform, HMODULE Module, Entry& Field, const char* Name) {
  Field = reinterpret_cast<Entry>(Platform.GetProcAddress(Module, Name));
}

}  // namespace

TKanjiConverter::~TKanjiConverter() {
  if (Module != nullptr) Platform.FreeLibrary(Module);
}

bool TKanjiConverter::Load() {
  Module = Platform.LoadLibraryA("zenkode.dll");
  if (Module == nullptr) return false;
// The macro uses each field's own name as the export to look up, so a field must keep its export's
// exact name.
#define HARVELLE_BIND(name) Bind(Platform, Module, name, #name)
  HARVELLE_BIND(GetZenkodeVersion);
  HARVELLE_BIND(GetKanjiCodeType);
  HARVELLE_BIND(SjisToUnicode);
  HARVELLE_BIND(UnicodeToSjis);
  HARVELLE_BIND(SjisToIso2022jp3);
  HARVELLE_BIND(SjisToIso2022jp3Strict);
  HARVELLE_BIND(SjisToIso2022jp3Compatible);
  HARVELLE_BIND(Iso2022jpToSjis);
  HARVELLE_BIND(SjisToEuc);
  HARVELLE_BIND(EucToSjis);
  HARVELLE_BIND(X0201ToX0208Kana);
  HARVELLE_BIND(WinsjisToSzenkode);
  HARVELLE_BIND(UnicodeToUTF8);
  HARVELLE_BIND(UTF8ToUnicode);
  HARVELLE_BIND(UnicodeToUTF7);
  HARVELLE_BIND(UnicodeToUTF7Strict);
  HARVELLE_BIND(UTF7ToUnicode);
#undef HARVELLE_BIND
  // True as soon as the library loads, even when some lookups found nothing.
  return true;
}

}  // namespace harvelle
