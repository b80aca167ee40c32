/* Body: bounds, velocities and the shape list.
 */

#include "physics/Body.h"
#include "physics/Shape.h"
#include "objects/Object.h"

/*
 */
Body::Body(int type) : type(type), enabled(1), enabled_flag(1), object(0) {
	bound_box.clear();
	bound_sphere.clear();
}

/* The shapes go with the body; each is let go first, so that its
 * destructor does not come back here.
 */
Body::~Body() {
	while(shapes.size()) {
		Shape *shape = shapes[shapes.size() - 1].shape;
		shapes.remove(shapes.size() - 1,1);
		shape->setBody(0);
		delete shape;
	}
}

void Body::setWorldBounds(const BoundBox &box,const BoundSphere &sphere) {
	bound_box = box;
	bound_sphere = sphere;
}

void Body::updateEnabled() {
	enabled = (object) ? object->isEnabled() : 1;
}

/*
 */
void Body::setTransform(const mat4 &t) {
	transform = t;
	for(int i = 0; i < shapes.size(); i++) {
		shapes[i].shape->setTransform(transform * shapes[i].transform);
	}
	updateShapes();
}

/*
 */
int Body::findShape(const Shape *shape) const {
	for(int i = 0; i < shapes.size(); i++) {
		if(shapes[i].shape == shape) return i;
	}
	return -1;
}

void Body::addShape(Shape *shape) {
	addShape(shape,mat4_identity);
}

void Body::addShape(Shape *shape,const mat4 &t) {
	if(shape == 0 || findShape(shape) != -1) return;
	BodyShape s;
	s.shape = shape;
	s.transform = t;
	shapes.append(s);
	shape->setBody(this);
	shape->setTransform(transform * t);
	updateShapes();
}

void Body::removeShape(Shape *shape) {
	int num = findShape(shape);
	if(num == -1) return;
	shapes.remove(num,1);
	shape->setBody(0);
	updateShapes();
}

void Body::updateShapes() {
	bound_box.clear();
	bound_sphere.clear();
	for(int i = 0; i < shapes.size(); i++) {
		bound_box.expand(shapes[i].shape->getBoundBox());
	}
	if(bound_box.isValid()) bound_sphere.set(bound_box);
}

/*
 */
BodyRigid::BodyRigid() : Body(BODY_RIGID), linear_velocity(vec3_zero), angular_velocity(vec3_zero), center_of_mass(vec3_zero) {
	
}

BodyRigid::~BodyRigid() {
	
}

vec3 BodyRigid::getWorldVelocity(const vec3 &point) const {
	vec3 r = point - center_of_mass;
	vec3 w = angular_velocity;
	return linear_velocity + vec3(w.y * r.z - w.z * r.y,w.z * r.x - w.x * r.z,w.x * r.y - w.y * r.x);
}
