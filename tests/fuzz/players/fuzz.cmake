# Readers of the camera players: their saved state.
velmora_fuzz_target(fuzz_player_state ${VELMORA_FUZZ_AREA_DIR}/PlayerStateFuzz.cc)
velmora_fuzz_seeds(fuzz_player_seeds ${VELMORA_FUZZ_AREA_DIR}/PlayerFuzzSeeds.cc)
# ... and their hierarchy record, read once a world state's objects are back.
velmora_fuzz_target(fuzz_player_hierarchy ${VELMORA_FUZZ_AREA_DIR}/PlayerHierarchyFuzz.cc)
