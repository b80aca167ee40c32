/* ALSoundRenderer: the rate limit, the listener, and the voices of the
 * ambient and sound sources.
 */

#include <float.h>
#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "players/Player.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSample.h"
#include "sound/openal/ALSound.h"
#include "sound/openal/ALSoundRenderer.h"
#include "sound/openal/ALWrapper.h"
#include "world/editor/Editor.h"

namespace {

// one render a thirtieth of a second; the floor uses the float just below 30
const float RENDER_PERIOD = 0.033333335f;
const float RENDER_RATE = 29.999998f;

vec3 normalize_or(const vec3 &v,const vec3 &fallback) {
	float l = length(v);
	return (l > 1e-6f) ? v * (1.0f / l) : fallback;
}

} // namespace

/*
 */
ALSoundRenderer::SourceState::SourceState() : source(0), direct_filter(0), send_0_filter(0), send_1_filter(0), occlusion(0.0f),
	direct(0.0f), send_0(0.0f), send_1(0.0f), reverb(nullptr), sample_static(nullptr), sample_stream(nullptr) {
	
}

ALSoundRenderer::ZoneSlot::ZoneSlot() : reverb(nullptr), ring(0.0f), gain(0.0f), fading(0) {
	
}

/* Effects and slots in pairs, only with the filter and the standard reverb.
 */
ALSoundRenderer::ALSoundRenderer(ALSound *s) : SoundRenderer(s), al_sound(s), render_time(0.0f), zone_time(0.0f), render_clock(-DBL_MAX),
	listener_position(0.0f), listener_velocity(0.0f), listener_direction(0.0f,0.0f,-1.0f), listener_up(0.0f,1.0f,0.0f) {
	if(al_sound->hasEFXFilter() && al_sound->hasEFXReverb()) {
		for(int i = 0; i < al_sound->getMaxEffectSlots(); i++) {
			unsigned int effect = al_sound->getEffectID();
			unsigned int slot = al_sound->getEffectSlotID();
			if(effect && slot && alIsEffect(effect) && alIsAuxiliaryEffectSlot(slot)) {
				effects.append(effect);
				effect_slots.append(slot);
				zone_slots.append(ZoneSlot());
			}
		}
	}
}

/* No AL call: the pools own the AL objects.
 */
ALSoundRenderer::~ALSoundRenderer() {
	ambient_states.clear();
	sound_states.clear();
	effects.destroy();
	effect_slots.destroy();
	zone_slots.destroy();
	starting.destroy();
}

const ALSoundRenderer::SourceState *ALSoundRenderer::getSoundSourceState(const SoundSource *source) const {
	Map<SoundSource*,SourceState>::Iterator it = sound_states.find(const_cast<SoundSource*>(source));
	return (it == sound_states.end()) ? nullptr : &it->data;
}

const ALSoundRenderer::SourceState *ALSoundRenderer::getAmbientSourceState(const AmbientSource *source) const {
	Map<AmbientSource*,SourceState>::Iterator it = ambient_states.find(const_cast<AmbientSource*>(source));
	return (it == ambient_states.end()) ? nullptr : &it->data;
}

/******************************************************************************\
*
* Render
*
\******************************************************************************/

/*
 */
void ALSoundRenderer::render() {
	render_time += engine.ftime;
	zone_time += engine.ftime;
	if(render_time < RENDER_PERIOD) return;
	render_time -= floorf(render_time * RENDER_RATE) * RENDER_PERIOD;
	
	Player *player = (engine.editor) ? engine.editor->getPlayer() : nullptr;
	if(player == nullptr && engine.game) player = engine.game->getPlayer();
	if(player) {
		const mat4 &imodelview = player->getIModelview();
		listener_position = imodelview.getColumn3(3);
		listener_velocity = player->getVelocity();
		listener_direction = normalize_or(-imodelview.getColumn3(2),vec3(0.0f,0.0f,-1.0f));
		listener_up = normalize_or(imodelview.getColumn3(1),vec3(0.0f,1.0f,0.0f));
		listener_scene.getIntersection(listener_position);
	} else {
		listener_position = vec3(0.0f);
		listener_velocity = vec3(0.0f);
		listener_direction = vec3(0.0f,0.0f,-1.0f);
		listener_up = vec3(0.0f,1.0f,0.0f);
		listener_scene.clear();
	}
	
	dlalListenerf(AL_GAIN,sound->getVolume());
	dlalListener3f(AL_POSITION,listener_position.x,listener_position.y,listener_position.z);
	dlalListener3f(AL_VELOCITY,listener_velocity.x,listener_velocity.y,listener_velocity.z);
	float orientation[6] = {
		listener_direction.x, listener_direction.y, listener_direction.z,
		listener_up.x, listener_up.y, listener_up.z,
	};
	dlalListenerfv(AL_ORIENTATION,orientation);
	dlalDopplerFactor(sound->getDoppler());
	dlalSpeedOfSound(sound->getVelocity());
	
	render_world();
}

