// The exported C interface: one-line forwarders from the exported names to
// the library's C++ routines. Nothing else in the library is exported.
//
// ELF: everything is compiled hidden; each forwarder is made visible and
// given its exported name with an assembler label, since names such as
// _getsjis are reserved identifiers in C++. Windows: zenkode.def names the
// forwarders and fixes the ordinals.
#include "zenkode/internal.h"
#include "zenkode/zenkode.h"

#if defined(_WIN32) && defined(__GNUC__)
// The forwarders keep their plain C names on 32-bit x86 too, where a
// __stdcall function would otherwise be called zk_name@N and zenkode.def
// could only reach it by the GNU linker's guess.
#define ZK_STRING(x) ZK_STRING2(x)
// The second level makes __USER_LABEL_PREFIX__ expand before # turns it into a string; with one
// level the string would be the macro's own name.
#define ZK_STRING2(x) #x
// Fixes the symbol at zk_name after the target's user label prefix (an underscore on 32-bit x86,
// none on x64), so no @N suffix is added and zenkode.def finds it by that name.
#define ZK_LABEL(name) __asm__(ZK_STRING(__USER_LABEL_PREFIX__) "zk_" #name)
#define ZK_VISIBLE
#elif defined(_WIN32)
// Other Windows compilers get no label and no visibility; the .def file alone names the zk_
// functions.
#define ZK_LABEL(name)
#define ZK_VISIBLE
#else
// The symbol is the exported name itself: zk__getsjis is emitted as _getsjis, a name the C++
// source may not declare.
#define ZK_LABEL(name) __asm__(#name)
// Overrides the hidden default for the forwarders only.
#define ZK_VISIBLE __attribute__((visibility("default")))
#endif

// The label and visibility go on a separate declaration because GCC takes an asm label only on a
// declaration. The second line begins the definition whose body follows the macro, so
// ZK_EXPORT(int, GetZenkodeVersion, (void)) both declares and defines zk_GetZenkodeVersion.
#define ZK_EXPORT(ret, name, params)                                      \
  extern "C" ZK_VISIBLE ret ZENKODE_CALL zk_##name params ZK_LABEL(name); \
  extern "C" ret ZENKODE_CALL zk_##name params

namespace {

using namespace zenkode;

// char and u8 have the same size, so the exported char texts are read as unsigned bytes.
const u8* bytes(const char* p) { return reinterpret_cast<const u8*>(p); }
u8* bytes(char* p) { return reinterpret_cast<u8*>(p); }
// With no cast, p is returned unchanged, so this compiles only where u16 is unsigned short.
const u16* units(const unsigned short* p) { return p; }
u16* units(unsigned short* p) { return p; }

}  // namespace

ZK_EXPORT(int, GetZenkodeVersion, (void)) { return kVersion; }

ZK_EXPORT(int, GetKanjiCodeType, (const char* text, int length)) {
  // length goes through unchanged; its meaning belongs to kanji_code_type.
  return kanji_code_type(bytes(text), length);
}

ZK_EXPORT(int, _isszenkode, (unsigned int code)) { return sjis_class(code); }

ZK_EXPORT(int, _isx0208pullout, (unsigned int code)) {
  return is_x0208_pullout(code);
}

// length is an out pointer handed on untouched; p is read as bytes.
ZK_EXPORT(unsigned int, _getsjis, (const char* p, int* length)) {
  return get_sjis(bytes(p), length);
}

ZK_EXPORT(unsigned int, _sjis2jis, (unsigned int code, int* plane)) {
  return sjis_to_jis(code, plane);
}

ZK_EXPORT(unsigned int, _jis2sjis, (unsigned int code, int plane)) {
  return jis_to_sjis(code, plane);
}

ZK_EXPORT(unsigned int, _sjis2unicode, (unsigned int code)) {
  return sjis_to_ucs2(code);
}

ZK_EXPORT(unsigned int, _unicode2sjis, (unsigned int unit)) {
  return ucs2_to_sjis(unit);
}

// mode goes through as the caller gives it; SjisToIso2022jp3 and its two variants below fix it at
// 0, 1 and 2.
ZK_EXPORT(int, _sjis2iso2022jp,
          (char* out, const char* in, unsigned int size, int mode)) {
  return sjis_to_iso2022jp(bytes(out), bytes(in), size, mode);
}

ZK_EXPORT(int, _setmbyte, (char* out, unsigned int code)) {
  return set_mbyte(bytes(out), code);
}

