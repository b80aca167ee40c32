# The game's readers of outside data: property library files (load, save,
# load again) and the property and game parts of saved states.
velmora_fuzz_target(fuzz_property_library ${VELMORA_FUZZ_AREA_DIR}/PropertyLibraryFuzz.cc)
velmora_fuzz_target(fuzz_game_state ${VELMORA_FUZZ_AREA_DIR}/GameStateFuzz.cc)
velmora_fuzz_seeds(fuzz_game_seeds ${VELMORA_FUZZ_AREA_DIR}/GameFuzzSeeds.cc)
