/* AmbientSource: a sound without a position, heard alike everywhere.
 *
 * It registers with the sound root while it lives; the root advances the
 * playing ones with the sound clock, and the renderer plays them. Its sample
 * comes through a counted handle: a shared static sample, or a stream of its
 * own. Scripts make it; the script host saves it with the script state.
 */

#ifndef __VELMORA_AMBIENT_SOURCE_H__
#define __VELMORA_AMBIENT_SOURCE_H__

#include "base/String.h"
#include "sound/SoundManager.h"

class Stream;

/*
 */
class VELMORA_API AmbientSource {
	public:
		AmbientSource();
		AmbientSource(const char *name,int stream);
		virtual ~AmbientSource();
		
		const char *getSampleName() const { return sample_name.get(); }
		int isStream() const { return stream; }
		
		void setLoop(int loop);
		int getLoop() const { return loop; }
		// both without an upper bound
		void setPitch(float pitch);
		float getPitch() const { return pitch; }
		void setGain(float gain);
		float getGain() const { return gain; }
		
		void play();
		void pause();
		void stop();
		int isPlaying() const { return state == 0; }
		int isPaused() const { return state == 1; }
		int isStopped() const { return state == 2; }
		
		// playing position in seconds
		void setTime(float time);
		float getTime() const { return time; }
		float getLength() const;
		
		// the sample the stream flag selects, fetched once a frame; null for the other
		SampleStatic *getSampleStatic() const;
		SampleStream *getSampleStream() const;
		
		// the clock and the position when the source was last set playing
		double get_start_clock() const { return start_clock; }
		float get_start_time() const { return start_time; }
		
		// the root's clock step, while sound is enabled
		void update(float step);
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		AmbientSource(const AmbientSource&) = delete;
		AmbientSource &operator=(const AmbientSource&) = delete;
		
		void init();
		void set_sample(const char *name,int stream);
		void set_start();
		
		String sample_name;
		int stream;
		int loop;
		float pitch;
		float gain;
		int state;
		float time;
		// a voice started after the clock stamp starts at that position, not
		// where the clock has taken the source since
		double start_clock;
		float start_time;
		mutable SoundManagedPtr<SampleStatic> sample_static;
		mutable SoundManagedPtr<SampleStream> sample_stream;
};

#endif /* __VELMORA_AMBIENT_SOURCE_H__ */
