// The services the collector takes from the operating system, as one
// interface that each backend (posix/, win32/)
// implements. The collector's core reaches the system only through this
// interface and the small portable classes of vcl.h built on it, so it never
// includes an operating-system header, and tests can run it against a fake.
//
// Texts are byte strings in the collector's code page (Shift_JIS); file names
// are passed to the system as they are.
#ifndef HARVELLE_PLATFORM_PLATFORM_H
#define HARVELLE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// <windows.h> defines some names of this layer as macros: the constants
// below and MessageBox (to MessageBoxA or MessageBoxW, which would rename
// TApplication::MessageBox). The Windows backend includes it before this
// header; the names are taken back here so that they mean the same in every
// file of the program.
#if defined(_WIN32)
#undef HKEY_CURRENT_USER
#undef MB_OK
#undef MB_ICONERROR
#undef IDOK
#undef SW_SHOWNORMAL
#undef MessageBox
#endif

namespace harvelle {

// The program's error class. Everything that ends a collection run is an
// Exception (or a standard exception such as std::bad_alloc) whose what() is
// the text shown to the user.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// Opaque handles; a backend casts its own handles to and from them.
using HMODULE = void*;
using FARPROC = void (*)();
using HWND = void*;
using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// File attributes of a listing entry.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;

inline constexpr int MB_OK = 0x00;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;
inline constexpr int SW_SHOWNORMAL = 1;

// One open folder listing. Next yields the entries one by one, "." and ".."
// included where the system has them; false when there are no more.
class TFindHandle {
 public:
  virtual ~TFindHandle() = default;
  virtual bool Next(std::string& Name, int& Attr) = 0;
};

// A file opened for writing raw bytes. Both calls report failure with false
// and fill Error with the system's reason.
class TFileWriter {
 public:
  virtual ~TFileWriter() = default;
  virtual bool Write(const char* Data, std::size_t Count,
                     std::string& Error) = 0;
  // Flushes and closes; later calls are not made.
  virtual bool Close(std::string& Error) = 0;
};

enum class TRegistryRead { Ok, Missing, WrongType };

// The dialog as a backend with windows builds it: a fixed dialog frame with
// only a close button, centred on the screen, holding one label whose text
// is cut at its right edge when it does not fit. Sizes are in pixels at 96
// pixels per inch.
struct TDialogLayout {
  std::string Caption;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::string FontName;  // Shift_JIS bytes
  int FontCharset = 0;
  int FontHeight = 0;  // negative: the characters' height
  int LabelLeft = 0;
  int LabelTop = 0;
  int LabelWidth = 0;
  int LabelHeight = 0;
};

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // --- Paths -------------------------------------------------------------
  // The separator the collector appends to folder names.
  virtual char PathDelim() const = 0;
  // Every byte after which ExtractFilePath cuts a path ("\\:" on Windows).
  virtual std::string FilePathDelimiters() const = 0;

  // --- The application object and its dialog ------------------------------
  // Full path of the running program.
  virtual std::string ExeName() const = 0;
  // Handles the window messages that are waiting, then returns.
  virtual void ProcessMessages() = 0;
  // A modal message box; the result is the button pressed (IDOK).
  virtual int MessageBoxA(const std::string& Text, const std::string& Caption,
                          int Flags) = 0;
  // Builds the dialog and makes it visible.
  virtual void ShowForm(const TDialogLayout& Layout) = 0;
  // Repaints the progress label with this caption at once.
  virtual void PaintLabel(const std::string& Caption) = 0;

  // --- Files ---------------------------------------------------------------
  // Starts listing the folder part of Pattern (everything up to its last
  // PathDelim) for the names its last part matches; null when the folder
  // cannot be listed.
  virtual std::unique_ptr<TFindHandle> OpenListing(
      const std::string& Pattern) = 0;
  // A text that is the same for two names of one folder (links included)
  // and differs between folders; empty when the folder cannot be examined.
  virtual std::string FolderIdentity(const std::string& Folder) = 0;
  // Reads all bytes of a file. False, with the reason in Error, when it
  // cannot be opened or read, or is no ordinary file.
  virtual bool ReadWholeFile(const std::string& FileName, std::string& Bytes,
                             std::string& Error) = 0;
  // Creates the file, or truncates it; null with the reason in Error when
  // that fails.
  virtual std::unique_ptr<TFileWriter> CreateFileWriter(
      const std::string& FileName, std::string& Error) = 0;

  // --- Registry ----------------------------------------------------------
  // Key paths have no leading separator. Keys are never created.
  virtual bool RegKeyExists(HKEY Root, const std::string& Key) = 0;
  virtual TRegistryRead RegReadString(HKEY Root, const std::string& Key,
                                      const std::string& Name,
                                      std::string& Value) = 0;

  // --- Libraries ---------------------------------------------------------
  virtual HMODULE LoadLibraryA(const char* FileName) = 0;
  virtual FARPROC GetProcAddress(HMODULE Module, const char* ProcName) = 0;
  virtual bool FreeLibrary(HMODULE Module) = 0;

  // --- Shell -------------------------------------------------------------
  // Starts the handler for Operation on File and does not wait for it.
  virtual void ShellExecuteA(HWND Wnd, const char* Operation, const char* File,
                             const char* Parameters, const char* Directory,
                             int ShowCmd) = 0;
};

}  // namespace harvelle

#endif  // HARVELLE_PLATFORM_PLATFORM_H
