/* SoundSource: settings, playback, bounds, drawing and persistence.
 *
 *   construction  - constructors, the sample handles, the factory entry
 *   settings      - clamped accessors and the cone invariant
 *   playback      - the state machine and the position over the clock
 *   node          - update, bounds, editor drawing, copy and clone
 *   storage       - world element and state record
 */

#include <float.h>
#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"
#include "sound/Sound.h"
#include "sound/SoundSource.h"
#include "sound/SoundState.h"

static FactoryCreator<Node,SoundSource> sound_source_creator(Node::SOUND_SOURCE);

namespace {

float clamp_range(float value,float low,float high) {
	if(value > high) value = high;
	if(value < low) value = low;
	return value;
}

float clamp_low(float value,float low) {
	return (value < low) ? low : value;
}

// the root's clock and scale; a source outside an engine sees a stopped clock
double get_clock() {
	return (engine.sound) ? engine.sound->getTime() : 0.0;
}

float get_scale() {
	return (engine.sound) ? engine.sound->getScale() : 1.0f;
}

} // namespace

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
SoundSource::SoundSource() : Node(SOUND_SOURCE), stream(0) {
	init();
}

SoundSource::SoundSource(const char *name,int s) : Node(SOUND_SOURCE), stream(0) {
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
SoundSource::~SoundSource() {
	if(engine.sound) engine.sound->remove_sound_source(this);
	sample_static = SoundManagedPtr<SampleStatic>();
	sample_stream = SoundManagedPtr<SampleStream>();
}

void SoundSource::init() {
	loop = 0;
	occlusion = 1;
	pitch = 1.0f;
	gain = 1.0f;
	room_rolloff = 0.0f;
	air_absorption = 0.0f;
	min_distance = 0.0f;
	max_distance = 1.0f;
	cone_inner_angle = 180.0f;
	cone_outer_angle = 180.0f;
	cone_outer_gain = 0.0f;
	cone_outer_gain_hf = 1.0f;
	state = 2;
	time = 0.0f;
	start_clock = -DBL_MAX;
	start_time = 0.0f;
	if(engine.sound) engine.sound->add_sound_source(this);
	update_bounds();
}

/* A voice may still play the old sample, or the sound thread refill its
 * stream: the renderer drops the source first. It starts the source again at
 * its next render when the source plays.
 */
void SoundSource::set_sample(const char *name,int s) {
	if(engine.sound) engine.sound->stop_sound_source(this);
	sample_name = (name) ? name : "";
	stream = s;
	if(engine.sound_manager == nullptr) return;
	if(stream) sample_stream = engine.sound_manager->createSampleStream(sample_name.get());
	else sample_static = engine.sound_manager->createSampleStatic(sample_name.get());
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
void SoundSource::setLoop(int l) {
	loop = l;
}

void SoundSource::setOcclusion(int o) {
	occlusion = o;
}

void SoundSource::setPitch(float p) {
	float position = getTime();
	pitch = clamp_range(p,0.1f,10.0f);
	setTime(position);
}

void SoundSource::setGain(float g) {
	gain = clamp_range(g,0.0f,1.0f);
}

void SoundSource::setRoomRolloff(float r) {
	room_rolloff = clamp_range(r,0.0f,10.0f);
}

void SoundSource::setAirAbsorption(float a) {
	air_absorption = clamp_range(a,0.0f,10.0f);
}

void SoundSource::setMinDistance(float d) {
	min_distance = clamp_low(d,0.0f);
}

float SoundSource::getMinDistance() const {
	return min_distance;
}

void SoundSource::setMaxDistance(float d) {
	max_distance = clamp_low(d,0.0f);
	update_bounds();
}

float SoundSource::getMaxDistance() const {
	return max_distance;
}

void SoundSource::setConeInnerAngle(float a) {
	cone_inner_angle = clamp_range(a,0.0f,180.0f);
	if(cone_outer_angle < cone_inner_angle) cone_outer_angle = cone_inner_angle;
}

void SoundSource::setConeOuterAngle(float a) {
	cone_outer_angle = clamp_range(a,0.0f,180.0f);
	if(cone_inner_angle > cone_outer_angle) cone_inner_angle = cone_outer_angle;
}

void SoundSource::setConeOuterGain(float g) {
	cone_outer_gain = clamp_range(g,0.0f,1.0f);
}

void SoundSource::setConeOuterGainHF(float g) {
	cone_outer_gain_hf = clamp_range(g,0.0f,1.0f);
}

/******************************************************************************\
*
* Playback
*
\******************************************************************************/

/*
 */
void SoundSource::play() {
	if(state == 0) return;
	state = 0;
	setTime(time);
}

void SoundSource::pause() {
	if(state == 0) {
		float position = getTime();
		state = 1;
		time = position;
	} else if(state == 1) {
		state = 0;
		setTime(time);
	} else {
		state = 1;
	}
}

void SoundSource::stop() {
	if(state == 2) return;
	if(engine.sound) engine.sound->stop_sound_source(this);
	state = 2;
	time = 0.0f;
}

/* A looping source of length 0 (a sample that could not be read) keeps
 * position 0 rather than dividing by its length. At scale 0 the clock stands
 * still; the stamp is taken as for scale 1, so it stays finite and the
 * position comes back with the scale.
 */
void SoundSource::setTime(float t) {
	float length = getLength();
	if(loop) {
		if(length > 0.0f) time = t - floorf(t / length) * length;
		else time = 0.0f;
	} else {
		time = t;
		if(time > length) time = length;
		if(time < 0.0f) time = 0.0f;
	}
	if(state == 0) {
		float scale = get_scale();
		if(scale == 0.0f) scale = 1.0f;
		start_clock = get_clock();
		start_time = (float)time;
		time = start_clock - time / (scale * pitch);
	}
}

float SoundSource::getTime() const {
	if(state != 0) return (float)time;
	return (float)((get_clock() - time) * pitch * get_scale());
}

float SoundSource::getLength() const {
	if(stream) {
		SampleStream *s = getSampleStream();
		return (s) ? s->getLength() : 0.0f;
	}
	SampleStatic *s = getSampleStatic();
	return (s) ? s->getLength() : 0.0f;
}

SampleStatic *SoundSource::getSampleStatic() const {
	if(stream) return nullptr;
	return sample_static.get();
}

SampleStream *SoundSource::getSampleStream() const {
	if(stream == 0) return nullptr;
	return sample_stream.get();
}

/******************************************************************************\
*
* Node
*
\******************************************************************************/

/* The end of the sample: a looping source wraps, another one stops. A voice
 * starts up to a frame after play() and its device may lag the clock, so
 * while the renderer has the source the device's end is the end.
 */
void SoundSource::update(float ifps) {
	if(needUpdate() == 0) return;
	if(state == 0) {
		float position = getTime();
		if(getLength() < position && (engine.sound == nullptr || engine.sound->has_sound_source(this) == 0)) {
			if(loop) setTime(position);
			else stop();
		}
	}
	Node::update(ifps);
}

int SoundSource::isWorldBounds() const {
	return 1;
}

const BoundBox &SoundSource::getBoundBox() const {
	return bound_box;
}

const BoundSphere &SoundSource::getBoundSphere() const {
	return bound_sphere;
}

void SoundSource::update_transform() {
	update_bounds();
}

/* The sphere of the maximum distance, in world space.
 */
void SoundSource::update_bounds() {
	bound_sphere.set(vec3_zero,max_distance);
	bound_sphere.setTransform(getWorldTransform());
	bound_box.set(bound_sphere);
	update_world_position();
}

/*
 */
void SoundSource::renderHandler() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void SoundSource::renderVisualizer() {
	if(engine.visualizer == nullptr) return;
	const mat4 &transform = getWorldTransform();
	vec4 color(1.0f,1.0f,1.0f,1.0f);
	engine.visualizer->renderCone(transform,min_distance,cone_inner_angle,color);
	engine.visualizer->renderCone(transform,min_distance,cone_outer_angle,color);
	engine.visualizer->renderCone(transform,max_distance,cone_inner_angle,color);
	engine.visualizer->renderCone(transform,max_distance,cone_outer_angle,color);
}

/*
 */
SoundSource *SoundSource::copy(SoundSource *source) const {
	source->setLoop(loop);
	source->setOcclusion(occlusion);
	source->setPitch(pitch);
	source->setGain(gain);
	source->setRoomRolloff(room_rolloff);
	source->setAirAbsorption(air_absorption);
	source->setMinDistance(min_distance);
	source->setMaxDistance(max_distance);
	source->setConeOuterAngle(cone_outer_angle);
	source->setConeInnerAngle(cone_inner_angle);
	source->setConeOuterGain(cone_outer_gain);
	source->setConeOuterGainHF(cone_outer_gain_hf);
	source->state = state;
	source->setTime(getTime());
	Node::copy(source);
	return source;
}

SoundSource *SoundSource::clone() const {
	return copy(new SoundSource(sample_name.get(),stream));
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

/* "state" comes before "time", so a source saved playing plays on from its
 * position.
 */
int SoundSource::loadWorld(const Xml *xml) {
	if(xml->isChild("sample") == 0) {
		Log::error("SoundSource::loadWorld(): can't find sample node\n");
		return 0;
	}
	String name = xml->getChild("sample")->getData();
	int s = stream;
	if(xml->isChild("stream")) s = xml->getChild("stream")->getBoolData();
	set_sample(name.get(),s);
	
	if(xml->isChild("loop")) setLoop(xml->getChild("loop")->getBoolData());
	if(xml->isChild("occlusion")) setOcclusion(xml->getChild("occlusion")->getBoolData());
	if(xml->isChild("pitch")) setPitch(xml->getChild("pitch")->getFloatData());
	if(xml->isChild("gain")) setGain(xml->getChild("gain")->getFloatData());
	if(xml->isChild("room_rolloff")) setRoomRolloff(xml->getChild("room_rolloff")->getFloatData());
	if(xml->isChild("air_absorption")) setAirAbsorption(xml->getChild("air_absorption")->getFloatData());
	if(xml->isChild("min_distance")) setMinDistance(xml->getChild("min_distance")->getFloatData());
	if(xml->isChild("max_distance")) setMaxDistance(xml->getChild("max_distance")->getFloatData());
	if(xml->isChild("cone_inner_angle")) setConeInnerAngle(xml->getChild("cone_inner_angle")->getFloatData());
	if(xml->isChild("cone_outer_angle")) setConeOuterAngle(xml->getChild("cone_outer_angle")->getFloatData());
	if(xml->isChild("cone_outer_gain")) setConeOuterGain(xml->getChild("cone_outer_gain")->getFloatData());
	if(xml->isChild("cone_outer_gain_hf")) setConeOuterGainHF(xml->getChild("cone_outer_gain_hf")->getFloatData());
	if(xml->isChild("state")) state = SoundState::checkState(xml->getChild("state")->getIntData());
	if(xml->isChild("time")) setTime(xml->getChild("time")->getFloatData());
	
	return Node::loadWorld(xml);
}

int SoundSource::saveWorld(Xml *xml) const {
	xml->addChild("sample")->setData(sample_name.get());
	xml->addChild("stream")->setBoolData(stream != 0);
	xml->addChild("loop")->setBoolData(loop != 0);
	xml->addChild("occlusion")->setBoolData(occlusion != 0);
	xml->addChild("pitch")->setFloatData(pitch);
	xml->addChild("gain")->setFloatData(gain);
	xml->addChild("room_rolloff")->setFloatData(room_rolloff);
	xml->addChild("air_absorption")->setFloatData(air_absorption);
	xml->addChild("min_distance")->setFloatData(min_distance);
	xml->addChild("max_distance")->setFloatData(max_distance);
	xml->addChild("cone_inner_angle")->setFloatData(cone_inner_angle);
	xml->addChild("cone_outer_angle")->setFloatData(cone_outer_angle);
	xml->addChild("cone_outer_gain")->setFloatData(cone_outer_gain);
	xml->addChild("cone_outer_gain_hf")->setFloatData(cone_outer_gain_hf);
	if(state != 2) xml->addChild("state")->setIntData(state);
	float position = getTime();
	if(position != 0.0f) xml->addChild("time")->setFloatData(position);
	return Node::saveWorld(xml);
}

/*
 */
int SoundSource::saveState(const Stream &stream) const {
	float position = getTime();
	stream.writeString(sample_name.get());
	stream.writeUChar((unsigned char)this->stream);
	stream.writeUChar((unsigned char)loop);
	stream.writeUChar((unsigned char)occlusion);
	stream.writeFloat(position);
	stream.writeFloat(pitch);
	stream.writeFloat(gain);
	stream.writeFloat(room_rolloff);
	stream.writeFloat(air_absorption);
	stream.writeFloat(min_distance);
	stream.writeFloat(max_distance);
	stream.writeFloat(cone_inner_angle);
	stream.writeFloat(cone_outer_angle);
	stream.writeFloat(cone_outer_gain);
	stream.writeFloat(cone_outer_gain_hf);
	stream.writeUChar((unsigned char)state);
	stream.writeFloat(position);
	return Node::saveState(stream);
}

/* The whole record is read before anything changes, so a short one leaves
 * the source as it was.
 */
int SoundSource::restoreState(const Stream &stream) {
	String name;
	int s,l,o,st;
	float position,position2,values[10];
	try {
		name = stream.readString();
		s = SoundState::readUChar(stream);
		l = SoundState::readUChar(stream);
		o = SoundState::readUChar(stream);
		position = SoundState::readFloat(stream);
		for(int i = 0; i < 10; i++) values[i] = SoundState::readFloat(stream);
		st = SoundState::readUChar(stream);
		position2 = SoundState::readFloat(stream);
	} catch(const char *message) {
		Log::error("SoundSource::restoreState(): %s",message);
		return 0;
	}
	set_sample(name.get(),s);
	setLoop(l);
	setOcclusion(o);
	setTime(position);
	setPitch(values[0]);
	setGain(values[1]);
	setRoomRolloff(values[2]);
	setAirAbsorption(values[3]);
	setMinDistance(values[4]);
	setMaxDistance(values[5]);
	setConeInnerAngle(values[6]);
	setConeOuterAngle(values[7]);
	setConeOuterGain(values[8]);
	setConeOuterGainHF(values[9]);
	state = SoundState::checkState(st);
	setTime(position2);
	return Node::restoreState(stream);
}