/* New voices start together at the end, with their parameters, filters and
 * sends in place: a mixer that runs in between would play them silent, or
 * dry without their reverb, for as long as the main thread takes to get
 * there, the whole of a short sound on a loaded machine.
 */
void ALSoundRenderer::render_world() {
	render_ambient_sources();
	render_sound_sources();
	if(effect_slots.size()) {
		render_source_reverbs();
		render_listener_reverbs();
		render_environment_reverbs();
		zone_time = 0.0f;
	}
	for(int i = 0; i < starting.size(); i++) dlalSourcePlay(starting[i]);
	starting.clear();
	ALExt::error();
	render_clock = sound->getTime();
}

/*
 */
void ALSoundRenderer::render_sound_sources() {
	const Vector<SoundSource*> &list = listener_scene.getSources();
	if(sound->isEnabled()) {
		for(int i = 0; i < list.size(); i++) {
			SoundSource *source = list[i];
			if(source->isPlaying() == 0 || source->getGain() < 1e-6f || source->getLength() < 1e-6f) continue;
			Map<SoundSource*,SourceState>::Iterator it = sound_states.find(source);
			if(it != sound_states.end()) {
				if(update_source(source,it->data)) set_sound_source_parameters(source,sound_states.find(source)->data);
				continue;
			}
			unsigned int id = al_sound->getSourceID();
			if(id == 0) continue;
			SourceState state;
			state.source = id;
			sound_states.append(source,state);
			SourceState &s = sound_states.find(source)->data;
			play_source(source,s);
			set_sound_source_parameters(source,s);
		}
	}
	Vector<SoundSource*> removed;
	removed.allocate(128);
	for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
		SoundSource *source = it->key;
		int listed = 0;
		for(int i = 0; i < list.size() && listed == 0; i++) listed = (list[i] == source);
		if(source->isPlaying() == 0 || listed == 0) removed.append(source);
	}
	for(int i = 0; i < removed.size(); i++) remove_sound_source(removed[i]);
}

/* A disabled root lists none: every ambient source lets go of its voice.
 */
void ALSoundRenderer::render_ambient_sources() {
	Vector<AmbientSource*> list;
	if(sound->isEnabled()) {
		get_ambient_sources(list);
		for(int i = 0; i < list.size(); i++) {
			AmbientSource *source = list[i];
			if(source->isPlaying() == 0 || source->getGain() < 1e-6f || source->getLength() < 1e-6f) continue;
			Map<AmbientSource*,SourceState>::Iterator it = ambient_states.find(source);
			if(it != ambient_states.end()) {
				if(update_source(source,it->data)) set_ambient_source_parameters(source,ambient_states.find(source)->data);
				continue;
			}
			unsigned int id = al_sound->getSourceID();
			if(id == 0) continue;
			SourceState state;
			state.source = id;
			ambient_states.append(source,state);
			SourceState &s = ambient_states.find(source)->data;
			play_source(source,s);
			set_ambient_source_parameters(source,s);
		}
	}
	Vector<AmbientSource*> removed;
	removed.allocate(128);
	for(Map<AmbientSource*,SourceState>::Iterator it = ambient_states.begin(); it != ambient_states.end(); ++it) {
		AmbientSource *source = it->key;
		int listed = 0;
		for(int i = 0; i < list.size() && listed == 0; i++) listed = (list[i] == source);
		if(source->isPlaying() == 0 || listed == 0) removed.append(source);
	}
	for(int i = 0; i < removed.size(); i++) remove_ambient_source(removed[i]);
}

