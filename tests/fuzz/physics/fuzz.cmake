# The readers of outside data: every shape kind's saved-state record, the
# convex shape's world-file element, the state records of bodies and of the
# physics root (settings, then the scene's snapshots), settings files and
# the force fields' state records.
velmora_fuzz_target(fuzz_physics_shape_state ${VELMORA_FUZZ_AREA_DIR}/ShapeFuzz.cc)
target_compile_definitions(fuzz_physics_shape_state PRIVATE VELMORA_FUZZ_SHAPE_READER=1)
velmora_fuzz_target(fuzz_physics_convex_world ${VELMORA_FUZZ_AREA_DIR}/ShapeFuzz.cc)
target_compile_definitions(fuzz_physics_convex_world PRIVATE VELMORA_FUZZ_SHAPE_READER=2)
velmora_fuzz_target(fuzz_physics_body_state ${VELMORA_FUZZ_AREA_DIR}/BodyFuzz.cc)
velmora_fuzz_target(fuzz_physics_settings ${VELMORA_FUZZ_AREA_DIR}/PhysicsSettingsFuzz.cc)
velmora_fuzz_seeds(fuzz_physics_seeds ${VELMORA_FUZZ_AREA_DIR}/ShapeFuzzSeeds.cc)
velmora_fuzz_target(fuzz_physics_field_state ${VELMORA_FUZZ_AREA_DIR}/PhysicalFuzz.cc)
