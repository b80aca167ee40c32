# libFuzzer target of a grass object's saved state, and its seed writer.
velmora_fuzz_target(fuzz_grass_state ${VELMORA_FUZZ_AREA_DIR}/GrassStateFuzz.cc)
velmora_fuzz_seeds(fuzz_grass_seeds ${VELMORA_FUZZ_AREA_DIR}/GrassFuzzSeeds.cc)
