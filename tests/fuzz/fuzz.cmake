# libFuzzer targets of the image file loaders, one per codec, and the
# program that writes their seed files. Built only with VELMORA_FUZZ=ON and
# clang; tests/fuzz/run.sh configures such a build and runs them.

option(VELMORA_FUZZ "Build the libFuzzer targets of the image file loaders (needs clang)" OFF)

if(VELMORA_FUZZ AND NOT TARGET fuzz_image_seeds)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ (tests/fuzz/run.sh does)")
  endif()
  set(VELMORA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
  foreach(codec tga hdr dds png jpg psd)
    add_executable(fuzz_image_${codec} ${VELMORA_FUZZ_DIR}/ImageLoadFuzz.cc)
    target_compile_definitions(fuzz_image_${codec} PRIVATE VELMORA_FUZZ_EXTENSION=".${codec}")
    target_compile_options(fuzz_image_${codec} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(fuzz_image_${codec} PRIVATE -fsanitize=fuzzer,address)
    target_link_libraries(fuzz_image_${codec} PRIVATE velmora_static)
  endforeach()
  add_executable(fuzz_image_seeds ${VELMORA_FUZZ_DIR}/ImageFuzzSeeds.cc)
  target_link_libraries(fuzz_image_seeds PRIVATE velmora_static)
endif()
