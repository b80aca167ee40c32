# The peer library of the math benchmarks is header-only.
find_package(glm CONFIG QUIET)
if(TARGET glm::glm)
  target_link_libraries(bench_${module} PRIVATE glm::glm)
endif()
# The convex hull benchmark sets the engine's hull beside libqhull_r.
find_library(VELMORA_BENCH_QHULL_R qhull_r)
find_path(VELMORA_BENCH_QHULL_R_INCLUDE libqhull_r/libqhull_r.h)
if(VELMORA_BENCH_QHULL_R AND VELMORA_BENCH_QHULL_R_INCLUDE)
  target_link_libraries(bench_${module} PRIVATE ${VELMORA_BENCH_QHULL_R})
  target_include_directories(bench_${module} PRIVATE ${VELMORA_BENCH_QHULL_R_INCLUDE})
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_QHULL=1)
endif()

# The plain loops that the batch kernels are measured against, vectorised by
# the compiler for the machine that builds them.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/math/SimdNativeLoops.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-march=native")
