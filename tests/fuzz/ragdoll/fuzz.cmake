# The ragdoll body's readers: its saved-state record and its world element.
velmora_fuzz_target(fuzz_ragdoll_body ${VELMORA_FUZZ_AREA_DIR}/RagDollFuzz.cc)
velmora_fuzz_seeds(fuzz_ragdoll_seeds ${VELMORA_FUZZ_AREA_DIR}/RagDollFuzzSeeds.cc)