ZK_EXPORT(unsigned int, _x0212_2sjis, (unsigned int code)) {
  return x0212_to_sjis(code);
}

ZK_EXPORT(unsigned int, _utf8toucs2, (const char* p, int* length)) {
  return utf8_to_ucs2(bytes(p), length);
}

ZK_EXPORT(int, _ucs2toutf8, (char* out, unsigned int unit)) {
  return ucs2_to_utf8(bytes(out), unit);
}

ZK_EXPORT(int, _utf7encode,
          (char* out, const unsigned short* in, unsigned int size, int n)) {
  return utf7_encode(bytes(out), units(in), size, n);
}

// consumed is handed on as an out pointer, and utf7_decode decides what it receives.
ZK_EXPORT(int, _utf7decode,
          (unsigned short* out, const char* in, unsigned int size,
           int* consumed)) {
  return utf7_decode(units(out), bytes(in), size, consumed);
}

// strict is passed as given, unlike UnicodeToUTF7 and UnicodeToUTF7Strict below, which fix it at 0
// and 1.
ZK_EXPORT(int, _utf16toutf7,
          (char* out, const unsigned short* in, unsigned int size,
           int strict)) {
  return utf16_to_utf7(bytes(out), units(in), size, strict);
}

// From here on each wrapper takes out, in and size in that order and returns the routine's int
// result as is.
ZK_EXPORT(int, SjisToUnicode,
          (unsigned short* out, const char* in, unsigned int size)) {
  return sjis_to_unicode(units(out), bytes(in), size);
}

ZK_EXPORT(int, UnicodeToSjis,
          (char* out, const unsigned short* in, unsigned int size)) {
  return unicode_to_sjis(bytes(out), units(in), size);
}

ZK_EXPORT(int, SjisToIso2022jp3,
          (char* out, const char* in, unsigned int size)) {
  return sjis_to_iso2022jp(bytes(out), bytes(in), size, 0);
}

ZK_EXPORT(int, SjisToIso2022jp3Strict,
          (char* out, const char* in, unsigned int size)) {
  return sjis_to_iso2022jp(bytes(out), bytes(in), size, 1);
}

ZK_EXPORT(int, SjisToIso2022jp3Compatible,
          (char* out, const char* in, unsigned int size)) {
  return sjis_to_iso2022jp(bytes(out), bytes(in), size, 2);
}

ZK_EXPORT(int, Iso2022jpToSjis,
          (char* out, const char* in, unsigned int size)) {
  return iso2022jp_to_sjis(bytes(out), bytes(in), size);
}

ZK_EXPORT(int, SjisToEuc, (char* out, const char* in, unsigned int size)) {
  return sjis_to_euc(bytes(out), bytes(in), size);
}

ZK_EXPORT(int, EucToSjis, (char* out, const char* in, unsigned int size)) {
  return euc_to_sjis(bytes(out), bytes(in), size);
}

ZK_EXPORT(int, X0201ToX0208Kana,
          (char* out, const char* in, unsigned int size)) {
  return x0201_to_x0208_kana(bytes(out), bytes(in), size);
}

ZK_EXPORT(int, WinsjisToSzenkode,
          (char* out, const char* in, unsigned int size)) {
  return winsjis_to_sjis(bytes(out), bytes(in), size);
}

ZK_EXPORT(int, UnicodeToUTF8,
          (char* out, const unsigned short* in, unsigned int size)) {
  return unicode_to_utf8(bytes(out), units(in), size);
}

ZK_EXPORT(int, UTF8ToUnicode,
          (unsigned short* out, const char* in, unsigned int size)) {
  return utf8_to_unicode(units(out), bytes(in), size);
}

// Strict fixed at 0: the same call _utf16toutf7 makes with strict 0.
ZK_EXPORT(int, UnicodeToUTF7,
          (char* out, const unsigned short* in, unsigned int size)) {
  return utf16_to_utf7(bytes(out), units(in), size, 0);
}

// The same as _utf16toutf7 with strict 1.
ZK_EXPORT(int, UnicodeToUTF7Strict,
          (char* out, const unsigned short* in, unsigned int size)) {
  return utf16_to_utf7(bytes(out), units(in), size, 1);
}

ZK_EXPORT(int, UTF7ToUnicode,
          (unsigned short* out, const char* in, unsigned int size)) {
  // Unlike _utf7decode, this takes no consumed pointer.
  return utf7_to_unicode(units(out), bytes(in), size);
}
