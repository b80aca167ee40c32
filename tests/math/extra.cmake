# The convex hull tests compare against an independent hull library (Debian
# libqhull-dev); without it those comparisons are skipped.
find_library(VELMORA_QHULL_R_LIBRARY qhull_r)
find_path(VELMORA_QHULL_R_INCLUDE libqhull_r/libqhull_r.h)
if(VELMORA_QHULL_R_LIBRARY AND VELMORA_QHULL_R_INCLUDE)
  target_link_libraries(${module}_tests PRIVATE ${VELMORA_QHULL_R_LIBRARY})
  target_include_directories(${module}_tests PRIVATE ${VELMORA_QHULL_R_INCLUDE})
  target_compile_definitions(${module}_tests PRIVATE VELMORA_HAVE_QHULL=1)
else()
  message(WARNING "libqhull_r not found: the convex hull reference tests are skipped")
endif()
