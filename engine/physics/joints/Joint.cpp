/* Joint: kinds, ids, end bodies, settings, the broken event and persistence.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointCommon.h"
#include "physics/Physics.h"
#include "script/Interpreter.h"

/*
 */
static const char *joint_type_names[Joint::NUM_JOINTS] = {
	"JointFixed",
	"JointBall",
	"JointHinge",
	"JointPrismatic",
	"JointCylindrical",
	"JointSuspension",
	"JointWheel",
	"JointPin",
};

/*
 */
Joint::Joint(int type) : Instance<Joint>(this), error(0.0f), type((signed char)type), enabled(1), collision(0), broken(0), frozen(0),
	force_breakable(0), torque_breakable(0), name(nullptr), body_0(nullptr), body_1(nullptr), body_rigid_0(nullptr), body_rigid_1(nullptr), stamp(-1),
	num_iterations(1), max_force(1e8f), max_torque(1e8f), linear_restitution(0.2f), angular_restitution(0.2f),
	linear_softness(0.0f), angular_softness(0.0f), broken_callback(nullptr) {
	world_anchor_0 = vec3_zero;
	world_anchor_1 = vec3_zero;
	anchor_offset_0 = vec3_zero;
	anchor_offset_1 = vec3_zero;
	anchor_0 = vec3_zero;
	anchor_1 = vec3_zero;
}

Joint::~Joint() {
	// script values that refer to the joint read as null from now on; its
	// bodies delete it behind the scripts' backs
	Interpreter::removeExternObject(this);
	if(engine.physics) engine.physics->remove_joint(this);
	delete name;
	name = nullptr;
	// each end is cleared first, so the body finds nothing to clear back
	Body *b0 = body_0;
	Body *b1 = body_1;
	body_0 = nullptr;
	body_1 = nullptr;
	body_rigid_0 = nullptr;
	body_rigid_1 = nullptr;
	if(b0) b0->removeJoint(this);
	if(b1) b1->removeJoint(this);
	if(broken_callback) {
		if(engine.physics) engine.physics->remove_callback(broken_callback);
		delete broken_callback;
		broken_callback = nullptr;
	}
}

/*
 */
Joint *Joint::createJoint(int type) {
	if((unsigned int)type >= NUM_JOINTS || creators[type] == nullptr) {
		Log::error("Joint::createJoint(): unknown joint type %d\n",type);
		return nullptr;
	}
	return creators[type]->create();
}

Joint *Joint::createJoint(const char *n) {
	for(int i = 0; n && i < NUM_JOINTS; i++) {
		if(strcmp(n,joint_type_names[i]) == 0 && creators[i]) return creators[i]->create();
	}
	Log::error("Joint::createJoint(): unknown joint type name \"%s\"\n",n ? n : "");
	return nullptr;
}

int Joint::isJoint(const Joint *joint) {
	return is_instance(joint);
}

Joint *Joint::getJoint(int id) {
	Joint *joint = get_instance(id);
	if(joint == nullptr) Log::error("Joint::getJoint(): can't find %d joint id\n",id);
	return joint;
}

void Joint::clearID() {
	clear_id();
}

const char *Joint::getTypeName(int type) {
	if(type < 0 || type >= NUM_JOINTS) return "Unknown";
	return joint_type_names[type];
}

const char *Joint::getTypeName() const {
	return getTypeName(type);
}

