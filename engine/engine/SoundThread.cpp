/* SoundThread: the sound thread.
 */

#include "base/Timer.h"
#include "engine/Engine.h"
#include "engine/SoundThread.h"

// the sound root is a later module: until it is built the thread only keeps time
#if __has_include("sound/Sound.h")
	#include "sound/Sound.h"
	#define VELMORA_HAVE_SOUND 1
#endif

/*
 */
SoundThread::SoundThread() : Thread(0x100000) {
	
}

SoundThread::~SoundThread() {
	terminate();
}

/*
 */
int SoundThread::process() {
	while(isRunning()) {
		#ifdef VELMORA_HAVE_SOUND
			// Sound::update() sleeps the period itself
			Sound *sound = engine.sound;
			if(sound) {
				sound->update();
				continue;
			}
		#endif
		Timer::usleep(PERIOD);
	}
	return 0;
}
