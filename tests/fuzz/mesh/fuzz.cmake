# libFuzzer targets of the mesh readers and the program that writes their seeds.
velmora_fuzz_target(fuzz_mesh_load ${VELMORA_FUZZ_AREA_DIR}/MeshLoadFuzz.cc)
foreach(format smesh sanim)
  velmora_fuzz_target(fuzz_mesh_${format} ${VELMORA_FUZZ_AREA_DIR}/MeshSkinnedLoadFuzz.cc)
  target_compile_definitions(fuzz_mesh_${format} PRIVATE VELMORA_FUZZ_EXTENSION=".${format}")
endforeach()
velmora_fuzz_target(fuzz_mesh_state ${VELMORA_FUZZ_AREA_DIR}/MeshSkinnedStateFuzz.cc)
velmora_fuzz_seeds(fuzz_mesh_seeds ${VELMORA_FUZZ_AREA_DIR}/MeshFuzzSeeds.cc)
