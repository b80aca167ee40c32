# The physics binding's part of a script host's saved state.
velmora_fuzz_target(fuzz_physics_script_state ${VELMORA_FUZZ_AREA_DIR}/PhysicsScriptStateFuzz.cc)
velmora_fuzz_seeds(fuzz_physics_script_seeds ${VELMORA_FUZZ_AREA_DIR}/PhysicsScriptStateFuzzSeeds.cc)
