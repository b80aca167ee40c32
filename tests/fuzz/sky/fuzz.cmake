# libFuzzer targets of the clouds' and the sky's saved states, and their
# seed writers.
velmora_fuzz_target(fuzz_clouds_state ${VELMORA_FUZZ_AREA_DIR}/CloudsStateFuzz.cc)
velmora_fuzz_seeds(fuzz_clouds_seeds ${VELMORA_FUZZ_AREA_DIR}/CloudsFuzzSeeds.cc)
velmora_fuzz_target(fuzz_sky_state ${VELMORA_FUZZ_AREA_DIR}/SkyStateFuzz.cc)
velmora_fuzz_seeds(fuzz_sky_seeds ${VELMORA_FUZZ_AREA_DIR}/SkyFuzzSeeds.cc)
