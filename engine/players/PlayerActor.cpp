/* PlayerActor: the first-person walking camera.
 *
 * Sections: construction and setters; view and transforms; the action
 * states; movement (the shared first half, rigid and kinematic); copying and
 * persistence.
 */

#include <math.h>
#include <cmath>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeCapsule.h"
#include "players/Controls.h"
#include "players/PlayerActor.h"

namespace {
	
	const float STEP = 1.0f / 60.0f;
	const float RAD2DEG = 57.2957764f;
	// a huge frame drops its rest rather than looping for ever
	const int MAX_STEPS = 600;
	
	float positive(float v) { return (v > 0.0f) ? v : 0.0f; }
	float clampf(float v,float lo,float hi) { return (v > lo) ? ((v < hi) ? v : hi) : lo; }
	float clamp_theta(float v) { return clampf(v,-89.9f,89.9f); }
	
	// a near-zero vector is scaled up rather than divided
	vec3 unit(const vec3 &v) {
		float l = v.length2();
		if(l < 1e-8f) return v * 1e8f;
		return v * (1.0f / sqrtf(l));
	}
	
}

/******************************************************************************\
*
* Construction and setters
*
\******************************************************************************/

/*
 */
PlayerActor::PlayerActor() : Player(PLAYER_ACTOR), physical(1), object(nullptr), rigid(nullptr), dummy(nullptr), shape(nullptr),
	min_friction(0.5f), max_friction(1.0f), min_velocity(2.0f), max_velocity(4.0f), min_theta_angle(-89.9f), max_theta_angle(89.9f),
	acceleration(4.0f), damping(8.0f), turning(90.0f), jumping(0.5f), guard(0), position(0.0f), direction(0.0f),
	phi_angle(0.0f), theta_angle(0.0f), ground(0), ceiling(0), forward(0.0f), side(0.0f), head(0.0f) {
	object = new ObjectDummy();
	rigid = new BodyRigid();
	dummy = new BodyDummy();
	shape = new ShapeCapsule(1.0f,1.0f);
	rigid->setFrozenable(0);
	direction = get_angles_direction();
	setPhysical(1);
	setPhysicalMass(60.0f);
	setCollisionRadius(0.3f);
	setCollisionHeight(1.0f);
	setMinFriction(0.5f);
	setMaxFriction(1.0f);
	setMinVelocity(2.0f);
	setMaxVelocity(4.0f);
	setMinThetaAngle(-90.0f);
	setMaxThetaAngle(90.0f);
	setAcceleration(4.0f);
	setDamping(8.0f);
	setTurning(90.0f);
	setJumping(0.5f);
	phi_angle = 0.0f;
	theta_angle = 0.0f;
	guard = 0;
	for(int i = 0; i < PLAYER_ACTOR_NUM_STATES; i++) {
		states[i] = PLAYER_ACTOR_STATE_DISABLED;
		times[i] = 0.0f;
	}
}

PlayerActor::~PlayerActor() {
	rigid->setObject(nullptr,1);
	dummy->setObject(nullptr,1);
	delete object;
	delete rigid;
	delete dummy;
}

Body *PlayerActor::getBody() const {
	if(physical) return rigid;
	return dummy;
}

void PlayerActor::setPhysical(int p) {
	physical = p;
	rigid->setEnabled(p != 0);
	dummy->setEnabled(p == 0);
	Body *body = getBody();
	object->setBody(nullptr,1);
	object->setBody(body,1);
	shape->setBody(nullptr);
	shape->setBody(body);
	object->setWorldTransform(get_body_transform());
	rigid->setMaxAngularVelocity(0.0f);
	shape->setRestitution(0.0f);
}

void PlayerActor::setPhysicalMass(float mass) { shape->setMass(mass); }
float PlayerActor::getPhysicalMass() const { return shape->getMass(); }
void PlayerActor::setCollisionMask(int mask) { shape->setCollisionMask(mask); }
int PlayerActor::getCollisionMask() const { return shape->getCollisionMask(); }
float PlayerActor::getCollisionRadius() const { return shape->getRadius(); }
float PlayerActor::getCollisionHeight() const { return shape->getHeight(); }

/* The body moves by the change of its centre above the feet, its motion kept.
 */
