# The render benchmarks use the library's main; pugixml is the XML peer of
# the material library load.
target_link_libraries(bench_render PRIVATE benchmark::benchmark_main)
find_package(pugixml QUIET)
if(pugixml_FOUND)
  target_link_libraries(bench_render PRIVATE pugixml::pugixml)
  target_compile_definitions(bench_render PRIVATE VELMORA_HAVE_PUGIXML=1)
endif()
