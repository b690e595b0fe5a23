#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "form1.h"
#include "platform/vcl.h"
#include "zenkode/zenkode.h"

extern char** environ;

namespace harvelle {

namespace {

constexpr char ShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string SystemError(int Error) { return std::strerror(Error); }

// "キャッシュフォルダがありません。ページは見つかりませんでした: "
constexpr char NoCacheFolder[] =
    "\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x83\x74\x83\x48\x83\x8B"
    "\x83\x5F\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42"
    "\x83\x79\x81\x5B\x83\x57\x82\xCD\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
    "\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD: ";
constexpr char NoCacheFolderEnglish[] = "No cache folder, no pages found: ";

// Registry names are compared without regard to ASCII case.
bool SameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto Lower = [](char C) {
             return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a')
                                           : C;
           };
           return Lower(X) == Lower(Y);
         });
}

void WriteAll(int Fd, const std::string& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    Done += static_cast<std::size_t>(N);
  }
}

// The user's cache folder after the XDG base directory rules: an absolute
// $XDG_CACHE_HOME, else the home folder's ".cache". Empty when there is
// no home folder either.
std::string XdgCacheHome() {
  const char* Xdg = std::getenv("XDG_CACHE_HOME");
  std::string Folder;
  if (Xdg != nullptr && Xdg[0] == '/') {
    Folder = Xdg;
  } else {
    std::string Home;
    if (const char* Env = std::getenv("HOME"); Env != nullptr && *Env != 0) {
      Home = Env;
    } else {
      std::vector<char> Buffer(16384);
      passwd Entry{};
      passwd* Found = nullptr;
      if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) ==
              0 &&
          Found != nullptr && Found->pw_dir != nullptr)
        Home = Found->pw_dir;
    }
    if (Home.empty()) return std::string();
    Folder = Home + "/.cache";
  }
  // The value names the folder without a trailing separator.
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

class TPosixFileWriter : public TFileWriter {
 public:
  explicit TPosixFileWriter(std::FILE* File) : File(File) {}
  ~TPosixFileWriter() override {
    if (File != nullptr) std::fclose(File);
  }

  bool Write(const char* Data, std::size_t Count, std::string& Error) override {
    if (std::fwrite(Data, 1, Count, File) == Count) return true;
    Error = SystemError(errno);
    return false;
  }

  bool Close(std::string& Error) override {
    std::FILE* Closing = std::exchange(File, nullptr);
    const bool Flushed = std::fflush(Closing) == 0;
    const int FlushError = errno;
    const bool Closed = std::fclose(Closing) == 0;
    if (Flushed && Closed) return true;
    Error = SystemError(Flushed ? errno : FlushError);
    return false;
  }

 private:
  std::FILE* File;
};

// "name.dll" is the shared object "libname.so"; other names stay as given.
std::string SharedObjectName(const std::string& FileName) {
  const std::size_t Size = FileName.size();
  if (Size > 4 && SameName(FileName.substr(Size - 4), ".dll"))
    return "lib" + FileName.substr(0, Size - 4) + ".so";
  return FileName;
}

// An entry point of Module, or null without the module or the entry.
template <typename Function>
Function EntryPoint(TPlatform& Platform, HMODULE Module, const char* Name) {
  if (Module == nullptr) return nullptr;
  return reinterpret_cast<Function>(Platform.GetProcAddress(Module, Name));
}

// Converts Input with one of the library's string converters: measure,
// then convert into exactly that much room. False without the converter.
template <typename Converter, typename Input, typename Output>
bool Measured(Converter Convert, const Input* In, Output& Out) {
  if (Convert == nullptr) return false;
  const int Count = Convert(nullptr, In, 0);
  if (Count < 0) return false;
  Out.resize(static_cast<std::size_t>(Count) + 1);
  if (Convert(Out.data(), In, static_cast<unsigned int>(Out.size())) != Count)
    return false;
  Out.resize(static_cast<std::size_t>(Count));
  return true;
}

}  // namespace

TPosixPlatform::TPosixPlatform(std::string ExeName)
    : Program(std::move(ExeName)) {}

TPosixPlatform::~TPosixPlatform() {
  EndStatusLine();
  if (CaptionLibrary != nullptr) FreeLibrary(CaptionLibrary);
}

