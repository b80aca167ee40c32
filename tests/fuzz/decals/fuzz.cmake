# Readers of the decal nodes: their saved state with the hierarchy of object
# decal records, and their world-file element.
velmora_fuzz_target(fuzz_decal_state ${VELMORA_FUZZ_AREA_DIR}/DecalStateFuzz.cc)
velmora_fuzz_target(fuzz_decal_world ${VELMORA_FUZZ_AREA_DIR}/DecalWorldFuzz.cc)
velmora_fuzz_seeds(fuzz_decal_seeds ${VELMORA_FUZZ_AREA_DIR}/DecalFuzzSeeds.cc)
