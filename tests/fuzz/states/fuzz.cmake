# The engine's saved-state frame: version, world part and checksum.
velmora_fuzz_target(fuzz_states ${VELMORA_FUZZ_AREA_DIR}/StatesFuzz.cc)
