# Installing the library: the header, the shared library with its ABI
# version, optionally a static library, a pkg-config file and a CMake
# package giving the imported target zenkode::zenkode.
#
# The ABI version is the major project version: the 32 exported names and
# their signatures are fixed, so 1.x.y libraries replace one another.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(ZENKODE_STATIC "Also build and install the static library libzenkode.a"
       OFF)

if(NOT WIN32)
  set_target_properties(zenkode PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
target_include_directories(zenkode INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
add_library(zenkode::zenkode ALIAS zenkode)
set(ZENKODE_INSTALL_TARGETS zenkode)

if(ZENKODE_STATIC)
  # The same sources once more, for a static archive named libzenkode.a.
  add_library(zenkode_static STATIC exports.cpp ${ZENKODE_CORE_SOURCES})
  target_include_directories(zenkode_static PRIVATE ${PROJECT_SOURCE_DIR})
  target_include_directories(zenkode_static INTERFACE
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_target_properties(zenkode_static PROPERTIES
    OUTPUT_NAME zenkode
    EXPORT_NAME zenkode_static
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT MSVC)
    target_compile_options(zenkode_static PRIVATE -fno-exceptions -fno-rtti)
  endif()
  add_library(zenkode::zenkode_static ALIAS zenkode_static)
  list(APPEND ZENKODE_INSTALL_TARGETS zenkode_static)
endif()

set(ZENKODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zenkode)
install(TARGETS ${ZENKODE_INSTALL_TARGETS} EXPORT zenkodeTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES zenkode.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zenkodeTargets NAMESPACE zenkode::
  DESTINATION ${ZENKODE_CMAKE_DIR})

configure_package_config_file(zenkode-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/zenkode-config.cmake
  INSTALL_DESTINATION ${ZENKODE_CMAKE_DIR})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/zenkode-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/zenkode-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/zenkode-config-version.cmake
  DESTINATION ${ZENKODE_CMAKE_DIR})

# pkg-config. The prefix is written when installing, so that
# `cmake --install --prefix DIR` gets a file that names DIR.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZENKODE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZENKODE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(ZENKODE_INSTALL_PREFIX "@ZENKODE_INSTALL_PREFIX@")
configure_file(zenkode.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zenkode.pc.in @ONLY)
install(CODE "
  set(ZENKODE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/zenkode.pc.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zenkode.pc\" @ONLY)")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zenkode.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
