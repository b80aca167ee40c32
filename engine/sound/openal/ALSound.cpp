/* ALSound: report, extensions, EFX probes and the pools.
 */

#include "base/Log.h"
#include "engine/ConsoleVariable.h"
#include "sound/openal/ALExt.h"
#include "sound/openal/ALSound.h"
#include "sound/openal/ALSoundRenderer.h"
#include "sound/openal/ALWrapper.h"

static ConsoleVariable<String> al_sound_vendor("al_sound_vendor","openal sound vendor",String(""));
static ConsoleVariable<String> al_sound_renderer("al_sound_renderer","openal sound renderer",String(""));
static ConsoleVariable<String> al_sound_version("al_sound_version","openal sound version",String(""));
static ConsoleVariable<String> al_sound_extensions("al_sound_extensions","openal sound extensions",String(""));
static ConsoleVariable<String> alc_sound_extensions("alc_sound_extensions","openal context sound extensions",String(""));

namespace {

String text(const char *s) {
	return String((s) ? s : "");
}

} // namespace

/******************************************************************************\
*
* Pools
*
\******************************************************************************/

/*
 */
unsigned int ALSound::Pool::get() {
	for(int i = 0; i < names.size(); i++) {
		if(used.find(names[i]) != used.end()) continue;
		used.append(names[i]);
		return names[i];
	}
	return 0;
}

