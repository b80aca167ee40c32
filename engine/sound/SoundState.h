/* Checked readers of the sound objects' state records: each throws its
 * message when the stream runs short, and the record's reader catches it.
 */

#ifndef __VELMORA_SOUND_STATE_H__
#define __VELMORA_SOUND_STATE_H__

#include "base/Stream.h"

namespace SoundState {
	
	inline int readUChar(const Stream &stream) {
		unsigned char value = 0;
		if(stream.readUCharArray(&value,1) == 0) throw "can't read state\n";
		return value;
	}
	
	inline float readFloat(const Stream &stream) {
		float value = 0.0f;
		if(stream.readFloatArray(&value,1) == 0) throw "can't read state\n";
		return value;
	}
	
	// the state numbers of the sources: anything else is taken as stopped
	inline int checkState(int state) {
		return (state >= 0 && state <= 2) ? state : 2;
	}
}

#endif /* __VELMORA_SOUND_STATE_H__ */
