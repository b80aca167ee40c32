# libFuzzer target of the clip-map main and side files, and its seed writer.
velmora_fuzz_target(fuzz_clipmap_load ${VELMORA_FUZZ_AREA_DIR}/ClipmapLoadFuzz.cc)
velmora_fuzz_seeds(fuzz_clipmap_seeds ${VELMORA_FUZZ_AREA_DIR}/ClipmapFuzzSeeds.cc)
