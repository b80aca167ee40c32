# The render benchmarks use the library's main; pugixml is the XML peer of
# the material library load.
target_link_libraries(bench_render PRIVATE benchmark::benchmark_main)
find_package(pugixml QUIET)
if(pugixml_FOUND)
  target_link_libraries(bench_render PRIVATE pugixml::pugixml)
  target_compile_definitions(bench_render PRIVATE VELMORA_HAVE_PUGIXML=1)
endif()
# The demo's frame time runs the launcher on the demo's data.
if(TARGET launcher)
  add_dependencies(bench_render launcher)
  target_compile_definitions(bench_render PRIVATE VELMORA_BENCH_LAUNCHER="$<TARGET_FILE:launcher>" VELMORA_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
