/* WorldTransform: track playback, persistence and debug drawing.
 */

#include <math.h>

#include "world/nodes/WorldTransform.h"
#include "world/nodes/Spline.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldTransform> world_transform_creator(Node::WORLD_TRANSFORM);

/*
 */
WorldTransform::WorldTransform() : Node(WORLD_TRANSFORM), spline(new Spline()), radius(0.0f), loop(0), speed(1.0f), state(STATE_STOP), time(0.0f) {
	// The initializer's 0 is only a placeholder: setRadius stores the real radius and fills both
	// bounds, which nothing else here does.
	setRadius(1.0f);
}

// The spline starts as null because load_spline deletes the old one before making a new one, and
// deleting null does nothing.
WorldTransform::WorldTransform(const char *name) : Node(WORLD_TRANSFORM), spline(nullptr), radius(0.0f), loop(0), speed(1.0f), state(STATE_STOP), time(0.0f) {
	load_spline(name);
	setRadius(1.0f);
}

WorldTransform::~WorldTransform() {
	delete spline;
}

// Swaps in a new Spline, so a pointer got earlier from getSpline() dangles afterwards. The name is
// kept whatever the load returns, so a later save still writes it.
void WorldTransform::load_spline(const char *name) {
	spline_name = name ? name : "";
	delete spline;
	spline = new Spline();
	spline->load(spline_name.get());
}

/*
 */
void WorldTransform::setSplineName(const char *name) {
	spline_name = name ? name : "";
}

// Reads into the existing Spline and leaves spline_name alone, so saveWorld and saveState go on
// writing the earlier name.
int WorldTransform::load(const char *name) {
	return spline->load(name);
}

int WorldTransform::save(const char *name) {
	return spline->save(name);
}

void WorldTransform::setRadius(float r) {
	// Written so that zero, negative and NaN radii all fall to 1e-6, since a comparison with NaN
	// is false.
	radius = (r > 1e-6f) ? r : 1e-6f;
	// The bounds are centred on the node's own origin; they are set before update_world_position
	// so that it runs with the new radius in place.
	bound_box.set(vec3(-radius),vec3(radius));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

/*
 */
void WorldTransform::play() {
	if(state == STATE_PLAY || state == STATE_PAUSE || state == STATE_STOP) state = STATE_PLAY;
}

// Works as a toggle that keeps the time: a second call resumes play. From the stopped state it
// goes to paused, so the next call starts playback.
void WorldTransform::pause() {
	if(state == STATE_PLAY || state == STATE_STOP) state = STATE_PAUSE;
	else if(state == STATE_PAUSE) state = STATE_PLAY;
}

// Rewinds the time but sets no transform, so the node stays where it last was until a later update
// or setFrame moves it.
void WorldTransform::stop() {
	state = STATE_STOP;
	time = 0.0f;
}

void WorldTransform::setFrame(float t) {
	// The state is untouched, so a playing node carries on from this time at its next update.
	time = t;
	setTransform(spline->getTransform(time,loop));
}

/*
 */
void WorldTransform::update(float ifps) {
	if(needUpdate() == 0) return;
	int num = spline->getNumFrames();
	// Playback needs two frames to have a span; with fewer the time stands still and only the base
	// update runs.
	if(state == STATE_PLAY && num >= 2) {
		time += ifps * speed;
		float last = spline->getFrameTime(num - 1);
		// With a last frame at 4.0, time 3.9, ifps 0.1 and speed 2 give 4.1: a looping track goes
		// on from 0.1, any other stops with time 0. A time of exactly 4.0 is still played.
		if(time > last) {
			if(loop) time -= last;
			else stop();
		}
		// Tested again because stop() above may have ended playback; without it the node would
		// jump back to the start of the track.
		if(state == STATE_PLAY) setTransform(spline->getTransform(time,loop));
	}
	Node::update(ifps);
}

const BoundBox &WorldTransform::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldTransform::getBoundSphere() const {
	return bound_sphere;
}

void WorldTransform::renderVisualizer() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	// Frame positions are relative to the parent, as is the transform that update sets, so the
	// path is drawn through the parent's transform and not the node's own.
	mat4 parent_transform;
	if(getParent()) parent_transform = getParent()->getWorldTransform();
	else parent_transform.setIdentity();
	vec4 color(1.0f,0.0f,0.0f,1.0f);
	int num = spline->getNumFrames();
	for(int i = 0; i + 1 < num; i++) {
		visualizer->renderLine3D(parent_transform * spline->getFramePosition(i),parent_transform * spline->getFramePosition(i + 1),color);
	}
	// Closes the path between the last and first frames.
	if(loop && num >= 2) {
		visualizer->renderLine3D(parent_transform * spline->getFramePosition(0),parent_transform * spline->getFramePosition(num - 1),color);
	}
	visualizer->renderSphere(getWorldTransform(),radius,color);
}

