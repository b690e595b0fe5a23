// The collection run against a hostile cache and output folder: pages and
// folders that vanish or change under the run, entries that cannot be read,
// pages of junk, a very large page, very deep trees, and an output page
// that cannot be written. Each failure is a real one for root as well, for
// whom permission bits alone stop nothing: links that lead nowhere, pipes
// and devices named like pages, capabilities taken away, a read-only mount
// in a namespace of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "form1.h"
#include "platform/posix/posix_platform.h"
#include "program_runner.h"
#include "page_format.h"

namespace harvelle {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TProgramRun;
using testing::TTempFolder;
using testing::WriteFile;

using testing::Footer;
using testing::Header;
using testing::LineEnd;

// これはテストです, in UTF-8 and in Shift_JIS.
const std::string SentenceUtf8 =
    "\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"
    "\xE3\x81\xA7\xE3\x81\x99";
const std::string SentenceSjis =
    "\x82\xB1\x82\xEA\x82\xCD\x83"
    "e\x83X\x83g\x82\xC5\x82\xB7";

// The reading page holding these lines.
std::string ReadingPage(const std::vector<std::string>& Lines) {
  std::string Page = Header;
  for (const std::string& Line : Lines) Page += Line + LineEnd;
  return Page + Footer;
}

// Where two texts first differ, for texts too long to print.
std::string FirstDifference(const std::string& A, const std::string& B) {
  std::size_t At = 0;
  while (At < A.size() && At < B.size() && A[At] == B[At]) ++At;
  return "sizes " + std::to_string(A.size()) + " and " +
         std::to_string(B.size()) + ", first difference at byte " +
         std::to_string(At);
}

void MakeCache(const TProgramRun& Run,
               const std::vector<std::pair<std::string, std::string>>& Pages) {
  for (const auto& [Path, Bytes] : Pages) WriteFile(Run.Cache() / Path, Bytes);
}

// A run that lost only pages: it succeeded, said nothing and opened its
// page once.
void ExpectQuietSuccess(const TProgramRun& Run) {
  EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
  EXPECT_EQ(Run.Stderr, "");
  EXPECT_EQ(Run.Opened, std::vector<std::string>{Run.OutputPage().string()});
}

// A run that could not write its page: it failed, named the page and the
// system's reason, and opened nothing.
void ExpectOutputFailure(const TProgramRun& Run, int Error) {
  ASSERT_NE(Run.ExitStatus, 124)
      << "the test's preparation failed: " << Run.Stderr;
  EXPECT_NE(Run.ExitStatus, 0);
  EXPECT_NE(Run.Stderr.find("\"" + Run.OutputPage().string() + "\""),
            std::string::npos)
      << Run.Stderr;
  EXPECT_NE(Run.Stderr.find(std::strerror(Error)), std::string::npos)
      << Run.Stderr;
  EXPECT_TRUE(Run.Opened.empty());
}

// --- Changing what a process may do ------------------------------------------

std::string Failed(const std::string& What) {
  return What + ": " + std::strerror(errno);
}

bool WriteProcFile(const char* Path, const std::string& Text) {
  const int Fd = ::open(Path, O_WRONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  const bool Written = ::write(Fd, Text.data(), Text.size()) ==
                       static_cast<ssize_t>(Text.size());
  ::close(Fd);
  return Written;
}

// Makes Folder read-only for this process and whatever it starts, root
// included: in a new user and mount namespace the folder is bound onto
// itself and the binding remounted read-only. Nothing changes outside.
// Empty on success, else what failed.
std::string MountReadOnly(const fs::path& Folder) {
  const uid_t Uid = ::geteuid();
  const gid_t Gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return Failed("new user and mount namespace");
  // Root in the namespace is this user outside it. Kernels without the
  // setgroups file need no "deny" before the group map.
  if (!WriteProcFile("/proc/self/setgroups", "deny") && errno != ENOENT)
    return Failed("/proc/self/setgroups");
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(Uid) + " 1"))
    return Failed("/proc/self/uid_map");
  if (!WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(Gid) + " 1"))
    return Failed("/proc/self/gid_map");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Failed("private mounts");
  if (::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return Failed("bind mount of " + Folder.string());
  // The flags the mount came with are locked in a user namespace: the
  // remount must keep them.
  struct statvfs Info {};
  if (::statvfs(Folder.c_str(), &Info) != 0) return Failed("statvfs");
  unsigned long Flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
  const std::pair<unsigned long, unsigned long> Locked[] = {
      {ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
      {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
      {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME},
  };
  for (const auto& [Has, Keep] : Locked)
    if ((Info.f_flag & Has) != 0) Flags |= Keep;
  if (::mount(nullptr, Folder.c_str(), nullptr, Flags, nullptr) != 0)
    return Failed("read-only remount of " + Folder.string());
  return std::string();
}

// Takes from this process, and from every program it starts, the
// capabilities that pass over permission bits, so that the bits stop root
// as they stop anyone else. Empty on success, else what failed.
std::string DropFileAccessOverride() {
  const unsigned Overrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
  // A program started by root gets every capability of the bounding set
  // back; out of it they stay out.
  if (::geteuid() == 0)
    for (unsigned Cap : Overrides)
      if (::prctl(PR_CAPBSET_DROP, Cap, 0, 0, 0) != 0)
        return Failed("dropping a capability from the bounding set");
  __user_cap_header_struct Head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &Head, Data) != 0) return Failed("capget");
  for (unsigned Cap : Overrides) {
    const auto Keep = ~(1u << Cap);
    Data[0].effective &= Keep;
    Data[0].permitted &= Keep;
    Data[0].inheritable &= Keep;
  }
  if (::syscall(SYS_capset, &Head, Data) != 0) return Failed("capset");
  return std::string();
}

