/* Body: kinds, creation, the object link, transforms, shapes, joints,
 * events, segment tests, debug drawing, flush and copying.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/shapes/Shape.h"
#include "render/renderer/Visualizer.h"
#include "script/Interpreter.h"
#include "world/editor/Editor.h"
#include "world/World.h"

/*
 */
static const char *body_type_names[Body::NUM_BODIES] = {
	"BodyDummy",
	"BodyRigid",
	"BodyRagDoll",
	"BodyFracture",
	"BodyCloth",
	"BodyWater",
};

static FactoryCreator<Body,BodyDummy> body_dummy_creator(Body::BODY_DUMMY);
static FactoryCreator<Body,BodyRigid> body_rigid_creator(Body::BODY_RIGID);

/*
 */
Body::Body(int type) : Instance<Body>(this), object(nullptr), type((signed char)type), enabled(1), frozen(0), physical_mask(-1), stamp(-1), island(-1), parent(nullptr),
	frozen_callback(nullptr), position_callback(nullptr), contact_callback(nullptr) {
	transform.setIdentity();
	bound_box.clear();
	bound_sphere.clear();
}

Body::~Body() {
	// script values that refer to the body read as null from now on; its
	// object deletes it behind the scripts' backs
	Interpreter::removeExternObject(this);
	// queued script contacts that name this body are never followed
	PhysicsBodyContactCallback::removeBody(this);
	if(engine.physics) {
		engine.physics->remove_body(this);
		if(frozen_callback) engine.physics->remove_callback(frozen_callback);
		if(position_callback) engine.physics->remove_callback(position_callback);
		if(contact_callback) engine.physics->remove_callback(contact_callback);
	}
	if(object && object->getBody() == this) object->setBody(nullptr,1);
	object = nullptr;
	// each shape and joint is let go first, so that its destructor does
	// not come back here
	while(shapes.size()) {
		Shape *shape = shapes[shapes.size() - 1].shape;
		shapes.remove(shapes.size() - 1,1);
		shape->setBody(nullptr);
		delete shape;
	}
	while(joints.size()) {
		Joint *joint = joints[joints.size() - 1].joint;
		joints.remove(joints.size() - 1,1);
		delete joint;
	}
	delete frozen_callback;
	delete position_callback;
	delete contact_callback;
	frozen_callback = nullptr;
	position_callback = nullptr;
	contact_callback = nullptr;
}

/*
 */
Body *Body::createBody(int type) {
	if(type < 0 || type >= NUM_BODIES || creators[type] == nullptr) {
		Log::error("Body::createBody(): unknown body type %d\n",type);
		return nullptr;
	}
	return creators[type]->create();
}

Body *Body::createBody(const char *name) {
	for(int i = 0; name && i < NUM_BODIES; i++) {
		if(strcmp(name,body_type_names[i]) == 0) return createBody(i);
	}
	Log::error("Body::createBody(): unknown body type name \"%s\"\n",name ? name : "");
	return nullptr;
}

const char *Body::getTypeName(int type) {
	if(type < 0 || type >= NUM_BODIES) return "Unknown";
	return body_type_names[type];
}

const char *Body::getTypeName() const {
	return getTypeName(type);
}

int Body::isBody(const Body *body) {
	return is_instance(body);
}

Body *Body::getBody(int id) {
	Body *body = get_instance(id);
	if(body == nullptr) Log::error("Body::getBody(): can't find %d body id\n",id);
	return body;
}

void Body::clearID() {
	clear_id();
}

