# Settings for the Windows files built with mingw-w64.
#
# - Nothing but system DLLs at run time: the GCC runtime, the C++ library
#   and the threads library are linked in.
# - Reproducible files: no link time stamp in the PE header, no build or
#   source folder in the files (debug information included).
# - GoogleTest for Windows is built from Debian's sources, since no
#   Windows build of it is packaged (cmake/googletest.cmake).
add_link_options(-static -static-libgcc -static-libstdc++
                 -Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# A release build carries no symbol table.
add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)

include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)

# Rewrites TARGET's import library for __stdcall callers on 32-bit x86
# (cmake/stdcall-import-library.cmake), from the names of the module-
# definition file DEF and the prototypes of HEADER (included as given, from
# the project's folder): an object that refers to every export through the
# header shows the decorated names.
function(mingw_stdcall_import_library target def header)
  set(refs ${CMAKE_CURRENT_BINARY_DIR}/${target}_refs.c)
  file(STRINGS ${def} def_lines REGEX "^[ \t]+[A-Za-z0-9_]+=")
  set(text "#include \"${header}\"\nvoid *const ${target}_refs[] = {\n")
  foreach(line IN LISTS def_lines)
    string(REGEX REPLACE "^[ \t]+([A-Za-z0-9_]+)=.*" "\\1" name "${line}")
    string(APPEND text "  (void *)&${name},\n")
  endforeach()
  string(APPEND text "};\n")
  file(CONFIGURE OUTPUT ${refs} CONTENT "${text}")
  add_library(${target}_refs OBJECT ${refs})
  target_include_directories(${target}_refs PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(${target} ${target}_refs)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
            "-DOBJECTS=$<TARGET_OBJECTS:${target}_refs>" -DDEF=${def}
            -DDLL=$<TARGET_FILE_NAME:${target}>
            -DOUTPUT=$<TARGET_LINKER_FILE:${target}>
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${target}-stdcall.def
            -P ${PROJECT_SOURCE_DIR}/cmake/stdcall-import-library.cmake
    VERBATIM)
endfunction()