// Runs Trial in a child process, so that what it changes stays there; what
// failed, or empty.
std::string TryInChild(const std::function<std::string()>& Trial) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return Failed("pipe");
  const pid_t Child = ::fork();
  if (Child < 0) {
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return Failed("fork");
  }
  if (Child == 0) {
    ::close(Pipe[0]);
    const std::string Reason = Trial();
    [[maybe_unused]] const ssize_t Told =
        ::write(Pipe[1], Reason.data(), Reason.size());
    ::_exit(0);
  }
  ::close(Pipe[1]);
  std::string Reason;
  char Buffer[256];
  for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
    if (N > 0)
      Reason.append(Buffer, static_cast<std::size_t>(N));
    else if (errno != EINTR)
      break;
  }
  ::close(Pipe[0]);
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (Reason.empty() && !(WIFEXITED(Status) && WEXITSTATUS(Status) == 0))
    Reason = "the trial process did not end normally";
  return Reason;
}

// --- Pages and folders that change under the run -----------------------------

// The real backend and library, with the dialog and the shell recorded
// instead of shown, and a moment just before the run lists a folder or
// reads a file in which a test can change it.
class TWatchedPlatform : public TPosixPlatform {
 public:
  explicit TWatchedPlatform(const TProgramRun& Run)
      : TPosixPlatform((Run.Bin() / "harvelle").string()),
        CacheFolder(Run.Cache().string()) {}

  // Called with the file about to be read, or the pattern of the folder
  // about to be listed.
  std::function<void(const std::string&)> BeforeUse;
  std::vector<std::string> Messages, Opened;

  int MessageBoxA(const std::string& Text, const std::string&, int) override {
    Messages.push_back(Text);
    return IDOK;
  }
  void PaintLabel(const std::string&) override {}
  void ShellExecuteA(HWND, const char*, const char* File, const char*,
                     const char*, int) override {
    Opened.push_back(File);
  }
  // The cache folder is given here rather than through the environment,
  // which the test process shares with every other test.
  TRegistryRead RegReadString(HKEY, const std::string&, const std::string&,
                              std::string& Value) override {
    Value = CacheFolder;
    return TRegistryRead::Ok;
  }
  std::unique_ptr<TFindHandle> OpenListing(
      const std::string& Pattern) override {
    if (BeforeUse) BeforeUse(Pattern);
    return TPosixPlatform::OpenListing(Pattern);
  }
  bool ReadWholeFile(const std::string& FileName, std::string& Bytes,
                     std::string& Error) override {
    if (BeforeUse) BeforeUse(FileName);
    return TPosixPlatform::ReadWholeFile(FileName, Bytes, Error);
  }

 private:
  std::string CacheFolder;
};

void Replace(const fs::path& Path) { fs::remove_all(Path); }

