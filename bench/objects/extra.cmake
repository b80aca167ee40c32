# Peers: meshoptimizer (vertex welding) and assimp (smooth normals and
# tangents). The objects benchmark is built only when both are installed.
find_package(meshoptimizer QUIET)
find_package(assimp QUIET)
if(meshoptimizer_FOUND AND assimp_FOUND)
  target_link_libraries(bench_${module} PRIVATE meshoptimizer::meshoptimizer assimp::assimp)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_OBJECT_PEERS=1)
else()
  message(STATUS "bench_${module}: meshoptimizer or assimp missing, not built")
  set_target_properties(bench_${module} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
