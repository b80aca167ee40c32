/* NULLSoundManager: the silent objects.
 */

#include "sound/null/NULLSample.h"
#include "sound/null/NULLSound.h"
#include "sound/null/NULLSoundManager.h"

/*
 */
NULLSoundManager::NULLSoundManager() {
	
}

NULLSoundManager::~NULLSoundManager() {
	
}

/*
 */
Sound *NULLSoundManager::create_sound() const {
	// Constructing the root also creates its silent renderer.
	return new NULLSound();
}

SampleStatic *NULLSoundManager::create_sample_static(const char *name) const {
	// A file that can't be opened still yields an object, with length 0, so the failure doesn't
	// show as null.
	return new NULLSampleStatic(name);
}

SampleStream *NULLSoundManager::create_sample_stream(const char *name) const {
	return new NULLSampleStream(name);
}
