# libyuv's full-range converter is the peer of the frame conversion; without
# it only the engine's side is measured.
find_library(VELMORA_BENCH_YUV yuv)
find_path(VELMORA_BENCH_YUV_INCLUDE libyuv.h)
if(VELMORA_BENCH_YUV AND VELMORA_BENCH_YUV_INCLUDE)
  target_link_libraries(bench_${module} PRIVATE ${VELMORA_BENCH_YUV})
  target_include_directories(bench_${module} PRIVATE ${VELMORA_BENCH_YUV_INCLUDE})
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_LIBYUV=1)
endif()