int Body::savePointer(const Stream &stream,const Body *body) {
	if(body && isBody(body)) {
		stream.writeUChar(1);
		stream.writeInt(body->getID());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

Body *Body::restorePointer(const Stream &stream) {
	if(stream.readUChar() == 0) return nullptr;
	return getBody(stream.readInt());
}

/******************************************************************************\
*
* Object, transforms, flags
*
\******************************************************************************/

/* Each side lets go of the other only while the other still names it, which
 * ends the calls back and forth between Body::setObject and Object::setBody.
 */
void Body::setObject(Object *o,int link) {
	if(link == 0) {
		object = o;
		return;
	}
	if(object == o) return;
	Object *previous = object;
	object = o;
	if(previous && previous->getBody() == this) previous->setBody(nullptr,1);
	if(o) o->setBody(this,1);
	update_object();
	if(object) {
		updateEnabled();
		setTransform(object->getWorldTransform());
	}
}

void Body::flushTransform() {
	if(object) object->flushBodyTransform();
}

/* Without an engine world (the physics used on its own, as in the tools)
 * bodies take transforms; an engine world must be loaded.
 */
int Body::transforms_allowed() {
	if(engine.physics && engine.physics->isFlush()) return 0;
	if(engine.world && engine.world->isLoaded() == 0) return 0;
	return 1;
}

void Body::set_transform(const mat4 &m,int mode) {
	if(transforms_allowed() == 0) return;
	transform = m;
	update_transform(mode);
}

void Body::setTransform(const mat4 &m) {
	set_transform(m,0);
}

void Body::setPreserveTransform(const mat4 &m) {
	set_transform(m,1);
}

void Body::setVelocityTransform(const mat4 &m) {
	set_transform(m,2);
}

/* A body without shapes keeps the bounds a compound kind gave it.
 */
void Body::update_transform(int mode) {
	if(shapes.size()) {
		for(int i = 0; i < shapes.size(); i++) {
			shapes[i].shape->setTransform(transform * shapes[i].transform);
		}
		update_bounds();
	}
	runPositionCallback();
}

void Body::update_bounds() {
	bound_box.clear();
	bound_sphere.clear();
	for(int i = 0; i < shapes.size(); i++) {
		bound_box.expand(shapes[i].shape->getBoundBox());
	}
	if(bound_box.isValid()) bound_sphere.set(bound_box);
}

void Body::setWorldBounds(const BoundBox &box,const BoundSphere &sphere) {
	bound_box = box;
	bound_sphere = sphere;
}

/* The object takes the pose with the flush flag up, so that it does not
 * come back as a placement of the body.
 */
void Body::write_object_transform(const mat4 &m) {
	if(object == nullptr) return;
	if(engine.physics) {
		int flag = engine.physics->isFlush();
		engine.physics->setFlush(1);
		object->setWorldTransform(m);
		engine.physics->setFlush(flag);
	} else {
		mat4 t = transform;
		transform = m;
		object->flushBodyTransform();
		transform = t;
	}
}

void Body::flush(float time) {
	write_object_transform(transform);
}

void Body::setName(const char *n) {
	name = (n) ? n : "";
}

void Body::setFrozen(int f) {
	f = (f != 0);
	if(f == frozen) return;
	runFrozenCallback();
	frozen = (unsigned char)f;
}

void Body::setEnabled(int enable) {
	enabled = (enable != 0);
	update_enabled();
}

void Body::updateEnabled() {
	update_enabled();
}

int Body::isEnabled() const {
	if(enabled == 0) return 0;
	return (object == nullptr || object->isEnabled());
}

/******************************************************************************\
*
* Shapes
*
\******************************************************************************/

int Body::find_shape(const Shape *shape) const {
	for(int i = 0; i < shapes.size(); i++) {
		if(shapes[i].shape == shape) return i;
	}
	return -1;
}

int Body::findShape(const char *n) const {
	if(n == nullptr) return -1;
	for(int i = 0; i < shapes.size(); i++) {
		if(strcmp(shapes[i].shape->getName(),n) == 0) return i;
	}
	return -1;
}

Shape *Body::getShape(int num) const {
	if(num < 0 || num >= shapes.size()) return nullptr;
	return shapes[num].shape;
}

const mat4 &Body::getShapeTransform(int num) const {
	if(num < 0 || num >= shapes.size()) return mat4_identity;
	return shapes[num].transform;
}

void Body::setShapeTransform(int num,const mat4 &t) {
	if(num < 0 || num >= shapes.size()) return;
	shapes[num].transform = t;
	shapes[num].shape->setTransform(transform * t);
	update_shapes();
	update_bounds();
}

void Body::addShape(Shape *shape) {
	addShape(shape,mat4_identity);
}

/* A shape of another body leaves it first (Shape::setBody), then comes back
 * here with the entry already listed.
 */
void Body::addShape(Shape *shape,const mat4 &t) {
	if(shape == nullptr || find_shape(shape) != -1) return;
	BShape s;
	s.shape = shape;
	s.transform = t;
	shapes.append(s);
	shape->setBody(this);
	shape->setTransform(transform * t);
	update_shapes();
	update_bounds();
}

void Body::removeShape(Shape *shape) {
	int num = find_shape(shape);
	if(num == -1) return;
	shapes.remove(num,1);
	if(shape->getBody() == this) shape->setBody(nullptr);
	update_shapes();
	update_bounds();
}

void Body::updateShapes() {
	update_bounds();
	update_shapes();
}

/******************************************************************************\
*
* Joints
*
\******************************************************************************/

int Body::find_joint(const Joint *joint) const {
	for(int i = 0; i < joints.size(); i++) {
		if(joints[i].joint == joint) return i;
	}
	return -1;
}

Joint *Body::getJoint(int num) const {
	if(num < 0 || num >= joints.size()) return nullptr;
	return joints[num].joint;
}

int Body::findJoint(const char *n) const {
	if(n == nullptr) return -1;
	for(int i = 0; i < joints.size(); i++) {
		if(strcmp(joints[i].joint->getName(),n) == 0) return i;
	}
	return -1;
}

void Body::addJoint(Joint *joint) {
	if(joint == nullptr || find_joint(joint) != -1) return;
	BJoint j;
	j.joint = joint;
	joints.append(j);
	if(joint->getBody0()) joint->setBody1(this);
	else joint->setBody0(this);
	update_joints();
}

void Body::removeJoint(Joint *joint) {
	int num = find_joint(joint);
	if(num == -1) return;
	joints.remove(num,1);
	if(joint->getBody0() == this) joint->setBody0(nullptr);
	else if(joint->getBody1() == this) joint->setBody1(nullptr);
	update_joints();
}

/******************************************************************************\
*
* Events
*
\******************************************************************************/

/* A replaced event object leaves the queue before it is deleted.
 */
template <class Type> static void replace_callback(Type *&slot,Type *callback) {
	if(slot == callback) return;
	if(slot) {
		if(engine.physics) engine.physics->remove_callback(slot);
		delete slot;
	}
	slot = callback;
}

void Body::setFrozenCallback(BodyFrozenCallbackBase *callback) {
	replace_callback(frozen_callback,callback);
}

void Body::setPositionCallback(BodyPositionCallbackBase *callback) {
	replace_callback(position_callback,callback);
}

void Body::setContactCallback(BodyContactCallbackBase *callback) {
	replace_callback(contact_callback,callback);
}

void Body::runFrozenCallback() {
	if(frozen_callback && engine.physics) engine.physics->add_body_frozen_callback(frozen_callback,this);
}

void Body::runPositionCallback() {
	if(position_callback && engine.physics) engine.physics->add_body_position_callback(position_callback,this);
}

void Body::runContactCallback(int contact) {
	runContactCallback(this,contact);
}

void Body::runContactCallback(Body *body,int contact) {
	if(engine.physics == nullptr) return;
	for(Body *b = this; b; b = b->parent) {
		if(b->contact_callback) engine.physics->add_body_contact_callback(b->contact_callback,body,contact);
		// a parent chain that loops back ends at its start
		if(b->parent == this) break;
	}
}

/******************************************************************************\
*
* Segment tests
*
\******************************************************************************/

Shape *Body::getIntersection(const vec3 &p0,const vec3 &p1,int mask) {
	for(int i = 0; i < shapes.size(); i++) {
		Shape *shape = shapes[i].shape;
		if(shape->isEnabled() == 0 || (shape->getIntersectionMask() & mask) == 0) continue;
		if(shape->getIntersection(p0,p1)) return shape;
	}
	return nullptr;
}

Shape *Body::getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal) {
	point = p1;
	normal = vec3_zero;
	Shape *ret = nullptr;
	for(int i = 0; i < shapes.size(); i++) {
		Shape *shape = shapes[i].shape;
		if(shape->isEnabled() == 0 || (shape->getIntersectionMask() & mask) == 0) continue;
		vec3 hit,hit_normal;
		if(shape->getIntersection(p0,point,hit,hit_normal) == 0) continue;
		if(length2(p0 - hit) < length2(p0 - point)) {
			point = hit;
			normal = hit_normal;
			ret = shape;
		}
	}
	return ret;
}

/******************************************************************************\
*
* Debug drawing
*
\******************************************************************************/

void Body::renderShapes() {
	if(frozen) return;
	const vec4 color(0.0f,0.0f,1.0f,1.0f);
	for(int i = 0; i < shapes.size(); i++) {
		if(shapes[i].shape->isEnabled()) shapes[i].shape->renderVisualizer(color);
	}
}

void Body::renderJoints() {
	if(frozen) return;
	const vec4 color(1.0f,1.0f,0.0f,1.0f);
	for(int i = 0; i < joints.size(); i++) {
		if(joints[i].joint->isEnabled()) joints[i].joint->renderVisualizer(color);
	}
}

void Body::renderContacts() {
	if(frozen || engine.visualizer == nullptr) return;
	const vec4 color(1.0f,1.0f,0.0f,1.0f);
	for(int i = 0; i < getNumContacts(); i++) {
		vec3 p = getContactPoint(i);
		engine.visualizer->renderPoint3D(p,0.025f * engine.visualizer->getScale(p),color);
		engine.visualizer->renderLine3D(p,p + getContactNormal(i) * getContactDepth(i),color);
	}
}

void Body::renderVisualizer() {
	renderShapes();
	renderJoints();
	renderContacts();
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

/* A joint is copied by the second of its two bodies copied in one pass:
 * the first registers the joint and its own copy under the joint's id.
 */
Body *Body::copy(Body *body) const {
	for(int i = 0; i < shapes.size(); i++) {
		Shape *shape = shapes[i].shape->clone();
		if(shape) body->addShape(shape,shapes[i].transform);
	}
	Editor *editor = engine.editor;
	for(int i = 0; i < joints.size() && editor; i++) {
		Joint *joint = joints[i].joint;
		if(editor->isPointer(joint)) {
			Body *other = editor->getBodyInstance(joint->getID());
			Joint *j = (other && other != body) ? joint->clone() : nullptr;
			if(j == nullptr) continue;
			if(joint->getBody1() == this) {
				j->setBody0(other);
				j->setBody1(body);
			} else {
				j->setBody0(body);
				j->setBody1(other);
			}
		} else {
			editor->addPointer(joint);
			editor->addBodyInstance(joint->getID(),body);
		}
	}
	body->setEnabled(enabled);
	body->setName(getName());
	body->setPhysicalMask(physical_mask);
	body->setTransform(transform);
	return body;
}

/******************************************************************************\
*
* Dummy body
*
\******************************************************************************/

BodyDummy::BodyDummy() : Body(BODY_DUMMY) {
	
}

BodyDummy::BodyDummy(Object *object) : Body(BODY_DUMMY) {
	setObject(object,1);
}

BodyDummy::~BodyDummy() {
	
}

Body *BodyDummy::clone(Object *object) const {
	BodyDummy *body = copy(new BodyDummy());
	body->setObject(object,0);
	return body;
}

BodyDummy *BodyDummy::copy(BodyDummy *body) const {
	Body::copy(body);
	return body;
}
