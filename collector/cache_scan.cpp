// The walk of the browser's cache folder for cached pages.
#include "form1.h"

namespace harvelle {

namespace {

constexpr char ShellFoldersKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char CacheValue[] = "Cache";
// A file is a cached page when its full path holds this.
constexpr char PageMark[] = ".htm";

}  // namespace

void TForm1::ScanCacheFolder() {
  TRegistry Registry(Platform);
  Registry.RootKey = HKEY_CURRENT_USER;
  Registry.OpenKey(ShellFoldersKey, false);
  const std::string F = Registry.ReadString(CacheValue);
  // Without a cache folder there is nothing to collect; an empty name
  // would make the walk start at the root and take every page on the disk.
  if (F.empty()) return;
  ScanFolder(F + Platform.PathDelim());
}

void TForm1::ScanFolder(const std::string& Folder) {
  // A link may lead back into a folder the walk is inside of; walking it
  // again would never end.
  const std::string Identity = Platform.FolderIdentity(Folder);
  if (!Identity.empty() && !FoldersBeingScanned.insert(Identity).second) return;
  struct Leave {
    std::set<std::string>& Folders;
    const std::string& Identity;
    ~Leave() {
      if (!Identity.empty()) Folders.erase(Identity);
    }
  } LeaveFolder{FoldersBeingScanned, Identity};

  TSearchRec F;
  int Found = FindFirst(Platform, Folder + "*.*", faAnyFile, F);
  while (Found == 0) {
    if (F.Name != "." && F.Name != "..") {
      const std::string Path = Folder + F.Name;
      if ((F.Attr & faDirectory) == 0) {
        if (AnsiPos(PageMark, Path) != 0) PageFiles.Add(Path);
      } else {
        ScanFolder(Path + Platform.PathDelim());
      }
    }
    Found = FindNext(F);
  }
  FindClose(F);
}

}  // namespace harvelle
