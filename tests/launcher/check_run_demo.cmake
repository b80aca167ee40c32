# Fails unless the demo script starts the launcher with sound where a display
# is, and silent under the virtual X server where none is. The script runs
# dry: it prints the launcher's command line instead of building and running.
#   cmake -DSCRIPT=<scripts/run-demo.sh> -P check_run_demo.cmake
function(demo_command result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMORA_DEMO_DRY_RUN=1 ${ARGN}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the demo script failed (${rc}): ${errors}")
  endif()
  string(REGEX MATCH "[^\n]*bin/launcher[^\n]*" line "${output}")
  if(line STREQUAL "")
    message(FATAL_ERROR "no launcher command line in: ${output}")
  endif()
  set(${result} "${line}" PARENT_SCOPE)
endfunction()

# with a display: OpenAL, named on the command line
demo_command(shown DISPLAY=:7 bash ${SCRIPT})
if(shown MATCHES "-sound_app null")
  message(FATAL_ERROR "silent although a display is there: ${shown}")
endif()
if(NOT shown MATCHES "-sound_app openal( |$)")
  message(FATAL_ERROR "OpenAL is not asked for: ${shown}")
endif()
if(shown MATCHES "^xvfb-run")
  message(FATAL_ERROR "a virtual X server although a display is there: ${shown}")
endif()

# the user's own arguments come last and so win
demo_command(chosen DISPLAY=:7 bash ${SCRIPT} -sound_app null)
if(NOT chosen MATCHES "-sound_app openal -sound_app null$")
  message(FATAL_ERROR "the user's choice does not come last: ${chosen}")
endif()

# without one: silent, under the virtual X server, taking the picture
demo_command(hidden --unset=DISPLAY bash ${SCRIPT})
if(NOT hidden MATCHES "^xvfb-run .*-sound_app null")
  message(FATAL_ERROR "not silent under the virtual X server: ${hidden}")
endif()
if(NOT hidden MATCHES "-extern_define DEMO_SCREENSHOT")
  message(FATAL_ERROR "no picture without a display: ${hidden}")
endif()
