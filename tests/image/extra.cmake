# The peer block compressor checks the encoders' quality and the standard
# texel order of small levels.
velmora_test_peer(SQUISH squish squish.h)

# The image loaders' fuzz targets (tests/fuzz), built only with VELMORA_FUZZ=ON.
include(${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz.cmake)
