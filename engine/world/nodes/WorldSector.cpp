/* WorldSector: volume, inside tests, the lists kept in step, the portal sort,
 * the trace queries, persistence and debug drawing.
 */

#include <float.h>
#include <math.h>

#include "world/nodes/WorldSector.h"
#include "math/DVec.h"
#include "world/nodes/WorldPortal.h"
#include "world/World.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Set.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "objects/Object.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,WorldSector> world_sector_creator(Node::WORLD_SECTOR);

// roundings of the largest corner coordinate a point may lie off a face
#define SECTOR_TOLERANCE	16.0f

// corner rows of the faces +x, -x, +y, -y, +z, -z; the first three give the plane
static const int sector_faces[6][4] = {
	{ 2, 1, 5, 6 },
	{ 0, 3, 7, 4 },
	{ 3, 2, 6, 7 },
	{ 1, 0, 4, 5 },
	{ 4, 7, 6, 5 },
	{ 3, 0, 1, 2 },
};

// a point of a node's local space in world space, without rounding
static inline dvec3 sector_world_point(const mat4 &m,const vec3 &p) {
	return dvec3((double)m.m00 * p.x + (double)m.m01 * p.y + (double)m.m02 * p.z + (double)m.m03,
		(double)m.m10 * p.x + (double)m.m11 * p.y + (double)m.m12 * p.z + (double)m.m13,
		(double)m.m20 * p.x + (double)m.m21 * p.y + (double)m.m22 * p.z + (double)m.m23);
}

/*
 */
WorldSector::WorldSector() : Node(WORLD_SECTOR), size(0.0f), tolerance(0.0f) {
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < 6; i++) for(int j = 0; j < 4; j++) exact_planes[i][j] = (j == 3) ? 1.0 : 0.0;
	setSize(vec3(1.0f));
}

WorldSector::WorldSector(const vec3 &s) : Node(WORLD_SECTOR), size(0.0f), tolerance(0.0f) {
	for(int i = 0; i < 8; i++) corners[i] = vec3(0.0f);
	for(int i = 0; i < 6; i++) planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < 6; i++) for(int j = 0; j < 4; j++) exact_planes[i][j] = (j == 3) ? 1.0 : 0.0;
	setSize(s);
}

WorldSector::~WorldSector() {
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i]->sector == this) nodes[i]->sector = nullptr;
	}
	// the portal edits its own list only
	for(int i = 0; i < portals.size(); i++) {
		portals[i].portal->removeWorldSector(this);
	}
	for(int i = 0; i < object_surfaces.size(); i++) {
		object_surfaces[i].object->setWorldSector(nullptr,object_surfaces[i].surface);
	}
	nodes.destroy();
	portals.destroy();
	object_surfaces.destroy();
}

/******************************************************************************\
*
* Volume
*
\******************************************************************************/

/*
 */
void WorldSector::setSize(const vec3 &s) {
	vec3 old = size;
	size = vec3(s.x > 0.0f ? s.x : 0.0f,s.y > 0.0f ? s.y : 0.0f,s.z > 0.0f ? s.z : 0.0f);
	// exact: steps under 1e-6 would add up while the faces stayed behind
	if(size.x == old.x && size.y == old.y && size.z == old.z) return;
	update_bounds();
	update_position();
}

/* Loading clamps what it read and recomputes only when clamping changed a
 * component; the node's transform update then recomputes everything.
 */
void WorldSector::apply_size() {
	vec3 s = size;
	vec3 clamped(s.x > 0.0f ? s.x : 0.0f,s.y > 0.0f ? s.y : 0.0f,s.z > 0.0f ? s.z : 0.0f);
	setSize(clamped);
}

void WorldSector::update_transform() {
	update_bounds();
}

