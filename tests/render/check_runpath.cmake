# Fails unless the launcher finds the engine library only in its own folder:
# the run-time path is exactly $ORIGIN (no entry naming the current directory,
# which would load whatever library lies there), no older RPATH entry, and
# the library is built into the same folder as the program.
#   cmake -DPROGRAM=<launcher> -DLIBRARY=<libVelmora_x86.so> -P check_runpath.cmake
execute_process(COMMAND readelf -d ${PROGRAM}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()

string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" entries "${dynamic}")
set(runpath "")
foreach(entry ${entries})
  if(entry MATCHES "^\\(RPATH\\)")
    message(FATAL_ERROR "the program has an RPATH entry, which LD_LIBRARY_PATH cannot override: ${entry}")
  endif()
  if(NOT entry MATCHES "\\[(.*)\\]$")
    message(FATAL_ERROR "unreadable run-time path entry: ${entry}")
  endif()
  list(APPEND runpath "${CMAKE_MATCH_1}")
endforeach()

list(LENGTH runpath count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one RUNPATH entry, found ${count}: ${runpath}")
endif()
# the folders of the path, split at ':'; an empty one means the current directory
string(REPLACE ":" ";" folders "${runpath}")
string(FIND "${runpath}" "::" empty_inside)
if(runpath MATCHES "^:|:$" OR NOT empty_inside EQUAL -1)
  message(FATAL_ERROR "RUNPATH has an empty entry (the current directory): ${runpath}")
endif()
foreach(folder ${folders})
  if(folder MATCHES "^\\.(/|$)")
    message(FATAL_ERROR "RUNPATH names the current directory: ${runpath}")
  endif()
endforeach()
if(NOT runpath STREQUAL "$ORIGIN")
  message(FATAL_ERROR "RUNPATH is '${runpath}', expected '$ORIGIN'")
endif()

get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(library_dir ${LIBRARY} DIRECTORY)
if(NOT program_dir STREQUAL library_dir)
  message(FATAL_ERROR "the library is in ${library_dir}, not next to the program in ${program_dir}")
endif()

# the program records the engine library by its plain name, found through the path
if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libVelmora_x86\\.so\\]")
  message(FATAL_ERROR "the program does not load libVelmora_x86.so")
endif()
message(STATUS "RUNPATH is $ORIGIN and the library lies next to the program")
