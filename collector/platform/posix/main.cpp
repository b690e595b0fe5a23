/*
 * Entry point: with no arguments it builds the POSIX platform from the running program's path and
 * returns whatever HarvelleMain returns. "--help" and "--version" print to standard output and
 * return 0. Any other argument list prints a complaint and the usage to standard error and returns
 * 2.
 */
#include <cstdio>
#include <cstring>

#include "form1.h"
#include "platform/posix/posix_platform.h"

namespace {

constexpr char Usage[] = "usage: harvelle [--help | --version]\n";
constexpr char Help[] =
    "Collects the pages of the browser cache folder ($XDG_CACHE_HOME, else\n"
    "~/.cache): every file whose path contains \".htm\", reduced to its text\n"
    "and converted to Shift_JIS, one after another into temp.html in the\n"
    "program's folder, which it then opens with xdg-open. Needs\n"
    "libzenkode.so beside the program or on the system's library path.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // The run itself takes no arguments; these two only print and end.
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::printf("%s\n%s", Usage, Help);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("harvelle %s\n", HARVELLE_VERSION);
      return 0;
    }
    // Also reached for "--help" or "--version" followed by more arguments; the message names only
    // argv[1].
    std::fprintf(stderr, "harvelle: unexpected argument \"%s\"\n%s", argv[1],
                 Usage);
    return 2;
  }
  harvelle::TPosixPlatform Platform(harvelle::TPosixPlatform::RunningProgram(
      argv != nullptr ? argv[0] : nullptr));
  return harvelle::HarvelleMain(Platform);
}
