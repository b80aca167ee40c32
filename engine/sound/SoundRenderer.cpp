/* SoundRenderer: the base's forwarding to the root.
 */

#include "sound/Sound.h"
#include "sound/SoundRenderer.h"

/*
 */
SoundRenderer::SoundRenderer(Sound *s) : sound(s) {
	
}

// The root pointer is borrowed: it is not deleted here, since the root owns the renderer.
SoundRenderer::~SoundRenderer() {
	
}

/*
 */
void SoundRenderer::remove_ambient_source(AmbientSource *source) {
	
}

// Does nothing, as the base keeps no voices; a back end that does must override it.
void SoundRenderer::remove_sound_source(SoundSource *source) {
	
}

int SoundRenderer::has_ambient_source(const AmbientSource *source) const {
	return 0;
}

// With 0 as the answer, no device end is claimed for the source.
int SoundRenderer::has_sound_source(const SoundSource *source) const {
	return 0;
}

/*
 */
void SoundRenderer::get_sound_sources(Vector<SoundSource*> &sources) const {
	// The root is not checked for null.
	sound->get_sound_sources(sources);
}

void SoundRenderer::get_ambient_sources(Vector<AmbientSource*> &sources) const {
	sound->get_ambient_sources(sources);
}

void SoundRenderer::add_sample_stream(SampleStream *stream) {
	sound->add_sample_stream(stream);
}

void SoundRenderer::remove_sample_stream(SampleStream *stream) {
	sound->remove_sample_stream(stream);
}
