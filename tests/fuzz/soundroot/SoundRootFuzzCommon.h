// A silent sound root for the sound-root fuzz targets and their seed writer.

#ifndef VELMORA_FUZZ_SOUND_ROOT_COMMON_H
#define VELMORA_FUZZ_SOUND_ROOT_COMMON_H

#include "engine/Engine.h"
#include "sound/null/NULLSound.h"

// the settings-file reader without the loaded-world test
class FuzzSound : public NULLSound {
	public:
		using Sound::load_settings;
		using Sound::save_settings;
};

static inline FuzzSound *fuzz_sound() {
	static FuzzSound *sound = nullptr;
	if(sound == nullptr) {
		sound = new FuzzSound();
		engine.sound = sound;
	}
	return sound;
}

#endif /* VELMORA_FUZZ_SOUND_ROOT_COMMON_H */
