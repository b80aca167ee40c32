# The water body's readers: world elements, saved-state records and scene snapshots.
velmora_fuzz_target(fuzz_water_body ${VELMORA_FUZZ_AREA_DIR}/WaterFuzz.cc)
velmora_fuzz_seeds(fuzz_water_seeds ${VELMORA_FUZZ_AREA_DIR}/WaterFuzzSeeds.cc)
