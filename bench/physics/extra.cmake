# The colliders are measured beside a peer collision library (its ordinary
# single-precision build).
find_path(VELMORA_BENCH_BULLET_INCLUDE btBulletCollisionCommon.h PATH_SUFFIXES bullet)
find_library(VELMORA_BENCH_BULLET_COLLISION BulletCollision)
find_library(VELMORA_BENCH_BULLET_MATH LinearMath)
if(VELMORA_BENCH_BULLET_INCLUDE AND VELMORA_BENCH_BULLET_COLLISION AND VELMORA_BENCH_BULLET_MATH)
  target_include_directories(bench_${module} SYSTEM PRIVATE ${VELMORA_BENCH_BULLET_INCLUDE})
  target_link_libraries(bench_${module} PRIVATE ${VELMORA_BENCH_BULLET_COLLISION} ${VELMORA_BENCH_BULLET_MATH})
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_BULLET=1)
endif()
# the pyramid wall beside the peer's dynamics world
find_library(VELMORA_BENCH_BULLET_DYNAMICS BulletDynamics)
if(VELMORA_BENCH_BULLET_INCLUDE AND VELMORA_BENCH_BULLET_COLLISION AND VELMORA_BENCH_BULLET_MATH AND VELMORA_BENCH_BULLET_DYNAMICS)
  target_link_libraries(bench_${module} PRIVATE ${VELMORA_BENCH_BULLET_DYNAMICS} ${VELMORA_BENCH_BULLET_COLLISION} ${VELMORA_BENCH_BULLET_MATH})
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_BULLET_DYNAMICS=1)
endif()
# the cloth beside the peer's soft body
find_library(VELMORA_BENCH_BULLET_SOFTBODY BulletSoftBody)
if(VELMORA_BENCH_BULLET_INCLUDE AND VELMORA_BENCH_BULLET_DYNAMICS AND VELMORA_BENCH_BULLET_SOFTBODY)
  target_link_libraries(bench_${module} PRIVATE ${VELMORA_BENCH_BULLET_SOFTBODY} ${VELMORA_BENCH_BULLET_DYNAMICS} ${VELMORA_BENCH_BULLET_COLLISION} ${VELMORA_BENCH_BULLET_MATH})
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_BULLET_SOFTBODY=1)
endif()
