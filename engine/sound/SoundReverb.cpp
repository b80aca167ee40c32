/* SoundReverb: box geometry, weights, parameters, drawing and persistence.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"
#include "sound/SoundReverb.h"
#include "sound/SoundState.h"

static FactoryCreator<Node,SoundReverb> sound_reverb_creator(Node::SOUND_REVERB);

namespace {

// key, range and default of every parameter, in their stored order
struct Parameter {
	const char *name;
	float low;
	float high;
	float def;
};

const Parameter parameters_info[SoundReverb::NUM_PARAMETERS] = {
	{ "gain", 0.0f, 1.0f, 0.32f },
	{ "gain_lf", 0.0f, 1.0f, 1.0f },
	{ "gain_hf", 0.0f, 1.0f, 0.89f },
	{ "room_rolloff", 0.0f, 10.0f, 0.0f },
	{ "air_absorption", 0.892f, 1.0f, 0.994f },
	{ "density", 0.0f, 1.0f, 1.0f },
	{ "diffusion", 0.0f, 1.0f, 1.0f },
	{ "echo_time", 0.075f, 0.25f, 0.25f },
	{ "echo_depth", 0.0f, 1.0f, 0.0f },
	{ "modulation_time", 0.04f, 4.0f, 0.25f },
	{ "modulation_depth", 0.0f, 1.0f, 0.0f },
	{ "decay_time", 0.1f, 20.0f, 1.49f },
	{ "decay_lf_ratio", 0.1f, 2.0f, 1.0f },
	{ "decay_hf_ratio", 0.1f, 2.0f, 0.83f },
	{ "reflection_gain", 0.0f, 3.16f, 0.05f },
	{ "reflection_delay", 0.0f, 0.3f, 0.007f },
	{ "late_reverb_gain", 0.0f, 10.0f, 1.26f },
	{ "late_reverb_delay", 0.0f, 0.1f, 0.011f },
};

// corner triples (p, r, q) of the faces +x, -x, +y, -y, +z, -z; normals point in
const int reverb_faces[6][3] = {
	{ 2, 1, 5 },
	{ 0, 3, 7 },
	{ 3, 2, 6 },
	{ 1, 0, 4 },
	{ 4, 7, 6 },
	{ 3, 0, 1 },
};

vec3 max_zero(const vec3 &v) {
	return vec3(v.x > 0.0f ? v.x : 0.0f,v.y > 0.0f ? v.y : 0.0f,v.z > 0.0f ? v.z : 0.0f);
}

} // namespace

/*
 */
SoundReverb::SoundReverb() : Node(SOUND_REVERB) {
	init(vec3(1.0f));
}

SoundReverb::SoundReverb(const vec3 &s) : Node(SOUND_REVERB) {
	init(s);
}

SoundReverb::~SoundReverb() {
	
}