TEST(Hostile, APageOrFolderThatChangesAfterTheScanIsLeftOutAndTheRestKept) {
  const struct {
    const char* What;
    const char* Victim;
    std::function<void(const fs::path&)> Change;
  } Cases[] = {
      {"page removed", "c.htm", Replace},
      {"page replaced by a folder", "c.htm",
       [](const fs::path& P) {
         Replace(P);
         fs::create_directory(P);
       }},
      {"page replaced by a pipe", "c.htm",
       [](const fs::path& P) {
         Replace(P);
         ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0);
       }},
      {"page replaced by a link to itself", "c.htm",
       [](const fs::path& P) {
         Replace(P);
         fs::create_symlink(P.filename(), P);
       }},
      {"page replaced by a link to an endless device", "c.htm",
       [](const fs::path& P) {
         Replace(P);
         fs::create_symlink("/dev/zero", P);
       }},
      {"folder removed", "b", Replace},
      {"folder replaced by a file", "b",
       [](const fs::path& P) {
         Replace(P);
         WriteFile(P, "b.htm is no folder\r\n");
       }},
      {"folder replaced by a link to itself", "b",
       [](const fs::path& P) {
         Replace(P);
         fs::create_directory_symlink(P.filename(), P);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TProgramRun Run;
    MakeCache(Run, {{"a.htm", "first\r\n"},
                    {"b/in.htm", "inside\r\n"},
                    {"c.htm", "page\r\n"},
                    {"d.htm", "last\r\n"}});
    const std::string Victim = (Run.Cache() / C.Victim).string();
    bool Changed = false;
    TWatchedPlatform Platform(Run);
    Platform.BeforeUse = [&](const std::string& Name) {
      if (Changed || (Name != Victim && Name != Victim + "/*.*")) return;
      Changed = true;
      C.Change(Victim);
    };

    EXPECT_EQ(HarvelleMain(Platform), 0);
    EXPECT_TRUE(Changed);
    const bool PageVictim = C.Victim == std::string("c.htm");
    EXPECT_EQ(ReadFile(Run.OutputPage()),
              ReadingPage({"first", PageVictim ? "inside" : "page", "last"}));
    EXPECT_EQ(Platform.Messages, std::vector<std::string>{});
    EXPECT_EQ(Platform.Opened,
              std::vector<std::string>{Run.OutputPage().string()});
  }
}

// --- Entries that cannot be read ---------------------------------------------

TEST(Hostile, EntriesNamedLikePagesThatAreNoFilesAreSkippedWithoutAWord) {
  TProgramRun Run;
  MakeCache(Run, {{"a.htm", "first\r\n"},
                  // A folder named like a page is walked, not read.
                  {"g_folder.htm/in.htm", "inside\r\n"},
                  {"z.htm", "last\r\n"}});
  const fs::path C = Run.Cache();
  fs::create_symlink(C / "gone.htm", C / "b_dangling.htm");
  fs::create_symlink("c_loop.htm", C / "c_loop.htm");
  // Opening a pipe for reading waits for a writer; reading it, for data.
  ASSERT_EQ(::mkfifo((C / "d_pipe.htm").c_str(), 0600), 0);
  // Devices: one that never ends, one that is always empty.
  fs::create_symlink("/dev/zero", C / "e_zero.htm");
  fs::create_symlink("/dev/null", C / "f_null.htm");
  // Opens as an ordinary file, but reading its start fails.
  fs::create_symlink("/proc/self/mem", C / "f_mem.htm");
  {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string Socket = (C / "f_socket.htm").string();
    ASSERT_LT(Socket.size(), sizeof Address.sun_path);
    std::memcpy(Address.sun_path, Socket.c_str(), Socket.size() + 1);
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address),
              0);
    ::close(Fd);
  }
  Run.CacheHome = C.string();
  Run.Run();

  ExpectQuietSuccess(Run);
  EXPECT_EQ(ReadFile(Run.OutputPage()),
            ReadingPage({"first", "inside", "last"}));
}

