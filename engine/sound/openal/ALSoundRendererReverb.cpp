/* ALSoundRenderer: the occlusion filters and the reverb zones.
 *
 *   render_source_reverbs       zone and occlusion of each source, direct path
 *   render_listener_reverbs     the zones around the listener, send 0
 *   render_environment_reverbs  the busiest other zones, send 1
 */

#include "engine/Engine.h"
#include "game/Property.h"
#include "objects/Object.h"
#include "sound/Sound.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSound.h"
#include "sound/openal/ALSoundRenderer.h"
#include "sound/openal/ALWrapper.h"
#include "world/World.h"

namespace {

const int NUM_VALUES = SoundReverb::NUM_PARAMETERS;

// the EFX ranges of the zone values, in the zone's order
const float value_ranges[NUM_VALUES][2] = {
	{ 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, 10.0f }, { 0.892f, 1.0f }, { 0.0f, 1.0f },
	{ 0.0f, 1.0f }, { 0.075f, 0.25f }, { 0.0f, 1.0f }, { 0.040000997f, 4.0f }, { 0.0f, 1.0f }, { 0.1f, 20.0f },
	{ 0.1f, 2.0f }, { 0.1f, 2.0f }, { 0.0f, 3.16f }, { 0.0f, 0.3f }, { 0.0f, 10.0f }, { 0.0f, 0.1f },
};

// the EAX reverb parameter of each value
const int eax_parameters[NUM_VALUES] = {
	0x0003, 0x0005, 0x0004, 0x0016, 0x0013, 0x0001, 0x0002, 0x000F, 0x0010,
	0x0011, 0x0012, 0x0006, 0x0008, 0x0007, 0x0009, 0x000A, 0x000C, 0x000D,
};

// the standard reverb parameter of each value, 0 for none
const int reverb_parameters[NUM_VALUES] = {
	0x0003, 0, 0x0004, 0x000C, 0x000B, 0x0001, 0x0002, 0, 0,
	0, 0, 0x0005, 0, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A,
};

float clamp01(float v) {
	return (v < 0.0f) ? 0.0f : (v > 1.0f) ? 1.0f : v;
}

const float SMALL = 1e-6f;

// seconds over which a slot taken from its zone falls silent
const float ZONE_FADE = 0.1f;

} // namespace

/*
 */
void ALSoundRenderer::getReverbParameters(const SoundReverb *reverb,float *values) {
	for(int i = 0; i < NUM_VALUES; i++) values[i] = reverb->getParameter(i);
}

void ALSoundRenderer::clampReverbParameters(float *values) {
	for(int i = 0; i < NUM_VALUES; i++) {
		if(values[i] < value_ranges[i][0]) values[i] = value_ranges[i][0];
		if(values[i] > value_ranges[i][1]) values[i] = value_ranges[i][1];
	}
}

/* The type first, then the values; the gain as given.
 */
void ALSoundRenderer::set_effect(unsigned int effect,const float *values,float gain) {
	if(al_sound->hasEAXReverb()) {
		alEffecti(effect,AL_EFFECT_TYPE,AL_EFFECT_EAXREVERB);
		for(int i = 0; i < NUM_VALUES; i++) alEffectf(effect,eax_parameters[i],(i == SoundReverb::GAIN) ? gain : values[i]);
	} else {
		alEffecti(effect,AL_EFFECT_TYPE,AL_EFFECT_REVERB);
		for(int i = 0; i < NUM_VALUES; i++) {
			if(reverb_parameters[i]) alEffectf(effect,reverb_parameters[i],(i == SoundReverb::GAIN) ? gain : values[i]);
		}
	}
}

void ALSoundRenderer::release_filter(unsigned int &filter) {
	if(filter == 0) return;
	al_sound->releaseFilterID(filter);
	filter = 0;
}


/******************************************************************************\
*
* Sources
*
\******************************************************************************/

/*
 */
