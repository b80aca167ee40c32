# The peer block compressor checks the encoders' quality and the standard
# texel order of small levels; without it those checks are skipped.
find_library(VELMORA_SQUISH_LIBRARY squish)
find_path(VELMORA_SQUISH_INCLUDE squish.h)
if(VELMORA_SQUISH_LIBRARY AND VELMORA_SQUISH_INCLUDE)
  target_include_directories(${module}_tests PRIVATE ${VELMORA_SQUISH_INCLUDE})
  target_link_libraries(${module}_tests PRIVATE ${VELMORA_SQUISH_LIBRARY})
  target_compile_definitions(${module}_tests PRIVATE VELMORA_HAVE_SQUISH=1)
endif()

# The image loaders' fuzz targets (tests/fuzz), built only with VELMORA_FUZZ=ON.
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz.cmake)
