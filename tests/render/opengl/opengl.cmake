# The OpenGL tests: a stand-in libGL.so.1 lacking glClear, which the loader
# tests find first through LD_LIBRARY_PATH, and the check that the engine
# library never links the real one.

add_library(velmora_gl_stub SHARED ${CMAKE_CURRENT_LIST_DIR}/stub/GLStub.cc)
target_include_directories(velmora_gl_stub PRIVATE ${CMAKE_SOURCE_DIR}/engine)
set_target_properties(velmora_gl_stub PROPERTIES
  PREFIX "lib" OUTPUT_NAME "GL" SUFFIX ".so.1" NO_SONAME ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/gl_stub)
add_dependencies(render_tests velmora_gl_stub)
target_compile_definitions(render_tests PRIVATE
  VELMORA_TEST_GL_STUB_DIR="${CMAKE_BINARY_DIR}/tests/gl_stub")

add_test(NAME render.GLWrapper.LibraryHasNoOpenGLLink
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:Velmora_x86>
          -P ${CMAKE_CURRENT_LIST_DIR}/check_no_libgl.cmake)

add_executable(gl_loader_probe ${CMAKE_CURRENT_LIST_DIR}/stub/GLLoaderProbe.cc)
target_link_libraries(gl_loader_probe PRIVATE ${VELMORA_TOOL_ENGINE})
add_dependencies(render_tests gl_loader_probe)
target_compile_definitions(render_tests PRIVATE
  VELMORA_TEST_GL_LOADER_PROBE="$<TARGET_FILE:gl_loader_probe>")

# The demo test runs the launcher.
if(TARGET launcher)
  add_dependencies(render_tests launcher)
endif()
