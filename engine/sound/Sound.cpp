/* Sound: the root's settings, clock, registries and their stored forms.
 *
 *   settings    - construction, clear, accessors
 *   frame       - update(ftime), update(), renderWorld
 *   registries  - sources and playing streams
 *   storage     - world block, saved state, settings file
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "world/World.h"
#include "sound/AmbientSource.h"
#include "sound/Sample.h"
#include "sound/SoundRenderer.h"
#include "sound/Sound.h"
#include "sound/SoundSource.h"

ConsoleVariableClamp<int> sound_reverb("sound_reverb","sound reverberation mode\n0 is not to use sound reverberation\n1 is to use single-environment reverberation\n2 is to use multiple-environment reverberation\n",2,0,2);
ConsoleVariableClamp<int> sound_occlusion("sound_occlusion","sound occlusion toggle\n0 is not to use sound occlusion\n1 is to use sound occlusion\n",1,0,1);

namespace {

const float DEFAULT_VELOCITY = 343.3f;
const float DEFAULT_ADAPTATION = 0.01f;

// microseconds the sound thread rests between two refills
const unsigned int REFILL_PERIOD = 10000;

void lock_sound() {
	if(engine.threads) engine.threads->lockSound();
}

void unlock_sound() {
	if(engine.threads) engine.threads->unlockSound();
}

// exact inequality; a NaN is never written
int differs(float value,float def) {
	if(isnan(value)) return 0;
	return value != def;
}

} // namespace

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
Sound::Sound() : renderer(nullptr) {
	Log::message("---- Sound ----\n");
	clear();
}

Sound::~Sound() {
	delete renderer;
	renderer = nullptr;
	playing_streams.clear();
	ambient_sources.clear();
	sound_sources.clear();
}

/*
 */
void Sound::clear() {
	setEnabled(1);
	setScale(1.0f);
	time = 0.0f;
	setVolume(1.0f);
	setDoppler(1.0f);
	setVelocity(DEFAULT_VELOCITY);
	setAdaptation(DEFAULT_ADAPTATION);
}

/*
 */
void Sound::setEnabled(int e) {
	enabled = e;
}

int Sound::isEnabled() const {
	return enabled;
}

void Sound::setScale(float s) {
	scale = (s < 0.0f) ? 0.0f : (s > 2.0f) ? 2.0f : s;
}

float Sound::getScale() const {
	return scale;
}

double Sound::getTime() const {
	return time;
}

void Sound::setVolume(float v) {
	volume = (v < 0.0f) ? 0.0f : (v > 1.0f) ? 1.0f : v;
}

float Sound::getVolume() const {
	return volume;
}

void Sound::setDoppler(float d) {
	doppler = (d < 0.0f) ? 0.0f : d;
}

float Sound::getDoppler() const {
	return doppler;
}

void Sound::setVelocity(float v) {
	velocity = (v < 0.0f) ? 0.0f : v;
}

float Sound::getVelocity() const {
	return velocity;
}

void Sound::setAdaptation(float a) {
	adaptation = (a < 1e-6f) ? 1e-6f : a;
}

float Sound::getAdaptation() const {
	return adaptation;
}

/******************************************************************************\
*
* Frame
*
\******************************************************************************/

/* The clock and the ambient sources stand still while sound is disabled.
 */
void Sound::update(float ftime) {
	if(enabled == 0) return;
	float step = ftime * scale;
	time += step;
	for(Set<AmbientSource*>::Iterator it = ambient_sources.begin(); it != ambient_sources.end(); ++it) {
		it->key->update(step);
	}
}

/* The sleep is outside the lock, so the main thread can add or remove
 * streams between two passes.
 */
void Sound::update() {
	lock_sound();
	for(Set<SampleStream*>::Iterator it = playing_streams.begin(); it != playing_streams.end(); ++it) {
		it->key->update();
	}
	unlock_sound();
	Timer::usleep(REFILL_PERIOD);
}

void Sound::renderWorld() {
	renderer->render();
}

/******************************************************************************\
*
* Registries
*
\******************************************************************************/

/*
 */
void Sound::add_sound_source(SoundSource *source) {
	sound_sources.append(source);
}

void Sound::remove_sound_source(SoundSource *source) {
	renderer->remove_sound_source(source);
	sound_sources.remove(source);
}

void Sound::stop_sound_source(SoundSource *source) {
	renderer->remove_sound_source(source);
}

int Sound::has_sound_source(const SoundSource *source) const {
	return renderer->has_sound_source(source);
}

void Sound::add_ambient_source(AmbientSource *source) {
	ambient_sources.append(source);
}

void Sound::remove_ambient_source(AmbientSource *source) {
	renderer->remove_ambient_source(source);
	ambient_sources.remove(source);
}

void Sound::stop_ambient_source(AmbientSource *source) {
	renderer->remove_ambient_source(source);
}

int Sound::has_ambient_source(const AmbientSource *source) const {
	return renderer->has_ambient_source(source);
}

void Sound::get_sound_sources(Vector<SoundSource*> &sources) const {
	sources.clear();
	sources.reserve(sound_sources.size());
	for(Set<SoundSource*>::Iterator it = sound_sources.begin(); it != sound_sources.end(); ++it) {
		sources.append(it->key);
	}
}