/*
 */
WorldTransform *WorldTransform::clone() const {
	return copy(new WorldTransform());
}

// Copies the frames one by one instead of reloading the file, so a track changed in memory is
// copied as it stands. Each node owns its Spline, hence the new one. The target must be another
// node: its spline is deleted before the source frames are read.
WorldTransform *WorldTransform::copy(WorldTransform *node) const {
	node->spline_name = spline_name;
	delete node->spline;
	node->spline = new Spline();
	node->spline->setNumFrames(spline->getNumFrames());
	for(int i = 0; i < spline->getNumFrames(); i++) {
		node->spline->setFrameTime(i,spline->getFrameTime(i));
		node->spline->setFramePosition(i,spline->getFramePosition(i));
		node->spline->setFrameRotation(i,spline->getFrameRotation(i));
		node->spline->setFrameScale(i,spline->getFrameScale(i));
	}
	node->setRadius(radius);
	node->loop = loop;
	node->speed = speed;
	node->state = state;
	node->time = time;
	Node::copy(node);
	return node;
}

/*
 */
int WorldTransform::loadWorld(const Xml *xml) {
	// The spline entry is the only required one, and it is checked before anything changes.
	if(xml->isChild("spline") == 0) {
		Log::error("WorldTransform::loadWorld(): can't find spline node\n");
		return 0;
	}
	load_spline(xml->getChild("spline")->getData().get());
	// An absent entry keeps the present value. saveWorld leaves out values equal to the
	// constructor's defaults, so the pair round-trips on a newly made node.
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("loop")) setLoop(xml->getChild("loop")->getBoolData());
	if(xml->isChild("speed")) setSpeed(xml->getChild("speed")->getFloatData());
	if(xml->isChild("state")) state = xml->getChild("state")->getIntData();
	if(xml->isChild("time")) time = xml->getChild("time")->getFloatData();
	return Node::loadWorld(xml);
}

int WorldTransform::saveWorld(Xml *xml) const {
	xml->addChild("spline")->setData(spline_name.get());
	if(radius != 1.0f) xml->addChild("radius")->setFloatData(radius);
	if(loop) xml->addChild("loop")->setBoolData(1);
	if(speed != 1.0f) xml->addChild("speed")->setFloatData(speed);
	if(state != STATE_STOP) xml->addChild("state")->setIntData(state);
	if(time != 0.0f) xml->addChild("time")->setFloatData(time);
	return Node::saveWorld(xml);
}

int WorldTransform::saveState(const Stream &stream) const {
	// The order and widths must match restoreState; loop and state take one byte each. Frames are
	// not written, only the name they are reloaded from.
	stream.writeString(spline_name.get());
	stream.writeFloat(radius);
	stream.writeUChar((unsigned char)loop);
	stream.writeFloat(speed);
	stream.writeUChar((unsigned char)state);
	stream.writeFloat(time);
	return Node::saveState(stream);
}

int WorldTransform::restoreState(const Stream &stream) {
	try {
		// Everything is read into locals first, so a stream that ends early leaves the track and
		// settings as they were.
		String name = stream.readString();
		float values[2];
		unsigned char flags[2];
		if(stream.read(&values[0],sizeof(float),1) != 1) throw "can't read radius\n";
		if(stream.read(&flags[0],1,1) != 1) throw "can't read loop\n";
		if(stream.read(&values[1],sizeof(float),1) != 1) throw "can't read speed\n";
		if(stream.read(&flags[1],1,1) != 1) throw "can't read state\n";
		float t;
		if(stream.read(&t,sizeof(float),1) != 1) throw "can't read time\n";
		load_spline(name.get());
		setRadius(values[0]);
		loop = flags[0];
		speed = values[1];
		state = flags[1];
		time = t;
	} catch(const char *message) {
		Log::error("WorldTransform::restoreState(): %s",message);
		return 0;
	}
	return Node::restoreState(stream);
}
