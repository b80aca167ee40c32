# Peers: meshoptimizer (strips and vertex-cache analysis) and the peer
# collision library's height field (segments), its single-precision build.
find_package(meshoptimizer QUIET)
find_path(VELMORA_BENCH_BULLET_INCLUDE btBulletCollisionCommon.h PATH_SUFFIXES bullet)
find_library(VELMORA_BENCH_BULLET_COLLISION BulletCollision)
find_library(VELMORA_BENCH_BULLET_MATH LinearMath)
if(meshoptimizer_FOUND AND VELMORA_BENCH_BULLET_INCLUDE AND VELMORA_BENCH_BULLET_COLLISION AND VELMORA_BENCH_BULLET_MATH)
  target_include_directories(bench_${module} SYSTEM PRIVATE ${VELMORA_BENCH_BULLET_INCLUDE})
  target_link_libraries(bench_${module} PRIVATE meshoptimizer::meshoptimizer ${VELMORA_BENCH_BULLET_COLLISION} ${VELMORA_BENCH_BULLET_MATH})
else()
  message(STATUS "bench_${module}: meshoptimizer or the collision library missing, not built")
  set_target_properties(bench_${module} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
