# libFuzzer targets of the engine's readers of outside data, and the programs
# that write their seed files. Built only with VELMORA_FUZZ=ON and clang;
# tests/fuzz/run.sh configures such a build and runs them.
#
# The image loaders live here; every other reader keeps its targets in a
# folder of its own, tests/fuzz/<area>/, whose fuzz.cmake declares them with
# velmora_fuzz_target() and whose targets file lists them for run.sh.

# (the option VELMORA_FUZZ is declared at the top, since the engine's objects
# carry the fuzzers' coverage)

# velmora_fuzz_target(name source...): one libFuzzer program on the engine.
function(velmora_fuzz_target name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:velmora_fuzz_limits>)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${name} PRIVATE velmora_shared)
  target_include_directories(${name} PRIVATE ${VELMORA_FUZZ_DIR})
endfunction()

# velmora_fuzz_seeds(name source...): a plain program that writes seed files.
function(velmora_fuzz_seeds name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velmora_shared)
  target_include_directories(${name} PRIVATE ${VELMORA_FUZZ_DIR})
endfunction()

if(VELMORA_FUZZ AND NOT TARGET fuzz_image_seeds)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (tests/fuzz/run.sh does)")
  endif()
  set(VELMORA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
  # the limits every target links, compiled once for all of them
  add_library(velmora_fuzz_limits OBJECT ${VELMORA_FUZZ_DIR}/FuzzLimits.cc)
  target_compile_options(velmora_fuzz_limits PRIVATE -fsanitize=fuzzer,address)
  target_include_directories(velmora_fuzz_limits PRIVATE ${CMAKE_SOURCE_DIR}/engine)
  foreach(codec tga hdr dds png jpg psd)
    velmora_fuzz_target(fuzz_image_${codec} ${VELMORA_FUZZ_DIR}/ImageLoadFuzz.cc)
    target_compile_definitions(fuzz_image_${codec} PRIVATE VELMORA_FUZZ_EXTENSION=".${codec}")
  endforeach()
  velmora_fuzz_seeds(fuzz_image_seeds ${VELMORA_FUZZ_DIR}/ImageFuzzSeeds.cc)

  file(GLOB VELMORA_FUZZ_AREAS ${VELMORA_FUZZ_DIR}/*/fuzz.cmake)
  foreach(area ${VELMORA_FUZZ_AREAS})
    get_filename_component(VELMORA_FUZZ_AREA_DIR ${area} DIRECTORY)
    include(${area})
  endforeach()
endif()
