#include "form1.h"
#include "platform/posix/posix_platform.h"

int main(int, char** argv) {
  // The program takes no arguments.
  harvelle::TPosixPlatform Platform(harvelle::TPosixPlatform::RunningProgram(
      argv != nullptr ? argv[0] : nullptr));
  return harvelle::HarvelleMain(Platform);
}
