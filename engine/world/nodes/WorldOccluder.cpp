/* WorldOccluder: box corners and planes, the camera-facing faces,
 * persistence and debug drawing.
 */

#include <math.h>

#include "world/nodes/WorldOccluder.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldOccluder> world_occluder_creator(Node::WORLD_OCCLUDER);

// the sector's face table: +x, -x, +y, -y, +z, -z
static const int occluder_faces[6][4] = {
	{ 2, 1, 5, 6 },
	{ 0, 3, 7, 4 },
	{ 3, 2, 6, 7 },
	{ 1, 0, 4, 5 },
	{ 4, 7, 6, 5 },
	{ 3, 0, 1, 2 },
};

/*
 */
WorldOccluder::WorldOccluder() : Node(WORLD_OCCLUDER), size(0.0f), distance(1e8f) {
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	setSize(vec3(1.0f));
	setDistance(1e8f);
}

WorldOccluder::WorldOccluder(const vec3 &s) : Node(WORLD_OCCLUDER), size(0.0f), distance(1e8f) {
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	// Going through setSize() clamps s and builds the corners, planes and bounds, so the values
	// set above last only until this call.
	setSize(s);
	setDistance(1e8f);
}

WorldOccluder::~WorldOccluder() {
	
}

/*
 */
void WorldOccluder::setSize(const vec3 &s) {
	// A negative component becomes 0, and so does NaN, since NaN > 0 is false: (-1, 2, 3) is
	// stored as (0, 2, 3), which update() then treats as flat.
	size = vec3(s.x > 0.0f ? s.x : 0.0f,s.y > 0.0f ? s.y : 0.0f,s.z > 0.0f ? s.z : 0.0f);
	update_bounds();
}

void WorldOccluder::setDistance(float d) {
	distance = (d > 0.0f) ? d : 0.0f;
}

// Corners, planes and bounds are kept in world space, so a new transform makes them stale until
// they are rebuilt.
void WorldOccluder::update_transform() {
	update_bounds();
}

void WorldOccluder::update_bounds() {
	vec3 h = size * 0.5f;
	vec3 local[8] = {
		vec3(-h.x,-h.y,-h.z), vec3(h.x,-h.y,-h.z), vec3(h.x,h.y,-h.z), vec3(-h.x,h.y,-h.z),
		vec3(-h.x,-h.y,h.z), vec3(h.x,-h.y,h.z), vec3(h.x,h.y,h.z), vec3(-h.x,h.y,h.z),
	};
	const mat4 &m = getWorldTransform();
	for(int i = 0; i < 8; i++) mul(corners[i],m,local[i]);
	// The first three corners of a row span the face, and taking c - a before b - a turns the
	// normal outwards. For a unit box at the origin, face 0 has c - a = (0, -1, 1) and b - a = (0,
	// -1, 0), giving n = (1, 0, 0) and the plane (1, 0, 0, -0.5).
	for(int i = 0; i < 6; i++) {
		const vec3 &a = corners[occluder_faces[i][0]];
		const vec3 &b = corners[occluder_faces[i][1]];
		const vec3 &c = corners[occluder_faces[i][2]];
		vec3 n = cross(c - a,b - a);
		float l = length(n);
		// A face with almost no area has no usable normal to divide out. The plane (0, 0, 0, -1)
		// yields -1 for a finite camera position, so update() does not pick such a face.
		if(l < 1e-6f) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
		else {
			n = n * (1.0f / l);
			planes[i] = vec4(n.x,n.y,n.z,-dot(n,a));
		}
	}
	bound_box.set(corners,8);
	bound_sphere.set(bound_box);
	update_world_position();
}

/* A flat box always gives its quad; a full box the faces whose outer side
 * holds the camera.
 */