void WorldSector::update_bounds() {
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
	float extent = 0.0f;
	dvec3 exact[8];
	for(int i = 0; i < 8; i++) {
		vec3 p = corners[i];
		exact[i] = sector_world_point(m,p);
		mul(corners[i],m,p);
		float l = length(corners[i]);
		if(l > extent) extent = l;
	}
	// a point on a face, and the corners of a portal placed there, land a
	// few roundings of the largest coordinate off it after the transforms
	tolerance = extent * (SECTOR_TOLERANCE * FLT_EPSILON);
	if(!(tolerance <= FLT_MAX)) tolerance = 0.0f;
	for(int i = 0; i < 6; i++) {
		const vec3 &a = corners[sector_faces[i][0]];
		const vec3 &b = corners[sector_faces[i][1]];
		const vec3 &c = corners[sector_faces[i][2]];
		vec3 n = cross(b - a,c - a);
		float l = length(n);
		if(l < 1e-6f) planes[i] = vec4(0.0f,0.0f,0.0f,-1.0f);
		else {
			n = n * (1.0f / l);
			planes[i] = vec4(n.x,n.y,n.z,-dot(n,a));
		}
		double *e = exact_planes[i];
		const dvec3 &ea = exact[sector_faces[i][0]];
		dvec3 en = cross(exact[sector_faces[i][1]] - ea,exact[sector_faces[i][2]] - ea);
		double el = length(en);
		if(l < 1e-6f || el == 0.0) {
			e[0] = e[1] = e[2] = 0.0;
			e[3] = -1.0;
		} else {
			en = en * (1.0 / el);
			e[0] = en.x;
			e[1] = en.y;
			e[2] = en.z;
			e[3] = -dot(en,ea);
		}
	}
	// the bounds hold all the inside tests accept, so that a portal or node
	// on a face finds the sector among the candidates that touch its own box
	bound_box.set(corners,8);
	if(tolerance > 0.0f) bound_box.set(bound_box.getMin() - vec3(tolerance),bound_box.getMax() + vec3(tolerance));
	bound_sphere.set(bound_box);
	update_world_position();
}

/******************************************************************************\
*
* Inside tests
*
\******************************************************************************/

/* Each distance is taken in double from the float inputs, so the tests
 * round nothing of their own. A lone point (the camera, a node's centre) is
 * held only by the face itself. The corners of a portal on a face, and those
 * of a node's box, may land the rounding of the transforms (tolerance) off
 * it. A box is taken only when it also reaches past every face plane into
 * the sector: a box lying outside a face, however near, is seen from
 * outdoors and stays outdoors.
 */
static inline int sector_collapsed(const double *pl) {
	return pl[3] == -1.0 && pl[0] == 0.0 && pl[1] == 0.0 && pl[2] == 0.0;
}

static inline double sector_distance(const double *pl,const dvec3 &p) {
	return pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3];
}

static int sector_inside(const double (*planes)[4],const dvec3 *points,int count,double margin,int reach) {
	for(int i = 0; i < 6; i++) {
		const double *pl = planes[i];
		// a collapsed face holds nothing, however near
		if(sector_collapsed(pl)) return 0;
		double farthest = -DBL_MAX;
		for(int j = 0; j < count; j++) {
			double d = sector_distance(pl,points[j]);
			if(d < -margin) return 0;
			if(!(d <= farthest)) farthest = d;
		}
		if(reach && farthest <= 0.0) return 0;
	}
	return 1;
}

int WorldSector::inside(const vec3 &point) const {
	dvec3 p(point.x,point.y,point.z);
	return sector_inside(exact_planes,&p,1,0.0,0);
}

int WorldSector::inside(const vec3 *points,int count) const {
	for(int i = 0; i < count; i++) {
		dvec3 p(points[i].x,points[i].y,points[i].z);
		if(sector_inside(exact_planes,&p,1,tolerance,0) == 0) return 0;
	}
	return 1;
}

int WorldSector::inside(const BoundBox &box) const {
	vec3 points[8];
	box.getPoints(points,8);
	dvec3 exact[8];
	for(int i = 0; i < 8; i++) exact[i] = dvec3(points[i].x,points[i].y,points[i].z);
	return sector_inside(exact_planes,exact,8,tolerance,1);
}

int WorldSector::inside(const BoundBox &box,const mat4 &transform) const {
	vec3 points[8];
	box.getPoints(points,8);
	dvec3 exact[8];
	for(int i = 0; i < 8; i++) exact[i] = sector_world_point(transform,points[i]);
	return sector_inside(exact_planes,exact,8,tolerance,1);
}

/******************************************************************************\
*
* Lists
*
\******************************************************************************/

/*
 */
void WorldSector::addNode(Node *node) {
	nodes.append(node);
}

void WorldSector::removeNode(Node *node) {
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] == node) {
			nodes.remove(i,1);
			return;
		}
	}
}

void WorldSector::addWorldPortal(WorldPortal *portal) {
	Portal p;
	p.portal = portal;
	p.distance = 0.0f;
	portals.append(p);
}

