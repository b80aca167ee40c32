# The ragdoll and fracture bodies' readers: saved-state records and world elements.
velmora_fuzz_target(fuzz_ragdoll_body ${VELMORA_FUZZ_AREA_DIR}/RagDollFuzz.cc)
velmora_fuzz_seeds(fuzz_ragdoll_seeds ${VELMORA_FUZZ_AREA_DIR}/RagDollFuzzSeeds.cc)
velmora_fuzz_target(fuzz_fracture_body ${VELMORA_FUZZ_AREA_DIR}/RagDollFuzz.cc)
target_compile_definitions(fuzz_fracture_body PRIVATE VELMORA_FUZZ_FRACTURE=1)
