/* AmbientSource: registration, samples, state, position and state records.
 */

#include <float.h>
#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "engine/Engine.h"
#include "sound/Sound.h"
#include "sound/AmbientSource.h"
#include "sound/SoundState.h"

/*
 */
AmbientSource::AmbientSource() {
	init();
}

AmbientSource::AmbientSource(const char *name,int s) {
	init();
	sample_name = (name) ? name : "";
	stream = s;
	if(engine.sound_manager) {
		if(stream) sample_stream = engine.sound_manager->createSampleStream(sample_name.get());
		else sample_static = engine.sound_manager->createSampleStatic(sample_name.get());
	}
}

/* The renderer lets go of the source before the handles release the samples.
 */
AmbientSource::~AmbientSource() {
	if(engine.sound) engine.sound->remove_ambient_source(this);
	sample_static = SoundManagedPtr<SampleStatic>();
	sample_stream = SoundManagedPtr<SampleStream>();
}

void AmbientSource::init() {
	stream = 0;
	loop = 0;
	pitch = 1.0f;
	gain = 1.0f;
	state = 2;
	time = 0.0f;
	start_clock = -DBL_MAX;
	start_time = 0.0f;
	if(engine.sound) engine.sound->add_ambient_source(this);
}

/* A voice may still play the old sample, or the sound thread refill its
 * stream: the renderer drops the source first.
 */
void AmbientSource::set_sample(const char *name,int s) {
	if(engine.sound) engine.sound->stop_ambient_source(this);
	sample_name = (name) ? name : "";
	stream = s;
	if(engine.sound_manager == nullptr) return;
	if(stream) sample_stream = engine.sound_manager->createSampleStream(sample_name.get());
	else sample_static = engine.sound_manager->createSampleStatic(sample_name.get());
}

/*
 */
void AmbientSource::setLoop(int l) {
	loop = l;
}

void AmbientSource::setPitch(float p) {
	pitch = (p < 0.0f) ? 0.0f : p;
}

void AmbientSource::setGain(float g) {
	gain = (g < 0.0f) ? 0.0f : g;
}

/*
 */
void AmbientSource::play() {
	if(state != 0) set_start();
	state = 0;
}

void AmbientSource::pause() {
	if(state == 1) set_start();
	state = (state == 1) ? 0 : 1;
}

void AmbientSource::stop() {
	if(state == 2) return;
	if(engine.sound) engine.sound->stop_ambient_source(this);
	state = 2;
	time = 0.0f;
}

/* A looping source of length 0 (a sample that could not be read) keeps
 * position 0 rather than dividing by its length.
 */
void AmbientSource::setTime(float t) {
	float length = getLength();
	if(loop) {
		if(length > 0.0f) time = t - floorf(t / length) * length;
		else time = 0.0f;
	} else {
		time = t;
		if(time > length) time = length;
		if(time < 0.0f) time = 0.0f;
	}
	if(state == 0) set_start();
}

void AmbientSource::set_start() {
	start_clock = (engine.sound) ? engine.sound->getTime() : 0.0;
	start_time = time;
}

float AmbientSource::getLength() const {
	if(stream) {
		SampleStream *s = getSampleStream();
		return (s) ? s->getLength() : 0.0f;
	}
	SampleStatic *s = getSampleStatic();
	return (s) ? s->getLength() : 0.0f;
}

SampleStatic *AmbientSource::getSampleStatic() const {
	if(stream) return nullptr;
	return sample_static.get();
}

SampleStream *AmbientSource::getSampleStream() const {
	if(stream == 0) return nullptr;
	return sample_stream.get();
}

/* A looping source wraps at its end, another one stops; while the renderer
 * has the source, the device's end is the end.
 */
void AmbientSource::update(float step) {
	if(state != 0) return;
	time += step * pitch;
	if(getLength() < time && (engine.sound == nullptr || engine.sound->has_ambient_source(this) == 0)) {
		if(loop) setTime(time);
		else stop();
	}
}

/*
 */
int AmbientSource::saveState(const Stream &s) const {
	s.writeString(sample_name.get());
	s.writeUChar((unsigned char)stream);
	s.writeUChar((unsigned char)loop);
	s.writeFloat(time);
	s.writeFloat(pitch);
	s.writeFloat(gain);
	s.writeUChar((unsigned char)state);
	s.writeFloat(time);
	return 1;
}

/* The whole record is read before anything changes, so a short one leaves
 * the source as it was.
 */
int AmbientSource::restoreState(const Stream &s) {
	String name;
	int st,l,sta;
	float t0,p,g,t1;
	try {
		name = s.readString();
		st = SoundState::readUChar(s);
		l = SoundState::readUChar(s);
		t0 = SoundState::readFloat(s);
		p = SoundState::readFloat(s);
		g = SoundState::readFloat(s);
		sta = SoundState::readUChar(s);
		t1 = SoundState::readFloat(s);
	} catch(const char *message) {
		Log::error("AmbientSource::restoreState(): %s",message);
		return 0;
	}
	set_sample(name.get(),st);
	setLoop(l);
	setTime(t0);
	setPitch(p);
	setGain(g);
	state = SoundState::checkState(sta);
	setTime(t1);
	return 1;
}