void PlayerActor::resize(const vec3 &offset) {
	Body *body = getBody();
	body->setPreserveTransform(translate(offset) * body->getTransform());
}

void PlayerActor::setCollisionRadius(float radius) {
	if(fabsf(shape->getRadius() - radius) < 1e-6f) return;
	resize(getUp() * (radius - shape->getRadius()));
	shape->setRadius(radius);
	setModelview(get_modelview());
}

void PlayerActor::setCollisionHeight(float height) {
	if(fabsf(shape->getHeight() - height) < 1e-6f) return;
	resize(getUp() * ((height - shape->getHeight()) * 0.5f));
	shape->setHeight(height);
	setModelview(get_modelview());
}

void PlayerActor::setMinFriction(float f) { min_friction = positive(f); }
void PlayerActor::setMaxFriction(float f) { max_friction = positive(f); }
void PlayerActor::setMinVelocity(float v) { min_velocity = positive(v); }
void PlayerActor::setMaxVelocity(float v) { max_velocity = positive(v); }
void PlayerActor::setAcceleration(float a) { acceleration = positive(a); }
void PlayerActor::setDamping(float d) { damping = positive(d); }
void PlayerActor::setTurning(float t) { turning = positive(t); }
void PlayerActor::setJumping(float j) { jumping = positive(j); }
void PlayerActor::setMinThetaAngle(float angle) { min_theta_angle = clamp_theta(angle); }
void PlayerActor::setMaxThetaAngle(float angle) { max_theta_angle = clamp_theta(angle); }

int PlayerActor::getState(int state) const {
	if(state < 0 || state >= PLAYER_ACTOR_NUM_STATES) return 0;
	return states[state];
}

float PlayerActor::getStateTime(int state) const {
	if(state < 0 || state >= PLAYER_ACTOR_NUM_STATES) return 0.0f;
	return times[state];
}

const Shape::Contact *PlayerActor::getContact(int num) const {
	if(num < 0 || num >= contacts.size()) return nullptr;
	return &contacts[num];
}

const BoundBox &PlayerActor::getBoundBox() const { return shape->getBoundBox(); }
const BoundSphere &PlayerActor::getBoundSphere() const { return shape->getBoundSphere(); }

/******************************************************************************\
*
* View and transforms
*
\******************************************************************************/

vec3 PlayerActor::get_angles_direction() const {
	const vec3 &up = getUp();
	vec3 x,y;
	orthoBasis(up.v,x.v,y.v);
	return (quat(up,-phi_angle) * quat(x,-theta_angle)) * y;
}

/* A view along up (a fresh actor's zero one, or a transform looking straight
 * down) has no yaw of its own: the angles give it, so no matrix meets NaN.
 */
vec3 PlayerActor::get_view_direction() const {
	if(cross(getUp(),direction).length2() < 1e-8f) return get_angles_direction();
	return direction;
}

/* The eye at the centre of the upper sphere.
 */
mat4 PlayerActor::get_modelview() const {
	const vec3 &up = getUp();
	vec3 eye = position + up * (shape->getRadius() + shape->getHeight());
	return lookAt(eye,eye + get_view_direction(),up);
}

/* Upright, turned with the view's yaw.
 */
mat4 PlayerActor::get_body_transform() const {
	const vec3 &up = getUp();
	vec3 center = position + up * (shape->getHeight() * 0.5f + shape->getRadius());
	vec3 view = get_view_direction();
	vec3 flat = view - up * dot(view,up);
	return setTo(center,center + flat,up) * rotateX(-90.0f) * rotateZ(90.0f);
}

/* X forward, Y left, Z up.
 */
mat4 PlayerActor::get_transform() const {
	const vec3 &up = getUp();
	vec3 view = get_view_direction();
	vec3 flat = view - up * dot(view,up);
	return setTo(position,position + flat,up) * rotateX(-90.0f) * rotateZ(90.0f);
}

void PlayerActor::set_transform() {
	guard = 1;
	setWorldTransform(get_transform());
	guard = 0;
}

void PlayerActor::setPhiAngle(float angle) {
	float d = angle - phi_angle;
	direction = quat(getUp(),-d) * direction;
	phi_angle += d;
	set_transform();
}

