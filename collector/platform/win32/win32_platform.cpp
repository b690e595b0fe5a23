/*
 * Implements the collector's platform services with direct Windows calls: registry reads, folder
 * listings and identities, whole-file reads, output streams, the library and shell calls, and a
 * dialog with one label. ShowForm creates the dialog, and PaintLabel does nothing until it has.
 * The window and font handles stay in the platform object until its destructor releases them. Text
 * shown in windows passes through FromShiftJis, while file names, registry texts and message boxes
 * go to the ANSI functions unchanged. Listings and writers are returned as owning objects that
 * close their handle or stream when destroyed.
 */
#include "platform/win32/win32_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/vcl.h"

namespace harvelle {

namespace {

// Window class name that ShowForm registers and then uses to create the dialog.
constexpr wchar_t FormClass[] = L"HarvelleForm";
// Code page of the dialog's captions and font name.
constexpr UINT ShiftJisCodePage = 932;

// The system's reason for an error code, without the line end.
std::string SystemError(DWORD Code) {
  char* Text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
  // through the buffer argument, so the address of Text is passed cast to char*, and the text must
  // later be freed with LocalFree.
  const DWORD Length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<char*>(&Text), 0, nullptr);
  std::string Message;
  if (Length != 0 && Text != nullptr) Message.assign(Text, Length);
  if (Text != nullptr) ::LocalFree(Text);
  // System messages end with CR LF and sometimes a space, so these are stripped from the end.
  while (!Message.empty() && (Message.back() == '\n' ||
                              Message.back() == '\r' || Message.back() == ' '))
    Message.pop_back();
  // This covers an unknown code as well as a message that held only line ends.
  if (Message.empty()) Message = "System error " + IntToStr(Code);
  return Message;
}

// The layer's root key values are the system's (0x80000001 for
// HKEY_CURRENT_USER), which the system sign-extends into a handle.
::HKEY SystemKey(HKEY Root) {
  // Going through LONG makes the value negative, and widening that to ULONG_PTR copies the sign
  // bit: on 64-bit, 0x80000001 becomes 0xFFFFFFFF80000001, which is the value the system uses as
  // the handle.
  return reinterpret_cast<::HKEY>(
      static_cast<ULONG_PTR>(static_cast<LONG>(static_cast<DWORD>(Root))));
}

// A listing of FindFirstFileA/FindNextFileA; the first entry is the one
// FindFirstFileA returned.
class TWin32Listing : public TFindHandle {
 public:
  TWin32Listing(HANDLE Find, const WIN32_FIND_DATAA& First)
      : Find(Find), Data(First) {}
  ~TWin32Listing() override { ::FindClose(Find); }
  TWin32Listing(const TWin32Listing&) = delete;
  TWin32Listing& operator=(const TWin32Listing&) = delete;

  // Pending makes the first call hand out the entry FindFirstFileA already filled in, with no
  // FindNextFileA call; every later call fetches a new entry, and false means the listing has
  // ended.
  bool Next(std::string& Name, int& Attr) override {
    if (!Pending && !::FindNextFileA(Find, &Data)) return false;
    Pending = false;
    Name = Data.cFileName;
    // The low attribute bits are the layer's fa* values.
    Attr = static_cast<int>(Data.dwFileAttributes) & faAnyFile;
    return true;
  }

 private:
  HANDLE Find;
  WIN32_FIND_DATAA Data;
  // True until the entry from FindFirstFileA has been returned by Next.
  bool Pending = true;
};

class TWin32FileWriter : public TFileWriter {
 public:
  explicit TWin32FileWriter(std::FILE* File) : File(File) {}
  ~TWin32FileWriter() override {
    if (File != nullptr) std::fclose(File);
  }
  TWin32FileWriter(const TWin32FileWriter&) = delete;
  TWin32FileWriter& operator=(const TWin32FileWriter&) = delete;

  // A short count from fwrite counts as failure, with errno's text as the reason.
  bool Write(const char* Data, std::size_t Count, std::string& Error) override {
    if (std::fwrite(Data, 1, Count, File) == Count) return true;
    Error = std::strerror(errno);
    return false;
  }

  // File is cleared before flushing, so the destructor will not close the stream a second time,
  // whether or not the flush and close succeed.
  bool Close(std::string& Error) override {
    std::FILE* Closing = std::exchange(File, nullptr);
    const bool Flushed = std::fflush(Closing) == 0;
    // errno is saved here because fclose may overwrite it; when the flush failed, the flush's
    // reason is the one reported.
    const int FlushError = errno;
    const bool Closed = std::fclose(Closing) == 0;
    if (Flushed && Closed) return true;
    Error = std::strerror(Flushed ? errno : FlushError);
    return false;
  }

