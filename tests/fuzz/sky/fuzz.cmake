# libFuzzer target of the clouds' saved state, and its seed writer.
velmora_fuzz_target(fuzz_clouds_state ${VELMORA_FUZZ_AREA_DIR}/CloudsStateFuzz.cc)
velmora_fuzz_seeds(fuzz_clouds_seeds ${VELMORA_FUZZ_AREA_DIR}/CloudsFuzzSeeds.cc)