int Joint::savePointer(const Stream &stream,const Joint *joint) {
	if(joint && isJoint(joint) && joint->body_0 && joint->body_1 && Body::isBody(joint->body_0) && Body::isBody(joint->body_1)) {
		stream.writeUChar(1);
		stream.writeInt(joint->getID());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

Joint *Joint::restorePointer(const Stream &stream) {
	if(stream.readUChar() == 0) return nullptr;
	return getJoint(stream.readInt());
}

/******************************************************************************\
*
* Ends
*
\******************************************************************************/

BodyRigid *Joint::get_body_rigid(Body *body) {
	if(body && body->getType() == Body::BODY_RIGID) return static_cast<BodyRigid*>(body);
	// a breakable body moves through its inner rigid body
	if(body && body->getType() == Body::BODY_FRACTURE) return static_cast<BodyFracture*>(body)->getBodyRigid();
	return nullptr;
}

/* The old end lets go after the joint stopped naming it, so its removeJoint
 * clears nothing and the other end stays bound.
 */
void Joint::setBody0(Body *body) {
	if(body == body_0) return;
	if(body && body == body_1) return;
	Body *old = body_0;
	body_0 = body;
	if(old) old->removeJoint(this);
	if(body) body->addJoint(this);
	body_rigid_0 = get_body_rigid(body_0);
}

void Joint::setBody1(Body *body) {
	if(body == body_1) return;
	if(body && body == body_0) return;
	Body *old = body_1;
	body_1 = body;
	if(old) old->removeJoint(this);
	if(body) body->addJoint(this);
	body_rigid_1 = get_body_rigid(body_1);
}

void Joint::set_bodies(Body *b0,Body *b1) {
	setBody0(b0);
	setBody1(b1);
}

void Joint::set_bodies(Body *b0,Body *b1,vec3 &anchor,vec3 &axis) {
	set_bodies(b0,b1);
	if(b0 && b1) {
		vec3 c0 = get_center_of_mass_0();
		vec3 c1 = get_center_of_mass_1();
		vec3 d = c1 - c0;
		anchor = (c0 + c1) * 0.5f;
		axis = vec3(d.y,-d.x,0.0f);
	} else {
		anchor = vec3_zero;
		axis = vec3(0.0f,0.0f,1.0f);
	}
}

int Joint::isEnabled() const {
	if(enabled == 0 || body_0 == nullptr || body_1 == nullptr) return 0;
	if(body_0->isEnabled() == 0 || body_1->isEnabled() == 0) return 0;
	if(body_rigid_0 && body_rigid_0->isEnabled() == 0) return 0;
	if(body_rigid_1 && body_rigid_1->isEnabled() == 0) return 0;
	return 1;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void Joint::setBroken(int b) {
	broken = (unsigned char)b;
	runBrokenCallback();
}

void Joint::setName(const char *n) {
	if(n == nullptr || n[0] == '\0') {
		delete name;
		name = nullptr;
		return;
	}
	if(name == nullptr) name = new String();
	*name = n;
}

const char *Joint::getName() const {
	return (name) ? name->get() : "";
}

void Joint::setMaxForce(float force) {
	max_force = (force > 0.0f) ? force : 0.0f;
	force_breakable = (max_force != 1e8f);
}

void Joint::setMaxTorque(float t) {
	max_torque = (t > 0.0f) ? t : 0.0f;
	torque_breakable = (max_torque != 1e8f);
}

void Joint::setWorldAnchor(const vec3 &point) {
	anchor_0 = (body_0) ? inverse(body_0->getTransform()) * point : point;
	anchor_1 = (body_1) ? inverse(body_1->getTransform()) * point : point;
}

vec3 Joint::getWorldAnchor() const {
	if(body_0 && body_1) return (body_1->getTransform() * anchor_1 + body_0->getTransform() * anchor_0) * 0.5f;
	return (anchor_0 + anchor_1) * 0.5f;
}

vec3 Joint::get_end_axis_0(const vec3 &axis) const {
	return (body_0) ? inverse(mat3(body_0->getTransform())) * axis : axis;
}

vec3 Joint::get_end_axis_1(const vec3 &axis) const {
	return (body_1) ? inverse(mat3(body_1->getTransform())) * axis : axis;
}

vec3 Joint::get_world_axis_0(const vec3 &axis) const {
	return (body_0) ? mat3(body_0->getTransform()) * axis : axis;
}

vec3 Joint::get_world_axis(const vec3 &axis_0,const vec3 &axis_1) const {
	if(body_0 && body_1) return joint_common::unit(mat3(body_1->getTransform()) * axis_1 + mat3(body_0->getTransform()) * axis_0);
	return joint_common::unit(axis_1 + axis_0);
}

mat3 Joint::get_end_rotation_0(const mat3 &rotation) const {
	return (body_0) ? mat3(body_0->getTransform()) * rotation : rotation;
}

mat3 Joint::get_end_rotation_1(const mat3 &rotation) const {
	return (body_1) ? mat3(body_1->getTransform()) * rotation : rotation;
}

mat3 Joint::get_world_rotation(const mat3 &rotation_0,const mat3 &rotation_1) const {
	if(body_0 && body_1) return orthonormalize(inverse(mat3(body_0->getTransform())) * rotation_0 + inverse(mat3(body_1->getTransform())) * rotation_1);
	return orthonormalize(rotation_0 + rotation_1);
}

void Joint::update_anchors() {
	world_anchor_0 = (body_0) ? body_0->getTransform() * anchor_0 : anchor_0;
	world_anchor_1 = (body_1) ? body_1->getTransform() * anchor_1 : anchor_1;
	if(body_rigid_0) anchor_offset_0 = world_anchor_0 - body_rigid_0->getWorldCenterOfMass();
	if(body_rigid_1) anchor_offset_1 = world_anchor_1 - body_rigid_1->getWorldCenterOfMass();
}

/* Setting the object that is already installed keeps it: deleting it first
 * would leave a deleted object installed.
 */
void Joint::setBrokenCallback(JointBrokenCallbackBase *callback) {
	if(callback == broken_callback) return;
	if(broken_callback) {
		if(engine.physics) engine.physics->remove_callback(broken_callback);
		delete broken_callback;
	}
	broken_callback = callback;
}

void Joint::runBrokenCallback() {
	if(broken_callback && engine.physics) engine.physics->add_joint_broken_callback(broken_callback,this);
}

Joint *Joint::copy(Joint *joint) const {
	joint->setEnabled(enabled);
	joint->setCollision(collision);
	joint->setBroken(broken);
	joint->setFrozen(frozen);
	joint->setName(getName());
	joint->setNumIterations(num_iterations);
	joint->setMaxForce(max_force);
	joint->setMaxTorque(max_torque);
	joint->setLinearRestitution(linear_restitution);
	joint->setAngularRestitution(angular_restitution);
	joint->setLinearSoftness(linear_softness);
	joint->setAngularSoftness(angular_softness);
	joint->setAnchor0(anchor_0);
	joint->setAnchor1(anchor_1);
	return joint;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

namespace {

const Xml *find_child(const Xml *xml,const char *name) {
	return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

}

int Joint::loadWorld(const Xml *xml) {
	if(xml->isArg("id")) set_id(xml->getIntArg("id"));
	if(xml->isArg("enabled")) setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("collision")) setCollision(xml->getBoolArg("collision"));
	if(xml->isArg("broken")) setBroken(xml->getBoolArg("broken"));
	if(xml->isArg("frozen")) setFrozen(xml->getBoolArg("frozen"));
	if(xml->isArg("name")) setName(xml->getArg("name").get());
	const Xml *x = nullptr;
	if((x = find_child(xml,"num_iterations"))) setNumIterations(x->getIntData());
	if((x = find_child(xml,"max_force"))) setMaxForce(x->getFloatData());
	if((x = find_child(xml,"max_torque"))) setMaxTorque(x->getFloatData());
	if((x = find_child(xml,"linear_restitution"))) setLinearRestitution(x->getFloatData());
	if((x = find_child(xml,"angular_restitution"))) setAngularRestitution(x->getFloatData());
	if((x = find_child(xml,"linear_softness"))) setLinearSoftness(x->getFloatData());
	if((x = find_child(xml,"angular_softness"))) setAngularSoftness(x->getFloatData());
	if((x = find_child(xml,"anchor_0"))) {
		vec3 a = anchor_0;
		x->getFloatArrayData(a.v,3);
		setAnchor0(a);
	}
	if((x = find_child(xml,"anchor_1"))) {
		vec3 a = anchor_1;
		x->getFloatArrayData(a.v,3);
		setAnchor1(a);
	}
	return 1;
}

int Joint::saveWorld(Xml *xml) const {
	xml->setArg("type",getTypeName());
	xml->setIntArg("id",getID());
	if(enabled == 0) xml->setBoolArg("enabled",0);
	if(collision) xml->setBoolArg("collision",1);
	if(broken) xml->setBoolArg("broken",1);
	if(frozen) xml->setBoolArg("frozen",1);
	if(name) xml->setArg("name",name->get());
	if(num_iterations != 1) xml->addChild("num_iterations")->setIntData(num_iterations);
	if(max_force != 1e8f) xml->addChild("max_force")->setFloatData(max_force);
	if(max_torque != 1e8f) xml->addChild("max_torque")->setFloatData(max_torque);
	if(linear_restitution != 0.2f) xml->addChild("linear_restitution")->setFloatData(linear_restitution);
	if(angular_restitution != 0.2f) xml->addChild("angular_restitution")->setFloatData(angular_restitution);
	if(linear_softness != 0.0f) xml->addChild("linear_softness")->setFloatData(linear_softness);
	if(angular_softness != 0.0f) xml->addChild("angular_softness")->setFloatData(angular_softness);
	xml->addChild("anchor_0")->setFloatArrayData(anchor_0.v,3);
	xml->addChild("anchor_1")->setFloatArrayData(anchor_1.v,3);
	return 1;
}

int Joint::saveScene(const Stream &stream) const {
	stream.writeUChar(enabled);
	stream.writeUChar(broken);
	stream.writeUChar(frozen);
	stream.writeFloatArray(anchor_offset_0.v,3);
	stream.writeFloatArray(anchor_offset_1.v,3);
	return 1;
}

int Joint::restoreScene(const Stream &stream) {
	unsigned char flags[3];
	vec3 offsets[2];
	if(stream.readUCharArray(flags,3) == 0 || stream.readFloatArray(offsets[0].v,3) == 0 || stream.readFloatArray(offsets[1].v,3) == 0) {
		Log::error("Joint::restoreScene(): can't read joint\n");
		return 0;
	}
	setEnabled(flags[0]);
	setBroken(flags[1]);
	setFrozen(flags[2]);
	anchor_offset_0 = offsets[0];
	anchor_offset_1 = offsets[1];
	return 1;
}

int Joint::saveState(const Stream &stream) const {
	stream.writeInt(getID());
	stream.writeUChar(enabled);
	stream.writeUChar(collision);
	stream.writeUChar(broken);
	stream.writeUChar(frozen);
	stream.writeString(getName());
	stream.writeInt(num_iterations);
	stream.writeFloat(max_force);
	stream.writeFloat(max_torque);
	stream.writeFloat(linear_restitution);
	stream.writeFloat(angular_restitution);
	stream.writeFloat(linear_softness);
	stream.writeFloat(angular_softness);
	stream.writeFloatArray(anchor_0.v,3);
	stream.writeFloatArray(anchor_1.v,3);
	stream.writeFloatArray(anchor_offset_0.v,3);
	stream.writeFloatArray(anchor_offset_1.v,3);
	return 1;
}

/* Everything is read before anything is set, so a cut record changes nothing.
 */
int Joint::restoreState(const Stream &stream) {
	int id = 0;
	unsigned char flags[4];
	char n[4096];
	int iterations = 0;
	float values[6];
	vec3 anchors[4];
	if(stream.readIntArray(&id,1) == 0 || stream.readUCharArray(flags,4) == 0 || stream.readString(n,sizeof(n)) == 0 ||
		stream.readIntArray(&iterations,1) == 0 || stream.readFloatArray(values,6) == 0) {
		Log::error("Joint::restoreState(): can't read joint\n");
		return 0;
	}
	for(int i = 0; i < 4; i++) {
		if(stream.readFloatArray(anchors[i].v,3) == 0) {
			Log::error("Joint::restoreState(): can't read joint\n");
			return 0;
		}
	}
	set_id(id);
	setEnabled(flags[0]);
	setCollision(flags[1]);
	setBroken(flags[2]);
	setFrozen(flags[3]);
	setName(n);
	setNumIterations(iterations);
	setMaxForce(values[0]);
	setMaxTorque(values[1]);
	setLinearRestitution(values[2]);
	setAngularRestitution(values[3]);
	setLinearSoftness(values[4]);
	setAngularSoftness(values[5]);
	setAnchor0(anchors[0]);
	setAnchor1(anchors[1]);
	anchor_offset_0 = anchors[2];
	anchor_offset_1 = anchors[3];
	return 1;
}
