# Script sources, the compiled-script cache and saved interpreter states.
velmora_fuzz_target(fuzz_script_source ${VELMORA_FUZZ_AREA_DIR}/ScriptSourceFuzz.cc)
velmora_fuzz_target(fuzz_script_cache ${VELMORA_FUZZ_AREA_DIR}/ScriptCacheFuzz.cc)
velmora_fuzz_target(fuzz_script_state ${VELMORA_FUZZ_AREA_DIR}/ScriptStateFuzz.cc)
velmora_fuzz_seeds(fuzz_script_seeds ${VELMORA_FUZZ_AREA_DIR}/ScriptFuzzSeeds.cc)
velmora_fuzz_target(fuzz_script_nested ${VELMORA_FUZZ_AREA_DIR}/ScriptNestedFuzz.cc)