void Sound::get_ambient_sources(Vector<AmbientSource*> &sources) const {
	sources.clear();
	sources.reserve(ambient_sources.size());
	for(Set<AmbientSource*>::Iterator it = ambient_sources.begin(); it != ambient_sources.end(); ++it) {
		sources.append(it->key);
	}
}

/*
 */
void Sound::add_sample_stream(SampleStream *stream) {
	lock_sound();
	playing_streams.append(stream);
	unlock_sound();
}

void Sound::remove_sample_stream(SampleStream *stream) {
	lock_sound();
	playing_streams.remove(stream);
	unlock_sound();
}

void Sound::lock_streams() {
	lock_sound();
}

void Sound::unlock_streams() {
	unlock_sound();
}

void Sound::remove_sample_stream_locked(SampleStream *stream) {
	playing_streams.remove(stream);
}

int Sound::isPlayingStream(const SampleStream *stream) const {
	return playing_streams.find(const_cast<SampleStream*>(stream)) != playing_streams.end();
}

int Sound::getNumPlayingStreams() const {
	return playing_streams.size();
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

/* Absent keys keep the current values; the setters clamp.
 */
int Sound::loadWorld(const Xml *xml) {
	if(xml->isChild("enabled")) setEnabled(xml->getChild("enabled")->getBoolData());
	if(xml->isChild("scale")) setScale(xml->getChild("scale")->getFloatData());
	if(xml->isChild("volume")) setVolume(xml->getChild("volume")->getFloatData());
	if(xml->isChild("doppler")) setDoppler(xml->getChild("doppler")->getFloatData());
	if(xml->isChild("velocity")) setVelocity(xml->getChild("velocity")->getFloatData());
	if(xml->isChild("adaptation")) setAdaptation(xml->getChild("adaptation")->getFloatData());
	return 1;
}

int Sound::saveWorld(Xml *xml) const {
	if(enabled == 0) xml->addChild("enabled")->setBoolData(0);
	if(differs(scale,1.0f)) xml->addChild("scale")->setFloatData(scale);
	if(differs(volume,1.0f)) xml->addChild("volume")->setFloatData(volume);
	if(differs(doppler,1.0f)) xml->addChild("doppler")->setFloatData(doppler);
	if(isnan(velocity) == 0 && fabsf(velocity - DEFAULT_VELOCITY) >= 1e-6f) xml->addChild("velocity")->setFloatData(velocity);
	if(differs(adaptation,DEFAULT_ADAPTATION)) xml->addChild("adaptation")->setFloatData(adaptation);
	return 1;
}

/*
 */
int Sound::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)enabled);
	stream.writeFloat(scale);
	stream.writeFloat((float)time);
	stream.writeFloat(volume);
	stream.writeFloat(doppler);
	stream.writeFloat(velocity);
	stream.writeFloat(adaptation);
	return 1;
}

/* A playing source holds its position as a stamp of the clock and scale it
 * was restored under; they change here, so the positions are taken before
 * and given again after, relative to the restored clock.
 */
int Sound::restoreState(const Stream &stream) {
	Vector<SoundSource*> playing;
	Vector<float> positions;
	for(Set<SoundSource*>::Iterator it = sound_sources.begin(); it != sound_sources.end(); ++it) {
		if(it->key->isPlaying() == 0) continue;
		playing.append(it->key);
		positions.append(it->key->getTime());
	}
	setEnabled(stream.readUChar());
	setScale(stream.readFloat());
	time = stream.readFloat();
	setVolume(stream.readFloat());
	setDoppler(stream.readFloat());
	setVelocity(stream.readFloat());
	setAdaptation(stream.readFloat());
	for(int i = 0; i < playing.size(); i++) playing[i]->setTime(positions[i]);
	return 1;
}

/*
 */
static int is_world_loaded() {
	return engine.world && engine.world->isLoaded();
}

int Sound::loadSettings(const char *name) {
	if(is_world_loaded() == 0) {
		Log::warning("Sound::loadSettings(): world is not loaded\n");
		return 0;
	}
	return load_settings(name);
}

int Sound::saveSettings(const char *name) const {
	if(is_world_loaded() == 0) {
		Log::warning("Sound::saveSettings(): world is not loaded\n");
		return 0;
	}
	return save_settings(name);
}

/* The settings stay as they are up to the "sound" child.
 */
int Sound::load_settings(const char *name) {
	if(name == nullptr) name = "";
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("Sound::loadSettings(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "settings" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Sound::loadSettings(): bad settings file \"%s\"\n",name);
		return 0;
	}
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() != "sound") continue;
		if(loadWorld(x) == 0) {
			Log::error("Sound::loadSettings(): can't load sound settings\n");
			return 0;
		}
		return 1;
	}
	Log::error("Sound::loadSettings(): can't load sound settings from \"%s\" file\n",name);
	return 0;
}

int Sound::save_settings(const char *name) const {
	if(name == nullptr) name = "";
	Xml xml("settings","version=1.00");
	if(saveWorld(xml.addChild("sound")) == 0) {
		Log::error("Sound::saveSettings(): can't save sound\n");
		return 0;
	}
	if(xml.save(name,0) == 0) {
		Log::error("Sound::saveSettings(): can't save \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
