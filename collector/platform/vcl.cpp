/*
 * Portable helpers built only on TPlatform calls: a Shift_JIS-aware substring search, path
 * cutting, a line list that splits on any line break and joins with CR LF, a registry reader that
 * only opens existing keys, attribute-filtered folder listings, and a text-mode output file.
 * FindFirst must start a listing before FindNext is used. TTextFile throws on any failure and
 * refuses every write once its writer is gone.
 */
#include "platform/vcl.h"

#include <algorithm>
#include <cstring>

namespace harvelle {

namespace {

// Results of the listing functions besides 0.
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_NO_MORE_FILES = 18;

// The attributes that keep an entry out of a listing unless asked for.
constexpr int SpecialAttributes = faHidden | faSysFile | faDirectory;

}  // namespace

std::size_t AnsiPos(std::string_view Substr, std::string_view S) {
  // An empty Substr gives 0, not 1.
  if (Substr.empty() || Substr.size() > S.size()) return 0;
  const std::size_t Last = S.size() - Substr.size();
  std::size_t i = 0;
  while (i <= Last) {
    if (S.compare(i, Substr.size(), Substr) == 0) return i + 1;
    // Steps over both bytes of a double-byte character, so a match never starts on a second byte:
    // in S = {0x83, '\\'}, searching "\\" tries only index 0 and returns 0.
    i += IsLeadByte(static_cast<unsigned char>(S[i])) ? 2 : 1;
  }
  return 0;
}

std::string ExtractFilePath(const std::string& FileName,
                            std::string_view Delimiters) {
  const std::size_t Cut = FileName.find_last_of(Delimiters);
  // For "a/b/c.htm" with "/" this gives "a/b/"; with no delimiter in the name, it is empty.
  return Cut == std::string::npos ? std::string() : FileName.substr(0, Cut + 1);
}

std::string IntToStr(long long Value) { return std::to_string(Value); }

// --- TStringList -----------------------------------------------------------

std::string TStringList::Text() const {
  std::size_t Size = 0;
  // Two bytes per line for the CR LF, so the reserve is exact.
  for (const std::string& Line : Lines) Size += Line.size() + 2;
  std::string Result;
  Result.reserve(Size);
  for (const std::string& Line : Lines) {
    Result += Line;
    Result += "\r\n";
  }
  return Result;
}

void TStringList::SetText(std::string_view Value) {
  std::vector<std::string> NewLines;
  std::size_t Start = 0;
  while (Start < Value.size()) {
    std::size_t End = Value.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Value.size();
    // Consecutive breaks give empty lines: "a\n\nb" yields "a", "", "b".
    NewLines.emplace_back(Value.substr(Start, End - Start));
    if (End == Value.size()) break;
    // Past the break: CR LF, a lone CR or a lone LF.
    Start = End + 1;
    // CR then LF counts as one break; "a\r\n" yields only "a", since Start then reaches the end
    // and the loop stops.
    if (Value[End] == '\r' && Start < Value.size() && Value[Start] == '\n')
      ++Start;
  }
  Lines = std::move(NewLines);
}

void TStringList::LoadFromFile(TPlatform& Platform,
                               const std::string& FileName) {
  std::string Bytes;
  std::string Error;
  if (!Platform.ReadWholeFile(FileName, Bytes, Error))
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + Error);
  const std::size_t Nul = Bytes.find('\0');
  if (Nul != std::string::npos) Bytes.resize(Nul);
  SetText(Bytes);
}

// --- TRegistry ---------------------------------------------------------------

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  // Keys are only ever read here: a missing key is not made, whatever
  // CanCreate asks for.
  static_cast<void>(CanCreate);
  std::string Path;
  if (!Key.empty() && Key.front() == '\\') {
    // A leading backslash means a path from RootKey; the backslash itself is dropped.
    Path = Key.substr(1);
  } else if (KeyOpen && !CurrentKey.empty()) {
    Path = CurrentKey + "\\" + Key;
  } else {
    Path = Key;
  }
  // Path is built before CloseKey clears CurrentKey; closing first means a failed open leaves no
  // key open.
  CloseKey();
  if (!Platform.RegKeyExists(RootKey, Path)) return false;
  KeyOpen = true;
  CurrentKey = std::move(Path);
  return true;
}