void PlayerActor::setThetaAngle(float angle) {
	float a = clampf(angle,min_theta_angle,max_theta_angle);
	float d = a - theta_angle;
	direction = get_view_direction();
	direction = quat(cross(getUp(),direction),d) * direction;
	theta_angle += d;
	set_transform();
}

/* A transform from outside reads in the camera convention.
 */
void PlayerActor::update_transform() {
	if(guard == 0) {
		const mat4 &m = getWorldTransform();
		const vec3 &up = getUp();
		position = m.getColumn3(3);
		direction = unit(-m.getColumn3(2));
		vec3 x,y;
		orthoBasis(up.v,x.v,y.v);
		phi_angle = atan2f(dot(direction,x),dot(direction,y)) * RAD2DEG;
		theta_angle = acosf(clampf(dot(direction,up),-1.0f,1.0f)) * RAD2DEG - 90.0f;
		theta_angle = clampf(theta_angle,min_theta_angle,max_theta_angle);
		if(object) object->setWorldTransform(get_body_transform());
	}
	if(shape) Player::setModelview(get_modelview());
	Node::update_transform();
}

/******************************************************************************\
*
* Action states
*
\******************************************************************************/

/*
 */
int PlayerActor::update_state(int pressed,int index,int begin,int end,float ifps) {
	int &state = states[index];
	float &time = times[index];
	switch(state) {
		case PLAYER_ACTOR_STATE_DISABLED:
			if(pressed && begin) {
				state = PLAYER_ACTOR_STATE_BEGIN;
				time = 0.0f;
			}
			return state;
		case PLAYER_ACTOR_STATE_BEGIN:
			if(pressed) {
				state = PLAYER_ACTOR_STATE_ENABLED;
				time += ifps;
				return state;
			}
			if(end) {
				state = PLAYER_ACTOR_STATE_END;
				return state;
			}
			return 0;
		case PLAYER_ACTOR_STATE_ENABLED:
			if(pressed == 0 && end) {
				state = PLAYER_ACTOR_STATE_END;
				return state;
			}
			time += ifps;
			return state;
		default:
			state = PLAYER_ACTOR_STATE_DISABLED;
			return state;
	}
}

void PlayerActor::update_states(int controlled,float ifps) {
	Controls *controls = getControls();
	if(controlled && controls) {
		int pressed[PLAYER_ACTOR_NUM_STATES];
		for(int i = 0; i < PLAYER_ACTOR_NUM_STATES; i++) pressed[i] = controls->getState(i);
		// opposing pairs held together cancel
		for(int i = PLAYER_ACTOR_STATE_FORWARD; i <= PLAYER_ACTOR_STATE_TURN_LEFT; i += 2) {
			if(pressed[i] && pressed[i + 1]) pressed[i] = pressed[i + 1] = 0;
		}
		for(int i = 0; i < PLAYER_ACTOR_NUM_STATES; i++) {
			int begin = (i == PLAYER_ACTOR_STATE_JUMP) ? ground : 1;
			update_state(pressed[i],i,begin,1,ifps);
		}
		return;
	}
	// turning up and down keep their phases; a jump ends on landing
	for(int i = 0; i < PLAYER_ACTOR_NUM_STATES; i++) {
		if(i == PLAYER_ACTOR_STATE_TURN_UP || i == PLAYER_ACTOR_STATE_TURN_DOWN) continue;
		int end = (i == PLAYER_ACTOR_STATE_JUMP) ? ground : 1;
		update_state(0,i,1,end,ifps);
	}
}

/******************************************************************************\
*
* Movement
*
\******************************************************************************/

/* The frame, the turned view and the wished velocity. The jump goes into the
 * wish divided by the acceleration step, which cancels it; with no step to
 * divide by it is returned apart, to be added once to the velocity.
 */
