# 32-bit x86 Linux on an x86-64 Linux host, with the host's compilers in
# -m32 mode (g++-multilib; clang for the fuzz targets: CC=clang CXX=clang++).
# The programs run on the host wherever its kernel runs 32-bit code.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
foreach(kind C CXX)
  set(CMAKE_${kind}_FLAGS_INIT -m32)
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -m32)
endforeach()
# Debian packages GoogleTest for the host's width only: it is built from
# its sources (cmake/googletest.cmake).
set(ZENKODE_BUILD_GOOGLETEST ON)
