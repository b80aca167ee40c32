# libFuzzer target of the terrain's main and side files, and its seed writer.
velmora_fuzz_target(fuzz_terrain_load ${VELMORA_FUZZ_AREA_DIR}/TerrainLoadFuzz.cc)
velmora_fuzz_seeds(fuzz_terrain_seeds ${VELMORA_FUZZ_AREA_DIR}/TerrainFuzzSeeds.cc)
