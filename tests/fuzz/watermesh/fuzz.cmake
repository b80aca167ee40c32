# Readers of the water mesh object: its saved state and its world element.
velmora_fuzz_target(fuzz_water_mesh_state ${VELMORA_FUZZ_AREA_DIR}/ObjectWaterMeshFuzz.cc)
velmora_fuzz_target(fuzz_water_mesh_world ${VELMORA_FUZZ_AREA_DIR}/ObjectWaterMeshFuzz.cc)
target_compile_definitions(fuzz_water_mesh_world PRIVATE VELMORA_FUZZ_WORLD=1)
velmora_fuzz_seeds(fuzz_water_mesh_seeds ${VELMORA_FUZZ_AREA_DIR}/ObjectWaterMeshFuzzSeeds.cc)
