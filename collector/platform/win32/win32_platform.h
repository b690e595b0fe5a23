// The collector's services on Windows, through the system's own calls:
//
// - the registry through RegOpenKeyExA/RegQueryValueExA, folder listings
//   through FindFirstFileA/FindNextFileA, the library through LoadLibraryA,
//   the shell's "open" through ShellExecuteA, message boxes through
//   MessageBoxA; file names and registry texts stay in the ANSI code page;
// - the dialog is a real window with a dialog frame holding one static
//   label. Its captions are Shift_JIS: they are converted from code page 932
//   and shown through the wide window functions, so that they read right on
//   a system whose ANSI code page is not 932;
// - the output page goes through a C runtime stream opened in binary mode:
//   the portable TTextFile already stores every LF as CR LF.
#ifndef HARVELLE_PLATFORM_WIN32_WIN32_PLATFORM_H
#define HARVELLE_PLATFORM_WIN32_WIN32_PLATFORM_H

#include "platform/win32/windows_api.h"

#include <string>

#include "platform/platform.h"

namespace harvelle {

class TWin32Platform : public TPlatform {
 public:
  explicit TWin32Platform(HINSTANCE Instance);
  ~TWin32Platform() override;
  TWin32Platform(const TWin32Platform&) = delete;
  TWin32Platform& operator=(const TWin32Platform&) = delete;

  // Shift_JIS text as UTF-16 (code page 932), for the wide window
  // functions.
  static std::wstring FromShiftJis(const std::string& Text);

  char PathDelim() const override { return '\\'; }
  std::string FilePathDelimiters() const override { return "\\:"; }

  std::string ExeName() const override;
  void ProcessMessages() override;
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
  static LRESULT CALLBACK FormProc(::HWND Window, UINT Message, WPARAM W,
                                   LPARAM L);
  HFONT CreateFormFont(const TDialogLayout& Layout);

  HINSTANCE Instance;
  ::HWND Form = nullptr;
  ::HWND Label = nullptr;
  HFONT Font = nullptr;
};

}  // namespace harvelle

#endif  // HARVELLE_PLATFORM_WIN32_WIN32_PLATFORM_H