void ALSoundRenderer::render_source_reverbs() {
	SoundReverb *listener_reverb = (listener_scene.getNumReverbs()) ? listener_scene.getReverb(0) : nullptr;
	float step = engine.ifps / sound->getAdaptation();
	for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
		SoundSource *source = it->key;
		SourceState &state = it->data;
		vec3 center = source->getWorldBoundSphere().getCenter();
		state.direct = vec3(0.0f,1.0f,1.0f);
		state.send_0 = vec3(0.0f,1.0f,1.0f);
		state.send_1 = vec3(0.0f,1.0f,1.0f);
		state.reverb = nullptr;
		if(sound_reverb.get() == 2 && al_sound->getMaxAuxiliarySends() > 1) {
			probe_scene.getIntersection(center);
			if(probe_scene.getNumReverbs()) state.reverb = probe_scene.getReverb(0);
		}
		if(sound_occlusion.get() && source->getOcclusion()) {
			int surface = -1;
			Object *object = (engine.world) ? engine.world->getIntersection(listener_position,center,-1,surface) : nullptr;
			float occlusion = state.occlusion;
			if(object) {
				float target = 1.0f;
				Property *property = object->getProperty(surface);
				if(property) {
					int num = property->findParameter("occlusion",2);
					if(num != -1) target = property->getParameterFloat(num);
				}
				occlusion += step;
				if(occlusion < 0.0f) occlusion = 0.0f;
				if(occlusion > target) occlusion = target;
			} else {
				occlusion = clamp01(occlusion - step);
			}
			state.occlusion = occlusion;
			state.direct = vec3(occlusion,1.0f - occlusion,1.0f - occlusion);
			if(state.reverb != listener_reverb) {
				state.send_0 = state.direct;
				state.send_1 = state.direct;
			}
		}
		unsigned int id = state.source;
		if(state.direct.x <= SMALL) {
			dlalSourcei(id,AL_DIRECT_FILTER,0);
			release_filter(state.direct_filter);
		} else {
			if(state.direct_filter == 0) state.direct_filter = al_sound->getFilterID();
			if(state.direct_filter == 0) continue;
			alFilteri(state.direct_filter,AL_FILTER_TYPE,AL_FILTER_LOWPASS);
			alFilterf(state.direct_filter,AL_LOWPASS_GAIN,state.direct.y);
			alFilterf(state.direct_filter,AL_LOWPASS_GAINHF,state.direct.z);
			dlalSourcei(id,AL_DIRECT_FILTER,(ALint)state.direct_filter);
		}
	}
}

/******************************************************************************\
*
* Listener
*
\******************************************************************************/

/* Inner zones first: one that fully holds the listener hides the outer ones.
 * A listener gone out of every zone hears its last zone's reverb ring out
 * with the values it had, then fade: cut mid-waveform, it clicks.
 */
void ALSoundRenderer::render_listener_reverbs() {
	unsigned int slot = effect_slots[0];
	ZoneSlot &last = zone_slots[0];
	if(sound_reverb.get() == 0 || listener_scene.getNumReverbs() == 0) {
		if(sound_reverb.get() && last.reverb) {
			if(ring_out(last,zone_time) == 0) last = ZoneSlot();
			alAuxiliaryEffectSlotf(slot,AL_EFFECTSLOT_GAIN,clamp01(last.gain));
		} else {
			alAuxiliaryEffectSloti(slot,AL_EFFECTSLOT_EFFECT,0);
			last = ZoneSlot();
		}
		for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
			dlalSource3i(it->data.source,AL_AUXILIARY_SEND_FILTER,0,0,0);
			release_filter(it->data.send_0_filter);
		}
		return;
	}
	const vec3 &p = listener_position;
	float values[NUM_VALUES];
	getReverbParameters(listener_scene.getReverb(0),values);
	float w = listener_scene.getReverb(0)->inside(p);
	for(int i = 1; i < listener_scene.getNumReverbs(); i++) {
		SoundReverb *zone = listener_scene.getReverb(i);
		float wi = zone->inside(p);
		float f = clamp01(1.0f - w) * wi;
		if(f >= SMALL) {
			float other[NUM_VALUES];
			getReverbParameters(zone,other);
			for(int j = 0; j < NUM_VALUES; j++) values[j] += f * (other[j] - values[j]);
		}
		w = clamp01(w + wi);
	}
	clampReverbParameters(values);
	set_effect(effects[0],values,clamp01(values[SoundReverb::GAIN]) * w);
	alAuxiliaryEffectSloti(slot,AL_EFFECTSLOT_EFFECT,(ALint)effects[0]);
	alAuxiliaryEffectSlotf(slot,AL_EFFECTSLOT_GAIN,1.0f);
	last.reverb = listener_scene.getReverb(0);
	last.ring = ring_time(values);
	last.gain = 1.0f;
	last.fading = 0;
	
	for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
		SourceState &state = it->data;
		if(state.send_0.x <= SMALL) {
			dlalSource3i(state.source,AL_AUXILIARY_SEND_FILTER,(ALint)slot,0,0);
			release_filter(state.send_0_filter);
			continue;
		}
		if(state.send_0_filter == 0) state.send_0_filter = al_sound->getFilterID();
		if(state.send_0_filter == 0) continue;
		alFilteri(state.send_0_filter,AL_FILTER_TYPE,AL_FILTER_LOWPASS);
		alFilterf(state.send_0_filter,AL_LOWPASS_GAIN,state.send_0.y);
		alFilterf(state.send_0_filter,AL_LOWPASS_GAINHF,state.send_0.z);
		dlalSource3i(state.source,AL_AUXILIARY_SEND_FILTER,(ALint)slot,0,(ALint)state.send_0_filter);
	}
}

