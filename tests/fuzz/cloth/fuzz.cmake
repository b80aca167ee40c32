# The cloth body's and pin joint's readers: saved states, scene snapshots and world elements.
velmora_fuzz_target(fuzz_cloth_body ${VELMORA_FUZZ_AREA_DIR}/ClothFuzz.cc)
velmora_fuzz_target(fuzz_pin_joint ${VELMORA_FUZZ_AREA_DIR}/ClothFuzz.cc)
target_compile_definitions(fuzz_pin_joint PRIVATE VELMORA_FUZZ_PIN=1)
velmora_fuzz_seeds(fuzz_cloth_seeds ${VELMORA_FUZZ_AREA_DIR}/ClothFuzzSeeds.cc)
