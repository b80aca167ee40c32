# libFuzzer targets of the mesh readers and the program that writes their seeds.
velmora_fuzz_target(fuzz_mesh_load ${VELMORA_FUZZ_AREA_DIR}/MeshLoadFuzz.cc)
velmora_fuzz_seeds(fuzz_mesh_seeds ${VELMORA_FUZZ_AREA_DIR}/MeshFuzzSeeds.cc)
