// The built library exports exactly its 32 names, under fixed ordinals on
// Windows, and imports nothing that a pure conversion library must not use.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// name -> ordinal, as callers that bind by ordinal rely on them.
const std::map<std::string, int> kExports = {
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

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

// Symbol names from `nm -D` output lines "[address] TYPE name[@version]".
std::set<std::string> dynamic_symbols(const std::string& flags) {
  std::istringstream lines(
      run("nm -D " + flags + " '" + std::string(ZENKODE_LIBRARY_PATH) + "'"));
  std::set<std::string> names;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field, last;
    while (fields >> field) last = field;
    if (last.empty()) continue;
    names.insert(last.substr(0, last.find('@')));
  }
  return names;
}

TEST(Exports, ExactlyTheLibraryNames) {
  std::set<std::string> expected;
  for (const auto& [name, ordinal] : kExports) expected.insert(name);
  EXPECT_EQ(dynamic_symbols("--defined-only"), expected);
}

TEST(Exports, ModuleDefinitionCarriesTheOrdinals) {
  std::ifstream def(std::string(ZENKODE_SOURCE_DIR) + "/zenkode/zenkode.def");
  ASSERT_TRUE(def);
  // Entries read "  Name=internal_name @ordinal".
  std::map<std::string, int> found;
  std::string line;
  while (std::getline(def, line)) {
    const auto equals = line.find('=');
    const auto at = line.find('@');
    if (equals == std::string::npos || at == std::string::npos) continue;
    const auto first = line.find_first_not_of(' ');
    found[line.substr(first, equals - first)] = std::stoi(line.substr(at + 1));
  }
  EXPECT_EQ(found, kExports);
}

TEST(Exports, ImportsNoAllocationIoOrSystemCalls) {
  // A pure library over caller buffers needs none of these. (getenv is
  // allowed: the choice of instruction-set tier reads ZENKODE_ISA once.)
  const std::set<std::string> forbidden = {
      "malloc", "calloc", "realloc", "free",   "puts",   "fputs",
      "fwrite", "fopen",  "fopen64", "open",   "open64", "read",
      "write",  "close",  "mmap",    "mmap64", "abort",  "exit",
      "_exit",  "dlopen", "syscall", "signal", "raise",  "__cxa_throw"};
  // operator new and delete, exception objects, the printf family, threads.
  const char* const forbidden_parts[] = {
      "_Znw", "_Zna", "_Zdl", "_Zda", "__cxa_allocate_", "printf", "pthread_"};
  for (const std::string& name : dynamic_symbols("--undefined-only")) {
    EXPECT_EQ(forbidden.count(name), 0u) << name;
    for (const char* part : forbidden_parts) {
      EXPECT_EQ(name.find(part), std::string::npos) << name;
    }
  }
}

}  // namespace
