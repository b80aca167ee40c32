# Fails when the engine library records any OpenGL library as a dependency:
# it opens libGL.so.1 itself at run time.
#   cmake -DLIBRARY=<libVelmora_x86.so> -P check_no_libgl.cmake
execute_process(COMMAND readelf -d ${LIBRARY}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "no dependencies read from ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[lib(GL|GLX|OpenGL|EGL)[^]]*\\]" linked "${dynamic}")
if(linked)
  message(FATAL_ERROR "the library links OpenGL: ${linked}")
endif()
message(STATUS "no OpenGL library among the dependencies")
