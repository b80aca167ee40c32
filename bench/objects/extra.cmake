# Peers: meshoptimizer (vertex welding) and assimp (smooth normals and
# tangents). The objects benchmark is built only when both are installed.
# Bullet's dynamic AABB tree (decal triangles) is used when it is there.
find_package(meshoptimizer QUIET)
find_package(assimp QUIET)
if(meshoptimizer_FOUND AND assimp_FOUND)
  target_link_libraries(bench_${module} PRIVATE meshoptimizer::meshoptimizer assimp::assimp)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_OBJECT_PEERS=1)
else()
  message(STATUS "bench_${module}: meshoptimizer or assimp missing, not built")
  set_target_properties(bench_${module} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
velmora_bench_use_bullet(bench_${module})
# Bullet's own headers warn about their box classification at -O2
target_compile_options(bench_${module} PRIVATE -Wno-maybe-uninitialized)
