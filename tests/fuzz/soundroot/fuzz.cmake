# The sound root's readers: its saved-state record and sound settings files.
foreach(kind state settings)
  velmora_fuzz_target(fuzz_sound_${kind} ${VELMORA_FUZZ_AREA_DIR}/SoundRootFuzz.cc)
  string(TOUPPER ${kind} upper)
  target_compile_definitions(fuzz_sound_${kind} PRIVATE VELMORA_FUZZ_SOUND_${upper}=1)
endforeach()
velmora_fuzz_seeds(fuzz_sound_root_seeds ${VELMORA_FUZZ_AREA_DIR}/SoundRootFuzzSeeds.cc)
