# Peers: meshoptimizer (weld and vertex-cache order) and Embree 3 (segment
# queries). The mesh benchmark is built only when both are installed.
find_package(meshoptimizer QUIET)
find_package(embree 3 QUIET)
if(meshoptimizer_FOUND AND embree_FOUND)
  target_link_libraries(bench_${module} PRIVATE meshoptimizer::meshoptimizer embree)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_MESH_PEERS=1)
else()
  message(STATUS "bench_${module}: meshoptimizer or Embree 3 missing, not built")
  set_target_properties(bench_${module} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
