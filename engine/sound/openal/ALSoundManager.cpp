/* ALSoundManager: bringing OpenAL up, and the factory of both back ends.
 */

#include "base/Log.h"
#include "sound/null/NULLSample.h"
#include "sound/null/NULLSound.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSample.h"
#include "sound/openal/ALSound.h"
#include "sound/openal/ALSoundManager.h"
#include "sound/openal/ALWrapper.h"

/* A library that lacks an entry point the back end calls takes the silent
 * path as a missing one does.
 */
ALSoundManager::ALSoundManager() : openal(0) {
	if(ALWrapper::init() == 0 || ALWrapper::isComplete() == 0) {
		Log::error("Can't initialize OpenAL wrapper\nInstall latest OpenAL\n");
		return;
	}
	openal = ALExt::init();
	if(openal) {
		if(require_extension("AL_EXT_LINEAR_DISTANCE") == 0 || require_extension("AL_EXT_OFFSET") == 0) {
			Log::error("Can't initialize OpenAL extensions\nSwitch your sound card into the game mode\n");
			ALExt::shutdown();
			openal = 0;
		}
	}
}

/* The samples go while the library and the context are there.
 */
ALSoundManager::~ALSoundManager() {
	destroy_samples();
	if(openal) ALExt::shutdown();
	ALWrapper::shutdown();
}

/*
 */
Sound *ALSoundManager::create_sound() const {
	if(openal) return new ALSound();
	return new NULLSound();
}

SampleStatic *ALSoundManager::create_sample_static(const char *name) const {
	if(openal) return new ALSampleStatic(name);
	return new NULLSampleStatic(name);
}

SampleStream *ALSoundManager::create_sample_stream(const char *name) const {
	if(openal) return new ALSampleStream(name);
	return new NULLSampleStream(name);
}

int ALSoundManager::require_extension(const char *name) {
	int ret = ALExt::checkExtension(name);
	if(ret == 0) Log::error("ALSoundManager::require_extension(): required extension %s is not supported\n",name);
	return ret;
}