void SoundReverb::init(const vec3 &s) {
	for(int i = 0; i < NUM_PARAMETERS; i++) parameters[i] = parameters_info[i].def;
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
	size = vec3(0.0f);
	setSize(s);
	setThreshold(vec3(0.0f));
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
void SoundReverb::setSize(const vec3 &s) {
	size = max_zero(s);
	update_bounds();
}

void SoundReverb::setThreshold(const vec3 &t) {
	threshold = max_zero(t);
}

void SoundReverb::setParameter(int num,float value) {
	if(num < 0 || num >= NUM_PARAMETERS) return;
	const Parameter &p = parameters_info[num];
	if(value > p.high) value = p.high;
	if(value < p.low) value = p.low;
	parameters[num] = value;
}

const char *SoundReverb::getParameterName(int num) {
	if(num < 0 || num >= NUM_PARAMETERS) return nullptr;
	return parameters_info[num].name;
}

/******************************************************************************\
*
* Geometry
*
\******************************************************************************/

/*
 */
void SoundReverb::update_transform() {
	update_bounds();
}

void SoundReverb::update_bounds() {
	vec3 h = size * 0.5f;
	corners[0] = vec3(-h.x,-h.y,-h.z);
	corners[1] = vec3( h.x,-h.y,-h.z);
	corners[2] = vec3( h.x, h.y,-h.z);
	corners[3] = vec3(-h.x, h.y,-h.z);
	corners[4] = vec3(-h.x,-h.y, h.z);
	corners[5] = vec3( h.x,-h.y, h.z);
	corners[6] = vec3( h.x, h.y, h.z);
	corners[7] = vec3(-h.x, h.y, h.z);
	const mat4 &m = getWorldTransform();
	for(int i = 0; i < 8; i++) {
		vec3 p = corners[i];
		mul(corners[i],m,p);
	}
	// a degenerate face gives a plane no point is inside
	for(int i = 0; i < 6; i++) {
		const vec3 &p = corners[reverb_faces[i][0]];
		const vec3 &r = corners[reverb_faces[i][1]];
		const vec3 &q = corners[reverb_faces[i][2]];
		vec3 n = cross(r - p,q - p);
		float l = length(n);
		if(l < 1e-6f) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
		else {
			n = n * (1.0f / l);
			planes[i] = vec4(n.x,n.y,n.z,-dot(n,p));
		}
	}
	bound_box.set(corners,8);
	bound_sphere.set(bound_box);
	update_world_position();
}

/* The smallest fade ratio over every point and every fading face; a point
 * outside any face (or not a number) gives 0.
 */
float SoundReverb::inside(const vec3 *points,int count) const {
	float w = 1.0f;
	for(int j = 0; j < count; j++) {
		const vec3 &p = points[j];
		for(int i = 0; i < 6; i++) {
			const vec4 &pl = planes[i];
			float e = pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w;
			if(!(e >= 0.0f)) return 0.0f;
			float t = threshold[i >> 1];
			if(t > 1e-6f) {
				float k = e / t;
				if(k < w) w = k;
			}
		}
	}
	return w;
}

float SoundReverb::inside(const vec3 &point) const {
	return inside(&point,1);
}

float SoundReverb::inside(const BoundBox &box) const {
	vec3 points[8];
	box.getPoints(points,8);
	return inside(points,8);
}

/*
 */
int SoundReverb::isWorldBounds() const {
	return 1;
}

const BoundBox &SoundReverb::getBoundBox() const {
	return bound_box;
}

const BoundSphere &SoundReverb::getBoundSphere() const {
	return bound_sphere;
}

/******************************************************************************\
*
* Drawing, copies
*
\******************************************************************************/

/*
 */
void SoundReverb::renderHandler() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void SoundReverb::renderVisualizer() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderSolidBox(getWorldTransform(),size,vec4(1.0f,1.0f,1.0f,0.25f));
}

SoundReverb *SoundReverb::copy(SoundReverb *reverb) const {
	reverb->setThreshold(threshold);
	for(int i = 0; i < NUM_PARAMETERS; i++) reverb->setParameter(i,parameters[i]);
	Node::copy(reverb);
	return reverb;
}

SoundReverb *SoundReverb::clone() const {
	return copy(new SoundReverb(size));
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

/* The threshold is stored as read: only components above 1e-6 fade.
 */
int SoundReverb::loadWorld(const Xml *xml) {
	vec3 s = size;
	if(xml->isChild("size")) {
		vec3 v = s;
		if(xml->getChild("size")->getFloatArrayData(&v.x,3)) s = v;
	}
	setSize(s);
	if(xml->isChild("threshold")) {
		vec3 v = threshold;
		if(xml->getChild("threshold")->getFloatArrayData(&v.x,3)) threshold = v;
	}
	for(int i = 0; i < NUM_PARAMETERS; i++) {
		const char *name = parameters_info[i].name;
		if(xml->isChild(name)) setParameter(i,xml->getChild(name)->getFloatData());
	}
	return Node::loadWorld(xml);
}

int SoundReverb::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&size.x,3);
	xml->addChild("threshold")->setFloatArrayData(&threshold.x,3);
	for(int i = 0; i < NUM_PARAMETERS; i++) {
		xml->addChild(parameters_info[i].name)->setFloatData(parameters[i]);
	}
	return Node::saveWorld(xml);
}

/*
 */
int SoundReverb::saveState(const Stream &stream) const {
	stream.writeFloatArray(&size.x,3);
	stream.writeFloatArray(&threshold.x,3);
	stream.writeFloatArray(parameters,NUM_PARAMETERS);
	return Node::saveState(stream);
}

int SoundReverb::restoreState(const Stream &stream) {
	vec3 s,t;
	float values[NUM_PARAMETERS];
	try {
		for(int i = 0; i < 3; i++) s[i] = SoundState::readFloat(stream);
		for(int i = 0; i < 3; i++) t[i] = SoundState::readFloat(stream);
		for(int i = 0; i < NUM_PARAMETERS; i++) values[i] = SoundState::readFloat(stream);
	} catch(const char *message) {
		Log::error("SoundReverb::restoreState(): %s",message);
		return 0;
	}
	setSize(s);
	threshold = t;
	for(int i = 0; i < NUM_PARAMETERS; i++) setParameter(i,values[i]);
	return Node::restoreState(stream);
}
