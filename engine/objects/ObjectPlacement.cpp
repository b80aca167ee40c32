/* Object: world bounds of surfaces, queries, render records, sector
 * placement, object decals, the body and impostor links, transform changes
 * and the occlusion query.
 */

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/BoundFrustum.h"
#include "math/Geometry.h"
#include "math/Simd.h"
#include "mesh/MeshDynamic.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "physics/Physics.h"
#include "physics/bodies/Body.h"
#include "render/Render.h"
#include "render/renderer/RenderRenderer.h"
#include "world/World.h"
#include "world/nodes/WorldSector.h"

/******************************************************************************\
*
* Bounds and queries
*
\******************************************************************************/

/*
 */
const BoundBox &Object::getWorldBoundBox(int surface) const {
	if(is_surface(surface) == 0 || surface >= object_surfaces.size()) return getWorldBoundBox();
	return object_surfaces[surface].bound_box;
}

const BoundSphere &Object::getWorldBoundSphere(int surface) const {
	if(is_surface(surface) == 0 || surface >= object_surfaces.size()) return getWorldBoundSphere();
	return object_surfaces[surface].bound_sphere;
}

float Object::getDistance(const vec3 &camera,int surface) const {
	return getWorldBoundSphere(surface).distanceValid(camera);
}

/* Each form empties the list first and tests the object-space box of every
 * surface against a shape given in object space.
 */
int Object::getCollision(const BoundBox &box,Vector<int> &list) const {
	list.clear();
	for(int i = 0; i < getNumSurfaces(); i++) {
		if(box.inside(getBoundBox(i))) list.append(i);
	}
	return list.size() != 0;
}

int Object::getCollision(const BoundSphere &sphere,Vector<int> &list) const {
	list.clear();
	for(int i = 0; i < getNumSurfaces(); i++) {
		if(sphere.inside(getBoundBox(i))) list.append(i);
	}
	return list.size() != 0;
}

int Object::getCollision(const BoundFrustum &frustum,Vector<int> &list) const {
	list.clear();
	for(int i = 0; i < getNumSurfaces(); i++) {
		const BoundBox &bb = getBoundBox(i);
		if(bb.isValid() && frustum.inside(bb.getMin(),bb.getMax())) list.append(i);
	}
	return list.size() != 0;
}

/* The slabs of the box clip the segment's parameter range 0..1; the box's
 * own ray test would also take boxes beyond the end point.
 */
static int segment_inside(const BoundBox &box,const vec3 &p0,const vec3 &p1) {
	if(box.isValid() == 0) return 0;
	const float start[3] = { p0.x, p0.y, p0.z };
	const float delta[3] = { p1.x - p0.x, p1.y - p0.y, p1.z - p0.z };
	const float min[3] = { box.getMin().x, box.getMin().y, box.getMin().z };
	const float max[3] = { box.getMax().x, box.getMax().y, box.getMax().z };
	float t0 = 0.0f;
	float t1 = 1.0f;
	for(int i = 0; i < 3; i++) {
		if(delta[i] == 0.0f) {
			if(start[i] < min[i] || start[i] > max[i]) return 0;
			continue;
		}
		float a = (min[i] - start[i]) / delta[i];
		float b = (max[i] - start[i]) / delta[i];
		if(a > b) {
			float t = a;
			a = b;
			b = t;
		}
		if(a > t0) t0 = a;
		if(b < t1) t1 = b;
		if(t0 > t1) return 0;
	}
	return 1;
}

int Object::getCollision(const vec3 &p0,const vec3 &p1,Vector<int> &list) const {
	list.clear();
	for(int i = 0; i < getNumSurfaces(); i++) {
		if(segment_inside(getBoundBox(i),p0,p1)) list.append(i);
	}
	return list.size() != 0;
}

/* The meshes keep triangle planes as long as the triangle is large, or
 * scaled up when very short; a hit is reported with a unit normal.
 */
