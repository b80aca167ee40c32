# libFuzzer target of a particle system's saved state, and its seed writer.
velmora_fuzz_target(fuzz_particles_state ${VELMORA_FUZZ_AREA_DIR}/ParticlesStateFuzz.cc)
velmora_fuzz_seeds(fuzz_particles_seeds ${VELMORA_FUZZ_AREA_DIR}/ParticlesFuzzSeeds.cc)
