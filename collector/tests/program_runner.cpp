/*
 * Helpers for the tests: a scratch folder made with mkdtemp and removed on destruction, whole-file
 * reads and writes, and TProgramRun, which copies the built program into a fresh folder and runs
 * it. A caller constructs TProgramRun, sets CacheHome, Language, Arguments or Prepare, then calls
 * Run, and only then reads ExitStatus, Stdout, Stderr and Opened. Run forks, points the child's
 * standard streams at files, starts the program with a fixed environment, and afterwards reads
 * those files and the log of the recording xdg-open back in.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harvelle::testing {

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
  std::string Pattern =
      (fs::temp_directory_path() / "harvelle-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so Pattern ends up holding the path of the folder it
  // created.
  if (::mkdtemp(Pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  Root = Pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(Root, Ignored);
}

void WriteFile(const fs::path& Path, const std::string& Bytes) {
  // Creating the parent folders first lets a test write a nested path such as "d/sub/x" in one
  // call.
  fs::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) throw std::runtime_error("cannot write " + Path.string());
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  // A missing file leaves the stream with nothing to copy, so the result is an empty string; Run
  // depends on this when xdg-open never ran and opened.log does not exist.
  Bytes << In.rdbuf();
  return Bytes.str();
}

TProgramRun::TProgramRun(bool WithLibrary) {
  fs::create_directories(Bin());
  fs::create_directories(Cache());
  fs::create_directories(Home());
  fs::copy_file(HARVELLE_PROGRAM, Bin() / "harvelle");
  if (WithLibrary) fs::copy_file(ZENKODE_LIBRARY, Bin() / "libzenkode.so");
  const fs::path Stand = Temp.Path() / "stand-in" / "xdg-open";
  WriteFile(Stand, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                       (Temp.Path() / "opened.log").string() + "'\n");
  fs::permissions(Stand, fs::perms::owner_all);
}

void TProgramRun::Run() {
  // Whatever the program starts and leaves running becomes ours to wait
  // for once the program has ended.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const std::string Out = (Temp.Path() / "stdout").string();
  const std::string Err = (Temp.Path() / "stderr").string();
  std::vector<std::string> Environment = {
      "PATH=" + (Temp.Path() / "stand-in").string() + ":/usr/bin:/bin",
      "HOME=" + Home().string(),
      "LANG=" + Language,
  };
  if (CacheHome) Environment.push_back("XDG_CACHE_HOME=" + *CacheHome);
  std::vector<char*> Env;
  // The pointers point into Environment's strings, which stay alive and unchanged up to execve.
  for (std::string& Entry : Environment) Env.push_back(Entry.data());
  Env.push_back(nullptr);
  std::string Program = (Bin() / "harvelle").string();
  std::vector<char*> Argv{Program.data()};
  for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);

  const pid_t Child = ::fork();
  if (Child == 0) {
    const int OutFd = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int ErrFd = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int NullFd = ::open("/dev/null", O_RDONLY);
    // Each failure before execve exits with its own status (126, 125, 124, then 127 if execve
    // returns), so a failed start can be told apart from the program's own exit codes.
    if (OutFd < 0 || ErrFd < 0 || NullFd < 0) ::_exit(126);
    ::dup2(NullFd, 0);
    ::dup2(OutFd, 1);
    ::dup2(ErrFd, 2);
    if (::chdir(Temp.Path().c_str()) != 0) ::_exit(125);
    if (Prepare) {
      const std::string Failed = Prepare();
      if (!Failed.empty()) {
        [[maybe_unused]] const ssize_t Shown =
            ::write(2, Failed.data(), Failed.size());
        ::_exit(124);
      }
    }
    ::execve(Program.c_str(), Argv.data(), Env.data());
    ::_exit(127);
  }
  int Status = 0;
  // waitpid is retried when a signal interrupts it.
  while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  // A signal death is reported as 128 plus the signal number, the shell's convention: a program
  // killed by signal 9 gives 137.
  ExitStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  // Then everything it started (xdg-open), which is ours now.
  for (int Ignored = 0; ::waitpid(-1, &Ignored, 0) > 0 || errno == EINTR;) {
  }
  Stdout = ReadFile(Out);
  Stderr = ReadFile(Err);
  Opened.clear();
  std::istringstream Log(ReadFile(Temp.Path() / "opened.log"));
  for (std::string Line; std::getline(Log, Line);) Opened.push_back(Line);
}

}  // namespace harvelle::testing
