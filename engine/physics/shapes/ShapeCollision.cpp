/* Free-shape queries: a shape placed by hand finds its contacts with the
 * bodies and static objects around it. Static objects are met in their own
 * space: the shape moves there once per object, not every triangle to it,
 * and is put back exactly afterwards.
 */

#include "physics/shapes/Shape.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/joints/Joint.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "world/World.h"

/*
 */
int Shape::object_compare(const Object *a,const Object *b) {
	return (a->getID() < b->getID());
}

/*
 */
int Shape::getCollision(Vector<Contact> &contacts,float ifps) {
	return getCollision(nullptr,contacts,ifps);
}

int Shape::getCollision(Object *exclude,Vector<Contact> &contacts,float ifps) {
	contacts.clear();
	if(isEnabled() == 0 || engine.world == nullptr) return 0;
	
	// the objects in node-id order, whatever order the spatial tree keeps
	VectorStack<Object*,1024> objects;
	if(engine.world->getIntersection(bound_box,objects) == 0 || objects.size() == 0) return 0;
	if(objects.size() > 1) quick_sort(objects.get(),objects.size(),object_compare);
	
	vec3 old_velocity = velocity;
	mat4 old_transform = transform;
	int old_identity = identity;
	
	VectorStack<int,1024> surfaces;
	for(int i = 0; i < objects.size(); i++) {
		Object *object = objects[i];
		if(object == exclude) continue;
		Body *other = object->getBody();
		if(other) {
			get_collision(object,other,contacts,ifps);
			continue;
		}
		
		// static geometry, met in the object's space unless it is scaled
		int moved = Collider::isObjectSpace(object);
		if(moved) {
			const mat4 &itransform = object->getIWorldTransform();
			setTransform(itransform * old_transform);
			setVelocity(mat3(itransform) * old_velocity,ifps);
		}
		surfaces.clear();
		if(moved == 0 && object->isWorldBounds() == 0) object->getCollision(object->getIWorldTransform() * bound_box,surfaces);
		else object->getCollision(bound_box,surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int surface = surfaces[j];
			if(object->isEnabled(surface) == 0 || object->getCollision(surface) == 0) continue;
			if((object->getCollisionMask(surface) & collision_mask) == 0) continue;
			ObjectSurface *record = object->getObjectSurface(surface);
			if(record == nullptr || record->material == nullptr || record->property == nullptr) continue;
			if(record->property->getCollision() == 0) continue;
			Collider::shapeObject(this,object,surface,contacts,ifps);
		}
		if(moved) {
			if(old_identity) setTransform(old_transform.getColumn3(3));
			else setTransform(old_transform);
			setVelocity(old_velocity,ifps);
		}
	}
	
	if(contacts.size() > 1) quick_sort(contacts.get(),contacts.size(),contact_compare);
	return (contacts.size() > 0);
}

/*
 */
void Shape::get_collision(Object *object,Body *other,Vector<Contact> &contacts,float ifps) {
	if(other == body || other->isEnabled() == 0) return;
	
	// joined to this shape's body by a joint that keeps them from colliding
	if(body && body->getNumJoints() && other->getNumJoints()) {
		for(int i = 0; i < other->getNumJoints(); i++) {
			Joint *joint = other->getJoint(i);
			if(joint == nullptr || joint->isEnabled() == 0 || joint->getCollision() || joint->isBroken()) continue;
			Body *b0 = joint->getBody0();
			Body *b1 = joint->getBody1();
			if((b0 == other && b1 == body) || (b0 == body && b1 == other)) return;
		}
	}
	
	for(int i = 0; i < other->getNumShapes(); i++) {
		Shape *shape = other->getShape(i);
		if(shape == nullptr || shape->isEnabled() == 0) continue;
		if((shape->getCollisionMask() & collision_mask) == 0) continue;
		if(bound_box.inside(shape->getBoundBox()) == 0) continue;
		Collider::shapeShape(this,object,shape,contacts,ifps);
	}
	for(int i = 0; i < other->getNumChilds(); i++) {
		Body *child = other->getChild(i);
		if(child && bound_box.inside(child->getWorldBoundBox())) get_collision(object,child,contacts,ifps);
	}
}