int Object::unit_plane(vec4 &plane) {
	vec3 n(plane.x,plane.y,plane.z);
	vec3 normal;
	if(unitVector(normal,n) == 0) return 0;
	// the length along the unit normal, without squaring a short one
	float length = dot(normal,n);
	if(!(length > 0.0f)) return 0;
	plane = vec4(normal,plane.w / length);
	return 1;
}

/******************************************************************************\
*
* Render records
*
\******************************************************************************/

/*
 */
/* A class that never ran update_surfaces gets its records on first need,
 * all at once, so that records handed out before stay where they are.
 */
void Object::ensure_surfaces() {
	int num = getNumSurfaces();
	if(num > MAX_SURFACES) num = MAX_SURFACES;
	if(surfaces.size() < num) {
		int old = surfaces.size();
		surfaces.resize(num);
		for(int i = old; i < num; i++) surfaces[i].reset();
	}
	if(object_surfaces.size() < num) {
		int old = object_surfaces.size();
		object_surfaces.resize(num);
		for(int i = old; i < num; i++) {
			object_surfaces[i] = ObjectSurface(this,i);
			object_surfaces[i].updatePosition();
		}
	}
}

ObjectSurface *Object::getObjectSurface(int surface) {
	if(surface < 0) return nullptr;
	if(surface >= object_surfaces.size()) {
		ensure_surfaces();
		if(surface >= object_surfaces.size()) return nullptr;
	}
	ObjectSurface *s = &object_surfaces[surface];
	s->update();
	return s;
}

void Object::setObjectSurfaceFrame(int frame,int surface) {
	if(surface < 0 || surface >= object_surfaces.size()) return;
	object_surfaces[surface].frame = frame;
}

int Object::getObjectSurfaceFrame(int surface) const {
	if(surface < 0 || surface >= object_surfaces.size()) return -1;
	return object_surfaces[surface].frame;
}

/******************************************************************************\
*
* Sectors
*
\******************************************************************************/

/*
 */
void Object::update_position() {
	update_world_sector_bound();
}

void Object::update_world_sector_bound() {
	update_world_sector(0);
}

void Object::update_world_sector_center() {
	update_world_sector(1);
}

/* A surface is inside a sector when every corner of its box is, or, for
 * placement by centre, the centre of its world sphere.
 */
int Object::inside_sector(const WorldSector *s,int surface,int center) const {
	if(center) return s->inside(getWorldBoundSphere(surface).getCenter());
	if(isWorldBounds()) return s->inside(getBoundBox(surface));
	return s->inside(getBoundBox(surface),getWorldTransform());
}

/* The object goes to a sector that holds it whole; otherwise each surface
 * goes to a sector that holds it whole. A holder keeps its object or surface
 * against a candidate that lies within it.
 */