/******************************************************************************\
*
* Zones
*
\******************************************************************************/

/* The remaining slots go to the zones, other than the listener's, that hold
 * the most sources; equal counts in the order of the zones' addresses. A
 * zone keeps the slot it holds, so its reverb goes on where it rings; once
 * its last voice stopped, it keeps it until its decay has run out, since a
 * short sound's reverb outlasts the sound. A slot taken away fades out: an
 * effect cut mid-waveform clicks.
 */
void ALSoundRenderer::render_environment_reverbs() {
	int sends = al_sound->getMaxAuxiliarySends();
	float elapsed = zone_time;
	if(sound_reverb.get() != 2 || sends <= 1) {
		for(int i = 1; i < effect_slots.size(); i++) {
			alAuxiliaryEffectSloti(effect_slots[i],AL_EFFECTSLOT_EFFECT,0);
			zone_slots[i] = ZoneSlot();
		}
		for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
			if(sends > 1) dlalSource3i(it->data.source,AL_AUXILIARY_SEND_FILTER,0,1,0);
			release_filter(it->data.send_1_filter);
		}
		return;
	}
	SoundReverb *listener_reverb = (listener_scene.getNumReverbs()) ? listener_scene.getReverb(0) : nullptr;
	Map<SoundReverb*,int> counts;
	for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
		SoundReverb *zone = it->data.reverb;
		if(zone == nullptr || zone == listener_reverb) continue;
		int made = 0;
		Map<SoundReverb*,int>::Node *node = counts.find_or_append(zone,made);
		if(made) node->data = 0;
		node->data++;
	}
	Vector<SoundReverb*> chosen;
	for(int k = 1; k < effect_slots.size() && counts.size(); k++) {
		Map<SoundReverb*,int>::Iterator best = counts.begin();
		for(Map<SoundReverb*,int>::Iterator it = counts.begin(); it != counts.end(); ++it) {
			if(it->data > best->data) best = it;
		}
		chosen.append(best->key);
		counts.remove(best);
	}
	// what is left in the counts: zones with voices that got no slot
	take_zone_slots(chosen,counts,elapsed);
	for(int i = 1; i < effect_slots.size(); i++) {
		ZoneSlot &zone = zone_slots[i];
		unsigned int slot = effect_slots[i];
		if(zone.reverb == nullptr) {
			alAuxiliaryEffectSloti(slot,AL_EFFECTSLOT_EFFECT,0);
			alAuxiliaryEffectSlotf(slot,AL_EFFECTSLOT_GAIN,0.0f);
			continue;
		}
		int active = 0;
		for(int j = 0; j < chosen.size() && active == 0; j++) active = (chosen[j] == zone.reverb);
		if(active == 0) {
			// ringing on, or fading out, with the effect it had
			alAuxiliaryEffectSlotf(slot,AL_EFFECTSLOT_GAIN,clamp01(zone.gain));
			continue;
		}
		float values[NUM_VALUES];
		getReverbParameters(zone.reverb,values);
		clampReverbParameters(values);
		zone.ring = ring_time(values);
		set_effect(effects[i],values,values[SoundReverb::GAIN]);
		alAuxiliaryEffectSloti(slot,AL_EFFECTSLOT_EFFECT,(ALint)effects[i]);
		alAuxiliaryEffectSlotf(slot,AL_EFFECTSLOT_GAIN,1.0f);
	}
	for(Map<SoundSource*,SourceState>::Iterator it = sound_states.begin(); it != sound_states.end(); ++it) {
		SourceState &state = it->data;
		// a zone with a voice holds a slot only while it is chosen
		int pair = -1;
		for(int i = 1; i < effect_slots.size() && pair == -1 && state.reverb; i++) {
			if(zone_slots[i].reverb == state.reverb && zone_slots[i].fading == 0) pair = i;
		}
		if(pair == -1) {
			dlalSource3i(state.source,AL_AUXILIARY_SEND_FILTER,0,1,0);
			release_filter(state.send_1_filter);
			continue;
		}
		unsigned int slot = effect_slots[pair];
		if(state.send_1.x <= SMALL) {
			dlalSource3i(state.source,AL_AUXILIARY_SEND_FILTER,(ALint)slot,1,0);
			release_filter(state.send_1_filter);
			continue;
		}
		if(state.send_1_filter == 0) state.send_1_filter = al_sound->getFilterID();
		if(state.send_1_filter == 0) continue;
		alFilteri(state.send_1_filter,AL_FILTER_TYPE,AL_FILTER_LOWPASS);
		alFilterf(state.send_1_filter,AL_LOWPASS_GAIN,state.send_1.y);
		alFilterf(state.send_1_filter,AL_LOWPASS_GAINHF,state.send_1.z);
		dlalSource3i(state.source,AL_AUXILIARY_SEND_FILTER,(ALint)slot,1,(ALint)state.send_1_filter);
	}
}

