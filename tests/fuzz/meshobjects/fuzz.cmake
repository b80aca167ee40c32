# Readers of the mesh objects: dynamic geometry and skinned playback, each as
# a saved state and as a world element.
velmora_fuzz_target(fuzz_object_dynamic_state ${VELMORA_FUZZ_AREA_DIR}/ObjectMeshDynamicFuzz.cc)
velmora_fuzz_target(fuzz_object_dynamic_world ${VELMORA_FUZZ_AREA_DIR}/ObjectMeshDynamicFuzz.cc)
target_compile_definitions(fuzz_object_dynamic_world PRIVATE VELMORA_FUZZ_WORLD=1)
velmora_fuzz_target(fuzz_object_skinned_state ${VELMORA_FUZZ_AREA_DIR}/ObjectMeshSkinnedFuzz.cc)
velmora_fuzz_target(fuzz_object_skinned_world ${VELMORA_FUZZ_AREA_DIR}/ObjectMeshSkinnedFuzz.cc)
target_compile_definitions(fuzz_object_skinned_world PRIVATE VELMORA_FUZZ_WORLD=1)
velmora_fuzz_seeds(fuzz_meshobject_seeds ${VELMORA_FUZZ_AREA_DIR}/MeshObjectFuzzSeeds.cc)
