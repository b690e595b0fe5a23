// zenkode: converts files between the Japanese encodings with the zenkode
// library. See zenkode.1 for the options.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stream.h"
#include "zenkode.h"
#include "zenkode/engine/isa.h"

namespace zenkode_tool {
namespace {

constexpr char Usage[] =
    "usage: zenkode [-f FROM] [-t TO] [-o FILE] [-c] [--widen-kana]\n"
    "               [--from-cp932] [--window BYTES] [FILE...]\n"
    "       zenkode --guess [FILE...]\n"
    "       zenkode --help | --version\n";

constexpr char Help[] =
    "Converts Japanese text between encodings; reads the FILEs in turn, or\n"
    "standard input when there is none or a FILE is \"-\", and writes\n"
    "standard output.\n"
    "\n"
    "  -f, --from=FROM    encoding of the input: auto (the default), sjis,\n"
    "                     euc, jis, utf8, utf7, ucs2\n"
    "  -t, --to=TO        encoding of the output: sjis (the default), euc,\n"
    "                     jis, jis-strict, jis-compatible, utf8, utf7,\n"
    "                     utf7-strict, ucs2\n"
    "  -o, --output=FILE  write FILE instead of standard output; it is\n"
    "                     replaced only when everything was converted\n"
    "  -c, --substitute   put a replacement character (U+FFFD, or the geta\n"
    "                     mark U+3013 where the output has no U+FFFD) for\n"
    "                     each ill-formed character of the input, instead\n"
    "                     of stopping at the first\n"
    "      --widen-kana   half-width katakana to full width\n"
    "      --from-cp932   read Shift_JIS input as code page 932\n"
    "      --guess        print the encoding of each input, convert nothing\n"
    "      --window=BYTES read the input this many bytes at a time\n"
    "                     (default 65536)\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the library's version and the instruction\n"
    "                     set it uses, and exit\n"
    "\n"
    "auto takes a UTF-8 or UTF-16 byte-order mark first, then well-formed\n"
    "UTF-8, else what the library's detection says of the first 64 KiB (or\n"
    "the first window); a text it cannot tell is refused: name it with -f.\n"
    "Shift_JIS is Shift_JIS with the JIS X 0213:2000 extensions; ucs2 is\n"
    "UCS-2 little-endian, or big-endian after a byte-order mark FE FF, and\n"
    "is written little-endian without a mark. NUL bytes pass through.\n";

constexpr std::size_t DetectBytes = 65536;

struct Names {
  const char* Name;
  int Value;
};

constexpr int Auto = -1;
constexpr Names FromNames[] = {
    {"auto", Auto},
    {"sjis", static_cast<int>(Source::Sjis)},
    {"euc", static_cast<int>(Source::Euc)},
    {"jis", static_cast<int>(Source::Jis)},
    {"utf8", static_cast<int>(Source::Utf8)},
    {"utf7", static_cast<int>(Source::Utf7)},
    {"ucs2", static_cast<int>(Source::Ucs2Le)},
};
constexpr Names ToNames[] = {
    {"sjis", static_cast<int>(Target::Sjis)},
    {"euc", static_cast<int>(Target::Euc)},
    {"jis", static_cast<int>(Target::Jis)},
    {"jis-strict", static_cast<int>(Target::JisStrict)},
    {"jis-compatible", static_cast<int>(Target::JisCompatible)},
    {"utf8", static_cast<int>(Target::Utf8)},
    {"utf7", static_cast<int>(Target::Utf7)},
    {"utf7-strict", static_cast<int>(Target::Utf7Strict)},
    {"ucs2", static_cast<int>(Target::Ucs2)},
};

// An error that ends the command; the text names the file.
struct Failure {
  std::string Text;
};

std::string SystemError(const std::string& Name) {
  return Name + ": " + std::strerror(errno);
}

template <std::size_t N>
bool Lookup(const Names (&Table)[N], const std::string& Name, int& Value) {
  for (const Names& Entry : Table)
    if (Name == Entry.Name) {
      Value = Entry.Value;
      return true;
    }
  return false;
}

template <std::size_t N>
std::string Known(const Names (&Table)[N]) {
  std::string List;
  for (const Names& Entry : Table) List += std::string(" ") + Entry.Name;
  return List;
}

// Output to a file descriptor through a buffer of its own.
class FileOutput : public Output {
 public:
  FileOutput(int Fd, std::string Name) : Fd(Fd), Name(std::move(Name)) {}
  void Write(const void* Data, std::size_t Count) override {
    const char* P = static_cast<const char*>(Data);
    if (Buffer.size() + Count > Capacity) Flush();
    if (Count >= Capacity) return WriteAll(P, Count);
    Buffer.insert(Buffer.end(), P, P + Count);
  }
  void Flush() {
    WriteAll(Buffer.data(), Buffer.size());
    Buffer.clear();
  }