std::string TPosixPlatform::RunningProgram(const char* Argv0) {
  std::vector<char> Buffer(4096);
  for (;;) {
    const ssize_t N =
        ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (N < 0) break;
    if (static_cast<std::size_t>(N) < Buffer.size())
      return std::string(Buffer.data(), static_cast<std::size_t>(N));
    Buffer.resize(Buffer.size() * 2);
  }
  if (Argv0 == nullptr) return std::string();
  if (char* Resolved = ::realpath(Argv0, nullptr)) {
    std::string Path = Resolved;
    std::free(Resolved);
    return Path;
  }
  return Argv0;
}

// --- The dialog
// ------------------------------------------------------------------

TPosixPlatform::TTerminalEncoding TPosixPlatform::EncodingOfCodeset(
    const std::string& Codeset) {
  std::string Name;
  for (char C : Codeset) {
    if (C == '-' || C == '_') continue;
    Name += (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
  }
  if (Name == "UTF8") return TTerminalEncoding::Utf8;
  if (Name.compare(0, 5, "EUCJP") == 0 || Name == "EUCJISX0213")
    return TTerminalEncoding::EucJp;
  if (Name.compare(0, 8, "SHIFTJIS") == 0 || Name == "SJIS" ||
      Name == "CP932" || Name == "WINDOWS31J" || Name == "MSKANJI")
    return TTerminalEncoding::ShiftJis;
  return TTerminalEncoding::Ascii;
}

std::string TPosixPlatform::JapaneseText(const std::string& Sjis,
                                         TTerminalEncoding Encoding) {
  if (Encoding == TTerminalEncoding::ShiftJis) return Sjis;
  if (Encoding == TTerminalEncoding::Ascii) return std::string();
  if (!CaptionLibraryTried) {
    CaptionLibraryTried = true;
    CaptionLibrary = LoadLibraryA("zenkode.dll");
  }
  const auto ToUnicode = EntryPoint<decltype(&::SjisToUnicode)>(
      *this, CaptionLibrary, "SjisToUnicode");
  const auto ToUtf8 = EntryPoint<decltype(&::UnicodeToUTF8)>(
      *this, CaptionLibrary, "UnicodeToUTF8");
  const auto ToEuc =
      EntryPoint<decltype(&::SjisToEuc)>(*this, CaptionLibrary, "SjisToEuc");

  std::string Result;
  std::vector<unsigned short> Units;
  if (Encoding == TTerminalEncoding::EucJp) {
    if (Measured(ToEuc, Sjis.c_str(), Result)) return Result;
  } else if (Measured(ToUnicode, Sjis.c_str(), Units)) {
    Units.push_back(0);
    if (Measured(ToUtf8, Units.data(), Result)) return Result;
  }
  return std::string();
}

std::string TPosixPlatform::TerminalText(const std::string& Sjis,
                                         TTerminalEncoding Encoding) {
  if (std::all_of(Sjis.begin(), Sjis.end(),
                  [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
    return Sjis;
  std::string Result = JapaneseText(Sjis, Encoding);
  if (Result.empty()) Result = EnglishCaption(Sjis);
  if (!Result.empty()) return Result;
  // A text without an English version: its ASCII as it is and every other
  // byte by its value.
  for (char C : Sjis) {
    const unsigned char Byte = static_cast<unsigned char>(C);
    if (Byte < 0x80) {
      Result += C;
    } else {
      char Code[8];
      std::snprintf(Code, sizeof Code, "<%02X>", Byte);
      Result += Code;
    }
  }
  return Result;
}

TPosixPlatform::TTerminalEncoding TPosixPlatform::LocaleEncoding() {
  TTerminalEncoding Encoding = TTerminalEncoding::Ascii;
  if (locale_t Locale = ::newlocale(LC_CTYPE_MASK, "", locale_t{})) {
    Encoding = EncodingOfCodeset(::nl_langinfo_l(CODESET, Locale));
    ::freelocale(Locale);
  }
  return Encoding;
}

void TPosixPlatform::Notice(const std::string& Japanese,
                            const std::string& English,
                            const std::string& Detail) {
  EndStatusLine();
  std::string Text = JapaneseText(Japanese, LocaleEncoding());
  if (Text.empty()) Text = English;
  WriteAll(STDERR_FILENO, Text + Detail + "\n");
}

int TPosixPlatform::MessageBoxA(const std::string& Text,
                                const std::string& Caption, int) {
  EndStatusLine();
  std::string Shown = Caption + ": " + Text + "\n";
  // The box about a library that could not be loaded says where it was
  // looked for.
  if (!LoadFailure.empty() && Text.find(LoadFailureName) != std::string::npos)
    Shown += LoadFailure + "\n";
  WriteAll(STDERR_FILENO, Shown);
  return IDOK;
}

void TPosixPlatform::ShowForm(const TDialogLayout&) {
  // There is no window: the status line appears with the first caption.
}

void TPosixPlatform::PaintLabel(const std::string& Caption) {
  if (!::isatty(STDERR_FILENO)) return;
  const TTerminalEncoding Encoding = LocaleEncoding();
  // Carriage return and erase to the end of the line: each caption
  // replaces the one before.
  WriteAll(STDERR_FILENO, "\r" + TerminalText(Caption, Encoding) + "\x1b[K");
  StatusLineShown = true;
}

void TPosixPlatform::EndStatusLine() {
  if (!StatusLineShown) return;
  StatusLineShown = false;
  WriteAll(STDERR_FILENO, "\n");
}

// --- Files
// -----------------------------------------------------------------------

std::unique_ptr<TFindHandle> TPosixPlatform::OpenListing(
    const std::string& Pattern) {
  const std::size_t Slash = Pattern.rfind('/');
  const std::string Folder =
      Slash == std::string::npos ? "." : Pattern.substr(0, Slash + 1);
  const std::string Mask =
      Slash == std::string::npos ? Pattern : Pattern.substr(Slash + 1);
  // "*.*" matches every name, those without a dot too.
  const bool Everything = Mask == "*" || Mask == "*.*";

  DIR* Dir = ::opendir(Folder.c_str());
  if (Dir == nullptr) return nullptr;
  // The whole folder is read at once: the walk does not keep one folder
  // open for each level it descends.
  TEntryListing::TEntries Entries;
  const int DirFd = ::dirfd(Dir);
  while (dirent* Entry = ::readdir(Dir)) {
    std::string Name = Entry->d_name;
    if (!Everything && ::fnmatch(Mask.c_str(), Name.c_str(), 0) != 0) continue;
    int Attr = 0;
    bool IsDir = Entry->d_type == DT_DIR;
    if (Entry->d_type == DT_UNKNOWN || Entry->d_type == DT_LNK) {
      // A link is listed as what it leads to, as a folder link is on
      // systems with folder links; a broken link is a file.
      struct stat Info {};
      IsDir = ::fstatat(DirFd, Entry->d_name, &Info, 0) == 0 &&
              S_ISDIR(Info.st_mode);
    }
    if (IsDir) Attr |= faDirectory;
    if (Name[0] == '.' && Name != "." && Name != "..") Attr |= faHidden;
    Entries.emplace_back(std::move(Name), Attr);
  }
  ::closedir(Dir);
  std::sort(Entries.begin(), Entries.end());
  return std::make_unique<TEntryListing>(std::move(Entries));
}

std::string TPosixPlatform::FolderIdentity(const std::string& Folder) {
  struct stat Info {};
  if (::stat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
    return std::string();
  return std::to_string(Info.st_dev) + ":" + std::to_string(Info.st_ino);
}

bool TPosixPlatform::ReadWholeFile(const std::string& FileName,
                                   std::string& Bytes, std::string& Error) {
  // Not blocking on open: a pipe or device named like a page must not hang
  // the run; it is refused below.
  const int Fd =
      ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (Fd < 0) {
    Error = SystemError(errno);
    return false;
  }
  struct stat Info {};
  bool Ok = ::fstat(Fd, &Info) == 0;
  if (!Ok) {
    Error = SystemError(errno);
  } else if (!S_ISREG(Info.st_mode)) {
    Ok = false;
    Error = "Not an ordinary file";
  }
  std::string Content;
  if (Ok) Content.reserve(static_cast<std::size_t>(Info.st_size));
  char Buffer[65536];
  while (Ok) {
    const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      Ok = false;
      Error = SystemError(errno);
    } else if (N == 0) {
      break;
    } else {
      Content.append(Buffer, static_cast<std::size_t>(N));
    }
  }
  ::close(Fd);
  if (Ok) Bytes = std::move(Content);
  return Ok;
}

std::unique_ptr<TFileWriter> TPosixPlatform::CreateFileWriter(
    const std::string& FileName, std::string& Error) {
  // Not blocking on open: a pipe that no one reads, in the file's place,
  // would hold the program forever; it fails instead. Writes then wait as
  // usual.
  const int Fd = ::open(
      FileName.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  std::FILE* File = nullptr;
  if (Fd >= 0 && ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK) == 0)
    File = ::fdopen(Fd, "wb");
  if (File == nullptr) {
    Error = SystemError(errno);
    if (Fd >= 0) ::close(Fd);
    return nullptr;
  }
  return std::make_unique<TPosixFileWriter>(File);
}

// --- Registry
// --------------------------------------------------------------------

bool TPosixPlatform::RegKeyExists(HKEY Root, const std::string& Key) {
  return Root == HKEY_CURRENT_USER && SameName(Key, ShellFoldersKey);
}

TRegistryRead TPosixPlatform::RegReadString(HKEY Root, const std::string& Key,
                                            const std::string& Name,
                                            std::string& Value) {
  if (!RegKeyExists(Root, Key) || !SameName(Name, "Cache"))
    return TRegistryRead::Missing;
  Value = XdgCacheHome();
  // A run without a cache folder finds no pages: say which folder that
  // is. The run goes on and writes its empty page.
  struct stat Info {};
  if (Value.empty()) {
    Notice(NoCacheFolder, NoCacheFolderEnglish,
           "neither XDG_CACHE_HOME nor a home folder is set");
    return TRegistryRead::Missing;
  }
  if (::stat(Value.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
    Notice(NoCacheFolder, NoCacheFolderEnglish, Value);
  return TRegistryRead::Ok;
}

// --- Libraries
// -------------------------------------------------------------------

HMODULE TPosixPlatform::LoadLibraryA(const char* FileName) {
  const std::string Name = SharedObjectName(FileName);
  LoadFailureName = FileName;
  LoadFailure.clear();
  if (Name.find('/') != std::string::npos) {
    void* Module = ::dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Module == nullptr) LoadFailure = ::dlerror();
    return Module;
  }
  std::string Where = "the system's library path";
  const std::size_t Slash = Program.rfind('/');
  if (Slash != std::string::npos) {
    const std::string Folder = Program.substr(0, Slash + 1);
    const std::string Beside = Folder + Name;
    if (void* Module = ::dlopen(Beside.c_str(), RTLD_NOW | RTLD_LOCAL))
      return Module;
    if (::access(Beside.c_str(), F_OK) == 0) {
      // There, but not loadable: that is the reason to give.
      LoadFailure = ::dlerror();
      void* Module = ::dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (Module != nullptr) LoadFailure.clear();
      return Module;
    }
    Where = Folder + " (the program's folder) and then in " + Where;
  }
  void* Module = ::dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Module == nullptr)
    LoadFailure = Name + " was looked for in " + Where +
                  " (LD_LIBRARY_PATH, /etc/ld.so.cache, /lib, /usr/lib)";
  return Module;
}

FARPROC TPosixPlatform::GetProcAddress(HMODULE Module, const char* ProcName) {
  return reinterpret_cast<FARPROC>(::dlsym(Module, ProcName));
}

bool TPosixPlatform::FreeLibrary(HMODULE Module) {
  return ::dlclose(Module) == 0;
}

// --- Shell
// -----------------------------------------------------------------------

void TPosixPlatform::ShellExecuteA(HWND, const char* Operation,
                                   const char* File, const char*, const char*,
                                   int) {
  if (File == nullptr) return;
  if (Operation != nullptr && std::strcmp(Operation, "open") != 0) return;
  std::string Command = "xdg-open";
  std::string Target = File;
  char* Arguments[] = {Command.data(), Target.data(), nullptr};
  pid_t Child = 0;
  // Not waited for; when xdg-open is not installed nothing happens.
  ::posix_spawnp(&Child, "xdg-open", nullptr, nullptr, Arguments, environ);
}

}  // namespace harvelle