void WorldSector::removeWorldPortal(WorldPortal *portal) {
	for(int i = 0; i < portals.size(); i++) {
		if(portals[i].portal == portal) {
			portals.remove(i,1);
			return;
		}
	}
}

void WorldSector::addObjectSurface(Object *object,int surface) {
	ObjectSurface s;
	s.object = object;
	s.surface = surface;
	object_surfaces.append(s);
}

void WorldSector::removeObjectSurface(Object *object,int surface) {
	for(int i = 0; i < object_surfaces.size(); i++) {
		if(object_surfaces[i].object == object && object_surfaces[i].surface == surface) {
			object_surfaces.remove(i,1);
			return;
		}
	}
}

Object *WorldSector::getObjectSurface(int index,int &surface) const {
	surface = object_surfaces[index].surface;
	return object_surfaces[index].object;
}

void WorldSector::saveTraceWorldPortals() {
	saved_trace_portals.clear();
	for(int i = 0; i < trace_portals.size(); i++) saved_trace_portals.append(trace_portals[i]);
}

void WorldSector::restoreTraceWorldPortals() {
	trace_portals.clear();
	for(int i = 0; i < saved_trace_portals.size(); i++) trace_portals.append(saved_trace_portals[i]);
}

/* Non-recursive quicksort on the distances with a pending-range stack that
 * grows, so any number of portals sorts.
 */
void WorldSector::sortWorldPortals(const vec3 &point) {
	int count = portals.size();
	for(int i = 0; i < count; i++) {
		vec3 c = portals[i].portal->getWorldBoundSphere().getCenter();
		portals[i].distance = length2(c - point);
	}
	if(count < 2) return;
	Portal *data = portals.get();
	VectorStack<int,256> stack;
	stack.append(0);
	stack.append(count - 1);
	while(stack.size()) {
		int hi = stack[stack.size() - 1];
		int lo = stack[stack.size() - 2];
		stack.resize(stack.size() - 2);
		int i = lo;
		int j = hi;
		int p = (lo + hi) >> 1;
		for(;;) {
			while(data[i].distance < data[p].distance) i++;
			while(data[j].distance > data[p].distance) j--;
			if(i > j) break;
			if(i < j) {
				Portal t = data[i];
				data[i] = data[j];
				data[j] = t;
				if(p == i) p = j;
				else if(p == j) p = i;
			}
			i++;
			j--;
			if(i > j) break;
		}
		if(lo < j) {
			stack.append(lo);
			stack.append(j);
		}
		if(i < hi) {
			stack.append(i);
			stack.append(hi);
		}
	}
}

/******************************************************************************\
*
* Trace queries
*
\******************************************************************************/

/*
 */
int WorldSector::getTracePath(const BoundSphere &sphere,const WorldPortal *portal) const {
	for(int i = trace_portals.size() - 1; i > 0; i--) {
		const WorldPortal *p = trace_portals[i];
		if(p == portal) return 1;
		if(sphere.inside(p->getWorldBoundSphere()) == 0) return 0;
	}
	return 1;
}

int WorldSector::getTraceOutdoor(const BoundSphere &sphere,int depth) const {
	VectorStack<const WorldSector*,128> sectors;
	VectorStack<const WorldPortal*,128> visited;
	sectors.append(this);
	for(int i = 0; i < portals.size(); i++) {
		const WorldPortal *portal = portals[i].portal;
		if(sphere.inside(portal->getWorldBoundSphere()) == 0) continue;
		if(portal->getNumWorldSectors() == 1) return 1;
		visited.append(portal);
		for(int j = 0; j < portal->getNumWorldSectors(); j++) {
			const WorldSector *s = portal->getWorldSector(j);
			int found = 0;
			for(int k = 0; k < sectors.size() && found == 0; k++) found = (sectors[k] == s);
			if(found) continue;
			if(s->get_trace_outdoor(sphere,sectors,visited,depth - 1)) return 1;
		}
	}
	return 0;
}