 private:
  void WriteAll(const char* P, std::size_t Count) {
    while (Count > 0) {
      const ssize_t N = ::write(Fd, P, Count);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) throw Failure{SystemError(Name)};
      P += N;
      Count -= static_cast<std::size_t>(N);
    }
  }
  static constexpr std::size_t Capacity = 1 << 16;
  int Fd;
  std::string Name;
  std::vector<char> Buffer;
};

class Input {
 public:
  explicit Input(const std::string& Path)
      : Name(Path == "-" ? "standard input" : Path) {
    if (Path == "-") {
      Fd = STDIN_FILENO;
      return;
    }
    Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) throw Failure{SystemError(Name)};
    Owned = true;
  }
  ~Input() {
    if (Owned) ::close(Fd);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads up to Count bytes into Into; 0 at the end of the input.
  std::size_t ReadInto(char* Into, std::size_t Count) {
    for (;;) {
      const ssize_t N = ::read(Fd, Into, Count);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) throw Failure{SystemError(Name)};
      return static_cast<std::size_t>(N);
    }
  }

  // Appends up to Count bytes to Bytes; false at the end of the input.
  bool Read(std::vector<char>& Bytes, std::size_t Count) {
    const std::size_t Had = Bytes.size();
    Bytes.resize(Had + Count);
    for (;;) {
      const ssize_t N = ::read(Fd, Bytes.data() + Had, Count);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) throw Failure{SystemError(Name)};
      Bytes.resize(Had + static_cast<std::size_t>(N));
      return N > 0;
    }
  }

  const std::string Name;

 private:
  int Fd = -1;
  bool Owned = false;
};

struct Options {
  int From = Auto;
  Target To = Target::Sjis;
  bool WidenKana = false;
  bool FromCp932 = false;
  bool Guess = false;
  bool Substitute = false;
  // Small enough that the text of every step stays in the cache.
  std::size_t Window = 1 << 16;
  std::string OutputFile;
  std::vector<std::string> Files;
};

void ConvertOne(Input& In, Output& Out, const Options& Chosen) {
  std::vector<char> Bytes;
  bool More = true;
  const std::size_t First = Chosen.From == Auto
                                ? std::max(Chosen.Window, DetectBytes)
                                : Chosen.Window;
  while (More && Bytes.size() < First)
    More = In.Read(Bytes, First - Bytes.size());
  const Detected Found = Detect(Bytes.data(), Bytes.size(), Chosen.From);
  if (Found.Result == Detected::Undecided)
    throw Failure{In.Name + ": cannot tell the encoding (the detection says " +
                  Found.Name +
                  "); name it with -f, e.g. -f sjis, -f euc or -f utf8"};
  Settings Setting;
  Setting.From = Found.From;
  Setting.To = Chosen.To;
  Setting.WidenKana = Chosen.WidenKana;
  Setting.FromCp932 = Chosen.FromCp932;
  Setting.Substitute = Chosen.Substitute;
  Setting.Offset = Found.MarkLength;
  Converter Convert(Setting, Out);
  try {
    // The bytes read for detection go in window by window too.
    for (std::size_t At = Found.MarkLength; At < Bytes.size();
         At += Chosen.Window)
      Convert.Feed(Bytes.data() + At,
                   std::min(Chosen.Window, Bytes.size() - At));
    // The rest is read straight into the first step's text.
    while (More) {
      const std::size_t Got =
          In.ReadInto(Convert.Space(Chosen.Window), Chosen.Window);
      Convert.Commit(Got);
      More = Got > 0;
    }
    Convert.Finish();
  } catch (const InputError& E) {
    throw Failure{In.Name + ": " + E.what()};
  }
}

void GuessOne(Input& In) {
  std::vector<char> Bytes;
  while (Bytes.size() < DetectBytes &&
         In.Read(Bytes, DetectBytes - Bytes.size())) {
  }
  std::printf("%s\n", Detect(Bytes.data(), Bytes.size(), Auto).Name);
}

// Writes FILE through a temporary file beside it that replaces FILE at the
// end, so FILE is never left half-written.
class ReplacedFile {
 public:
  explicit ReplacedFile(const std::string& Path) : Path(Path) {
    Temporary = Path + ".XXXXXX";
    Fd = ::mkstemp(Temporary.data());
    if (Fd < 0) throw Failure{SystemError(Path)};
  }
  ~ReplacedFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Done) ::unlink(Temporary.c_str());
  }
  int Descriptor() const { return Fd; }
  void Commit() {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    if (::fchmod(Fd, 0666 & ~Mask) != 0 || ::close(Fd) != 0) {
      Fd = -1;
      throw Failure{SystemError(Path)};
    }
    Fd = -1;
    if (::rename(Temporary.c_str(), Path.c_str()) != 0)
      throw Failure{SystemError(Path)};
    Done = true;
  }

 private:
  std::string Path, Temporary;
  int Fd = -1;
  bool Done = false;
};

[[noreturn]] void UsageError(const std::string& Text) {
  std::fprintf(stderr, "zenkode: %s\n%s", Text.c_str(), Usage);
  std::exit(2);
}