void Object::update_world_sector(int center) {
	
	for(int i = 0; i < object_surfaces.size(); i++) object_surfaces[i].updatePosition();
	
	if(center) update_world_trigger_center();
	else update_world_trigger_bound();
	
	World *world = engine.world;
	if(world == nullptr) return;
	
	VectorStack<Node*,128> found;
	world->getIntersection(getWorldBoundBox(),Node::WORLD_SECTOR,found);
	VectorStack<WorldSector*,128> candidates;
	for(int i = 0; i < found.size(); i++) {
		// the type number alone does not make a sector
		WorldSector *s = dynamic_cast<WorldSector*>(found[i]);
		if(s && static_cast<Node*>(s) != static_cast<Node*>(this)) candidates.append(s);
	}
	if(sector) {
		int listed = 0;
		for(int i = 0; i < candidates.size() && listed == 0; i++) listed = (candidates[i] == sector);
		if(listed == 0) candidates.append(sector);
	}
	
	// the object as a whole
	for(int i = 0; i < candidates.size(); i++) {
		WorldSector *s = candidates[i];
		int inside;
		if(center) inside = s->inside(getWorldBoundSphere().getCenter());
		else if(isWorldBounds()) inside = s->inside(getBoundBox());
		else inside = s->inside(getBoundBox(),getWorldTransform());
		if(inside) {
			if(sector && sector->inside(s->getBoundBox())) continue;
			if(sector) sector->removeNode(this);
			sector = s;
			s->addNode(this);
		} else if(s == sector) {
			s->removeNode(this);
			sector = nullptr;
		}
	}
	
	int num_surfaces = surfaces.size();
	if(sector) {
		for(int i = 0; i < num_surfaces; i++) {
			WorldSector *s = surfaces[i].sector;
			if(s == nullptr) continue;
			surfaces[i].sector = nullptr;
			s->removeObjectSurface(this,i);
		}
		return;
	}
	
	// surface by surface
	VectorStack<int,128> list;
	for(int i = 0; i < candidates.size(); i++) {
		WorldSector *s = candidates[i];
		BoundBox box(s->getWorldBoundBox());
		if(isWorldBounds() == 0) box.setTransform(s->getWorldBoundSphere(),getIWorldTransform());
		getCollision(box,list);
		for(int j = 0; j < list.size(); j++) {
			int surface = list[j];
			if(surface < 0 || surface >= num_surfaces) continue;
			if(inside_sector(s,surface,center) == 0) continue;
			WorldSector *current = surfaces[surface].sector;
			if(current && current->inside(s->getBoundBox())) continue;
			if(current) current->removeObjectSurface(this,surface);
			surfaces[surface].sector = s;
			s->addObjectSurface(this,surface);
		}
	}
	for(int i = 0; i < num_surfaces; i++) {
		WorldSector *s = surfaces[i].sector;
		if(s == nullptr || inside_sector(s,i,center)) continue;
		surfaces[i].sector = nullptr;
		s->removeObjectSurface(this,i);
	}
}

/******************************************************************************\
*
* Object decals
*
\******************************************************************************/

/*
 */
void Object::lock_decals() const {
	int expected = 0;
	while(object_decal_lock.compare_exchange_weak(expected,1,std::memory_order_acquire) == 0) expected = 0;
}

void Object::unlock_decals() const {
	int expected = 1;
	object_decal_lock.compare_exchange_strong(expected,0,std::memory_order_release);
}

void Object::addObjectDecal(ObjectDecal *decal,int surface) {
	if(is_surface(surface) == 0) ensure_surfaces();
	if(is_surface(surface) == 0) return;
	lock_decals();
	surfaces[surface].object_decals.append(decal);
	unlock_decals();
}

void Object::removeObjectDecal(ObjectDecal *decal,int surface) {
	if(is_surface(surface) == 0) return;
	lock_decals();
	Vector<ObjectDecal*> &decals = surfaces[surface].object_decals;
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i] != decal) continue;
		decals.remove(i,1);
		break;
	}
	unlock_decals();
}

int Object::getNumObjectDecals(int surface) const {
	if(is_surface(surface) == 0) return 0;
	return surfaces[surface].object_decals.size();
}

ObjectDecal *Object::getObjectDecal(int num,int surface) const {
	if(is_surface(surface) == 0) return nullptr;
	const Vector<ObjectDecal*> &decals = surfaces[surface].object_decals;
	if(num < 0 || num >= decals.size()) return nullptr;
	ObjectDecal *decal = decals[num];
	decal->update();
	return decal;
}

