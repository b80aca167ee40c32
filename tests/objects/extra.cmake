# The OpenGL checks of the mesh objects start their own X server and window
# with the render tests' helpers.
target_sources(objects_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/render/opengl/GLTestUtil.cpp)
