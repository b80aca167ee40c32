/* SoundRenderer: the back end's per-frame output of the sound root.
 *
 * The root owns it and calls render() once a rendered frame. Whatever it
 * holds for a source it must drop in remove_sound_source and
 * remove_ambient_source, which are harmless for a source it never played.
 */

#ifndef __VELMORA_SOUND_RENDERER_H__
#define __VELMORA_SOUND_RENDERER_H__

#include "base/Vector.h"

class Sound;
class SoundSource;
class AmbientSource;
class SampleStream;

/*
 */
class SoundRenderer {
	public:
		explicit SoundRenderer(Sound *sound);
		virtual ~SoundRenderer();
		
		virtual void render() = 0;
		
		virtual void remove_ambient_source(AmbientSource *source);
		virtual void remove_sound_source(SoundSource *source);
		
		// the renderer has the source: a voice plays it, or one starts at the
		// next render; the device then decides where the source ends
		virtual int has_ambient_source(const AmbientSource *source) const;
		virtual int has_sound_source(const SoundSource *source) const;
		
		// the root's registries
		void get_sound_sources(Vector<SoundSource*> &sources) const;
		void get_ambient_sources(Vector<AmbientSource*> &sources) const;
		void add_sample_stream(SampleStream *stream);
		void remove_sample_stream(SampleStream *stream);
		
	protected:
		Sound *sound;
		
	private:
		SoundRenderer(const SoundRenderer&) = delete;
		SoundRenderer &operator=(const SoundRenderer&) = delete;
};

#endif /* __VELMORA_SOUND_RENDERER_H__ */
