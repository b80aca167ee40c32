# The reader of outside data: the physics scene's snapshots in a saved state.
velmora_fuzz_target(fuzz_physics_scene_state ${VELMORA_FUZZ_AREA_DIR}/SceneStateFuzz.cc)
velmora_fuzz_seeds(fuzz_physics_scene_seeds ${VELMORA_FUZZ_AREA_DIR}/SceneStateFuzzSeeds.cc)
