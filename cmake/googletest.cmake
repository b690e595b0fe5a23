# GoogleTest built from Debian's sources (package googletest) for the
# target, where no packaged build fits it: Windows (mingw-w64) and the
# 32-bit x86 Linux build (cmake/toolchain-i686-linux-gnu.cmake); Debian
# packages GoogleTest for the host's width only.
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
