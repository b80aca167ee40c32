# The store of compiled programs: its index, entries and counts.
velmora_fuzz_target(fuzz_shader_cache ${VELMORA_FUZZ_AREA_DIR}/ShaderCacheFuzz.cc)
