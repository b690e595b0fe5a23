// The zenkode command's files: the inputs, read in turn, and the output,
// standard output or the file -o names.
//
// -o keeps what its file is. A symbolic link is followed to the file it
// names (a dangling one: that file is created), and that file is written:
//   - a regular file with no other name (or a new file) is replaced: the
//     text goes to a temporary file beside it, which takes the old file's
//     mode and, where the user may give it, its owner and group, and is
//     renamed over it once everything was converted. A conversion that
//     fails leaves the old file as it was.
//   - anything else is written in place, as the text is converted: a FIFO,
//     a device such as /dev/null or a terminal, and a regular file with
//     other hard links, which a rename would part from them (its other
//     names would keep the old text).
#ifndef ZENKODE_TOOL_FILES_H
#define ZENKODE_TOOL_FILES_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "convert.h"

namespace zenkode_tool {

// A system call on a file failed: Name is the file as messages name it,
// Code the errno.
struct FileError {
  std::string Name;
  int Code;
};
// Reading an input failed (the command goes on with the next).
struct ReadError : FileError {};
// Writing the output failed (the command stops).
struct WriteError : FileError {};

// One input: a file, or standard input for the name "-".
class Input {
 public:
  // Opens Path; StandardName is what messages call standard input. Throws
  // ReadError.
  Input(const std::string& Path, const std::string& StandardName);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads up to Count bytes into Into; 0 at the end of the input. Throws
  // ReadError.
  std::size_t Read(char* Into, std::size_t Count);
  // Reads until Into holds Count bytes or the input ends; whether it
  // ended.
  bool ReadUpTo(std::vector<char>& Into, std::size_t Count);
  const std::string& Name() const { return Called; }
  int Descriptor() const { return Fd; }

 private:
  std::string Called;
  int Fd = -1;
  bool Owned = false;
};

// The output, through a buffer.
class Destination : public Output {
 public:
  // Standard output when Path is empty (StandardName is then its name in
  // messages), else the file -o names, as the comment above says. Throws
  // WriteError.
  Destination(const std::string& Path, const std::string& StandardName);
  // An output neither committed nor abandoned is left as it was: a file
  // to be replaced is not replaced, one written in place is not emptied
  // if nothing was written yet.
  ~Destination() override;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  // Throws WriteError.
  void Write(const void* Data, std::size_t Count) override;
  // The text is complete: written out, and a replaced file put in its
  // place. Throws WriteError.
  void Commit();
  // The conversion stopped: what was converted stays on standard output or
  // in a file written in place (as far as it can be written: throws
  // WriteError), and a file to be replaced is left as it was.
  void Abandon();
  // Whether Path ("-": standard input) is the very file this output
  // writes in place, which would be emptied before it was read. (A file
  // that is replaced keeps its text until the end.)
  bool WritesInPlaceTo(const std::string& Path) const;
  const std::string& Name() const { return Called; }

 private:
  void Flush();
  void WriteAll(const char* Data, std::size_t Count);
  // A regular file written in place is emptied at its first write, after
  // the inputs were checked against it.
  void Truncate();

  std::string Called;
  int Fd = -1;
  bool Owned = false;
  // Replacing: the file to replace, the temporary file, and what the old
  // file was (Existed: there was one).
  std::string Final, Temporary;
  bool Existed = false;
  mode_t Mode = 0;
  uid_t Owner = 0;
  gid_t Group = 0;
  // Written in place: the file, to recognise it among the inputs, and
  // whether it is a regular file still to be emptied.
  dev_t Device = 0;
  ino_t Inode = 0;
  bool InPlace = false;
  bool ToTruncate = false;
  bool Done = false;
  std::vector<char> Buffer;
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_FILES_H
