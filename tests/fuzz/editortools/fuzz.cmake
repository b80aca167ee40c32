# libFuzzer target of the light-map rasteriser over mesh files.
velmora_fuzz_target(fuzz_editor_light_map ${VELMORA_FUZZ_AREA_DIR}/LightMapFuzz.cc)
