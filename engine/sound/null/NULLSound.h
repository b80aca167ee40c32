/* NULLSound: the sound root of the silent back end, and its renderer that
 * plays nothing.
 */

#ifndef __VELMORA_NULL_SOUND_H__
#define __VELMORA_NULL_SOUND_H__

#include "sound/Sound.h"
#include "sound/SoundRenderer.h"

/*
 */
class NULLSound : public Sound {
	public:
		NULLSound();
		~NULLSound() override;
};

/*
 */
class NULLSoundRenderer : public SoundRenderer {
	public:
		explicit NULLSoundRenderer(NULLSound *sound);
		~NULLSoundRenderer() override;
		
		void render() override;
};

#endif /* __VELMORA_NULL_SOUND_H__ */