/* A chosen zone keeps its slot, or takes a free one, the lowest first;
 * with none free it takes the ringing tail nearest its end, which fades out
 * first, so the zone waits a few renders. A zone that has lost its voices
 * rings until its tail has run out, then fades; one with voices that busier
 * zones outnumber fades at once.
 */
void ALSoundRenderer::take_zone_slots(const Vector<SoundReverb*> &chosen,const Map<SoundReverb*,int> &unchosen,float elapsed) {
	for(int i = 1; i < zone_slots.size(); i++) {
		ZoneSlot &zone = zone_slots[i];
		if(zone.reverb == nullptr) {
			zone.fading = 0;
			continue;
		}
		int active = 0;
		for(int j = 0; j < chosen.size() && active == 0; j++) active = (chosen[j] == zone.reverb);
		if(active) {
			zone.fading = 0;
			zone.gain = 1.0f;
			continue;
		}
		if(zone.fading == 0 && unchosen.find(zone.reverb) != unchosen.end()) zone.fading = 1;
		if(ring_out(zone,elapsed) == 0) {
			// free from the next pass on: a slot keeps its effect's state
			// while it gets a new effect of the same type, the tail with it
			zone = ZoneSlot();
			zone.fading = 1;
		}
	}
	for(int j = 0; j < chosen.size(); j++) {
		int held = 0;
		for(int i = 1; i < zone_slots.size() && held == 0; i++) held = (zone_slots[i].reverb == chosen[j]);
		if(held) continue;
		int free = -1;
		int nearest = -1;
		for(int i = 1; i < zone_slots.size() && free == -1; i++) {
			const ZoneSlot &zone = zone_slots[i];
			if(zone.reverb == nullptr && zone.fading == 0) free = i;
			else if(zone.fading == 0 && (nearest == -1 || zone.ring < zone_slots[nearest].ring)) {
				int active = 0;
				for(int k = 0; k < chosen.size() && active == 0; k++) active = (chosen[k] == zone.reverb);
				if(active == 0) nearest = i;
			}
		}
		if(free != -1) {
			zone_slots[free].reverb = chosen[j];
			zone_slots[free].gain = 1.0f;
			zone_slots[free].ring = 0.0f;
			zone_slots[free].fading = 0;
		} else if(nearest != -1) {
			zone_slots[nearest].fading = 1;
		}
	}
}

/* The tail lasts its decay after the delayed late reverb begins.
 */
float ALSoundRenderer::ring_time(const float *values) {
	return values[SoundReverb::DECAY_TIME] + values[SoundReverb::REFLECTION_DELAY] + values[SoundReverb::LATE_REVERB_DELAY];
}

/* A slot without input rings for its tail, fades, then stays silent for
 * a fade's time before its effect may go (0): a mixer running late takes
 * several updates at once, and the fade and the removal together would cut.
 * The gain goes below 0 meanwhile; the slot is given it clamped.
 */
int ALSoundRenderer::ring_out(ZoneSlot &zone,float elapsed) {
	if(zone.fading == 0 && (zone.ring -= elapsed) <= 0.0f) zone.fading = 1;
	if(zone.fading) zone.gain -= elapsed / ZONE_FADE;
	return (zone.gain > -1.0f);
}