TEST(Hostile, ACacheFolderThatCannotBeListedGivesAnEmptyPage) {
  const struct {
    const char* What;
    std::function<void(const fs::path&)> Make;
  } Cases[] = {
      {"a file", [](const fs::path& P) { WriteFile(P, "x.htm\r\n"); }},
      {"a link to nowhere",
       [](const fs::path& P) {
         fs::create_symlink(P.parent_path() / "gone", P);
       }},
      {"a link to itself",
       [](const fs::path& P) { fs::create_symlink(P.filename(), P); }},
      {"a pipe",
       [](const fs::path& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TProgramRun Run;
    const fs::path Cache = Run.Home() / "cache.htm";
    C.Make(Cache);
    Run.CacheHome = Cache.string();
    Run.Run();
    // Not a folder: the run says so and goes on with no pages.
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Stderr;
    EXPECT_EQ(Run.Stderr,
              "No cache folder, no pages found: " + Cache.string() + "\n");
    EXPECT_EQ(Run.Opened, std::vector<std::string>{Run.OutputPage().string()});
    EXPECT_EQ(ReadFile(Run.OutputPage()), ReadingPage({}));
  }
}

TEST(Hostile, PagesAndFoldersThatPermissionsShutAreSkippedWithoutAWord) {
  // Permission bits stop root only without the capabilities that pass
  // over them: the program runs without those.
  {
    TTempFolder Trial;
    const fs::path Shut = Trial.Path() / "shut";
    WriteFile(Shut, "x");
    fs::permissions(Shut, fs::perms::none);
    const std::string Why = TryInChild([&] {
      std::string Reason = DropFileAccessOverride();
      if (Reason.empty() && ::open(Shut.c_str(), O_RDONLY) >= 0)
        Reason = "permission bits do not stop this user";
      return Reason;
    });
    if (!Why.empty())
      GTEST_SKIP() << "no way here to make a file unreadable: " << Why;
  }
  TProgramRun Run;
  MakeCache(Run, {{"a.htm", "first\r\n"},
                  {"secret.htm", "secret\r\n"},
                  // No permission at all.
                  {"locked/in.htm", "locked\r\n"},
                  // Can be passed through, not listed.
                  {"passage/in.htm", "passage\r\n"},
                  // Can be listed, not passed through.
                  {"window/in.htm", "window\r\n"},
                  {"window/sub/in.htm", "window sub\r\n"},
                  {"z.htm", "last\r\n"}});
  const fs::path C = Run.Cache();
  const std::pair<fs::path, fs::perms> Shut[] = {
      {C / "secret.htm", fs::perms::none},
      {C / "locked", fs::perms::none},
      {C / "passage", fs::perms::owner_exec},
      {C / "window", fs::perms::owner_read},
  };
  for (const auto& [Path, Perms] : Shut) fs::permissions(Path, Perms);
  Run.CacheHome = C.string();
  Run.Prepare = DropFileAccessOverride;
  Run.Run();
  // Open again, so that the scratch folder can be removed.
  for (const auto& Entry : Shut)
    fs::permissions(Entry.first, fs::perms::owner_all);

  ExpectQuietSuccess(Run);
  EXPECT_EQ(ReadFile(Run.OutputPage()), ReadingPage({"first", "last"}));
}

// --- Pages of junk -----------------------------------------------------------

// Bytes from a fixed sequence, none of them below Lowest.
std::string Noise(std::size_t Size, unsigned Lowest) {
  std::mt19937 Generator(Size + Lowest);
  std::uniform_int_distribution<unsigned> Byte(Lowest, 255);
  std::string Bytes(Size, '\0');
  for (char& B : Bytes) B = static_cast<char>(Byte(Generator));
  return Bytes;
}

TEST(Hostile, EmptyBinaryAndNulHoldingPagesKeepTheirNeighboursIntact) {
  TProgramRun Run;
  MakeCache(Run, {
                     {"01.htm", "first\r\n"},
                     {"02_empty.htm", ""},
                     {"03_nuls.htm", std::string(4096, '\0')},
                     {"04_nul_first.htm", std::string("\0hidden\r\n", 9)},
                     // The page ends at its first NUL.
                     {"05_nul_inside.htm",
                      SentenceUtf8 + std::string("\0after\r\n", 8)},
                     {"06_noise.htm", Noise(65536, 0)},
                     {"07_noise_without_nul.htm", Noise(65536, 1)},
                     // A NUL that decoding yields (+AAA- is U+0000) ends
                     // the page's text like a NUL byte in the file.
                     {"08_utf7_nul.htm", "+ZeVnLIqe-+AAA-after\r\nmore\r\n"},
                     {"09.htm", "last\r\n"},
                 });
  Run.CacheHome = Run.Cache().string();
  Run.Run();
  ExpectQuietSuccess(Run);

  const std::string Page = ReadFile(Run.OutputPage());
  const std::string Start = Header + "first" + LineEnd + SentenceSjis + LineEnd;
  // 日本語
  const std::string End =
      "\x93\xFA\x96{\x8C\xEA" + LineEnd + "last" + LineEnd + Footer;
  ASSERT_GE(Page.size(), Start.size() + End.size());
  EXPECT_EQ(Page.substr(0, Start.size()), Start);
  EXPECT_EQ(Page.substr(Page.size() - End.size()), End);
  EXPECT_EQ(Page.find('\0'), std::string::npos);
  // Whatever the noise became, it is text: lines ending with <BR>, and no
  // tag in them.
  std::string Body =
      Page.substr(Header.size(), Page.size() - Header.size() - Footer.size());
  std::size_t Lines = 0;
  for (std::size_t Cut; (Cut = Body.find(LineEnd)) != std::string::npos;
       ++Lines) {
    EXPECT_EQ(Body.find('<'), Cut) << "line " << Lines;
    Body.erase(0, Cut + LineEnd.size());
  }
  EXPECT_EQ(Body, "");
  EXPECT_GT(Lines, 5u) << "the noise left some text";
}

// --- A large page ------------------------------------------------------------

TEST(Hostile, ALargePageReachesTheReadingPageWhole) {
  // 400000 rows of a table in UTF-8 (24 MB), and one line of 16 MB in
  // Shift_JIS.
  std::string Table, TableLines;
  for (int Row = 1000000; Row < 1400000; ++Row) {
    const std::string Number = std::to_string(Row);
    Table +=
        "<tr><td>" + Number + "</td><td>" + SentenceUtf8 + "</td></tr>\r\n";
    TableLines += Number + SentenceSjis + LineEnd;
  }
  std::string OneLine, OneLineText;
  while (OneLine.size() < (16u << 20)) {
    OneLine += SentenceSjis + " <b>x</b>\t";
    OneLineText += SentenceSjis + "x";
  }
  OneLine += "\r\n";
  const struct {
    const char* What;
    const std::string& Page;
    const std::string& Lines;
  } Cases[] = {
      {"a table in UTF-8", Table, TableLines},
      {"one line in Shift_JIS", OneLine, OneLineText + LineEnd},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TProgramRun Run;
    WriteFile(Run.Cache() / "large.htm", C.Page);
    WriteFile(Run.Cache() / "small.htm", "after\r\n");
    Run.CacheHome = Run.Cache().string();
    Run.Run();
    ExpectQuietSuccess(Run);
    const std::string Expected = Header + C.Lines + "after" + LineEnd + Footer;
    const std::string Page = ReadFile(Run.OutputPage());
    EXPECT_TRUE(Page == Expected) << FirstDifference(Page, Expected);
  }
}

// --- Deep trees --------------------------------------------------------------

// A chain of folders below Top, each named Name and holding a page
// "p.htm" with the text "level" and its depth (Top's own page is level 0).
// It is made and removed through open folders rather than by path, so that
// it can reach deeper than the longest path the system takes; at most two
// folders are open at a time.
class TFolderChain {
 public:
  TFolderChain(fs::path ChainTop, std::string FolderName, int ChainDepth)
      : Top(std::move(ChainTop)),
        Name(std::move(FolderName)),
        Depth(ChainDepth) {
    int Fd = ::open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) Fail(Fd, "the top of the chain");
    for (int Level = 0;; ++Level) {
      const std::string Text = "level" + std::to_string(Level) + "\r\n";
      const int Page =
          ::openat(Fd, "p.htm", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      const bool Written =
          Page >= 0 && ::write(Page, Text.data(), Text.size()) ==
                           static_cast<ssize_t>(Text.size());
      if (Page >= 0) ::close(Page);
      if (!Written) Fail(Fd, "a page of the chain");
      if (Level + 1 == Depth) break;
      if (::mkdirat(Fd, Name.c_str(), 0755) != 0)
        Fail(Fd, "a folder of the chain");
      Fd = Down(Fd);
      if (Fd < 0) Fail(Fd, "a folder of the chain");
    }
    ::close(Fd);
  }
  ~TFolderChain() {
    int Fd = ::open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int Level = 1; Level < Depth && Fd >= 0; ++Level) Fd = Down(Fd);
    for (int Level = Depth - 1; Fd >= 0; --Level) {
      ::unlinkat(Fd, "p.htm", 0);
      if (Level == 0) break;
      const int Up = ::openat(Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(Fd);
      if (Up >= 0) ::unlinkat(Up, Name.c_str(), AT_REMOVEDIR);
      Fd = Up;
    }
    if (Fd >= 0) ::close(Fd);
  }
  TFolderChain(const TFolderChain&) = delete;
  TFolderChain& operator=(const TFolderChain&) = delete;

 private:
  // The folder Name in the open folder Fd, which is closed.
  int Down(int Fd) const {
    const int Next =
        ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(Fd);
    return Next;
  }
  [[noreturn]] static void Fail(int Fd, const std::string& What) {
    const std::string Reason = Failed(What);
    if (Fd >= 0) ::close(Fd);
    throw std::runtime_error(Reason);
  }

  fs::path Top;
  std::string Name;
  int Depth;
};

TEST(Hostile, DeepTreesAreWalkedAsFarAsTheSystemTakesTheirPaths) {
  const struct {
    const char* What;
    std::string FolderName;
    int Depth;
    bool BeyondPathMax;
  } Cases[] = {
      {"a thousand levels", "d", 1000, false},
      {"paths longer than the system takes", std::string(200, 'd'), 30, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TProgramRun Run;
    const TFolderChain Chain(Run.Cache(), C.FolderName, C.Depth);
    // The walk goes into a folder before the page beside it ("d..." comes
    // before "p.htm"), so the deepest page comes first. A page whose path
    // is too long to open is left out, as is a folder too deep to list.
    std::vector<std::string> Expected;
    std::string Folder = Run.Cache().string();
    for (int Level = 0; Level < C.Depth; ++Level) {
      if ((Folder + "/p.htm").size() < PATH_MAX)
        Expected.insert(Expected.begin(), "level" + std::to_string(Level));
      Folder += "/" + C.FolderName;
    }
    ASSERT_EQ(Expected.size() < static_cast<std::size_t>(C.Depth),
              C.BeyondPathMax);
    Run.CacheHome = Run.Cache().string();
    Run.Run();
    ExpectQuietSuccess(Run);
    EXPECT_EQ(ReadFile(Run.OutputPage()), ReadingPage(Expected));
  }
}

// --- An output page that cannot be written -----------------------------------

TEST(Hostile, AReadOnlyOutputFolderEndsTheRunWithAnErrorNamingThePage) {
  {
    TTempFolder Trial;
    const std::string Why = TryInChild([&] {
      std::string Reason = MountReadOnly(Trial.Path());
      if (!Reason.empty()) return Reason;
      const int Fd = ::open((Trial.Path() / "x").c_str(),
                            O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (Fd >= 0) return std::string("the read-only mount took a new file");
      return errno == EROFS ? std::string() : Failed("creating a file");
    });
    if (!Why.empty())
      GTEST_SKIP() << "no read-only mount can be made here: " << Why;
  }
  TProgramRun Run;
  WriteFile(Run.Cache() / "page.htm", "text\r\n");
  WriteFile(Run.OutputPage(), "the page of an earlier run");
  Run.CacheHome = Run.Cache().string();
  const fs::path Bin = Run.Bin();
  Run.Prepare = [Bin] { return MountReadOnly(Bin); };
  Run.Run();

  ExpectOutputFailure(Run, EROFS);
  EXPECT_EQ(ReadFile(Run.OutputPage()), "the page of an earlier run");
}

TEST(Hostile, AnOutputPageThatIsAPipeNoOneReadsEndsTheRunWithAnError) {
  TProgramRun Run;
  WriteFile(Run.Cache() / "page.htm", "text\r\n");
  ASSERT_EQ(::mkfifo(Run.OutputPage().c_str(), 0600), 0);
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  ExpectOutputFailure(Run, ENXIO);
}

TEST(Hostile, AFullDiskEndsTheRunWithAnErrorNamingThePage) {
  if (!fs::is_character_file("/dev/full"))
    GTEST_SKIP() << "no /dev/full, the device on which every write fails";
  TProgramRun Run;
  WriteFile(Run.Cache() / "page.htm", "text\r\n");
  fs::create_symlink("/dev/full", Run.OutputPage());
  Run.CacheHome = Run.Cache().string();
  Run.Run();

  ExpectOutputFailure(Run, ENOSPC);
}

}  // namespace
}  // namespace harvelle
