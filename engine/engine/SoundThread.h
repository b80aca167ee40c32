/* SoundThread: the sound thread, which refills the streamed sounds.
 *
 * Each step is the sound root's update, which takes the sound lock, refills
 * the streams and sleeps its period; without a sound root the thread only
 * sleeps that period. It stops cooperatively like every engine thread.
 */

#ifndef __VELMORA_SOUND_THREAD_H__
#define __VELMORA_SOUND_THREAD_H__

#include "base/Thread.h"

class SoundThread : public Thread {
	public:
		SoundThread();
		~SoundThread() override;
		
		// microseconds between two refills
		enum {
			PERIOD = 10000,
		};
		
	protected:
		int process() override;
};

#endif /* __VELMORA_SOUND_THREAD_H__ */
