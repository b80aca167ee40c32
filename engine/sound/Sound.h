/* Sound: the root of positional and ambient sound.
 *
 * One exists while the engine runs, made by the sound manager's back end. It
 * keeps the settings and the sound clock, owns the back end's renderer, and
 * lists the live sources and the streams that are playing. The sound thread
 * refills those streams under the engine's sound lock; everything else runs
 * on the main thread.
 */

#ifndef __VELMORA_SOUND_H__
#define __VELMORA_SOUND_H__

#include "base/Set.h"
#include "base/Vector.h"
#include "engine/ConsoleVariable.h"
#include "world/WorldBlock.h"

class Xml;
class Stream;
class SoundRenderer;
class SoundSource;
class AmbientSource;
class SampleStream;

// read by the back end's occlusion and reverb passes
extern ConsoleVariableClamp<int> sound_reverb;
extern ConsoleVariableClamp<int> sound_occlusion;

/*
 */
class Sound : public WorldBlock {
	public:
		Sound();
		~Sound() override;
		
		// back to the defaults; the world calls it when it unloads
		void clear() override;
		
		// settings, clamped into their ranges
		void setEnabled(int enabled);
		int isEnabled() const;
		void setScale(float scale);
		float getScale() const;
		// the sound clock, in double: a frame still adds to it after weeks
		double getTime() const;
		void setVolume(float volume);
		float getVolume() const;
		void setDoppler(float doppler);
		float getDoppler() const;
		void setVelocity(float velocity);
		float getVelocity() const;
		void setAdaptation(float adaptation);
		float getAdaptation() const;
		
		// main thread, once a frame, with the frame time in seconds
		void update(float ftime);
		// one pass of the sound thread: refills the playing streams
		void update();
		// main thread, before the world is drawn
		void renderWorld();
		
		// sources register themselves while they live
		void add_sound_source(SoundSource *source);
		void remove_sound_source(SoundSource *source);
		void stop_sound_source(SoundSource *source);
		int has_sound_source(const SoundSource *source) const;
		void add_ambient_source(AmbientSource *source);
		void remove_ambient_source(AmbientSource *source);
		void stop_ambient_source(AmbientSource *source);
		int has_ambient_source(const AmbientSource *source) const;
		void get_sound_sources(Vector<SoundSource*> &sources) const;
		void get_ambient_sources(Vector<AmbientSource*> &sources) const;
		
		// streams the renderer plays, under the engine's sound lock
		void add_sample_stream(SampleStream *stream);
		void remove_sample_stream(SampleStream *stream);
		// the same lock around more work: a renderer that stops a stream keeps
		// the refill out from its unqueue to its removal
		void lock_streams();
		void unlock_streams();
		void remove_sample_stream_locked(SampleStream *stream);
		// main thread: only the main thread changes the set
		int isPlayingStream(const SampleStream *stream) const;
		int getNumPlayingStreams() const;
		
		SoundRenderer *getRenderer() const { return renderer; }
		
		// the world's "sound" element: only the settings off their defaults
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		
		// the saved-state record: every setting and the clock
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		// a "settings" file with one "sound" child; only while a world is loaded
		int loadSettings(const char *name);
		int saveSettings(const char *name) const;
		
	protected:
		// the settings file without the loaded-world test
		int load_settings(const char *name);
		int save_settings(const char *name) const;
		
		// made by the back end's constructor, deleted by the root
		SoundRenderer *renderer;
		
	private:
		Sound(const Sound&) = delete;
		Sound &operator=(const Sound&) = delete;
		
		int enabled;
		float scale;
		double time;
		float volume;
		float doppler;
		float velocity;
		float adaptation;
		
		Set<SampleStream*> playing_streams;
		Set<AmbientSource*> ambient_sources;
		Set<SoundSource*> sound_sources;
};

#endif /* __VELMORA_SOUND_H__ */
