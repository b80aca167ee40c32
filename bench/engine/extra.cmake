# The whole engine started headless; pugixml is the peer of the world load,
# the repository's data gives the crate's mesh and materials.
find_package(pugixml QUIET)
if(pugixml_FOUND)
  target_link_libraries(bench_${module} PRIVATE pugixml::pugixml)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_PUGIXML=1)
endif()
target_compile_definitions(bench_${module} PRIVATE VELMORA_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
