# The object's reader of outside data: its part of saved states with the
# hierarchy record after it.
velmora_fuzz_target(fuzz_object_state ${VELMORA_FUZZ_AREA_DIR}/ObjectStateFuzz.cc)
velmora_fuzz_seeds(fuzz_object_seeds ${VELMORA_FUZZ_AREA_DIR}/ObjectFuzzSeeds.cc)
