/* ALSoundManager: the sample manager of the OpenAL back end.
 *
 * It brings the library, the default device and the two required extensions
 * up; without any of them, or without an entry point the back end calls, it
 * makes the silent objects instead, so the engine runs without sound rather
 * than failing.
 */

#ifndef __VELMORA_AL_SOUND_MANAGER_H__
#define __VELMORA_AL_SOUND_MANAGER_H__

#include "sound/SoundManager.h"

/*
 */
class ALSoundManager : public SoundManager {
	public:
		ALSoundManager();
		~ALSoundManager() override;
		
		SampleStatic *create_sample_static(const char *name) const override;
		SampleStream *create_sample_stream(const char *name) const override;
		
		// OpenAL is up: the samples and the root are the OpenAL ones
		int isOpenAL() const { return openal; }
		
		static int require_extension(const char *name);
		
	protected:
		Sound *create_sound() const override;
		
	private:
		int openal;
};

#endif /* __VELMORA_AL_SOUND_MANAGER_H__ */
