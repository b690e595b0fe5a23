/* Loads zenkode.dll as a Windows caller does and calls every export twice:
 * once found by its name and once by its ordinal, through prototypes with
 * the library's calling convention (stdcall on 32-bit x86, where a wrong
 * convention unbalances the stack at the first call). Both lookups must
 * give the same address, and names or ordinals that are not exports must
 * give none. Prints one line per failure and "N passed, N failed". */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "zenkode/zenkode.h"

static int passed, failed;
/* Checks count as passed in the first round only. */
static int first_round = 1;

static void check(int ok, const char *what, long got) {
  if (ok) {
    passed += first_round;
  } else {
    ++failed;
    printf("FAILED: %s (got %ld)\n", what, got);
  }
}

static int same_bytes(const void *a, const char *b, size_t n) {
  return memcmp(a, b, n) == 0;
}

/* One export: the name and the ordinal that zenkode.def gives it. */
struct entry {
  const char *name;
  int ordinal;
};

static const struct entry exports[] = {
    {"GetZenkodeVersion", 1},
    {"GetKanjiCodeType", 5},
    {"_isszenkode", 10},
    {"_isx0208pullout", 11},
    {"_getsjis", 12},
    {"_sjis2jis", 13},
    {"_jis2sjis", 14},
    {"_sjis2unicode", 15},
    {"_unicode2sjis", 16},
    {"_sjis2iso2022jp", 17},
    {"_setmbyte", 18},
    {"_x0212_2sjis", 19},
    {"_utf8toucs2", 20},
    {"_ucs2toutf8", 21},
    {"_utf7encode", 22},
    {"_utf7decode", 23},
    {"_utf16toutf7", 24},
    {"SjisToUnicode", 30},
    {"UnicodeToSjis", 31},
    {"SjisToIso2022jp3", 40},
    {"SjisToIso2022jp3Strict", 41},
    {"SjisToIso2022jp3Compatible", 42},
    {"Iso2022jpToSjis", 43},
    {"SjisToEuc", 50},
    {"EucToSjis", 51},
    {"X0201ToX0208Kana", 60},
    {"WinsjisToSzenkode", 61},
    {"UnicodeToUTF8", 62},
    {"UTF8ToUnicode", 63},
    {"UnicodeToUTF7", 64},
    {"UnicodeToUTF7Strict", 65},
    {"UTF7ToUnicode", 66},
};
#define EXPORT_COUNT (sizeof exports / sizeof exports[0])

static HMODULE library;
/* The address of export i, as found by ordinal (same as by name). */
static FARPROC by_ordinal[EXPORT_COUNT];

/* Untyped, so that it converts to any function pointer type. */
static void *entry_point(const char *name) {
  size_t i;
  for (i = 0; i < EXPORT_COUNT; ++i)
    if (strcmp(exports[i].name, name) == 0) return (void *)by_ordinal[i];
  return NULL;
}

/* The export NAME, typed like its prototype in zenkode.h. */
#define ZK(name) ((__typeof__(&name))entry_point(#name))

/* "あ" (U+3042) in each encoding. */
static const char sjis_a[] = "\x82\xA0";
static const char jis_a[] = "\x1B$B$\"\x1B(B";
/* As the library writes it: JIS X 0213 plane 1 in the plain mode, JIS X
 * 0208 in the others, no return to ASCII at the end of the text. */
static const char jis3_a[] = "\x1B$(O$\"";
static const char jis3_strict_a[] = "\x1B$B$\"";
static const char euc_a[] = "\xA4\xA2";
static const char utf8_a[] = "\xE3\x81\x82";
static const unsigned short ucs2_a[] = {0x3042, 0};
static const unsigned short ucs2_text[] = {'a', 0x3042, 0};

static void bindings(void) {
  size_t i;
  int ordinal;
  for (i = 0; i < EXPORT_COUNT; ++i) {
    FARPROC named = GetProcAddress(library, exports[i].name);
    by_ordinal[i] =
        GetProcAddress(library, MAKEINTRESOURCEA(exports[i].ordinal));
    check(named != NULL, exports[i].name, 0);
    check(by_ordinal[i] != NULL && by_ordinal[i] == named, exports[i].name,
          exports[i].ordinal);
  }
  /* Nothing at the other ordinals up to past the last one. */
  for (ordinal = 1; ordinal <= 80; ++ordinal) {
    int listed = 0;
    for (i = 0; i < EXPORT_COUNT; ++i)
      if (exports[i].ordinal == ordinal) listed = 1;
    if (!listed)
      check(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)) == NULL,
            "no export at this ordinal", ordinal);
  }
  /* Undecorated names only. */
  check(GetProcAddress(library, "_GetZenkodeVersion@0") == NULL,
        "decorated name", 0);
  check(GetProcAddress(library, "GetZenkodeVersion@0") == NULL,
        "decorated name", 0);
  check(GetProcAddress(library, "zk_GetZenkodeVersion") == NULL,
        "internal name", 0);
}

