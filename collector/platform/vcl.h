// The small set of dialog-library classes and helpers the collector is
// written against, built portably on TPlatform: string lists, the registry
// reader, folder listings, the application object, the progress label, and
// the text-mode output file. Nothing here includes an operating-system
// header; only the TPlatform backend touches the system.
#ifndef HARVELLE_PLATFORM_VCL_H
#define HARVELLE_PLATFORM_VCL_H

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace harvelle {

// --- Texts --------------------------------------------------------------

// True for the bytes that start a double-byte Shift_JIS character
// (0x81-0x9F, 0xE0-0xFC). The byte after one is its second byte, whatever
// its value.
constexpr bool IsLeadByte(unsigned char Byte) {
  return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
}

// 1-based position of the first occurrence of Substr in S that does not
// begin on the second byte of a double-byte character, judged from the
// start of S; 0 when there is none. Bytes are compared exactly.
std::size_t AnsiPos(std::string_view Substr, std::string_view S);

// FileName up to and including its last byte that is one of Delimiters;
// empty when it has none.
std::string ExtractFilePath(const std::string& FileName,
                            std::string_view Delimiters);

// Decimal digits, with a minus sign for a negative value.
std::string IntToStr(long long Value);

// --- TStringList ----------------------------------------------------------

// An unsorted list of lines.
class TStringList {
 public:
  int Count() const { return static_cast<int>(Lines.size()); }
  std::string& Strings(int Index) { return Lines.at(Index); }
  const std::string& Strings(int Index) const { return Lines.at(Index); }
  std::string& operator[](int Index) { return Strings(Index); }
  const std::string& operator[](int Index) const { return Strings(Index); }
  void Add(std::string Line) { Lines.push_back(std::move(Line)); }
  void Clear() { Lines.clear(); }

  // All lines, each followed by CR LF (the last one too).
  std::string Text() const;
  // Replaces the lines: the text is cut at every CR LF pair, lone CR and
  // lone LF; a break at the very end adds no empty line.
  void SetText(std::string_view Value);
  // Reads the whole file, cuts it at its first NUL byte and sets the text.
  // Throws EFOpenError, leaving the list as it was, when the file cannot be
  // read.
  void LoadFromFile(TPlatform& Platform, const std::string& FileName);

 private:
  std::vector<std::string> Lines;
};

// --- TRegistry ------------------------------------------------------------

// Reads string values of the registry (or what the backend offers in its
// place). Keys are opened, never created.
class TRegistry {
 public:
  explicit TRegistry(TPlatform& Platform) : Platform(Platform) {}

  HKEY RootKey = HKEY_CURRENT_USER;

  // Opens an existing key; a path that begins with "\" is taken from
  // RootKey, any other from the key now open. False when the key cannot be
  // opened (or would have to be created), and then no key is open.
  bool OpenKey(const std::string& Key, bool CanCreate);
  void CloseKey();
  // The value's text, cut at its first NUL; empty when it cannot be read.
  // Throws ERegistryException for a value that is not a string.
  std::string ReadString(const std::string& Name);

 private:
  TPlatform& Platform;
  bool KeyOpen = false;
  std::string CurrentKey;
};

// --- Folder listings ------------------------------------------------------

// A listing of entries read in advance, for backends that read a whole
// folder at once.
class TEntryListing : public TFindHandle {
 public:
  using TEntries = std::vector<std::pair<std::string, int>>;
  explicit TEntryListing(TEntries Entries) : Entries(std::move(Entries)) {}
  bool Next(std::string& Name, int& Attr) override;

 private:
  TEntries Entries;
  std::size_t Position = 0;
};

struct TSearchRec {
  std::string Name;
  int Attr = 0;
  // Entries carrying any of these attributes are left out.
  int ExcludeAttr = 0;
  std::unique_ptr<TFindHandle> FindHandle;
};

// 0 with the first entry in F, or non-zero when there is none or the
// folder cannot be listed. Entries whose hidden, system or directory
// attribute is not in Attr are left out; faAnyFile leaves out nothing.
int FindFirst(TPlatform& Platform, const std::string& Path, int Attr,
              TSearchRec& F);
// The next entry; same result convention.
int FindNext(TSearchRec& F);
// Ends the listing; harmless after the end or a failed FindFirst.
void FindClose(TSearchRec& F);

// --- The application object and the label ---------------------------------

class TApplication {
 public:
  explicit TApplication(TPlatform& Platform) : System(Platform) {}

  TPlatform& Platform() const { return System; }
  std::string Title = "Harvelle";
  // The process's exit status; any failure makes it non-zero.
  int ExitCode = 0;

  std::string ExeName() const { return System.ExeName(); }
  void ProcessMessages() { System.ProcessMessages(); }
  int MessageBox(const std::string& Text, const std::string& Caption,
                 int Flags) {
    return System.MessageBoxA(Text, Caption, Flags);
  }
  // Shows the error in the standard error box, marks the run as failed and
  // requests the end of the program.
  void ShowException(const std::exception& E);
  void Terminate() { EndRequested = true; }
  bool Terminated() const { return EndRequested; }

 private:
  TPlatform& System;
  bool EndRequested = false;
};

class TLabel {
 public:
  explicit TLabel(TPlatform& Platform, std::string Caption)
      : Caption(std::move(Caption)), Platform(Platform) {}

  std::string Caption;
  // Shows Caption at once, without waiting for the message loop.
  void Refresh() { Platform.PaintLabel(Caption); }

 private:
  TPlatform& Platform;
};

// --- Text-mode output file ------------------------------------------------

// A file written in text mode: every LF written is stored as CR LF, every
// other byte (CR included) as it is. Failures throw; nothing is written
// after a failure.
class TTextFile {
 public:
  // Creates the file, or truncates it. Throws EFCreateError naming the file.
  TTextFile(TPlatform& Platform, std::string FileName);
  // Closes a file that was not closed, ignoring errors.
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // Throws EWriteError naming the file.
  void Write(std::string_view Text);
  void Close();

 private:
  void WriteRaw(const char* Data, std::size_t Count);
  [[noreturn]] void Fail(const std::string& Reason);

  std::string FileName;
  std::unique_ptr<TFileWriter> Writer;
};

}  // namespace harvelle

#endif  // HARVELLE_PLATFORM_VCL_H
