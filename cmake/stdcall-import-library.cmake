# Rewrites the import library of a 32-bit x86 DLL whose __stdcall exports
# carry plain names ("GetZenkodeVersion", no "@N"). Callers compiled with
# the C header refer to the decorated names (_GetZenkodeVersion@0), which
# an import library made by the linker from the module-definition file does
# not have. dlltool's --kill-at makes one that has them and imports the
# plain names, at the same ordinals.
#
# Run with cmake -P and:
#   NM, DLLTOOL   the target's tools
#   OBJECTS       object files that refer to every export through the header
#   DEF           the module-definition file (lines "Name=internal @ordinal")
#   DLL           the DLL's file name
#   OUTPUT        the import library to write
#   WORK          a file name for the decorated module-definition file
foreach(variable NM DLLTOOL OBJECTS DEF DLL OUTPUT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# The decorated names the callers use: "_Name@N" -> Name@N.
execute_process(COMMAND ${NM} -u ${OBJECTS} OUTPUT_VARIABLE undefined
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "_[A-Za-z0-9_]+@[0-9]+" decorated "${undefined}")

file(STRINGS ${DEF} lines)
set(text "LIBRARY ${DLL}\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([A-Za-z0-9_]+)=[A-Za-z0-9_]+[ \t]+@([0-9]+)")
    set(name ${CMAKE_MATCH_1})
    set(ordinal ${CMAKE_MATCH_2})
    set(found "")
    foreach(symbol IN LISTS decorated)
      if(symbol MATCHES "^_${name}@[0-9]+$")
        string(SUBSTRING ${symbol} 1 -1 found)
      endif()
    endforeach()
    if(found STREQUAL "")
      message(FATAL_ERROR "${name}: no decorated name in ${OBJECTS}")
    endif()
    string(APPEND text "  ${found} @${ordinal}\n")
  endif()
endforeach()
file(WRITE ${WORK} "${text}")
# The library's member and symbol names are made from the temporary prefix
# and the output's name as given: the output is named without its folder,
# so that the library is the same from any build folder.
get_filename_component(stem ${DLL} NAME_WE)
get_filename_component(folder ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME)
execute_process(COMMAND ${DLLTOOL} --kill-at -t ${stem} -d ${WORK} -D ${DLL}
                        -l ${name}
                WORKING_DIRECTORY ${folder}
                COMMAND_ERROR_IS_FATAL ANY)
