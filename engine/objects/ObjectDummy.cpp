/* ObjectDummy: bounds from its body, copies and the creator of type 22.
 */

#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"

/*
 */
static FactoryCreator<Node,ObjectDummy> object_dummy_creator(Node::OBJECT_DUMMY);

/*
 */
ObjectDummy::ObjectDummy() : Object(OBJECT_DUMMY) {
	bound_box.set(vec3_zero,vec3_zero);
	bound_sphere.clear();
}

ObjectDummy::~ObjectDummy() {
	
}

// Constant, since the body's boxes and spheres used below are already in world space.
int ObjectDummy::isWorldBounds() const {
	return 1;
}

const BoundBox &ObjectDummy::getBoundBox() const {
	// Looked up on every call, so the bounds follow a body being set or removed with nothing
	// cached here.
	Body *body = getBody();
	return (body) ? body->getWorldBoundBox() : bound_box;
}

const BoundSphere &ObjectDummy::getBoundSphere() const {
	Body *body = getBody();
	return (body) ? body->getWorldBoundSphere() : bound_sphere;
}

Node *ObjectDummy::clone() const {
	return copy(new ObjectDummy());
}

ObjectDummy *ObjectDummy::copy(ObjectDummy *target) const {
	// The two bound members are not copied: they keep their constructor values in every dummy.
	Object::copy(target);
	return target;
}

int ObjectDummy::getNumSurfaces() const {
	// No surface index is valid, so the per-surface queries below ignore their argument.
	return 0;
}

const char *ObjectDummy::getSurfaceName(int surface) const {
	return nullptr;
}

int ObjectDummy::getNumTriangles(int surface) const {
	return 0;
}

const BoundBox &ObjectDummy::getBoundBox(int surface) const {
	// Stays the point box even with a body, unlike the overload without a surface.
	return bound_box;
}

const BoundSphere &ObjectDummy::getBoundSphere(int surface) const {
	return bound_sphere;
}