void TRegistry::CloseKey() {
  KeyOpen = false;
  CurrentKey.clear();
}

std::string TRegistry::ReadString(const std::string& Name) {
  if (!KeyOpen) return std::string();
  std::string Value;
  switch (Platform.RegReadString(RootKey, CurrentKey, Name, Value)) {
    case TRegistryRead::Ok:
      break;
    case TRegistryRead::Missing:
      return std::string();
    case TRegistryRead::WrongType:
      throw ERegistryException("Invalid data type for '" + Name + "'");
  }
  const std::size_t Nul = Value.find('\0');
  if (Nul != std::string::npos) Value.resize(Nul);
  return Value;
}

// --- Folder listings
// -----------------------------------------------------------

bool TEntryListing::Next(std::string& Name, int& Attr) {
  if (Position == Entries.size()) return false;
  Name = Entries[Position].first;
  Attr = Entries[Position].second;
  ++Position;
  return true;
}

int FindFirst(TPlatform& Platform, const std::string& Path, int Attr,
              TSearchRec& F) {
  FindClose(F);
  // Only the special attributes not asked for are excluded: Attr = faDirectory excludes hidden and
  // system entries but keeps folders and plain files.
  F.ExcludeAttr = ~Attr & SpecialAttributes;
  F.FindHandle = Platform.OpenListing(Path);
  // For an unlistable path F holds no handle, so a later FindNext reports no more files.
  if (!F.FindHandle) return ERROR_PATH_NOT_FOUND;
  return FindNext(F);
}

int FindNext(TSearchRec& F) {
  if (!F.FindHandle) return ERROR_NO_MORE_FILES;
  std::string Name;
  int Attr = 0;
  while (F.FindHandle->Next(Name, Attr)) {
    if ((Attr & F.ExcludeAttr) != 0) continue;
    F.Name = std::move(Name);
    F.Attr = Attr;
    return 0;
  }
  return ERROR_NO_MORE_FILES;
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

// --- TApplication ------------------------------------------------------------

void TApplication::ShowException(const std::exception& E) {
  MessageBox(E.what(), Title, MB_ICONERROR);
  // Marks the run as failed and asks the program to end once the box has been shown.
  ExitCode = 1;
  Terminate();
}

// --- TTextFile
// -----------------------------------------------------------------

TTextFile::TTextFile(TPlatform& Platform, std::string Name)
    : FileName(std::move(Name)) {
  std::string Error;
  Writer = Platform.CreateFileWriter(FileName, Error);
  if (!Writer)
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + Error);
}

TTextFile::~TTextFile() {
  if (!Writer) return;
  std::string Ignored;
  Writer->Close(Ignored);
}

void TTextFile::Write(std::string_view Text) {
  std::size_t Start = 0;
  for (std::size_t Lf = Text.find('\n'); Lf != std::string_view::npos;
       Lf = Text.find('\n', Start)) {
    WriteRaw(Text.data() + Start, Lf - Start);
    // Every LF becomes CR LF, so a CR LF already in Text is written as CR CR LF.
    WriteRaw("\r\n", 2);
    Start = Lf + 1;
  }
  // The bytes after the last LF, or all of Text when it has none.
  WriteRaw(Text.data() + Start, Text.size() - Start);
}

void TTextFile::Close() {
  if (!Writer) Fail("The file is closed");
  // The writer is moved out before closing, so even a failed Close leaves the file closed: the
  // destructor skips it and later writes throw.
  std::unique_ptr<TFileWriter> Closing = std::move(Writer);
  std::string Error;
  if (!Closing->Close(Error)) Fail(Error);
}

void TTextFile::WriteRaw(const char* Data, std::size_t Count) {
  if (!Writer) Fail("The file is closed");
  if (Count == 0) return;
  std::string Error;
  if (Writer->Write(Data, Count, Error)) return;
  // Nothing more goes to a file that failed once.
  std::string Ignored;
  // Closed and reset before throwing, so the destructor does not close it again and every later
  // write fails at once.
  Writer->Close(Ignored);
  Writer.reset();
  Fail(Error);
}

void TTextFile::Fail(const std::string& Reason) {
  throw EWriteError("Cannot write file \"" + FileName + "\". " + Reason);
}

}  // namespace harvelle