void ALSound::Pool::release(unsigned int id) {
	if(id == 0) return;
	used.remove(id);
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
ALSound::ALSound() : ext_efx(0), efx_filter(0), efx_reverb(0), eax_reverb(0), max_auxiliary_sends(0) {
	ALCdevice *device = ALExt::getDevice();
	if(ALExt::checkExtensionContext("ALC_ENUMERATION_EXT")) {
		const char *name = dlalcGetString(device,ALC_DEVICE_SPECIFIER);
		Log::message("Renderer: %s\n",(name) ? name : "");
	}
	Log::message("OpenAL vendor:   %s\n",text(ALExt::getVendor()).get());
	Log::message("OpenAL renderer: %s\n",text(ALExt::getRenderer()).get());
	Log::message("OpenAL version:  %s\n",text(ALExt::getVersion()).get());
	
	al_sound_vendor.set(text(ALExt::getVendor()));
	al_sound_renderer.set(text(ALExt::getRenderer()));
	al_sound_version.set(text(ALExt::getVersion()));
	al_sound_extensions.set(text(ALExt::getExtensions()));
	alc_sound_extensions.set(text(ALExt::getExtensionsContext()));
	
	require_extension("AL_EXT_LINEAR_DISTANCE");
	require_extension("AL_EXT_OFFSET");
	
	// EFX only with every entry point the back end may call
	ext_efx = check_extension_context("ALC_EXT_EFX") && ALExt::isEfxComplete();
	if(ext_efx) probe_efx();
	
	if(efx_filter) Log::message("Found EFX Filter\n");
	if(efx_reverb) Log::message("Found EFX Reverb\n");
	if(eax_reverb) Log::message("Found EAX Reverb\n");
	if(AL_FORMAT_QUAD16) Log::message("Found QUAD16 format\n");
	if(AL_FORMAT_51CHN16) Log::message("Found 51CHN16 format\n");
	if(AL_FORMAT_61CHN16) Log::message("Found 61CHN16 format\n");
	if(AL_FORMAT_71CHN16) Log::message("Found 71CHN16 format\n");
	
	ALCint sends = 0;
	dlalcGetIntegerv(device,ALC_MAX_AUXILIARY_SENDS,1,&sends);
	max_auxiliary_sends = sends;
	
	create_pools();
	
	Log::message("Maximum sources:         %d\n",getMaxSources());
	Log::message("Maximum effect slots:    %d\n",getMaxEffectSlots());
	Log::message("Maximum auxiliary sends: %d\n",max_auxiliary_sends);
	
	renderer = new ALSoundRenderer(this);
	Log::message("\n");
}

/* The renderer goes first: it gives its names back without AL calls, and
 * the AL objects go while the context is current.
 */
ALSound::~ALSound() {
	delete renderer;
	renderer = nullptr;
	for(int i = 0; i < sources.names.size(); i++) {
		if(dlalIsSource(sources.names[i])) dlalDeleteSources(1,&sources.names[i]);
	}
	for(int i = 0; i < filters.names.size(); i++) {
		if(alIsFilter(filters.names[i])) alDeleteFilters(1,&filters.names[i]);
	}
	for(int i = 0; i < effects.names.size(); i++) {
		if(alIsEffect(effects.names[i])) alDeleteEffects(1,&effects.names[i]);
	}
	for(int i = 0; i < effect_slots.names.size(); i++) {
		if(alIsAuxiliaryEffectSlot(effect_slots.names[i])) alDeleteAuxiliaryEffectSlots(1,&effect_slots.names[i]);
	}
	sources.names.destroy();
	filters.names.destroy();
	effects.names.destroy();
	effect_slots.names.destroy();
}

/*
 */
int ALSound::check_extension(const char *name) {
	int ret = ALExt::checkExtension(name);
	if(ret) Log::message("Found %s\n",name);
	return ret;
}

int ALSound::check_extension_context(const char *name) {
	int ret = ALExt::checkExtensionContext(name);
	if(ret) Log::message("Found %s\n",name);
	return ret;
}

int ALSound::require_extension(const char *name) {
	int ret = check_extension(name);
	if(ret == 0) Log::fatal("ALSound::require_extension(): required extension %s is not supported\n",name);
	return ret;
}

int ALSound::require_extension_context(const char *name) {
	int ret = check_extension_context(name);
	if(ret == 0) Log::fatal("ALSound::require_extension_context(): required context extension %s is not supported\n",name);
	return ret;
}

/* Each probe object is deleted whether or not the feature works. A refused
 * feature is an answer, not a fault: the probes read the error flag without
 * logging it.
 */
void ALSound::probe_efx() {
	ALuint filter = 0;
	dlalGetError();
	alGenFilters(1,&filter);
	if(dlalGetError() == AL_NO_ERROR) {
		alFilteri(filter,AL_FILTER_TYPE,AL_FILTER_LOWPASS);
		efx_filter = (dlalGetError() == AL_NO_ERROR);
	}
	if(filter && alIsFilter(filter)) alDeleteFilters(1,&filter);
	
	ALuint effect = 0;
	dlalGetError();
	alGenEffects(1,&effect);
	if(dlalGetError() == AL_NO_ERROR) {
		alEffecti(effect,AL_EFFECT_TYPE,AL_EFFECT_REVERB);
		efx_reverb = (dlalGetError() == AL_NO_ERROR);
		alEffecti(effect,AL_EFFECT_TYPE,AL_EFFECT_EAXREVERB);
		eax_reverb = (dlalGetError() == AL_NO_ERROR);
	}
	if(effect && alIsEffect(effect)) alDeleteEffects(1,&effect);
}

/* Creation stops quietly at the first refusal; the pools hold what the
 * device gave.
 */
void ALSound::create_pools() {
	sources.names.allocate(MAX_SOURCES);
	for(int i = 0; i < MAX_SOURCES; i++) {
		ALuint name = 0;
		dlalGetError();
		dlalGenSources(1,&name);
		if(dlalGetError() != AL_NO_ERROR || dlalIsSource(name) == 0) break;
		sources.names.append(name);
		// the neutral state: listener-relative and silent
		dlalSourcef(name,AL_GAIN,0.0f);
		dlalSource3f(name,AL_POSITION,0.0f,0.0f,0.0f);
		dlalSource3f(name,AL_DIRECTION,0.0f,0.0f,0.0f);
		dlalSource3f(name,AL_VELOCITY,0.0f,0.0f,0.0f);
		dlalSourcei(name,AL_SOURCE_RELATIVE,1);
		dlalSourcef(name,AL_REFERENCE_DISTANCE,1.0f);
		dlalSourcef(name,AL_MAX_DISTANCE,1e8f);
		dlalSourcef(name,AL_CONE_INNER_ANGLE,360.0f);
		dlalSourcef(name,AL_CONE_OUTER_ANGLE,360.0f);
		dlalSourcef(name,AL_CONE_OUTER_GAIN,0.0f);
	}
	if(efx_filter) {
		filters.names.allocate(MAX_FILTERS);
		for(int i = 0; i < MAX_FILTERS; i++) {
			ALuint name = 0;
			dlalGetError();
			alGenFilters(1,&name);
			if(dlalGetError() != AL_NO_ERROR || alIsFilter(name) == 0) break;
			filters.names.append(name);
		}
	}
	if(efx_reverb || eax_reverb) {
		effects.names.allocate(MAX_EFFECTS);
		for(int i = 0; i < MAX_EFFECTS; i++) {
			ALuint name = 0;
			dlalGetError();
			alGenEffects(1,&name);
			if(dlalGetError() != AL_NO_ERROR || alIsEffect(name) == 0) break;
			effects.names.append(name);
		}
		effect_slots.names.allocate(MAX_EFFECT_SLOTS);
		for(int i = 0; i < MAX_EFFECT_SLOTS; i++) {
			ALuint name = 0;
			dlalGetError();
			alGenAuxiliaryEffectSlots(1,&name);
			if(dlalGetError() != AL_NO_ERROR || alIsAuxiliaryEffectSlot(name) == 0) break;
			effect_slots.names.append(name);
		}
	}
	dlalGetError();
}
