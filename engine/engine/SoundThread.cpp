/* SoundThread: the sound thread.
 */

#include "base/Timer.h"
#include "engine/Engine.h"
#include "engine/SoundThread.h"

#include "sound/Sound.h"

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
		// Sound::update() sleeps the period itself
		Sound *sound = engine.sound;
		if(sound) {
			sound->update();
			continue;
		}
		Timer::usleep(PERIOD);
	}
	return 0;
}
