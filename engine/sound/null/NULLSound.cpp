/* NULLSound, NULLSoundRenderer.
 */

#include "base/Log.h"
#include "sound/null/NULLSound.h"

/*
 */
NULLSound::NULLSound() {
	Log::message("NULL\n");
	// The base Sound is already built here, so the renderer can take this pointer while the
	// NULLSound constructor still runs.
	renderer = new NULLSoundRenderer(this);
	Log::message("\n");
}

NULLSound::~NULLSound() {
	
}

/*
 */
NULLSoundRenderer::NULLSoundRenderer(NULLSound *sound) : SoundRenderer(sound) {
	
}

NULLSoundRenderer::~NULLSoundRenderer() {
	
}

void NULLSoundRenderer::render() {
	
}
