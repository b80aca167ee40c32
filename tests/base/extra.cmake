target_link_libraries(base_tests PRIVATE z)
# The regular expression tests compare against PCRE2 (Debian libpcre2-dev).
velmora_test_peer(PCRE2 pcre2-8 pcre2.h
  "libpcre2-8 not found: the regular expression reference tests are skipped")

# The foundation alone: the same base tests of the log, the preprocessor and
# the XML document linked with the foundation's objects and nothing else of
# the engine, which would not link if base reached a module above it.
find_package(X11 REQUIRED)
add_executable(base_alone_tests ${CMAKE_CURRENT_SOURCE_DIR}/base/BaseAloneTest.cpp
  "$<FILTER:$<TARGET_OBJECTS:velmora_objects>,INCLUDE,velmora_objects\\.dir/(\\./)?base/>")
target_compile_options(base_alone_tests PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
target_include_directories(base_alone_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(base_alone_tests PRIVATE VELMORA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(base_alone_tests PRIVATE GTest::gtest GTest::gtest_main
  Threads::Threads ${CMAKE_DL_LIBS} z X11::X11 X11::Xext)
if(VELMORA_NVCTRL_LIBRARY)
  target_link_libraries(base_alone_tests PRIVATE ${VELMORA_NVCTRL_LIBRARY})
endif()
if(VELMORA_SANITIZE)
  target_link_options(base_alone_tests PRIVATE -no-pie)
endif()
gtest_discover_tests(base_alone_tests
  TEST_PREFIX "base.alone."
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300)
