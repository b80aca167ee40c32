/* AmbientSource: a sound without a position, heard alike everywhere.
 *
 * It registers with the sound root while it lives; the root advances the
 * playing ones with the sound clock. For now it keeps its state and its
 * playing position only; samples and scripts join it later.
 */

#ifndef __VELMORA_AMBIENT_SOURCE_H__
#define __VELMORA_AMBIENT_SOURCE_H__

/*
 */
class AmbientSource {
	public:
		AmbientSource();
		virtual ~AmbientSource();
		
		void play();
		void pause();
		void stop();
		int isPlaying() const { return state == 0; }
		int isPaused() const { return state == 1; }
		int isStopped() const { return state == 2; }
		
		// playing position in seconds
		float getTime() const { return time; }
		
		// the root's clock step, while sound is enabled
		void update(float step);
		
	private:
		AmbientSource(const AmbientSource&) = delete;
		AmbientSource &operator=(const AmbientSource&) = delete;
		
		int state;
		float time;
};

#endif /* __VELMORA_AMBIENT_SOURCE_H__ */