Options Parse(int Argc, char** Argv) {
  Options Chosen;
  bool OptionsEnd = false;
  for (int I = 1; I < Argc; ++I) {
    std::string Arg = Argv[I];
    if (OptionsEnd || Arg == "-" || Arg.empty() || Arg[0] != '-') {
      Chosen.Files.push_back(Arg);
      continue;
    }
    if (Arg == "--") {
      OptionsEnd = true;
      continue;
    }
    // The option's value: after '=', joined to a short option, or the
    // next argument.
    std::string Name = Arg, Value;
    bool HasValue = false;
    if (Arg.compare(0, 2, "--") == 0) {
      const auto Equals = Arg.find('=');
      if (Equals != std::string::npos) {
        Name = Arg.substr(0, Equals);
        Value = Arg.substr(Equals + 1);
        HasValue = true;
      }
    } else if (Arg.size() > 2) {
      Name = Arg.substr(0, 2);
      Value = Arg.substr(2);
      HasValue = true;
    }
    const auto TakeValue = [&]() {
      if (HasValue) return Value;
      if (I + 1 >= Argc) UsageError("option " + Name + " needs a value");
      return std::string(Argv[++I]);
    };
    const auto NoValue = [&]() {
      if (HasValue) UsageError("option " + Name + " takes no value");
    };
    if (Name == "-h" || Name == "--help") {
      NoValue();
      std::printf("%s\n%s", Usage, Help);
      std::exit(0);
    } else if (Name == "-V" || Name == "--version") {
      NoValue();
      const int Version = GetZenkodeVersion();
      std::printf("zenkode %d.%02d\ninstruction set: %s\n", Version / 100,
                  Version % 100, zenkode::isa::name(zenkode::isa::chosen()));
      std::exit(0);
    } else if (Name == "-f" || Name == "--from") {
      const std::string Encoding = TakeValue();
      if (!Lookup(FromNames, Encoding, Chosen.From))
        UsageError("unknown input encoding \"" + Encoding +
                   "\" (known:" + Known(FromNames) + ")");
    } else if (Name == "-t" || Name == "--to") {
      const std::string Encoding = TakeValue();
      int To = 0;
      if (!Lookup(ToNames, Encoding, To))
        UsageError("unknown output encoding \"" + Encoding +
                   "\" (known:" + Known(ToNames) + ")");
      Chosen.To = static_cast<Target>(To);
    } else if (Name == "-o" || Name == "--output") {
      Chosen.OutputFile = TakeValue();
      if (Chosen.OutputFile.empty()) UsageError("empty output file name");
    } else if (Name == "--window") {
      const std::string Size = TakeValue();
      char* End = nullptr;
      const unsigned long long Bytes = std::strtoull(Size.c_str(), &End, 10);
      if (Size.empty() || *End != 0 || Bytes == 0 || Bytes > (1ull << 30))
        UsageError("--window needs a number of bytes from 1 to 1073741824");
      Chosen.Window = static_cast<std::size_t>(Bytes);
    } else if (Name == "-c" || Name == "--substitute") {
      NoValue();
      Chosen.Substitute = true;
    } else if (Name == "--widen-kana") {
      NoValue();
      Chosen.WidenKana = true;
    } else if (Name == "--from-cp932") {
      NoValue();
      Chosen.FromCp932 = true;
    } else if (Name == "--guess") {
      NoValue();
      Chosen.Guess = true;
    } else {
      UsageError("unknown option " + Arg);
    }
  }
  if (Chosen.Files.empty()) Chosen.Files.push_back("-");
  return Chosen;
}

int Run(int Argc, char** Argv) {
  const Options Chosen = Parse(Argc, Argv);
  try {
    if (Chosen.Guess) {
      for (const std::string& File : Chosen.Files) {
        Input In(File);
        if (Chosen.Files.size() > 1) std::printf("%s: ", In.Name.c_str());
        GuessOne(In);
      }
      if (std::fflush(stdout) != 0)
        throw Failure{SystemError("standard output")};
      return 0;
    }
    std::unique_ptr<ReplacedFile> Replaced;
    if (!Chosen.OutputFile.empty())
      Replaced = std::make_unique<ReplacedFile>(Chosen.OutputFile);
    FileOutput Out(Replaced ? Replaced->Descriptor() : STDOUT_FILENO,
                   Replaced ? Chosen.OutputFile : "standard output");
    for (const std::string& File : Chosen.Files) {
      Input In(File);
      ConvertOne(In, Out, Chosen);
    }
    Out.Flush();
    if (Replaced) Replaced->Commit();
    return 0;
  } catch (const Failure& F) {
    std::fflush(stdout);
    std::fprintf(stderr, "zenkode: %s\n", F.Text.c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zenkode: out of memory\n");
    return 1;
  }
}

}  // namespace
}  // namespace zenkode_tool

int main(int Argc, char** Argv) { return zenkode_tool::Run(Argc, Argv); }
