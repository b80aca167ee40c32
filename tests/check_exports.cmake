# Fails when the shared library exports a replacement of the global operators
# new or delete (mangled _Znw*, _Zna*, _Zdl*, _Zda*).
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]* _Z(nw|na|dl|da)[^\n]*" exported "${symbols}")
if(exported)
  message(FATAL_ERROR "global allocation operators exported:\n${exported}")
endif()
message(STATUS "no global allocation operators exported")
