# Readers of the acting world nodes: the ".spline" track file, a cluster's
# saved state and a world script host's trigger callback record.
velmora_fuzz_target(fuzz_spline_load ${VELMORA_FUZZ_AREA_DIR}/SplineFuzz.cc)
set(VELMORA_FUZZ_WORLD_NODES_READERS cluster_state=1 trigger_callbacks_state=2)
foreach(reader ${VELMORA_FUZZ_WORLD_NODES_READERS})
  string(REPLACE "=" ";" pair ${reader})
  list(GET pair 0 name)
  list(GET pair 1 number)
  velmora_fuzz_target(fuzz_${name} ${VELMORA_FUZZ_AREA_DIR}/WorldNodesStateFuzz.cc)
  target_compile_definitions(fuzz_${name} PRIVATE VELMORA_FUZZ_WORLD_NODES_READER=${number})
endforeach()
velmora_fuzz_seeds(fuzz_worldnodes_seeds ${VELMORA_FUZZ_AREA_DIR}/WorldNodesFuzzSeeds.cc)
