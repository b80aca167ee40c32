# The base benchmarks register themselves at load time and use the library's
# main; mimalloc is opened at run time (dlopen), so only libdl is linked.
find_package(Threads REQUIRED)
target_link_libraries(bench_base PRIVATE benchmark::benchmark_main Threads::Threads ${CMAKE_DL_LIBS})
target_link_libraries(bench_base PRIVATE z)
# regular expression peers for ParserBench
target_link_libraries(bench_base PRIVATE pcre2-8)
# XML peer for XmlBench; without it only the engine's side is measured
find_package(pugixml QUIET)
if(pugixml_FOUND)
  target_link_libraries(bench_base PRIVATE pugixml::pugixml)
  target_compile_definitions(bench_base PRIVATE VELMORA_HAVE_PUGIXML=1)
endif()
