# The world's readers of outside data: world files, node files and saved
# world states, one target each from one source.
set(VELMORA_FUZZ_WORLD_READERS world_file=1 world_node_file=2 world_state=3)
foreach(reader ${VELMORA_FUZZ_WORLD_READERS})
  string(REPLACE "=" ";" pair ${reader})
  list(GET pair 0 name)
  list(GET pair 1 number)
  velmora_fuzz_target(fuzz_${name} ${VELMORA_FUZZ_AREA_DIR}/WorldFuzz.cc)
  target_compile_definitions(fuzz_${name} PRIVATE VELMORA_FUZZ_WORLD_READER=${number})
endforeach()
velmora_fuzz_seeds(fuzz_world_seeds ${VELMORA_FUZZ_AREA_DIR}/WorldFuzzSeeds.cc)
