/*
 * Stands in for the platform in tests, with an in-memory drive "C:", a registry map, captured
 * output files and a library whose entry points the test supplies. Nodes owns every file and
 * folder node, and folders refer to their children by raw pointer, so AddLink can make a second
 * name for an existing node. Paths are split at backslashes and matched exactly, part by part,
 * starting from the drive node. Every call a test may want to check is recorded: listing patterns,
 * message boxes, shell opens, and library loads and frees.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/vcl.h"
#include "zenkode/zenkode.h"

namespace harvelle::testing {

namespace {

// Empty parts are dropped, so "C:\\a\\\\b\\" yields "C:", "a", "b", and a trailing or doubled
// backslash changes nothing.
std::vector<std::string> Split(const std::string& Path) {
  std::vector<std::string> Parts;
  std::size_t Start = 0;
  while (Start <= Path.size()) {
    std::size_t End = Path.find('\\', Start);
    if (End == std::string::npos) End = Path.size();
    if (End > Start) Parts.push_back(Path.substr(Start, End - Start));
    Start = End + 1;
  }
  return Parts;
}

class TFakeWriter : public TFileWriter {
 public:
  TFakeWriter(std::string& Bytes, std::size_t Limit)
      : Bytes(Bytes), Limit(Limit) {}
  bool Write(const char* Data, std::size_t Count, std::string& Error) override {
    // A write that would pass Limit is refused as a whole: with Limit 10 and 8 bytes stored,
    // writing 3 fails and the 8 bytes remain.
    if (Bytes.size() + Count > Limit) {
      Error = "No space left on device";
      return false;
    }
    Bytes.append(Data, Count);
    return true;
  }
  bool Close(std::string&) override { return true; }

 private:
  std::string& Bytes;
  std::size_t Limit;
};

}  // namespace

// The drive node is the first one in Nodes and has no name of its own; every path starts at it.
TFakePlatform::TFakePlatform() {
  Nodes.push_back(std::make_unique<TNode>());
  Drive = Nodes.back().get();
  Drive->Folder = true;
  Drive->Attr = faDirectory;
}

TFakePlatform::TNode* TFakePlatform::Find(const std::string& Path) {
  const std::vector<std::string> Parts = Split(Path);
  // Only paths on "C:" exist, and the bare "C:" is the drive itself.
  if (Parts.empty() || Parts[0] != "C:") return nullptr;
  TNode* Node = Drive;
  for (std::size_t i = 1; i < Parts.size(); ++i) {
    if (!Node->Folder) return nullptr;
    // Names match exactly, case included, and the first entry with a name wins.
    auto It = std::find_if(Node->Entries.begin(), Node->Entries.end(),
                           [&](const auto& E) { return E.first == Parts[i]; });
    if (It == Node->Entries.end()) return nullptr;
    Node = It->second;
  }
  return Node;
}

// The first part of the path is taken to be the drive without being checked. Missing parts along
// the way are created as folders. The last part always gets a new node appended, even beside an
// entry of the same name, and Find keeps returning the earlier entry.
TFakePlatform::TNode* TFakePlatform::Make(const std::string& Path, bool Folder,
                                          int Attr) {
  const std::vector<std::string> Parts = Split(Path);
  TNode* Node = Drive;
  for (std::size_t i = 1; i < Parts.size(); ++i) {
    const bool Last = i + 1 == Parts.size();
    auto It = std::find_if(Node->Entries.begin(), Node->Entries.end(),
                           [&](const auto& E) { return E.first == Parts[i]; });
    if (It != Node->Entries.end() && !Last) {
      Node = It->second;
      continue;
    }
    Nodes.push_back(std::make_unique<TNode>());
    TNode* Child = Nodes.back().get();
    Child->Folder = Last ? Folder : true;
    Child->Attr = Last ? Attr : faDirectory;
    Node->Entries.emplace_back(Parts[i], Child);
    Node = Child;
  }
  return Node;
}

void TFakePlatform::AddFile(const std::string& Path, const std::string& Bytes,
                            int Attr) {
  Make(Path, false, Attr)->Bytes = Bytes;
}

void TFakePlatform::AddFolder(const std::string& Path, int Attr) {
  Make(Path, true, Attr | faDirectory);
}

void TFakePlatform::AddLink(const std::string& Path,
                            const std::string& Target) {
  // The new entry points at the target's own node, so the link lists the same entries and has the
  // same FolderIdentity as the target. Both the target and the link's parent must already exist.
  TNode* Into = Find(Target);
  const std::size_t Cut = Path.rfind('\\');
  TNode* Parent = Find(Path.substr(0, Cut));
  Parent->Entries.emplace_back(Path.substr(Cut + 1), Into);
}

void TFakePlatform::AddUnreadableFile(const std::string& Path) {
  Make(Path, false, faArchive)->Unreadable = true;
}

void TFakePlatform::AddUnlistableFolder(const std::string& Path) {
  // Listed in its parent as a folder, but a file underneath: listing fails.
  Make(Path, false, faDirectory);
}

void TFakePlatform::SetCacheFolder(const std::string& Folder) {
  // The cache folder is stored as the "Cache" value under the shell folders key, where
  // RegReadString finds it.
  Registry[ShellFoldersKey]["Cache"] = Folder;
}

int TFakePlatform::MessageBoxA(const std::string& Text,
                               const std::string& Caption, int Flags) {
  Messages.push_back({Text, Caption, Flags});
  // Every box is recorded with its text, caption and flags and answered as if OK had been pressed.
  return IDOK;
}

std::unique_ptr<TFindHandle> TFakePlatform::OpenListing(
    const std::string& Pattern) {
  // Every pattern is recorded, including those that then fail.
  Listed.push_back(Pattern);
  const std::size_t Cut = Pattern.rfind('\\');
  // Only whole-folder patterns, "<folder>\\*.*", are listed; any other pattern gets no listing.
  if (Cut == std::string::npos || Pattern.substr(Cut + 1) != "*.*")
    return nullptr;
  TNode* Folder = Find(Pattern.substr(0, Cut));
  if (Folder == nullptr || !Folder->Folder) return nullptr;
  TEntryListing::TEntries Entries;
  // As in a real listing, every folder but the drive root starts with "." and "..".
  if (Folder != Drive) {
    Entries.emplace_back(".", faDirectory);
    Entries.emplace_back("..", faDirectory);
  }
  for (const auto& [Name, Node] : Folder->Entries)
    Entries.emplace_back(Name, Node->Attr);
  return std::make_unique<TEntryListing>(std::move(Entries));
}

std::string TFakePlatform::FolderIdentity(const std::string& Folder) {
  TNode* Node = Find(Folder);
  if (Node == nullptr || !Node->Folder) return std::string();
  // The node's address is the identity: each node has its own, and a link shares its target's.
  return std::to_string(reinterpret_cast<std::uintptr_t>(Node));
}

bool TFakePlatform::ReadWholeFile(const std::string& FileName,
                                  std::string& Bytes, std::string& Error) {
  TNode* Node = Find(FileName);
  // A missing path, a folder and an unreadable file all fail in the same way, and Bytes is left
  // unchanged.
  if (Node == nullptr || Node->Folder || Node->Unreadable) {
    Error = "Access is denied";
    return false;
  }
  Bytes = Node->Bytes;
  return true;
}

std::unique_ptr<TFileWriter> TFakePlatform::CreateFileWriter(
    const std::string& FileName, std::string& Error) {
  if (std::find(Uncreatable.begin(), Uncreatable.end(), FileName) !=
      Uncreatable.end()) {
    Error = "Access is denied";
    return nullptr;
  }
  // Creating the same file again empties what was written before, as opening in "wb" mode does.
  std::string& Bytes = Written[FileName];
  Bytes.clear();
  return std::make_unique<TFakeWriter>(Bytes, WriteLimit);
}

bool TFakePlatform::RegKeyExists(HKEY Root, const std::string& Key) {
  return Root == HKEY_CURRENT_USER && Registry.count(Key) != 0;
}

TRegistryRead TFakePlatform::RegReadString(HKEY Root, const std::string& Key,
                                           const std::string& Name,
                                           std::string& Value) {
  // Only keys under HKEY_CURRENT_USER exist, so the lookup below finds a key that is already
  // present and adds none.
  if (!RegKeyExists(Root, Key)) return TRegistryRead::Missing;
  const auto& Values = Registry[Key];
  const auto It = Values.find(Name);
  if (It == Values.end()) return TRegistryRead::Missing;
  // A value with nothing in it stands for a value that holds no string.
  if (!It->second) return TRegistryRead::WrongType;
  Value = *It->second;
  return TRegistryRead::Ok;
}

HMODULE TFakePlatform::LoadLibraryA(const char* FileName) {
  // Only the exact name "zenkode.dll" loads, and only while LibraryPresent is set; every load is
  // counted.
  if (!LibraryPresent || std::strcmp(FileName, "zenkode.dll") != 0)
    return nullptr;
  ++LibrariesLoaded;
  // The handle is the address of LibraryHandle, so GetProcAddress and FreeLibrary accept only a
  // handle that came from this fake.
  return &LibraryHandle;
}

FARPROC TFakePlatform::GetProcAddress(HMODULE Module, const char* ProcName) {
  if (Module != &LibraryHandle) return nullptr;
  const auto It = Exports.find(ProcName);
  return It == Exports.end() ? nullptr : It->second;
}

bool TFakePlatform::FreeLibrary(HMODULE Module) {
  if (Module != &LibraryHandle) return false;
  ++LibrariesFreed;
  return true;
}

// Only the "open" operation is recorded, by file name; every other operation is ignored.
void TFakePlatform::ShellExecuteA(HWND, const char* Operation, const char* File,
                                  const char*, const char*, int) {
  if (Operation != nullptr && std::strcmp(Operation, "open") == 0)
    Opened.push_back(File);
}

// Supplies the two entry points, so that loading the library succeeds and the detector reports
// KC_SJIS for any text.
void InstallShiftJisLibrary(TFakePlatform& Platform) {
  using Version = decltype(&::GetZenkodeVersion);
  using Detect = decltype(&::GetKanjiCodeType);
  // The lambdas take the library's calling convention, as the entry points
  // they stand for.
  Platform.Exports["GetZenkodeVersion"] = reinterpret_cast<FARPROC>(
      static_cast<Version>([]() ZENKODE_CALL { return 122; }));
  // A lambda without captures converts to a plain function pointer of the declared entry point's
  // type, which is then stored as a FARPROC, as GetProcAddress would return it.
  Platform.Exports["GetKanjiCodeType"] =
      reinterpret_cast<FARPROC>(static_cast<Detect>(
          [](const char*, int) ZENKODE_CALL { return KC_SJIS; }));
}

}  // namespace harvelle::testing
