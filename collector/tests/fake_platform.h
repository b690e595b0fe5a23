// An in-memory platform for the core's tests. It uses Windows-style paths
// ("C:\cache\a.htm"), so the tests also show that the core takes its path
// syntax from the platform. Everything the core asks of it is recorded.
#ifndef HARVELLE_TESTS_FAKE_PLATFORM_H
#define HARVELLE_TESTS_FAKE_PLATFORM_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace harvelle::testing {

class TFakePlatform : public TPlatform {
 public:
  TFakePlatform();

  // --- Set-up ---------------------------------------------------------------
  std::string Exe = "C:\\Program Files\\Harvelle\\harvelle.exe";

  // Files and folders; folders are made as needed. Entries are listed in
  // the order they were added.
  void AddFile(const std::string& Path, const std::string& Bytes,
               int Attr = faArchive);
  void AddFolder(const std::string& Path, int Attr = faDirectory);
  // A second name for an existing folder (a folder link).
  void AddLink(const std::string& Path, const std::string& Target);
  // A file listed in its folder whose reading fails.
  void AddUnreadableFile(const std::string& Path);
  // A folder that is listed in its parent but cannot itself be listed.
  void AddUnlistableFolder(const std::string& Path);

  // Registry values: nullopt stands for a value that is not a string.
  std::map<std::string, std::map<std::string, std::optional<std::string>>>
      Registry;
  void SetCacheFolder(const std::string& Folder);

  // Without the library LoadLibraryA fails.
  bool LibraryPresent = true;
  std::map<std::string, FARPROC> Exports;

  // Files that cannot be created, and a number of bytes after which every
  // write to a created file fails.
  std::vector<std::string> Uncreatable;
  std::size_t WriteLimit = static_cast<std::size_t>(-1);

  // --- What happened ------------------------------------------------------
  struct TMessage {
    std::string Text, Caption;
    int Flags;
  };
  std::vector<TMessage> Messages;
  std::vector<std::string> Captions;           // label captions, in order
  std::vector<std::string> Opened;             // files opened with the shell
  std::vector<std::string> Listed;             // patterns asked to be listed
  std::map<std::string, std::string> Written;  // bytes of each created file
  std::vector<std::string> Shown;              // captions of the dialogs shown
  int MessagesProcessed = 0;
  int LibrariesLoaded = 0;
  int LibrariesFreed = 0;

  // --- TPlatform ----------------------------------------------------------
  char PathDelim() const override { return '\\'; }
  std::string FilePathDelimiters() const override { return "\\:"; }
  std::string ExeName() const override { return Exe; }
  void ProcessMessages() override { ++MessagesProcessed; }
  int MessageBoxA(const std::string& Text, const std::string& Caption,
                  int Flags) override;
  void ShowForm(const TDialogLayout& Layout) override {
    Shown.push_back(Layout.Caption);
  }
  void PaintLabel(const std::string& Caption) override {
    Captions.push_back(Caption);
  }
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
  void ShellExecuteA(HWND, const char* Operation, const char* File, const char*,
                     const char*, int) override;

 private:
  struct TNode {
    bool Folder = false;
    int Attr = 0;
    bool Unreadable = false;
    std::string Bytes;
    std::vector<std::pair<std::string, TNode*>> Entries;
  };
  TNode* Find(const std::string& Path);
  TNode* Make(const std::string& Path, bool Folder, int Attr);

  std::vector<std::unique_ptr<TNode>> Nodes;
  TNode* Drive;
  int LibraryHandle = 0;
};

// A library whose detection calls every text Shift_JIS, so that texts
// pass through unconverted.
void InstallShiftJisLibrary(TFakePlatform& Platform);

// The key whose "Cache" value names the cache folder, without its leading
// separator.
inline constexpr char ShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace harvelle::testing

#endif  // HARVELLE_TESTS_FAKE_PLATFORM_H
