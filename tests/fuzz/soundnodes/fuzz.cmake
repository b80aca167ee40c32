# The sound objects' readers: node files of sources and zones, and the state
# records of sources, zones and ambient sources.
foreach(kind file state)
  velmora_fuzz_target(fuzz_sound_nodes_${kind} ${VELMORA_FUZZ_AREA_DIR}/SoundNodesFuzz.cc)
  string(TOUPPER ${kind} upper)
  target_compile_definitions(fuzz_sound_nodes_${kind} PRIVATE VELMORA_FUZZ_SOUND_NODES_${upper}=1)
endforeach()
velmora_fuzz_seeds(fuzz_sound_nodes_seeds ${VELMORA_FUZZ_AREA_DIR}/SoundNodesFuzzSeeds.cc)
