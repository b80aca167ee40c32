# The peer library of the math benchmarks is header-only.
find_package(glm CONFIG QUIET)
if(TARGET glm::glm)
  target_link_libraries(bench_${module} PRIVATE glm::glm)
endif()