void PlayerActor::update_view(float ifps,vec3 &wish,int &jump) {
	const vec3 &up = getUp();
	vec3 x,y;
	orthoBasis(up.v,x.v,y.v);
	forward = quat(up,-phi_angle) * y;
	side = unit(cross(up,forward));
	head = unit(cross(forward,side));
	wish = vec3(0.0f);
	jump = 0;
	Controls *controls = getControls();
	if(isControlled() == 0 || controls == nullptr) {
		update_states(0,ifps);
		return;
	}
	update_states(1,ifps);
	vec3 velocity = (physical) ? rigid->getLinearVelocity() : getVelocity();
	vec3 old_forward = forward;
	vec3 old_side = side;
	vec3 old_head = head;
	float dx = controls->getMouseDX();
	float dy = controls->getMouseDY();
	// a broken mouse motion turns nothing
	if(isfinite(dx)) phi_angle += dx;
	if(isfinite(dy)) theta_angle += dy;
	if(states[PLAYER_ACTOR_STATE_TURN_UP]) theta_angle -= ifps * turning;
	if(states[PLAYER_ACTOR_STATE_TURN_DOWN]) theta_angle += ifps * turning;
	if(states[PLAYER_ACTOR_STATE_TURN_LEFT]) phi_angle -= ifps * turning;
	if(states[PLAYER_ACTOR_STATE_TURN_RIGHT]) phi_angle += ifps * turning;
	theta_angle = clampf(theta_angle,min_theta_angle,max_theta_angle);
	forward = quat(up,-phi_angle) * y;
	side = unit(cross(up,forward));
	head = unit(cross(forward,side));
	direction = (quat(up,-phi_angle) * quat(x,-theta_angle)) * y;
	if(states[PLAYER_ACTOR_STATE_FORWARD]) wish += forward;
	if(states[PLAYER_ACTOR_STATE_BACKWARD]) wish -= forward;
	if(states[PLAYER_ACTOR_STATE_MOVE_LEFT]) wish += side;
	if(states[PLAYER_ACTOR_STATE_MOVE_RIGHT]) wish -= side;
	wish = unit(wish) * ((states[PLAYER_ACTOR_STATE_RUN]) ? max_velocity : min_velocity);
	if(states[PLAYER_ACTOR_STATE_JUMP] == PLAYER_ACTOR_STATE_BEGIN) {
		float k = ifps * acceleration;
		if(k >= 1e-6f) wish += head * (sqrtf(19.6f * jumping) / k);
		else jump = 1;
	}
	if(ground) {
		vec3 v = head * dot(old_head,velocity) + side * dot(old_side,velocity) + forward * dot(old_forward,velocity);
		if(physical) rigid->setLinearVelocity(v);
		else setVelocity(v);
	}
	if(jump) {
		vec3 v = head * sqrtf(19.6f * jumping);
		if(physical) rigid->setLinearVelocity(rigid->getLinearVelocity() + v);
		else setVelocity(getVelocity() + v);
	}
}

/* Floors below the lower sphere's centre, anything steep above it.
 */
void PlayerActor::scan_contact(const vec3 &point,const vec3 &normal) {
	const vec3 &up = getUp();
	float d = dot(normal,up);
	float c = dot(shape->getPoint0(),up);
	float p = dot(point,up);
	if(d > 0.5f && p < c) ground = 1;
	if(d < 0.5f && p > c) ceiling = 1;
}

/*
 */
void PlayerActor::update_rigid(float ifps) {
	vec3 wish;
	int jump = 0;
	update_view(ifps,wish,jump);
	ground = 0;
	ceiling = 0;
	float target = sqrtf(dot(forward,wish) * dot(forward,wish) + dot(side,wish) * dot(side,wish));
	vec3 v = rigid->getLinearVelocity();
	setVelocity(v);
	// the capsule's share of the body: 1 alone; a body the physics cannot
	// weigh (an inverse mass of infinity) takes no push rather than NaN
	float share = shape->getMass() * rigid->getIMass();
	if(isfinite(share) == 0) share = 0.0f;
	// the push in the kinematic mode's sub-steps: a long frame pushed at once
	// overshoots the walking speed and the damping then takes most of it
	float remaining = ifps;
	for(int num = 0; num < MAX_STEPS; num++) {
		float step = (remaining < STEP) ? remaining : STEP;
		remaining -= STEP;
		float old_speed = sqrtf(dot(forward,v) * dot(forward,v) + dot(side,v) * dot(side,v));
		v += wish * (share * acceleration * step);
		vec3 vertical = head * dot(head,v);
		vec3 flat = v - vertical;
		float new_speed = flat.length();
		if(target < 1e-6f || new_speed > target) {
			flat *= expf(-damping * step);
			v = vertical + flat;
			new_speed = flat.length();
		}
		if(new_speed > old_speed && new_speed > target) v = vertical + flat * (target / new_speed);
		if(new_speed < 1e-6f) v = vertical;
		if(remaining <= 1e-6f) break;
	}
	rigid->setLinearVelocity(v);
	shape->setFriction((target >= 1e-6f) ? min_friction : max_friction);
	for(int i = 0; i < rigid->getNumContacts(); i++) {
		scan_contact(rigid->getContactPoint(i),rigid->getContactNormal(i));
	}
	position = object->getWorldTransform().getColumn3(3) - getUp() * (shape->getHeight() * 0.5f + shape->getRadius());
}