 private:
  std::FILE* File;
};

// Returning 0 stops the enumeration at the first match, since one match is enough to set the flag.
int CALLBACK NoteFont(const LOGFONTW*, const TEXTMETRICW*, DWORD,
                      LPARAM Found) {
  *reinterpret_cast<bool*>(Found) = true;
  return 0;
}

// Whether a font of this face with Japanese characters is installed.
bool FontInstalled(const std::wstring& Face) {
  LOGFONTW Wanted{};
  Wanted.lfCharSet = SHIFTJIS_CHARSET;
  // lstrcpynW truncates a longer face name to LF_FACESIZE - 1 characters and always ends it with a
  // NUL.
  lstrcpynW(Wanted.lfFaceName, Face.c_str(), LF_FACESIZE);
  bool Found = false;
  HDC Screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(Screen, &Wanted, NoteFont,
                        reinterpret_cast<LPARAM>(&Found), 0);
  ::ReleaseDC(nullptr, Screen);
  return Found;
}

}  // namespace

TWin32Platform::TWin32Platform(HINSTANCE Instance) : Instance(Instance) {}

TWin32Platform::~TWin32Platform() {
  // The user may already have closed the dialog, which destroys the window, so only a window that
  // still exists is destroyed here; the font is deleted after the window that used it.
  if (Form != nullptr && ::IsWindow(Form)) ::DestroyWindow(Form);
  if (Font != nullptr) ::DeleteObject(Font);
}

std::wstring TWin32Platform::FromShiftJis(const std::string& Text) {
  if (Text.empty()) return std::wstring();
  // When conversion with code page 932 gives no characters, the ANSI code page is tried next; when
  // both give none, the result is empty.
  for (UINT CodePage : {ShiftJisCodePage, static_cast<UINT>(CP_ACP)}) {
    // The first call, with no buffer, only measures the result in UTF-16 units; the second call
    // fills a string of exactly that length.
    const int Length = ::MultiByteToWideChar(
        CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    if (Length <= 0) continue;
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    ::MultiByteToWideChar(CodePage, 0, Text.data(),
                          static_cast<int>(Text.size()), Wide.data(), Length);
    return Wide;
  }
  return std::wstring();
}

std::string TWin32Platform::ExeName() const {
  // The path may be longer than MAX_PATH, so the buffer is doubled while the returned length fills
  // it (260, 520, 1040, ...). A length of 0 means failure and gives an empty name.
  std::vector<char> Buffer(MAX_PATH);
  for (;;) {
    const DWORD Length = ::GetModuleFileNameA(
        nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length == 0) return std::string();
    // When the buffer is too small, the function returns its full size and truncates the path, so
    // only a shorter length proves the path is complete.
    if (Length < Buffer.size()) return std::string(Buffer.data(), Length);
    Buffer.resize(Buffer.size() * 2);
  }
}

// --- The dialog ------------------------------------------------------------

LRESULT CALLBACK TWin32Platform::FormProc(::HWND Window, UINT Message, WPARAM W,
                                          LPARAM L) {
  // Closing destroys the window but posts no quit message, so the run continues; Form and Label
  // then stop being windows, which is why the other methods check IsWindow.
  if (Message == WM_CLOSE) {
    ::DestroyWindow(Window);
    return 0;
  }
  return ::DefWindowProcW(Window, Message, W, L);
}

void TWin32Platform::ProcessMessages() {
  MSG Message;
  // Pending messages are handled without waiting, so the dialog repaints and reacts to input
  // during a long run.
  while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (Message.message == WM_QUIT) {
      // Left for a message loop of the caller's.
      ::PostQuitMessage(static_cast<int>(Message.wParam));
      // The loop stops here because continuing would take the quit message just posted again and
      // repost it forever.
      break;
    }
    ::TranslateMessage(&Message);
    ::DispatchMessageW(&Message);
  }
}

int TWin32Platform::MessageBoxA(const std::string& Text,
                                const std::string& Caption, int Flags) {
  ::HWND Owner = (Form != nullptr && ::IsWindow(Form)) ? Form : nullptr;
  // While the dialog exists it owns the box, so the box stays in front of it; otherwise the box
  // has no owner.
  return ::MessageBoxA(Owner, Text.c_str(), Caption.c_str(),
                       static_cast<UINT>(Flags));
}

