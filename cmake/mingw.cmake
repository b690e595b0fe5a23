# Settings for the Windows files built with mingw-w64.
#
# - Nothing but system DLLs at run time: the GCC runtime, the C++ library
#   and the threads library are linked in.
# - Reproducible files: no link time stamp in the PE header, no build or
#   source folder in the files (debug information included).
# - GoogleTest for Windows is built from Debian's sources, since no
#   Windows build of it is packaged.
add_link_options(-static -static-libgcc -static-libstdc++
                 -Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# A release build carries no symbol table.
add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)

if(ZENKODE_TESTS AND NOT TARGET GTest::gtest_main)
  set(ZENKODE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest sources, built for the target")
  if(NOT EXISTS ${ZENKODE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ZENKODE_GOOGLETEST_SOURCE} "
                        "(Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZENKODE_GOOGLETEST_SOURCE}
                   ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # find_package(GTest) finds the targets just made through this file.
  set(ZENKODE_GTEST_CONFIG ${PROJECT_BINARY_DIR}/googletest-config)
  file(WRITE ${ZENKODE_GTEST_CONFIG}/GTestConfig.cmake
       "# GTest::gtest and GTest::gtest_main are built by this project.\n")
  set(GTest_DIR ${ZENKODE_GTEST_CONFIG} CACHE PATH "" FORCE)
endif()