// the capsule placed from the feet; each contact scanned as it pushes
class PlayerActor::CapsulePush : public Player::PushOut {
	public:
		explicit CapsulePush(PlayerActor *actor) : actor(actor) { }
		void place(const vec3 &point) override {
			(void)point;
			actor->dummy->setTransform(actor->get_body_transform());
		}
		void touch(const Shape::Contact &contact) override {
			actor->scan_contact(contact.point,contact.normal);
		}
	private:
		PlayerActor *actor;
};

void PlayerActor::update_dummy(float ifps) {
	vec3 wish;
	int jump = 0;
	update_view(ifps,wish,jump);
	ground = 0;
	ceiling = 0;
	float scale = (engine.physics) ? engine.physics->getScale() : 1.0f;
	vec3 gravity = (engine.physics) ? engine.physics->getGravity() : vec3(0.0f,0.0f,-9.8f);
	float remaining = scale * ifps;
	float target = sqrtf(dot(forward,wish) * dot(forward,wish) + dot(side,wish) * dot(side,wish));
	vec3 v = getVelocity();
	CapsulePush push(this);
	for(int num = 0; num < MAX_STEPS; num++) {
		float step = (remaining < STEP) ? remaining : STEP;
		remaining -= STEP;
		vec3 flat = v - head * dot(head,v);
		float old_speed = flat.length();
		v += wish * (step * acceleration);
		v += gravity * step;
		vec3 vertical = head * dot(head,v);
		flat = v - vertical;
		float new_speed = flat.length();
		if(target < 1e-6f || new_speed > target) {
			flat *= expf(-damping * step);
			new_speed = flat.length();
		}
		v = vertical + flat;
		if(new_speed > old_speed && new_speed > target) v = vertical + flat * (target / new_speed);
		if(new_speed < 1e-6f) v = vertical;
		position += v * step;
		push_out(shape,contacts,position,&v,push);
		if(remaining <= 1e-6f) break;
	}
	setVelocity(v);
	object->setWorldTransform(get_body_transform());
}

/*
 */
void PlayerActor::updateControls(float ifps) {
	if(isfinite(ifps) == 0 || ifps < 0.0f) ifps = 0.0f;
	if(physical) update_rigid(ifps);
	else update_dummy(ifps);
	set_transform();
}

/******************************************************************************\
*
* Copying and persistence
*
\******************************************************************************/

/*
 */
PlayerActor *PlayerActor::clone() const {
	PlayerActor *actor = new PlayerActor();
	copy(actor);
	return actor;
}

PlayerActor *PlayerActor::copy(PlayerActor *actor) const {
	actor->setPhysical(physical);
	actor->setPhysicalMass(getPhysicalMass());
	actor->setCollisionMask(getCollisionMask());
	actor->setCollisionRadius(getCollisionRadius());
	actor->setCollisionHeight(getCollisionHeight());
	actor->setMinFriction(min_friction);
	actor->setMaxFriction(max_friction);
	actor->setMinVelocity(min_velocity);
	actor->setMaxVelocity(max_velocity);
	actor->setMinThetaAngle(min_theta_angle);
	actor->setMaxThetaAngle(max_theta_angle);
	actor->setAcceleration(acceleration);
	actor->setDamping(damping);
	actor->setTurning(turning);
	actor->setJumping(jumping);
	actor->guard = 1;
	Player::copy(actor);
	actor->guard = 0;
	actor->position = position;
	actor->direction = direction;
	actor->phi_angle = phi_angle;
	actor->theta_angle = theta_angle;
	return actor;
}