int WorldSector::get_trace_outdoor(const BoundSphere &sphere,Vector<const WorldSector*> &sectors,Vector<const WorldPortal*> &visited,int depth) const {
	if(depth <= 0) return 0;
	sectors.append(this);
	for(int i = 0; i < portals.size(); i++) {
		const WorldPortal *portal = portals[i].portal;
		int found = 0;
		for(int k = 0; k < visited.size() && found == 0; k++) found = (visited[k] == portal);
		if(found) continue;
		if(sphere.inside(portal->getWorldBoundSphere()) == 0) continue;
		if(portal->getNumWorldSectors() == 1) return 1;
		visited.append(portal);
		for(int j = 0; j < portal->getNumWorldSectors(); j++) {
			const WorldSector *s = portal->getWorldSector(j);
			found = 0;
			for(int k = 0; k < sectors.size() && found == 0; k++) found = (sectors[k] == s);
			if(found) continue;
			if(s->get_trace_outdoor(sphere,sectors,visited,depth - 1)) return 1;
		}
	}
	return 0;
}

/******************************************************************************\
*
* Contents
*
\******************************************************************************/

/* Snapshots: the refreshed nodes edit the lists while this runs.
 */
void WorldSector::update_position() {
	
	VectorStack<Node*,128> old_nodes;
	for(int i = 0; i < nodes.size(); i++) old_nodes.append(nodes[i]);
	for(int i = 0; i < old_nodes.size(); i++) old_nodes[i]->update_position();
	
	VectorStack<WorldPortal*,128> old_portals;
	for(int i = 0; i < portals.size(); i++) old_portals.append(portals[i].portal);
	for(int i = 0; i < old_portals.size(); i++) old_portals[i]->update_position();
	
	VectorStack<Object*,128> objects;
	for(int i = 0; i < object_surfaces.size(); i++) {
		Object *object = object_surfaces[i].object;
		object->setWorldSector(nullptr,object_surfaces[i].surface);
		int found = 0;
		for(int j = 0; j < objects.size() && found == 0; j++) found = (objects[j] == object);
		if(found == 0) objects.append(object);
	}
	object_surfaces.clear();
	for(int i = 0; i < objects.size(); i++) objects[i]->update_position();
	
	World *world = engine.world;
	if(world == nullptr) return;
	VectorStack<Node*,128> found_nodes;
	world->getIntersection(bound_box,found_nodes);
	Set<Node*> refreshed;
	for(int i = 0; i < old_nodes.size(); i++) refreshed.append(old_nodes[i]);
	for(int i = 0; i < old_portals.size(); i++) refreshed.append(old_portals[i]);
	for(int i = 0; i < objects.size(); i++) refreshed.append(objects[i]);
	for(int i = 0; i < found_nodes.size(); i++) {
		Node *node = found_nodes[i];
		if(node->getType() == WORLD_SECTOR || node->getType() == WORLD_TRIGGER) continue;
		if(refreshed.find(node) != refreshed.end()) continue;
		node->update_position();
	}
}

/******************************************************************************\
*
* Node overrides
*
\******************************************************************************/

/*
 */
int WorldSector::isWorldBounds() const {
	return 1;
}

const BoundBox &WorldSector::getBoundBox() const {
	return bound_box;
}

const BoundSphere &WorldSector::getBoundSphere() const {
	return bound_sphere;
}

void WorldSector::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(0.0f,0.0f,1.0f,1.0f));
}

void WorldSector::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSolidBox(getWorldTransform(),size,vec4(0.0f,0.0f,1.0f,0.25f));
}

WorldSector *WorldSector::clone() const {
	return copy(new WorldSector(size));
}

WorldSector *WorldSector::copy(WorldSector *sector) const {
	Node::copy(sector);
	return sector;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int WorldSector::loadWorld(const Xml *xml) {
	const Xml *x = (xml->isChild("size") ? xml->getChild("size") : nullptr);
	if(x) {
		vec3 s = size;
		if(x->getFloatArrayData(&s.x,3)) size = s;
	}
	apply_size();
	return Node::loadWorld(xml);
}

int WorldSector::saveWorld(Xml *xml) const {
	if(fabsf(size.x - 1.0f) >= 1e-6f || fabsf(size.y - 1.0f) >= 1e-6f || fabsf(size.z - 1.0f) >= 1e-6f) {
		xml->addChild("size")->setFloatArrayData(&size.x,3);
	}
	return Node::saveWorld(xml);
}

int WorldSector::saveState(const Stream &stream) const {
	stream.writeFloatArray(&size.x,3);
	return Node::saveState(stream);
}

int WorldSector::restoreState(const Stream &stream) {
	vec3 s;
	if(stream.readFloatArray(&s.x,3) == 0) {
		Log::error("WorldSector::restoreState(): can't read size\n");
		return 0;
	}
	size = s;
	apply_size();
	return Node::restoreState(stream);
}
