/* Object: the body it carries.
 */

#include "engine/Engine.h"
#include "math/BoundFrustum.h"
#include "objects/Object.h"
#include "objects/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "objects/ObjectSurface.h"
#include "physics/Body.h"

/*
 */
Object::Object(int type) : Node(type), body(0), render_distance(0.0f), impostor(0) {
	
}

Object::~Object() {
	delete body;
	delete impostor;
	// each decal takes itself out of the list
	while(decals.size()) delete decals[decals.size() - 1];
	for(int i = 0; i < surface_records.size(); i++) delete surface_records[i];
}

void Object::setBody(Body *b) {
	if(body == b) return;
	delete body;
	body = b;
	if(body) body->setObject(this);
	update_world_position();
}

BodyRigid *Object::getBodyRigid() const {
	if(body && body->getType() == Body::BODY_RIGID) return static_cast<BodyRigid*>(body);
	return 0;
}

/* By default every surface is a candidate; classes with surface bounds
 * narrow the list.
 */
int Object::getCollision(const vec3 &p0,const vec3 &p1,Vector<int> &surfaces) const {
	surfaces.clear();
	for(int i = 0; i < getNumSurfaces(); i++) surfaces.append(i);
	return surfaces.size() != 0;
}

/* Classes with surface bounds narrow the list; the base lists every surface
 * whose world bounds meet the frustum brought back into world space.
 */
int Object::getCollision(const BoundFrustum &frustum,Vector<int> &surfaces) const {
	surfaces.clear();
	BoundFrustum world(frustum);
	if(isWorldBounds() == 0) world.setTransform(getWorldTransform());
	for(int i = 0; i < getNumSurfaces(); i++) {
		if(world.inside(getWorldBoundBox(i).getMin(),getWorldBoundBox(i).getMax())) surfaces.append(i);
	}
	return surfaces.size() != 0;
}

float Object::getDistance(const vec3 &camera,int surface) const {
	return getWorldBoundSphere(surface).distanceValid(camera);
}

/*
 */
ObjectSurface *Object::getObjectSurface(int surface) {
	if(surface < 0 || surface >= getNumSurfaces()) return 0;
	while(surface_records.size() <= surface) surface_records.append(new ObjectSurface(this,surface_records.size()));
	ObjectSurface *s = surface_records[surface];
	if(s->frame == engine.frame) return s;
	s->frame = engine.frame;
	// a surface with its own material copy keeps it
	Material *material = getMaterial(surface);
	if(s->hasMaterialInherit() == 0 && s->material != material) {
		s->material = material;
		s->setShader(0);
	}
	s->property = getProperty(surface);
	s->resource = getResource(surface);
	s->create = (unsigned char)(hasCreate() != 0);
	s->transform = getWorldTransform();
	s->bound_box = getWorldBoundBox(surface);
	s->bound_sphere = getWorldBoundSphere(surface);
	return s;
}

/*
 */
int Object::getNumObjectDecals(int surface) const {
	int num = 0;
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i]->getSurface() == surface) num++;
	}
	return num;
}

ObjectDecal *Object::getObjectDecal(int num,int surface) const {
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i]->getSurface() != surface) continue;
		if(num-- == 0) return decals[i];
	}
	return 0;
}

void Object::removeObjectDecal(ObjectDecal *decal) {
	for(int i = 0; i < decals.size(); i++) {
		if(decals[i] != decal) continue;
		decals.remove(i,1);
		return;
	}
}

/*
 */
void Object::setObjectImpostor(ObjectImpostor *i) {
	if(impostor == i) return;
	delete impostor;
	impostor = i;
}
