#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zenkode_tool {
namespace {

// Written out whenever it fills: large enough that a write is a few system
// calls per window of text.
constexpr std::size_t BufferSize = 1 << 16;

// As many as the kernel follows in a path.
constexpr int MostLinks = 40;

[[noreturn]] void FailWriting(const std::string& Name) {
  throw WriteError{{Name, errno}};
}

// The file that Path names once every symbolic link in its last component
// is followed (links in the folders on the way the kernel follows itself);
// the target of a dangling link when the chain ends in one, so that it is
// created.
std::string FollowLinks(std::string Path, const std::string& Name) {
  for (int Links = 0;; ++Links) {
    struct stat Status;
    if (::lstat(Path.c_str(), &Status) != 0) {
      if (errno == ENOENT) return Path;
      FailWriting(Name);
    }
    if (!S_ISLNK(Status.st_mode)) return Path;
    if (Links == MostLinks) {
      errno = ELOOP;
      FailWriting(Name);
    }
    std::string Target(PATH_MAX, '\0');
    const ssize_t Length = ::readlink(Path.c_str(), Target.data(), PATH_MAX);
    if (Length < 0) FailWriting(Name);
    Target.resize(static_cast<std::size_t>(Length));
    // A relative target is relative to the link's folder.
    const std::size_t Slash = Path.rfind('/');
    if (!Target.empty() && Target[0] != '/' && Slash != std::string::npos)
      Target = Path.substr(0, Slash + 1) + Target;
    Path = Target;
  }
}

}  // namespace

// --- Input -----------------------------------------------------------------

Input::Input(const std::string& Path, const std::string& StandardName)
    : Called(Path == "-" ? StandardName : Path) {
  if (Path == "-") {
    Fd = STDIN_FILENO;
    return;
  }
  Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) throw ReadError{{Called, errno}};
  Owned = true;
}

Input::~Input() {
  if (Owned) ::close(Fd);
}

std::size_t Input::Read(char* Into, std::size_t Count) {
  for (;;) {
    const ssize_t Got = ::read(Fd, Into, Count);
    if (Got >= 0) return static_cast<std::size_t>(Got);
    if (errno != EINTR) throw ReadError{{Called, errno}};
  }
}

bool Input::ReadUpTo(std::vector<char>& Into, std::size_t Count) {
  std::size_t Have = Into.size();
  Into.resize(std::max(Have, Count));
  while (Have < Count) {
    const std::size_t Got = Read(Into.data() + Have, Count - Have);
    if (Got == 0) {
      Into.resize(Have);
      return true;
    }
    Have += Got;
  }
  return false;
}

// --- Destination -----------------------------------------------------------

Destination::Destination(const std::string& Path,
                         const std::string& StandardName)
    : Called(Path.empty() ? StandardName : Path) {
  Buffer.reserve(BufferSize);
  if (Path.empty()) {
    Fd = STDOUT_FILENO;
    return;
  }
  Final = FollowLinks(Path, Called);
  struct stat Status;
  if (::stat(Final.c_str(), &Status) == 0) {
    Existed = true;
    if (!S_ISREG(Status.st_mode) || Status.st_nlink > 1) {
      // Opened without O_TRUNC: a regular file is emptied at the first
      // write, once the inputs were checked against it. Opening a FIFO
      // waits for its reader, as writing it would.
      Fd = ::open(Final.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (Fd < 0) FailWriting(Called);
      Owned = true;
      InPlace = true;
      ToTruncate = S_ISREG(Status.st_mode);
      Device = Status.st_dev;
      Inode = Status.st_ino;
      return;
    }
    Mode = Status.st_mode & 07777;
    Owner = Status.st_uid;
    Group = Status.st_gid;
  } else if (errno != ENOENT) {
    FailWriting(Called);
  } else {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  // Beside the file, so that the rename stays on one file system.
  Temporary = Final + ".XXXXXX";
  Fd = ::mkostemp(Temporary.data(), O_CLOEXEC);
  if (Fd < 0) FailWriting(Called);
  Owned = true;
}

Destination::~Destination() {
  if (Owned && Fd >= 0) ::close(Fd);
  if (!Temporary.empty() && !Done) ::unlink(Temporary.c_str());
}

void Destination::Write(const void* Data, std::size_t Count) {
  const char* Bytes = static_cast<const char*>(Data);
  if (Buffer.size() + Count > BufferSize) Flush();
  if (Count >= BufferSize) return WriteAll(Bytes, Count);
  Buffer.insert(Buffer.end(), Bytes, Bytes + Count);
}

void Destination::Flush() {
  WriteAll(Buffer.data(), Buffer.size());
  Buffer.clear();
}

void Destination::Truncate() {
  if (!ToTruncate) return;
  if (::ftruncate(Fd, 0) != 0) FailWriting(Called);
  ToTruncate = false;
}

void Destination::WriteAll(const char* Data, std::size_t Count) {
  if (Count == 0) return;
  Truncate();
  while (Count > 0) {
    const ssize_t Put = ::write(Fd, Data, Count);
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) FailWriting(Called);
    Data += Put;
    Count -= static_cast<std::size_t>(Put);
  }
}

void Destination::Commit() {
  Flush();
  Truncate();
  if (Temporary.empty()) {
    Done = true;
    if (Owned) {
      const int Closing = Fd;
      Fd = -1;
      if (::close(Closing) != 0) FailWriting(Called);
    }
    return;
  }
  // The owner first: changing it may clear the set-user-ID and
  // set-group-ID bits, which the mode then puts back. A user who may not
  // give the file its owner may still give it its group.
  if (Existed && ::fchown(Fd, Owner, Group) != 0) {
    if (errno != EPERM) FailWriting(Called);
    if (::fchown(Fd, static_cast<uid_t>(-1), Group) != 0 && errno != EPERM)
      FailWriting(Called);
  }
  if (::fchmod(Fd, Mode) != 0) FailWriting(Called);
  const int Closing = Fd;
  Fd = -1;
  if (::close(Closing) != 0) FailWriting(Called);
  if (::rename(Temporary.c_str(), Final.c_str()) != 0) FailWriting(Called);
  Done = true;
}

void Destination::Abandon() {
  if (!Temporary.empty()) return;  // the destructor removes it
  Flush();
  Truncate();
}

bool Destination::WritesInPlaceTo(const std::string& Path) const {
  if (!InPlace) return false;
  struct stat Status;
  const int Found = Path == "-" ? ::fstat(STDIN_FILENO, &Status)
                                : ::stat(Path.c_str(), &Status);
  return Found == 0 && S_ISREG(Status.st_mode) && Status.st_dev == Device &&
         Status.st_ino == Inode;
}

}  // namespace zenkode_tool