void WorldOccluder::update(const vec3 &camera,vec3 *vertex,int &num_vertex,unsigned short *indices,int &num_indices) const {
	num_vertex = 0;
	num_indices = 0;
	static const int flat[3][4] = { { 0, 3, 7, 4 }, { 0, 1, 5, 4 }, { 0, 1, 2, 3 } };
	int axis = -1;
	// Thinness is tested on the local size and the first thin axis wins. One side's corners are
	// enough for the quad, as the opposite side is less than 1e-6 away in local units.
	if(size.x < 1e-6f) axis = 0;
	else if(size.y < 1e-6f) axis = 1;
	else if(size.z < 1e-6f) axis = 2;
	if(axis != -1) {
		for(int i = 0; i < 4; i++) vertex[num_vertex++] = corners[flat[axis][i]];
		// These index the four vertices just written, not corners[], so they stay within 0 to 3.
		static const unsigned short quad[6] = { 0, 1, 2, 2, 3, 0 };
		for(int i = 0; i < 6; i++) indices[num_indices++] = quad[i];
		return;
	}
	// The face table's numbers serve directly as indices, so all eight corners go out in order
	// even when few faces follow.
	for(int i = 0; i < 8; i++) vertex[num_vertex++] = corners[i];
	for(int i = 0; i < 6; i++) {
		const vec4 &p = planes[i];
		// Strictly greater, so a camera on the plane drops the face. With a unit box at the
		// origin, camera x = 2 gives 2 - 0.5 = 1.5 and keeps face 0; a camera at the centre gets
		// no indices at all.
		if(p.x * camera.x + p.y * camera.y + p.z * camera.z + p.w > 0.0f) {
			const int *r = occluder_faces[i];
			indices[num_indices++] = (unsigned short)r[0];
			indices[num_indices++] = (unsigned short)r[1];
			indices[num_indices++] = (unsigned short)r[2];
			indices[num_indices++] = (unsigned short)r[2];
			indices[num_indices++] = (unsigned short)r[3];
			indices[num_indices++] = (unsigned short)r[0];
		}
	}
}

/*
 */
int WorldOccluder::isWorldBounds() const {
	return 1;
}

const BoundBox &WorldOccluder::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldOccluder::getBoundSphere() const {
	return bound_sphere;
}

void WorldOccluder::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,0.0f,0.0f,1.0f));
}

void WorldOccluder::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSolidBox(getWorldTransform(),size,vec4(1.0f,0.0f,0.0f,0.25f));
}

WorldOccluder *WorldOccluder::clone() const {
	// The size goes in through the constructor, because copy() itself carries over just the
	// distance and the Node data.
	return copy(new WorldOccluder(size));
}

WorldOccluder *WorldOccluder::copy(WorldOccluder *occluder) const {
	occluder->distance = distance;
	Node::copy(occluder);
	return occluder;
}

/*
 */
int WorldOccluder::loadWorld(const Xml *xml) {
	if(xml->isChild("size")) {
		vec3 s = size;
		if(xml->getChild("size")->getFloatArrayData(&s.x,3)) size = s;
	}
	// Runs even without a size child. The argument aliases the member, which works because
	// setSize() builds the whole clamped vector before assigning it.
	setSize(size);
	if(xml->isChild("distance")) setDistance(xml->getChild("distance")->getFloatData());
	return Node::loadWorld(xml);
}

int WorldOccluder::saveWorld(Xml *xml) const {
	if(fabsf(size.x - 1.0f) >= 1e-6f || fabsf(size.y - 1.0f) >= 1e-6f || fabsf(size.z - 1.0f) >= 1e-6f) {
		xml->addChild("size")->setFloatArrayData(&size.x,3);
	}
	if(distance != 1e8f) xml->addChild("distance")->setFloatData(distance);
	return Node::saveWorld(xml);
}

int WorldOccluder::saveState(const Stream &stream) const {
	stream.writeFloatArray(&size.x,3);
	stream.writeFloat(distance);
	return Node::saveState(stream);
}

int WorldOccluder::restoreState(const Stream &stream) {
	// One read takes what saveState() writes in two steps: v[0] to v[2] are the size, v[3] the
	// distance. A failed read leaves both members untouched.
	float v[4];
	if(stream.readFloatArray(v,4) == 0) {
		Log::error("WorldOccluder::restoreState(): can't read size\n");
		return 0;
	}
	setSize(vec3(v[0],v[1],v[2]));
	setDistance(v[3]);
	return Node::restoreState(stream);
}
