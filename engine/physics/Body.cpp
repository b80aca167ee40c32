/* Body: bounds and velocities read by the scene graph.
 */

#include "physics/Body.h"
#include "objects/Object.h"

/*
 */
Body::Body(int type) : type(type), enabled(1), object(0) {
	bound_box.clear();
	bound_sphere.clear();
}

Body::~Body() {
	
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
BodyRigid::BodyRigid() : Body(BODY_RIGID), linear_velocity(vec3_zero), angular_velocity(vec3_zero), center_of_mass(vec3_zero) {
	
}

BodyRigid::~BodyRigid() {
	
}

vec3 BodyRigid::getWorldVelocity(const vec3 &point) const {
	vec3 r = point - center_of_mass;
	vec3 w = angular_velocity;
	return linear_velocity + vec3(w.y * r.z - w.z * r.y,w.z * r.x - w.x * r.z,w.x * r.y - w.y * r.x);
}
