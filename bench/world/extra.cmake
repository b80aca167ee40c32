# The spatial trees beside Bullet's dynamic AABB tree and Boost.Geometry's
# R-tree (header-only).
velmora_bench_use_bullet(bench_${module})
find_path(VELMORA_BENCH_BOOST_RTREE boost/geometry/index/rtree.hpp)
if(VELMORA_BENCH_BOOST_RTREE)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_BOOST_RTREE=1)
endif()
target_compile_options(bench_${module} PRIVATE -Wno-maybe-uninitialized)
# Boost.Geometry's get<>() fills a pointer parameter with 0 at our calls
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/world/spatial/SpatialBench.cpp
  PROPERTIES COMPILE_OPTIONS -Wno-zero-as-null-pointer-constant)
