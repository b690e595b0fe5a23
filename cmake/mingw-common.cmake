# Shared part of the mingw-w64 toolchain files: cross-compiling from Linux
# for Windows with Debian's mingw-w64 compilers. The including file sets
# MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

# The "posix" thread model: std::thread, which the threads test uses, is
# only there with it. Everything is linked statically, so the choice adds no
# library to carry around.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine, each with the loader of its own width: the
# "wine" command starts the 32-bit loader first wherever one is installed,
# which for a 64-bit program only costs time, and a minute a program where
# 32-bit code runs under emulation. (Debian keeps wine64 in /usr/lib/wine.)
# A CMAKE_CROSSCOMPILING_EMULATOR given on the command line wins.
if(MINGW_TRIPLET MATCHES "^x86_64")
  find_program(MINGW_WINE_LOADER NAMES wine64 wine HINTS /usr/lib/wine)
else()
  find_program(MINGW_WINE_LOADER NAMES wine HINTS /usr/lib/wine)
endif()
if(MINGW_WINE_LOADER AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE_LOADER})
endif()