/*
 */
void ALSoundRenderer::remove_sound_source(SoundSource *source) {
	Map<SoundSource*,SourceState>::Iterator it = sound_states.find(source);
	if(it == sound_states.end()) return;
	stop_source(source,it->data);
	al_sound->releaseSourceID(it->data.source);
	sound_states.remove(it);
}

void ALSoundRenderer::remove_ambient_source(AmbientSource *source) {
	Map<AmbientSource*,SourceState>::Iterator it = ambient_states.find(source);
	if(it == ambient_states.end()) return;
	stop_source(source,it->data);
	al_sound->releaseSourceID(it->data.source);
	ambient_states.remove(it);
}

/* A source set playing since the last render gets a voice at this one, if
 * it is heard: until then its end is not the clock's.
 */
template <class Source> int ALSoundRenderer::is_starting(const Source *source) const {
	return (source->isPlaying() && sound->isEnabled() && source->get_start_clock() >= render_clock);
}

int ALSoundRenderer::has_ambient_source(const AmbientSource *source) const {
	return (getAmbientSourceState(source) || is_starting(source));
}

int ALSoundRenderer::has_sound_source(const SoundSource *source) const {
	return (getSoundSourceState(source) || is_starting(source));
}

/******************************************************************************\
*
* Voices
*
\******************************************************************************/

/* A bound sample counts as used, so the budget never deletes what a voice
 * plays. A source set playing since the last render starts where it was
 * set: the clock has run on by up to a frame, which may be the whole of a
 * short sound. The voice starts at the end of the render.
 */
template <class Source> void ALSoundRenderer::play_source(Source *source,SourceState &state) {
	unsigned int id = state.source;
	if(is_starting(source)) source->setTime(source->get_start_time());
	ALSampleStatic *sample = dynamic_cast<ALSampleStatic*>(source->getSampleStatic());
	ALSampleStream *stream = dynamic_cast<ALSampleStream*>(source->getSampleStream());
	if(sample) {
		dlalGetError();
		dlalSourcei(id,AL_BUFFER,(ALint)sample->getBufferID());
		ALExt::error();
		dlalSourcei(id,AL_LOOPING,source->getLoop() ? 1 : 0);
		dlalSourcef(id,AL_SEC_OFFSET,source->getTime());
		sample->addUser();
		state.sample_static = sample;
	} else if(stream) {
		dlalSourcei(id,AL_LOOPING,0);
		stream->setTime(source->getTime());
		stream->setLoop(source->getLoop());
		stream->setSourceID(id);
		stream->queueBuffers();
		add_sample_stream(stream);
		state.sample_stream = stream;
	}
	starting.append(id);
}

/* A stream is unqueued and unregistered under the sound lock, so no refill
 * runs in between.
 */
template <class Source> void ALSoundRenderer::stop_source(Source *source,SourceState &state) {
	unsigned int id = state.source;
	for(int i = 0; i < starting.size(); i++) {
		if(starting[i] == id) starting.remove(i--,1);
	}
	dlalSourceStop(id);
	if(state.sample_static) {
		dlalSourcei(id,AL_BUFFER,0);
		state.sample_static->removeUser();
		state.sample_static = nullptr;
	} else if(state.sample_stream) {
		ALSampleStream *stream = state.sample_stream;
		sound->lock_streams();
		stream->unqueueBuffers();
		sound->remove_sample_stream_locked(stream);
		stream->setSourceID(0);
		sound->unlock_streams();
		state.sample_stream = nullptr;
	}
	clear_source_parameters(state);
}

template <class Source> int ALSoundRenderer::update_source(Source *source,SourceState &state) {
	unsigned int id = state.source;
	ALint value = 0;
	dlalGetSourcei(id,AL_SOURCE_STATE,&value);
	if(value != AL_PLAYING) {
		if(source->getLoop() == 0) {
			// the source's stop lets go of the voice and forgets the state
			source->stop();
			return 0;
		}
		source->setTime(0.0f);
		stop_source(source,state);
		play_source(source,state);
	}
	float offset = 0.0f;
	dlalGetSourcef(id,AL_SEC_OFFSET,&offset);
	if(state.sample_static) {
		dlalSourcei(id,AL_LOOPING,source->getLoop() ? 1 : 0);
		source->setTime(offset);
	} else if(state.sample_stream) {
		// the refill reads the same decoder on the sound thread
		sound->lock_streams();
		state.sample_stream->setLoop(source->getLoop());
		float time = state.sample_stream->getTime();
		sound->unlock_streams();
		source->setTime(time + offset - 1.0f);
	}
	return 1;
}

