# Shader stage sources: reading with defines, keyword lines and the export.
velmora_fuzz_target(fuzz_shader_stage ${VELMORA_FUZZ_AREA_DIR}/ShaderStageFuzz.cc)