/*
 */
int PlayerActor::loadWorld(const Xml *xml) {
	if(xml->isChild("physical")) setPhysical(xml->getChild("physical")->getBoolData());
	if(xml->isChild("physical_mass")) setPhysicalMass(xml->getChild("physical_mass")->getFloatData());
	if(xml->isChild("collision_mask")) setCollisionMask(xml->getChild("collision_mask")->getIntData());
	if(xml->isChild("collision_radius")) setCollisionRadius(xml->getChild("collision_radius")->getFloatData());
	if(xml->isChild("collision_height")) setCollisionHeight(xml->getChild("collision_height")->getFloatData());
	if(xml->isChild("min_friction")) setMinFriction(xml->getChild("min_friction")->getFloatData());
	if(xml->isChild("max_friction")) setMaxFriction(xml->getChild("max_friction")->getFloatData());
	if(xml->isChild("min_velocity")) setMinVelocity(xml->getChild("min_velocity")->getFloatData());
	if(xml->isChild("max_velocity")) setMaxVelocity(xml->getChild("max_velocity")->getFloatData());
	if(xml->isChild("min_theta_angle")) setMinThetaAngle(xml->getChild("min_theta_angle")->getFloatData());
	if(xml->isChild("max_theta_angle")) setMaxThetaAngle(xml->getChild("max_theta_angle")->getFloatData());
	if(xml->isChild("acceleration")) setAcceleration(xml->getChild("acceleration")->getFloatData());
	if(xml->isChild("damping")) setDamping(xml->getChild("damping")->getFloatData());
	if(xml->isChild("turning")) setTurning(xml->getChild("turning")->getFloatData());
	if(xml->isChild("jumping")) setJumping(xml->getChild("jumping")->getFloatData());
	return Player::loadWorld(xml);
}

int PlayerActor::saveWorld(Xml *xml) const {
	xml->addChild("physical")->setBoolData(physical);
	xml->addChild("physical_mass")->setFloatData(getPhysicalMass());
	xml->addChild("collision_mask")->setIntData(getCollisionMask());
	xml->addChild("collision_radius")->setFloatData(getCollisionRadius());
	xml->addChild("collision_height")->setFloatData(getCollisionHeight());
	xml->addChild("min_friction")->setFloatData(min_friction);
	xml->addChild("max_friction")->setFloatData(max_friction);
	xml->addChild("min_velocity")->setFloatData(min_velocity);
	xml->addChild("max_velocity")->setFloatData(max_velocity);
	xml->addChild("min_theta_angle")->setFloatData(min_theta_angle);
	xml->addChild("max_theta_angle")->setFloatData(max_theta_angle);
	xml->addChild("acceleration")->setFloatData(acceleration);
	xml->addChild("damping")->setFloatData(damping);
	xml->addChild("turning")->setFloatData(turning);
	xml->addChild("jumping")->setFloatData(jumping);
	if(Player::saveWorld(xml) == 0) return 0;
	// a loaded transform reads in the camera convention, while the node holds
	// the actor's own frame once it has moved: the file gets the camera's
	// view of the same feet and direction, in the node's parent space
	Xml *x = xml->getChild("transform");
	if(x) {
		vec3 view = get_view_direction();
		mat4 camera = setTo(position,position + view,getUp());
		mat4 local = getTransform() * getIWorldTransform() * camera;
		// under a parent scaled to nothing there is no parent space to be
		// in: the node's own transform stays in the file
		int finite = 1;
		for(int i = 0; i < 16; i++) finite &= (std::isfinite(local.mat[i]) != 0);
		if(finite) x->setFloatArrayData(local.mat,16);
	}
	return 1;
}

/*
 */