static void primitives(void) {
  int length = 0, plane = 0, consumed = 0;
  char bytes[32];
  unsigned short units[16];

  check(ZK(GetZenkodeVersion)() == 122, "GetZenkodeVersion", 0);
  check(ZK(GetKanjiCodeType)(jis_a, (int)strlen(jis_a)) == KC_JIS,
        "GetKanjiCodeType", ZK(GetKanjiCodeType)(jis_a, (int)strlen(jis_a)));
  check(ZK(_isszenkode)(0x889F) == SJC_X0208_KANJI1, "_isszenkode",
        ZK(_isszenkode)(0x889F));
  check(ZK(_isx0208pullout)(0x88A0) == 1 && ZK(_isx0208pullout)(0x889F) == 0,
        "_isx0208pullout", 0);
  check(ZK(_getsjis)(sjis_a, &length) == 0x82A0 && length == 2, "_getsjis",
        length);
  check(ZK(_sjis2jis)(0x82A0, &plane) == 0x2422 && plane == 1, "_sjis2jis",
        plane);
  check(ZK(_sjis2jis)(0x82A0, NULL) == 0x2422, "_sjis2jis without plane", 0);
  check(ZK(_jis2sjis)(0x2422, 1) == 0x82A0, "_jis2sjis", 0);
  check(ZK(_sjis2unicode)(0x82A0) == 0x3042, "_sjis2unicode", 0);
  check(ZK(_unicode2sjis)(0x3042) == 0x82A0, "_unicode2sjis", 0);
  check(ZK(_setmbyte)(bytes, 0x82A0) == 2 && same_bytes(bytes, sjis_a, 2),
        "_setmbyte", 0);
  check(ZK(_x0212_2sjis)(0x3021) == 0xF041, "_x0212_2sjis", 0);
  check(ZK(_utf8toucs2)(utf8_a, &length) == 0x3042 && length == 3,
        "_utf8toucs2", length);
  check(ZK(_ucs2toutf8)(bytes, 0x3042) == 3 && same_bytes(bytes, utf8_a, 4),
        "_ucs2toutf8", 0);
  check(ZK(_utf7encode)(bytes, ucs2_a, sizeof bytes, 1) == 5 &&
            same_bytes(bytes, "+MEI-", 6),
        "_utf7encode", 0);
  check(ZK(_utf7decode)(units, "+MEI-", 16, &consumed) == 1 &&
            units[0] == 0x3042 && consumed == 5,
        "_utf7decode", consumed);
  check(ZK(_utf16toutf7)(bytes, ucs2_text, sizeof bytes, 0) == 6 &&
            same_bytes(bytes, "a+MEI-", 7),
        "_utf16toutf7", 0);
  check(ZK(_sjis2iso2022jp)(bytes, sjis_a, sizeof bytes, 0) == 6 &&
            same_bytes(bytes, jis3_a, 7),
        "_sjis2iso2022jp", 0);
}

/* A byte converter: measures, converts, compares with want. */
typedef int(ZENKODE_CALL *byte_converter)(char *, const char *, unsigned int);
static void bytes_case(const char *name, const char *in, const char *want) {
  byte_converter f = (byte_converter)entry_point(name);
  char out[64];
  const int n = (int)strlen(want);
  check(f(NULL, in, 0) == n, name, f(NULL, in, 0));
  check(f(out, in, sizeof out) == n && same_bytes(out, want, n + 1), name, 0);
  /* Too small by one: the protocol's -1. */
  check(f(out, in, (unsigned)n) == -1, name, f(out, in, (unsigned)n));
}

static void converters(void) {
  unsigned short units[16];
  char bytes[32];
  bytes_case("SjisToIso2022jp3", sjis_a, jis3_a);
  bytes_case("SjisToIso2022jp3Strict", sjis_a, jis3_strict_a);
  bytes_case("SjisToIso2022jp3Compatible", sjis_a, jis3_strict_a);
  bytes_case("Iso2022jpToSjis", jis_a, sjis_a);
  bytes_case("SjisToEuc", sjis_a, euc_a);
  bytes_case("EucToSjis", euc_a, sjis_a);
  bytes_case("X0201ToX0208Kana", "\xB1", "\x83\x41");
  bytes_case("WinsjisToSzenkode", sjis_a, sjis_a);

  check(ZK(SjisToUnicode)(units, sjis_a, 16) == 1 && units[0] == 0x3042 &&
            units[1] == 0,
        "SjisToUnicode", 0);
  check(ZK(UnicodeToSjis)(bytes, ucs2_a, sizeof bytes) == 2 &&
            same_bytes(bytes, sjis_a, 3),
        "UnicodeToSjis", 0);
  check(ZK(UnicodeToUTF8)(bytes, ucs2_a, sizeof bytes) == 3 &&
            same_bytes(bytes, utf8_a, 4),
        "UnicodeToUTF8", 0);
  check(ZK(UTF8ToUnicode)(units, utf8_a, 16) == 1 && units[0] == 0x3042,
        "UTF8ToUnicode", 0);
  check(ZK(UnicodeToUTF7)(bytes, ucs2_text, sizeof bytes) == 6 &&
            same_bytes(bytes, "a+MEI-", 7),
        "UnicodeToUTF7", 0);
  check(ZK(UnicodeToUTF7Strict)(bytes, ucs2_text, sizeof bytes) == 6 &&
            same_bytes(bytes, "a+MEI-", 7),
        "UnicodeToUTF7Strict", 0);
  check(ZK(UTF7ToUnicode)(units, "a+MEI-", 16) == 2 && units[0] == 'a' &&
            units[1] == 0x3042,
        "UTF7ToUnicode", 0);
}

int main(void) {
  int round;
  library = LoadLibraryA("zenkode.dll");
  if (library == NULL) {
    printf("FAILED: LoadLibraryA(\"zenkode.dll\"): error %lu\n",
           GetLastError());
    return 1;
  }
  bindings();
  if (failed == 0) {
    /* Many rounds: a calling convention that leaves the stack unbalanced
     * cannot go unnoticed. */
    for (round = 0; round < 1000 && failed == 0; ++round) {
      primitives();
      converters();
      first_round = 0;
    }
  }
  FreeLibrary(library);
  printf("smoke%d: %d passed, %d failed\n", (int)sizeof(void *) * 8, passed,
         failed);
  return failed == 0 ? 0 : 1;
}
