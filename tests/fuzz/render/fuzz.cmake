# The renderer root's readers: the render block of saved states and render
# settings files.
foreach(kind state settings)
  velmora_fuzz_target(fuzz_render_${kind} ${VELMORA_FUZZ_AREA_DIR}/RenderFuzz.cc)
  string(TOUPPER ${kind} upper)
  target_compile_definitions(fuzz_render_${kind} PRIVATE VELMORA_FUZZ_RENDER_${upper}=1)
endforeach()
velmora_fuzz_seeds(fuzz_render_seeds ${VELMORA_FUZZ_AREA_DIR}/RenderFuzzSeeds.cc)