/*
 */
void ALSoundRenderer::set_sound_source_parameters(SoundSource *source,SourceState &state) {
	unsigned int id = state.source;
	const mat4 &transform = source->getWorldTransform();
	vec3 position = transform.getColumn3(3);
	vec3 direction = source->getIWorldTransform().getRow3(2);
	vec3 velocity = source->getWorldVelocity(position);
	dlalSourcef(id,AL_PITCH,sound->getScale() * source->getPitch());
	dlalSource3f(id,AL_POSITION,position.x,position.y,position.z);
	dlalSource3f(id,AL_DIRECTION,direction.x,direction.y,direction.z);
	dlalSourcei(id,AL_SOURCE_RELATIVE,0);
	dlalSource3f(id,AL_VELOCITY,velocity.x,velocity.y,velocity.z);
	dlalSourcef(id,AL_REFERENCE_DISTANCE,source->getMinDistance());
	dlalSourcef(id,AL_MAX_DISTANCE,source->getMaxDistance());
	dlalSourcef(id,AL_CONE_INNER_ANGLE,source->getConeInnerAngle() * 2.0f);
	dlalSourcef(id,AL_CONE_OUTER_ANGLE,source->getConeOuterAngle() * 2.0f);
	dlalSourcef(id,AL_CONE_OUTER_GAIN,source->getConeOuterGain());
	if(effect_slots.size()) {
		dlalSourcef(id,AL_AIR_ABSORPTION_FACTOR,source->getAirAbsorption());
		dlalSourcef(id,AL_ROOM_ROLLOFF_FACTOR,source->getRoomRolloff());
		dlalSourcef(id,AL_CONE_OUTER_GAINHF,source->getConeOuterGainHF());
	}
	dlalSourcef(id,AL_GAIN,source->getGain());
}

void ALSoundRenderer::set_ambient_source_parameters(AmbientSource *source,SourceState &state) {
	dlalSourcef(state.source,AL_PITCH,sound->getScale() * source->getPitch());
	dlalSourcef(state.source,AL_GAIN,source->getGain());
}

/* The neutral state every voice returns to: silent and listener-relative.
 */
void ALSoundRenderer::clear_source_parameters(SourceState &state) {
	unsigned int id = state.source;
	dlalSourcef(id,AL_GAIN,0.0f);
	dlalSource3f(id,AL_POSITION,0.0f,0.0f,0.0f);
	dlalSource3f(id,AL_DIRECTION,0.0f,0.0f,0.0f);
	dlalSource3f(id,AL_VELOCITY,0.0f,0.0f,0.0f);
	dlalSourcei(id,AL_SOURCE_RELATIVE,1);
	dlalSourcef(id,AL_REFERENCE_DISTANCE,1.0f);
	dlalSourcef(id,AL_MAX_DISTANCE,1e8f);
	dlalSourcef(id,AL_CONE_INNER_ANGLE,360.0f);
	dlalSourcef(id,AL_CONE_OUTER_ANGLE,360.0f);
	dlalSourcef(id,AL_CONE_OUTER_GAIN,0.0f);
	if(effect_slots.size()) {
		dlalSourcef(id,AL_AIR_ABSORPTION_FACTOR,0.0f);
		dlalSourcef(id,AL_ROOM_ROLLOFF_FACTOR,0.0f);
		dlalSourcef(id,AL_CONE_OUTER_GAINHF,1.0f);
		dlalSourcei(id,AL_DIRECT_FILTER,0);
		for(int i = 0; i < al_sound->getMaxAuxiliarySends(); i++) {
			dlalSource3i(id,AL_AUXILIARY_SEND_FILTER,0,i,0);
		}
		release_filter(state.direct_filter);
		release_filter(state.send_0_filter);
		release_filter(state.send_1_filter);
	}
}