int PlayerActor::saveState(const Stream &stream) const {
	if(object->saveState(stream) == 0) return 0;
	stream.writeUChar((unsigned char)physical);
	stream.writeFloat(getPhysicalMass());
	stream.writeInt(getCollisionMask());
	const float values[12] = { getCollisionRadius(), getCollisionHeight(), min_friction, max_friction, min_velocity, max_velocity,
		min_theta_angle, max_theta_angle, acceleration, damping, turning, jumping };
	stream.writeFloatArray(values,12);
	if(Player::saveState(stream) == 0) return 0;
	stream.writeFloatArray(position.v,3);
	stream.writeFloatArray(direction.v,3);
	stream.writeFloat(phi_angle);
	stream.writeFloat(theta_angle);
	stream.writeIntArray(states,PLAYER_ACTOR_NUM_STATES);
	stream.writeFloatArray(times,PLAYER_ACTOR_NUM_STATES);
	stream.writeUChar((unsigned char)ground);
	stream.writeUChar((unsigned char)ceiling);
	return 1;
}

/* The carrier is restored aside and checked before the old bodies go: a
 * failed or foreign restore keeps the actor as it was.
 */
int PlayerActor::restoreState(const Stream &stream) {
	ObjectDummy *restored = new ObjectDummy();
	unsigned char p = 0;
	float mass = 0.0f;
	int mask = 0;
	float values[12];
	if(restored->restoreState(stream) == 0 || stream.readUCharArray(&p,1) == 0 || stream.readFloatArray(&mass,1) == 0 ||
		stream.readIntArray(&mask,1) == 0 || stream.readFloatArray(values,12) == 0) {
		Log::error("PlayerActor::restoreState(): can't read state\n");
		delete restored;
		return 0;
	}
	Body *body = restored->getBody();
	int type = (p) ? Body::BODY_RIGID : Body::BODY_DUMMY;
	if(body == nullptr || body->getType() != type || body->getNumShapes() == 0 || body->getShape(0)->getType() != Shape::SHAPE_CAPSULE) {
		Log::error("PlayerActor::restoreState(): bad body\n");
		delete restored;
		return 0;
	}
	rigid->setObject(nullptr,1);
	dummy->setObject(nullptr,1);
	delete object;
	delete rigid;
	delete dummy;
	object = restored;
	shape = static_cast<ShapeCapsule*>(body->getShape(0));
	physical = (p != 0);
	if(physical) {
		rigid = static_cast<BodyRigid*>(body);
		dummy = new BodyDummy();
	} else {
		dummy = static_cast<BodyDummy*>(body);
		rigid = new BodyRigid();
		rigid->setFrozenable(0);
	}
	setPhysicalMass(mass);
	setCollisionMask(mask);
	setCollisionRadius(values[0]);
	setCollisionHeight(values[1]);
	setMinFriction(values[2]);
	setMaxFriction(values[3]);
	setMinVelocity(values[4]);
	setMaxVelocity(values[5]);
	setMinThetaAngle(values[6]);
	setMaxThetaAngle(values[7]);
	setAcceleration(values[8]);
	setDamping(values[9]);
	setTurning(values[10]);
	setJumping(values[11]);
	guard = 1;
	int ret = Player::restoreState(stream);
	guard = 0;
	if(ret == 0) return 0;
	vec3 pos,dir;
	float angles[2];
	int s[PLAYER_ACTOR_NUM_STATES];
	float t[PLAYER_ACTOR_NUM_STATES];
	unsigned char flags[2];
	if(stream.readFloatArray(pos.v,3) == 0 || stream.readFloatArray(dir.v,3) == 0 || stream.readFloatArray(angles,2) == 0 ||
		stream.readIntArray(s,PLAYER_ACTOR_NUM_STATES) == 0 || stream.readFloatArray(t,PLAYER_ACTOR_NUM_STATES) == 0 ||
		stream.readUCharArray(flags,2) == 0) {
		Log::error("PlayerActor::restoreState(): can't read state\n");
		return 0;
	}
	position = pos;
	direction = dir;
	phi_angle = angles[0];
	theta_angle = angles[1];
	for(int i = 0; i < PLAYER_ACTOR_NUM_STATES; i++) {
		// a phase outside the four reads as released
		states[i] = (s[i] >= PLAYER_ACTOR_STATE_DISABLED && s[i] <= PLAYER_ACTOR_STATE_END) ? s[i] : PLAYER_ACTOR_STATE_DISABLED;
		times[i] = t[i];
	}
	ground = flags[0];
	ceiling = flags[1];
	return 1;
}