HFONT TWin32Platform::CreateFormFont(const TDialogLayout& Layout) {
  std::wstring Face = FromShiftJis(Layout.FontName);
  if (!FontInstalled(Face)) {
    // Without that face, the system's message font in the same size and
    // character set: on a Japanese system its Japanese UI font.
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof Metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics,
                                &Metrics, 0))
      Face = Metrics.lfMessageFont.lfFaceName;
  }
  // The height is passed to CreateFontW as it is, so its sign follows GDI's rule: a negative value
  // is the character height and a positive one the cell height. A null result leaves the label
  // with its default font.
  return ::CreateFontW(Layout.FontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, static_cast<DWORD>(Layout.FontCharset),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, Face.c_str());
}

void TWin32Platform::ShowForm(const TDialogLayout& Layout) {
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.lpfnWndProc = FormProc;
  Class.hInstance = Instance;
  Class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A class background given as a system color index plus one paints in that color; here it is the
  // dialog face color.
  Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  Class.lpszClassName = FormClass;
  ::RegisterClassExW(&Class);

  // A fixed dialog frame with a caption and only the close button.
  const DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  // ClientWidth and ClientHeight set the inside of the dialog; AdjustWindowRectEx widens the
  // rectangle by the caption and frame to get the outer size.
  RECT Frame = {0, 0, Layout.ClientWidth, Layout.ClientHeight};
  ::AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  const int Width = Frame.right - Frame.left;
  const int Height = Frame.bottom - Frame.top;
  // The dialog is centred on the primary screen: a 400-pixel-wide frame on a 1920-pixel screen
  // gets Left = (1920 - 400) / 2 = 760.
  const int Left = (::GetSystemMetrics(SM_CXSCREEN) - Width) / 2;
  const int Top = (::GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
  Form = ::CreateWindowExW(
      ExStyle, FormClass, FromShiftJis(Layout.Caption).c_str(), Style, Left,
      Top, Width, Height, nullptr, nullptr, Instance, nullptr);
  // Only a failure to create the dialog throws; a missing label or font only leaves the dialog
  // without that part.
  if (Form == nullptr) throw Exception(SystemError(::GetLastError()));

  Font = CreateFormFont(Layout);
  // Text that does not fit is cut at the right edge.
  Label =
      ::CreateWindowExW(0, L"STATIC", L"Label1",
                        WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                        Layout.LabelLeft, Layout.LabelTop, Layout.LabelWidth,
                        Layout.LabelHeight, Form, nullptr, Instance, nullptr);
  // FALSE means the label is not redrawn now; it is drawn with the font when the dialog is first
  // shown and updated just below.
  if (Label != nullptr && Font != nullptr)
    ::SendMessageW(Label, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);

  ::ShowWindow(Form, SW_SHOWNORMAL);
  ::SetForegroundWindow(Form);
  ::UpdateWindow(Form);
}

void TWin32Platform::PaintLabel(const std::string& Caption) {
  // The user may have closed the dialog; the run goes on without it.
  if (Label == nullptr || !::IsWindow(Label)) return;
  ::SetWindowTextW(Label, FromShiftJis(Caption).c_str());
  ::UpdateWindow(Label);
}

// --- Files -----------------------------------------------------------------

std::unique_ptr<TFindHandle> TWin32Platform::OpenListing(
    const std::string& Pattern) {
  WIN32_FIND_DATAA First;
  const HANDLE Find = ::FindFirstFileA(Pattern.c_str(), &First);
  // A pattern that matches nothing also returns null here, just as a folder that cannot be read
  // does.
  if (Find == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<TWin32Listing>(Find, First);
}

// Returns the volume serial number and the two halves of the file index, such as "1234:0:5678".
// Two paths naming the same folder give the same string, and a path that cannot be opened or is
// not a folder gives an empty one.
std::string TWin32Platform::FolderIdentity(const std::string& Folder) {
  // Opening a folder needs the backup semantics flag; any access rights do.
  const HANDLE File = ::CreateFileA(
      Folder.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (File == INVALID_HANDLE_VALUE) return std::string();
  BY_HANDLE_FILE_INFORMATION Info{};
  const bool Ok = ::GetFileInformationByHandle(File, &Info) &&
                  (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(File);
  if (!Ok) return std::string();
  return IntToStr(Info.dwVolumeSerialNumber) + ":" +
         IntToStr(Info.nFileIndexHigh) + ":" + IntToStr(Info.nFileIndexLow);
}

bool TWin32Platform::ReadWholeFile(const std::string& FileName,
                                   std::string& Bytes, std::string& Error) {
  // Not shared: a page another process holds open is not read half-written.
  const HANDLE File =
      ::CreateFileA(FileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    Error = SystemError(::GetLastError());
    return false;
  }
  bool Ok = true;
  // Only disk files are read.
  if (::GetFileType(File) != FILE_TYPE_DISK) {
    // A device or pipe named like a page could block the run.
    Ok = false;
    Error = "Not an ordinary file";
  }
  std::string Content;
  // The file is read in 64 KiB pieces until ReadFile reports 0 bytes, which marks end of file.
  char Buffer[65536];
  while (Ok) {
    DWORD Read = 0;
    if (!::ReadFile(File, Buffer, sizeof Buffer, &Read, nullptr)) {
      Ok = false;
      Error = SystemError(::GetLastError());
    } else if (Read == 0) {
      break;
    } else {
      Content.append(Buffer, Read);
    }
  }
  ::CloseHandle(File);
  // Bytes is changed only on success; on failure it keeps what the caller passed in and Error
  // holds the reason.
  if (Ok) Bytes = std::move(Content);
  return Ok;
}

std::unique_ptr<TFileWriter> TWin32Platform::CreateFileWriter(
    const std::string& FileName, std::string& Error) {
  // Binary mode writes the bytes exactly as given, with no newline translation.
  std::FILE* File = std::fopen(FileName.c_str(), "wb");
  if (File == nullptr) {
    Error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TWin32FileWriter>(File);
}

// --- Registry --------------------------------------------------------------

bool TWin32Platform::RegKeyExists(HKEY Root, const std::string& Key) {
  ::HKEY Opened = nullptr;
  if (::RegOpenKeyExA(SystemKey(Root), Key.c_str(), 0, KEY_QUERY_VALUE,
                      &Opened) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(Opened);
  return true;
}

// Missing covers a key that cannot be opened, an absent value and any other read failure;
// WrongType means the value exists but holds no string.
TRegistryRead TWin32Platform::RegReadString(HKEY Root, const std::string& Key,
                                            const std::string& Name,
                                            std::string& Value) {
  ::HKEY Opened = nullptr;
  if (::RegOpenKeyExA(SystemKey(Root), Key.c_str(), 0, KEY_QUERY_VALUE,
                      &Opened) != ERROR_SUCCESS)
    return TRegistryRead::Missing;
  TRegistryRead Result = TRegistryRead::Missing;
  std::vector<char> Data(256);
  for (;;) {
    DWORD Type = 0;
    DWORD Size = static_cast<DWORD>(Data.size());
    const LONG Status =
        ::RegQueryValueExA(Opened, Name.c_str(), nullptr, &Type,
                           reinterpret_cast<BYTE*>(Data.data()), &Size);
    // On ERROR_MORE_DATA, Size holds the needed byte count; the buffer gets one spare byte and the
    // query repeats, and it repeats again if the value has grown meanwhile.
    if (Status == ERROR_MORE_DATA) {
      Data.resize(static_cast<std::size_t>(Size) + 1);
      continue;
    }
    if (Status != ERROR_SUCCESS) break;
    if (Type != REG_SZ && Type != REG_EXPAND_SZ) {
      Result = TRegistryRead::WrongType;
      break;
    }
    // The stored text need not end with a NUL; it ends at its first one.
    std::string Text(Data.data(), Size);
    const std::size_t Nul = Text.find('\0');
    if (Nul != std::string::npos) Text.resize(Nul);
    Value = std::move(Text);
    Result = TRegistryRead::Ok;
    break;
  }
  ::RegCloseKey(Opened);
  return Result;
}

// --- Libraries -------------------------------------------------------------

HMODULE TWin32Platform::LoadLibraryA(const char* FileName) {
  // Each method in this section passes its arguments on to the system function of the same name
  // and converts the layer's handle types to the system's.
  return ::LoadLibraryA(FileName);
}

FARPROC TWin32Platform::GetProcAddress(HMODULE Module, const char* ProcName) {
  return reinterpret_cast<FARPROC>(
      ::GetProcAddress(static_cast<::HMODULE>(Module), ProcName));
}

bool TWin32Platform::FreeLibrary(HMODULE Module) {
  return ::FreeLibrary(static_cast<::HMODULE>(Module)) != FALSE;
}

// --- Shell -----------------------------------------------------------------

void TWin32Platform::ShellExecuteA(HWND Wnd, const char* Operation,
                                   const char* File, const char* Parameters,
                                   const char* Directory, int ShowCmd) {
  ::ShellExecuteA(static_cast<::HWND>(Wnd), Operation, File, Parameters,
                  Directory, ShowCmd);
}

}  // namespace harvelle
