/* Object: the body it carries.
 */

#include "objects/Object.h"
#include "physics/Body.h"

/*
 */
Object::Object(int type) : Node(type), body(0) {
	
}

Object::~Object() {
	delete body;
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
