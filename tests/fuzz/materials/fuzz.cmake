# Material library files and the saved state of per-object overrides.
foreach(kind library state)
  velmora_fuzz_target(fuzz_material_${kind} ${VELMORA_FUZZ_AREA_DIR}/MaterialFuzz.cc)
  string(TOUPPER ${kind} upper)
  target_compile_definitions(fuzz_material_${kind} PRIVATE VELMORA_FUZZ_MATERIAL_${upper}=1)
endforeach()
velmora_fuzz_seeds(fuzz_material_seeds ${VELMORA_FUZZ_AREA_DIR}/MaterialFuzzSeeds.cc)
