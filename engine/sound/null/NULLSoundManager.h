/* NULLSoundManager: the factory of the silent back end.
 *
 * Everything of the sound system runs, only nothing is heard: the samples
 * know their lengths and hold no data.
 */

#ifndef __VELMORA_NULL_SOUND_MANAGER_H__
#define __VELMORA_NULL_SOUND_MANAGER_H__

#include "sound/SoundManager.h"

/*
 */
class NULLSoundManager : public SoundManager {
	public:
		NULLSoundManager();
		~NULLSoundManager() override;
		
		SampleStatic *create_sample_static(const char *name) const override;
		SampleStream *create_sample_stream(const char *name) const override;
		
	protected:
		Sound *create_sound() const override;
};

#endif /* __VELMORA_NULL_SOUND_MANAGER_H__ */
