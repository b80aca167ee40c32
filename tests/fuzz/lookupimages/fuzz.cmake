# What the renderer and the sky make of decoded images: environment lighting,
# colour correction and cloud density; and the seed writer of the three.
foreach(kind environment color)
  velmora_fuzz_target(fuzz_render_${kind}_image ${VELMORA_FUZZ_AREA_DIR}/LookupImageFuzz.cc)
  string(TOUPPER ${kind} upper)
  target_compile_definitions(fuzz_render_${kind}_image PRIVATE VELMORA_FUZZ_${upper}=1)
endforeach()
velmora_fuzz_target(fuzz_sky_density_image ${VELMORA_FUZZ_AREA_DIR}/LookupImageFuzz.cc)
target_compile_definitions(fuzz_sky_density_image PRIVATE VELMORA_FUZZ_SKY=1)
velmora_fuzz_seeds(fuzz_lookupimage_seeds ${VELMORA_FUZZ_AREA_DIR}/LookupImageFuzzSeeds.cc)