void Object::updateObjectDecals() {
	for(int i = 0; i < surfaces.size(); i++) {
		const Vector<ObjectDecal*> &decals = surfaces[i].object_decals;
		for(int j = 0; j < decals.size(); j++) decals[j]->setUpdate(1);
	}
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

/* Each side lets go of the other only while the other still names it, which
 * ends the calls back and forth between Object::setBody and Body::setObject.
 */
void Object::setBody(Body *b,int link) {
	if(body == b) return;
	Body *previous = body;
	body = nullptr;
	if(previous && previous->getObject() == this) previous->setObject(nullptr,1);
	body = b;
	if(b) b->setObject(this,link);
	update_world_position();
}

BodyRigid *Object::getBodyRigid() const {
	if(body && body->getType() == Body::BODY_RIGID) return static_cast<BodyRigid*>(body);
	return nullptr;
}

void Object::updateBodyEnabled() {
	if(body) body->updateEnabled();
}

// a body whose transform the physics is writing back this step
int Object::isBodyFlush() const {
	if(engine.physics == nullptr || engine.physics->isFlush() == 0) return 0;
	return body != nullptr;
}

const BoundSphere *Object::getBodyBoundSphere() const {
	return (body) ? &body->getWorldBoundSphere() : nullptr;
}

const BoundBox *Object::getBodyBoundBox() const {
	return (body) ? &body->getWorldBoundBox() : nullptr;
}

vec3 Object::getBodyLinearVelocity() const {
	const BodyRigid *rigid = getBodyRigid();
	return (rigid) ? rigid->getLinearVelocity() : vec3_zero;
}

vec3 Object::getBodyAngularVelocity() const {
	const BodyRigid *rigid = getBodyRigid();
	return (rigid) ? rigid->getAngularVelocity() : vec3_zero;
}

vec3 Object::getBodyWorldVelocity(const vec3 &point) const {
	const BodyRigid *rigid = getBodyRigid();
	return (rigid) ? rigid->getWorldVelocity(point) : vec3_zero;
}

/* Without its body for the moment, the node's move is not pushed back.
 */
void Object::flushBodyTransform() {
	if(body == nullptr) return;
	Body *b = body;
	body = nullptr;
	setWorldTransform(b->getTransform());
	body = b;
}

void Object::setObjectImpostor(ObjectImpostor *i) {
	if(impostor == i) return;
	delete impostor;
	impostor = i;
}

/* The body follows the node, the impostor picture is redrawn and the decals
 * redo their transforms.
 */
void Object::update_transform() {
	if(body) body->setTransform(getWorldTransform());
	// no direction matches a zero one: the picture and its world-space quad
	// are taken again
	if(impostor) impostor->setDirection(vec3(0.0f,0.0f,0.0f));
	updateObjectDecals();
	Node::update_transform();
}

/******************************************************************************\
*
* Occlusion query
*
\******************************************************************************/

/*
 */
void Object::get_query_geometry(const mat4 &modelview,vec3 *points,unsigned short *indices) const {
	getBoundBox().getPoints(points,8);
	mat4 m = modelview;
	if(isWorldBounds() == 0) mul(m,modelview,getWorldTransform());
	Simd::mulMat4Vec3(points,sizeof(vec3),m,points,sizeof(vec3),8);
	static const unsigned short faces[6][4] = {
		{ 0, 1, 3, 2 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 1, 3, 7, 5 }, { 3, 2, 6, 7 }, { 2, 0, 4, 6 },
	};
	for(int i = 0; i < 6; i++) {
		const unsigned short *f = faces[i];
		unsigned short *d = indices + i * 6;
		d[0] = f[0]; d[1] = f[1]; d[2] = f[2];
		d[3] = f[2]; d[4] = f[3]; d[5] = f[0];
	}
}

int Object::renderQuery() {
	Render *render = engine.render;
	MeshDynamic *mesh = (render) ? render->getQueryMesh() : nullptr;
	if(mesh == nullptr) return 1;
	RenderRenderer *renderer = render->getRenderer();
	mat4 modelview = (renderer) ? renderer->getModelview() : mat4();
	vec3 points[8];
	unsigned short indices[36];
	get_query_geometry(modelview,points,indices);
	mesh->clearVertex();
	mesh->clearIndices();
	for(int i = 0; i < 8; i++) mesh->addVertexFloat3(0,points[i].x,points[i].y,points[i].z);
	mesh->addIndicesArray(indices,36);
	render->addTriangles(mesh->render(1));
	render->addDips(1);
	return 1;
}
