// The library as a caller sees it: the built shared library loaded by file
// name, every export looked up by its name.
#ifndef ZENKODE_TESTS_ZENKODE_API_H
#define ZENKODE_TESTS_ZENKODE_API_H

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "zenkode/zenkode.h"

namespace zktest {

// Every member is a function pointer whose type comes from the header's own declaration of that
// export and whose default initializer looks it up through load, so the members are filled in
// declaration order when an Api is constructed, and a missing export ends the process before
// construction finishes.
struct Api {
// The macro spells the export's name once, for the member's name, its type and the looked-up
// string, so the three cannot drift apart.
#define ZK_ENTRY(name) decltype(&::name) name = load<decltype(&::name)>(#name);
  ZK_ENTRY(GetZenkodeVersion)
  ZK_ENTRY(GetKanjiCodeType)
  ZK_ENTRY(_isszenkode)
  ZK_ENTRY(_isx0208pullout)
  ZK_ENTRY(_getsjis)
  ZK_ENTRY(_sjis2jis)
  ZK_ENTRY(_jis2sjis)
  ZK_ENTRY(_sjis2unicode)
  ZK_ENTRY(_unicode2sjis)
  ZK_ENTRY(_sjis2iso2022jp)
  ZK_ENTRY(_setmbyte)
  ZK_ENTRY(_x0212_2sjis)
  ZK_ENTRY(_utf8toucs2)
  ZK_ENTRY(_ucs2toutf8)
  ZK_ENTRY(_utf7encode)
  ZK_ENTRY(_utf7decode)
  ZK_ENTRY(_utf16toutf7)
  ZK_ENTRY(SjisToUnicode)
  ZK_ENTRY(UnicodeToSjis)
  ZK_ENTRY(SjisToIso2022jp3)
  ZK_ENTRY(SjisToIso2022jp3Strict)
  ZK_ENTRY(SjisToIso2022jp3Compatible)
  ZK_ENTRY(Iso2022jpToSjis)
  ZK_ENTRY(SjisToEuc)
  ZK_ENTRY(EucToSjis)
  ZK_ENTRY(X0201ToX0208Kana)
  ZK_ENTRY(WinsjisToSzenkode)
  ZK_ENTRY(UnicodeToUTF8)
  ZK_ENTRY(UTF8ToUnicode)
  ZK_ENTRY(UnicodeToUTF7)
  ZK_ENTRY(UnicodeToUTF7Strict)
  ZK_ENTRY(UTF7ToUnicode)
#undef ZK_ENTRY

#if defined(_WIN32)
  static HMODULE handle() {
    // A function-local static: the library is loaded on the first call only, and every later
    // lookup reuses the same handle.
    static const HMODULE h = [] {
      HMODULE lib = LoadLibraryA(ZENKODE_LIBRARY_PATH);
      if (lib == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n",
                     ZENKODE_LIBRARY_PATH, GetLastError());
        // Without the library no test can run, so the reason is printed and the process ends
        // instead of handing back a null handle.
        std::abort();
      }
      return lib;
    }();
    return h;
  }
  // GetProcAddress gives a function pointer type; casting it to void* gives both platforms the
  // same symbol signature for load to use.
  static void* symbol(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(handle(), name));
  }
#else
  static void* handle() {
    static void* const h = [] {
      // RTLD_NOW resolves all of the library's symbols at load time, so an unresolved dependency
      // fails here rather than at a first call; RTLD_LOCAL keeps its symbols out of the global
      // lookup scope.
      void* lib = dlopen(ZENKODE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
      if (lib == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", ZENKODE_LIBRARY_PATH,
                     dlerror());
        std::abort();
      }
      return lib;
    }();
    return h;
  }
  static void* symbol(const char* name) { return dlsym(handle(), name); }
#endif

  template <typename F>
  static F load(const char* name) {
    // A null address means the name is not exported; the cast below would otherwise produce a
    // pointer that crashes when called.
    void* address = Api::symbol(name);
    if (address == nullptr) {
      std::fprintf(stderr, "%s is not exported\n", name);
      std::abort();
    }
    return reinterpret_cast<F>(address);
  }
};

// The one loaded library of this test program.
inline const Api& zk() {
  // Constructed on the first call to zk(), which loads the library and resolves every export at
  // that moment.
  static const Api api;
  return api;
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_ZENKODE_API_H
