// The collector's services on POSIX systems.
//
// - The registry holds one value: "Cache" under the per-user shell-folders
//   key, which is the XDG cache folder ($XDG_CACHE_HOME, else ~/.cache).
// - Paths use "/". Listings are sorted by name, so a run is reproducible.
// - "zenkode.dll" is libzenkode.so, looked for in the program's own folder
//   first and then by the system's ordinary search.
// - The dialog is a status line on standard error when that is a terminal,
//   nothing otherwise; message boxes print there. Captions are converted
//   from Shift_JIS to the locale's encoding by the conversion library when
//   that encoding is a Japanese one (UTF-8, EUC-JP, Shift_JIS), and are
//   shown in English otherwise.
// - A cache folder that does not exist, and a library that cannot be
//   loaded, are explained on standard error (see Notice and MessageBoxA).
// - The shell's "open" starts xdg-open on the file without waiting.
#ifndef HARVELLE_PLATFORM_POSIX_POSIX_PLATFORM_H
#define HARVELLE_PLATFORM_POSIX_POSIX_PLATFORM_H

#include <string>

#include "platform/platform.h"

namespace harvelle {

class TPosixPlatform : public TPlatform {
 public:
  enum class TTerminalEncoding { ShiftJis, Utf8, EucJp, Ascii };

  // ExeName: full path of the program; its folder receives "temp.html" and
  // is searched first for libraries.
  explicit TPosixPlatform(std::string ExeName);
  ~TPosixPlatform() override;
  TPosixPlatform(const TPosixPlatform&) = delete;
  TPosixPlatform& operator=(const TPosixPlatform&) = delete;

  // The running program's full path, from the system, or from argv[0] when
  // the system does not say.
  static std::string RunningProgram(const char* Argv0);
  // How a character set name of the C library (nl_langinfo) is written to.
  static TTerminalEncoding EncodingOfCodeset(const std::string& Codeset);
  // A Shift_JIS caption in the given terminal encoding; in English where
  // that encoding cannot show it or the library cannot convert it.
  std::string TerminalText(const std::string& Sjis, TTerminalEncoding Encoding);
  // The encoding of the locale the program runs in (LC_CTYPE).
  static TTerminalEncoding LocaleEncoding();

  char PathDelim() const override { return '/'; }
  std::string FilePathDelimiters() const override { return "/"; }

  std::string ExeName() const override { return Program; }
  void ProcessMessages() override {}
  int MessageBoxA(const std::string& Text, const std::string& Caption,
                  int Flags) override;
  void ShowForm(const TDialogLayout& Layout) override;
  void PaintLabel(const std::string& Caption) override;

  std::unique_ptr<TFindHandle> OpenListing(const std::string& Pattern) override;
  std::string FolderIdentity(const std::string& Folder) override;
  bool ReadWholeFile(const std::string& FileName, std::string& Bytes,
                     std::string& Error) override;
  std::unique_ptr<TFileWriter> CreateFileWriter(const std::string& FileName,
                                                std::string& Error) override;

  bool RegKeyExists(HKEY Root, const std::string& Key) override;
  TRegistryRead RegReadString(HKEY Root, const std::string& Key,
                              const std::string& Name,
                              std::string& Value) override;

  HMODULE LoadLibraryA(const char* FileName) override;
  FARPROC GetProcAddress(HMODULE Module, const char* ProcName) override;
  bool FreeLibrary(HMODULE Module) override;

  void ShellExecuteA(HWND Wnd, const char* Operation, const char* File,
                     const char* Parameters, const char* Directory,
                     int ShowCmd) override;

 private:
  void EndStatusLine();
  // A line of its own on standard error, below the status line: Japanese
  // (Shift_JIS) in a locale that shows it, else English, then Detail as it
  // is.
  void Notice(const std::string& Japanese, const std::string& English,
              const std::string& Detail);
  // Japanese text, given in Shift_JIS, in Encoding; empty when it cannot
  // be shown.
  std::string JapaneseText(const std::string& Sjis, TTerminalEncoding Encoding);

  std::string Program;
  bool StatusLineShown = false;
  // The library as the status line uses it; loaded on first need.
  HMODULE CaptionLibrary = nullptr;
  bool CaptionLibraryTried = false;
  // Why the last LoadLibraryA failed, and the name it was given.
  std::string LoadFailure, LoadFailureName;
};

}  // namespace harvelle

#endif  // HARVELLE_PLATFORM_POSIX_POSIX_PLATFORM_H
