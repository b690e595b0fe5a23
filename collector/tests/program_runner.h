// Runs the built program the way a user would, in a folder of its own, and
// records what it did: its exit status, what it printed, the page it wrote
// and each time it asked xdg-open to open something.
#ifndef HARVELLE_TESTS_PROGRAM_RUNNER_H
#define HARVELLE_TESTS_PROGRAM_RUNNER_H

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harvelle::testing {

// A scratch folder, removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::filesystem::path& Path() const { return Root; }

 private:
  std::filesystem::path Root;
};

void WriteFile(const std::filesystem::path& Path, const std::string& Bytes);
std::string ReadFile(const std::filesystem::path& Path);

class TProgramRun {
 public:
  // Lays out <temp>/bin with a copy of the program (and of the library
  // when WithLibrary), an empty <temp>/cache, an empty home folder and a
  // stand-in xdg-open that only records its arguments.
  explicit TProgramRun(bool WithLibrary = true);

  std::filesystem::path Bin() const { return Temp.Path() / "bin"; }
  std::filesystem::path Cache() const { return Temp.Path() / "cache"; }
  std::filesystem::path Home() const { return Temp.Path() / "home"; }
  std::filesystem::path OutputPage() const { return Bin() / "temp.html"; }

  // XDG_CACHE_HOME for the run; nullopt leaves it unset.
  std::optional<std::string> CacheHome;
  // LANG for the run.
  std::string Language = "C";
  // The program's arguments.
  std::vector<std::string> Arguments;

  // Runs in the program's own process just before the program starts, to
  // change what it may do or see. A non-empty result says why that failed:
  // the program is then not started, ExitStatus is 124 and the reason is in
  // Stderr.
  std::function<std::string()> Prepare;

  // Runs the program and waits for it and for everything it started.
  void Run();

  int ExitStatus = -1;
  std::string Stdout, Stderr;
  // One entry per start of xdg-open: its arguments.
  std::vector<std::string> Opened;

 private:
  TTempFolder Temp;
};

}  // namespace harvelle::testing

#endif  // HARVELLE_TESTS_PROGRAM_RUNNER_H
