# The sound and video file readers: WAVE, Ogg Vorbis and Ogg Theora.
velmora_fuzz_target(fuzz_sound_wav ${VELMORA_FUZZ_AREA_DIR}/SoundFileFuzz.cc)
target_compile_definitions(fuzz_sound_wav PRIVATE VELMORA_FUZZ_EXTENSION=".wav")
velmora_fuzz_target(fuzz_sound_vorbis ${VELMORA_FUZZ_AREA_DIR}/SoundFileFuzz.cc)
target_compile_definitions(fuzz_sound_vorbis PRIVATE VELMORA_FUZZ_EXTENSION=".ogg")
velmora_fuzz_target(fuzz_video_theora ${VELMORA_FUZZ_AREA_DIR}/VideoFileFuzz.cc)
