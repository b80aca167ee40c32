# Nodes made from ".mesh" files: the mesh occluder and the dynamic mesh object.
velmora_fuzz_target(fuzz_occluder_mesh_file ${VELMORA_FUZZ_AREA_DIR}/OccluderMeshFileFuzz.cc)
velmora_fuzz_target(fuzz_object_dynamic_file ${VELMORA_FUZZ_AREA_DIR}/ObjectMeshDynamicFileFuzz.cc)
