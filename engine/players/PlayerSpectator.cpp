/* PlayerSpectator: the free-flying camera.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "math/Geometry.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Controls.h"
#include "players/PlayerSpectator.h"
#include "world/World.h"

namespace {
	
	// Sub-step length in seconds; with at most 600 of them, one frame simulates up to 10 seconds.
	const float STEP = 1.0f / 60.0f;
	const float RAD2DEG = 57.2957763671875f;
	// a huge frame drops its rest rather than looping for ever
	const int MAX_STEPS = 600;
	
	// NaN fails the comparison and becomes 0, so speeds and rates are never stored negative or
	// NaN.
	float positive(float v) { return (v > 0.0f) ? v : 0.0f; }
	// Keeps the view off the poles, where it would be parallel to up and cross(up,direction) would
	// give no side axis to move or tilt along.
	float clamp_theta(float v) { return (v > -89.9f) ? ((v < 89.9f) ? v : 89.9f) : -89.9f; }
	float clampf(float v,float lo,float hi) { return (v > lo) ? ((v < hi) ? v : hi) : lo; }
	
}

// the sphere's centre is the camera
class PlayerSpectator::SpherePush : public Player::PushOut {
	public:
		explicit SpherePush(ShapeSphere *shape) : shape(shape) { }
		// Moving the sphere is all this callback does: unlike the chase camera, nothing else has
		// to be derived again after a push, as position and velocity are handed to push_out()
		// directly.
		void place(const vec3 &point) override { shape->setCenter(point); }
	private:
		ShapeSphere *shape;
};

/*
 */
PlayerSpectator::PlayerSpectator() : Player(PLAYER_SPECTATOR), collision(1), shape(nullptr), min_velocity(2.0f), max_velocity(4.0f),
	min_theta_angle(-89.9f), max_theta_angle(89.9f), acceleration(4.0f), damping(8.0f), turning(90.0f), guard(0),
	position(0.0f), direction(0.0f), phi_angle(0.0f), theta_angle(0.0f) {
	// Created ahead of the setters, which pass mask and radius on to it.
	shape = new ShapeSphere(0.5f);
	setCollision(1);
	setCollisionMask(-1);
	setCollisionRadius(0.5f);
	setMinVelocity(2.0f);
	setMaxVelocity(4.0f);
	// The setters clamp these two limits to -89.9 and 89.9.
	setMinThetaAngle(-90.0f);
	setMaxThetaAngle(90.0f);
	setAcceleration(4.0f);
	setDamping(8.0f);
	setTurning(90.0f);
}

PlayerSpectator::~PlayerSpectator() {
	delete shape;
}

void PlayerSpectator::setCollisionMask(int mask) { shape->setCollisionMask(mask); }
int PlayerSpectator::getCollisionMask() const { return shape->getCollisionMask(); }
void PlayerSpectator::setCollisionRadius(float radius) { shape->setRadius(radius); }
float PlayerSpectator::getCollisionRadius() const { return shape->getRadius(); }
void PlayerSpectator::setMinVelocity(float v) { min_velocity = positive(v); }
void PlayerSpectator::setMaxVelocity(float v) { max_velocity = positive(v); }
void PlayerSpectator::setAcceleration(float a) { acceleration = positive(a); }
void PlayerSpectator::setDamping(float d) { damping = positive(d); }
void PlayerSpectator::setTurning(float t) { turning = positive(t); }
void PlayerSpectator::setMinThetaAngle(float angle) { min_theta_angle = clamp_theta(angle); }
void PlayerSpectator::setMaxThetaAngle(float angle) { max_theta_angle = clamp_theta(angle); }

// Returns a pointer into a list that updateControls() clears, so it is good only until the next
// frame.
const Shape::Contact *PlayerSpectator::getContact(int num) const {
	if(num < 0 || num >= contacts.size()) return nullptr;
	return &contacts[num];
}

const BoundBox &PlayerSpectator::getBoundBox() const { return shape->getBoundBox(); }
const BoundSphere &PlayerSpectator::getBoundSphere() const { return shape->getBoundSphere(); }

/*
 */
vec3 PlayerSpectator::get_direction(float phi,float theta) const {
	vec3 x,y;
	orthoBasis(getUp().v,x.v,y.v);
	// Tilts the level forward axis y about x first, then turns the result about up. Positive theta
	// looks down and both angles zero give y, matching the way update_transform() reads the angles
	// back from a direction.
	return (quat(getUp(),-phi) * quat(x,-theta)) * y;
}

void PlayerSpectator::set_look_at() {
	// The guard keeps update_transform() from deriving position and angles again from this
	// transform, which would wrap phi and feed rounding back into the state.
	guard = 1;
	setWorldTransform(setTo(position,position + direction,getUp()));
	guard = 0;
}

void PlayerSpectator::setPhiAngle(float angle) {
	// Turns the view by the difference and stores the angle as given, without wrapping: 370 stays
	// 370 until a transform set from outside derives it again.
	float d = angle - phi_angle;
	direction = quat(getUp(),-d) * direction;
	phi_angle = angle;
	set_look_at();
}

void PlayerSpectator::setThetaAngle(float angle) {
	float a = clampf(angle,min_theta_angle,max_theta_angle);
	float d = a - theta_angle;
	direction = quat(cross(getUp(),direction),d) * direction;
	// Adds the clamped difference, so the stored angle stays in step with the view: from 80 a
	// request for 120 adds 9.9 under the default limits.
	theta_angle += d;
	set_look_at();
}

/*
 */
void PlayerSpectator::update_transform() {
	// A transform set from outside becomes the new state, so that the next frame flies on from
	// there rather than from the old place.
	if(guard == 0) {
		const mat4 &m = getWorldTransform();
		position = m.getColumn3(3);
		// The node looks along its negative z axis.
		direction = normalize(-m.getColumn3(2));
		vec3 x,y;
		orthoBasis(getUp().v,x.v,y.v);
		phi_angle = atan2f(dot(direction,x),dot(direction,y)) * RAD2DEG;
		// The angle from up less 90 degrees, so level is 0; the clamp guards acosf() against a dot
		// product rounded just past 1.
		theta_angle = acosf(clampf(dot(direction,getUp()),-1.0f,1.0f)) * RAD2DEG - 90.0f;
		// Only the angle is limited here. A node looking straight down keeps that direction but
		// reads 89.9, and the next controlled frame rebuilds the direction from the angle.
		theta_angle = clampf(theta_angle,min_theta_angle,max_theta_angle);
	}
	Player::update_transform();
}

void PlayerSpectator::updateControls(float ifps) {
	// A bad frame time becomes 0. The loop below still runs once, so collision is resolved even
	// though no time passes.
	if(isfinite(ifps) == 0 || ifps < 0.0f) ifps = 0.0f;
	// Stays zero when the camera is not controlled, which lets the damping below bring it to rest.
	vec3 target(0.0f);
	Controls *controls = getControls();
	if(isControlled() && controls) {
		// Mouse movement is taken as degrees as it comes; the keys below are scaled by the frame
		// time.
		phi_angle += controls->getMouseDX();
		theta_angle += controls->getMouseDY();
		if(controls->getState(CONTROLS_STATE_TURN_UP)) theta_angle -= ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_DOWN)) theta_angle += ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_LEFT)) phi_angle -= ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_RIGHT)) phi_angle += ifps * turning;
		theta_angle = clampf(theta_angle,min_theta_angle,max_theta_angle);
		direction = get_direction(phi_angle,theta_angle);
		// Side points to the left of the view and head is the view's own upward axis, so crouch
		// and jump follow the tilt of the camera instead of the world's up.
		vec3 side = normalize(cross(getUp(),direction));
		vec3 head = normalize(cross(direction,side));
		vec3 m(0.0f);
		if(controls->getState(CONTROLS_STATE_FORWARD)) m += direction;
		if(controls->getState(CONTROLS_STATE_BACKWARD)) m -= direction;
		if(controls->getState(CONTROLS_STATE_MOVE_LEFT)) m += side;
		if(controls->getState(CONTROLS_STATE_MOVE_RIGHT)) m -= side;
		if(controls->getState(CONTROLS_STATE_CROUCH)) m -= head;
		if(controls->getState(CONTROLS_STATE_JUMP)) m += head;
		// Keys held together give no extra speed: forward and left sum to a length of 1.41 and are
		// brought back to 1.
		m = normalize(m);
		target = m * (controls->getState(CONTROLS_STATE_RUN) ? max_velocity : min_velocity);
	}
	float speed = target.length();
	vec3 velocity = getVelocity();
	float remaining = ifps;
	for(int step = 0; step < MAX_STEPS; step++) {
		// A frame of 0.04 s becomes two full steps and one of about 0.0067 s. Taking the full STEP
		// off each time leaves the remainder negative after the last, which ends the loop.
		float dt = (remaining < STEP) ? remaining : STEP;
		remaining -= STEP;
		vec3 u = velocity;
		// The gain is in proportion to the speed asked for: at 2 with an acceleration of 4, a full
		// step adds about 0.13, so full speed from rest takes about a quarter of a second.
		velocity += target * (dt * acceleration);
		// Damping acts with no movement asked for, or when the velocity exceeds the speed asked
		// for. The exponential makes the loss depend on the time passed, not on how it is split
		// up; at 8 a full step keeps about 0.875.
		if(speed < 1e-6f || velocity.length() > speed) velocity *= expf(-damping * dt);
		float l = velocity.length();
		// Cuts only a velocity that grew past the speed in this step: with damping 0, going from 2
		// to 2.13 at a speed of 2 is scaled back to 2. A velocity that was already higher, as
		// after letting go of run, is left to slow down through damping.
		if(u.length() < l && speed < l) velocity *= speed / l;
		// Damping alone only approaches zero, so a tiny rest is cut off to let the camera stop.
		if(l < 1e-6f) velocity = vec3(0.0f);
		position += velocity * dt;
		// Each sub-step starts a new list, so after the frame it describes the last one.
		contacts.clear();
		if(collision) {
			SpherePush push(shape);
			// The velocity goes in by pointer, so that push_out() can change it along with the
			// position.
			push_out(shape,contacts,position,&velocity,push);
		}
		// Also needed without collision, because the bounds come from the shape.
		shape->setCenter(position);
		// The tolerance keeps rounding in the subtraction from causing an extra, almost empty
		// step.
		if(remaining <= 1e-6f) break;
	}
	// Stored once the loop is done, and read back as the starting velocity of the next frame.
	setVelocity(velocity);
	set_look_at();
}

/*
 */
PlayerSpectator *PlayerSpectator::clone() const {
	PlayerSpectator *spectator = new PlayerSpectator();
	copy(spectator);
	return spectator;
}

void PlayerSpectator::copy(PlayerSpectator *spectator) const {
	// Copies the settings only. Position, view and angles are not set here; the copy derives them
	// in its own update_transform() from the transform it is given.
	spectator->setCollision(collision);
	spectator->setCollisionMask(getCollisionMask());
	spectator->setCollisionRadius(getCollisionRadius());
	spectator->setMinVelocity(min_velocity);
	spectator->setMaxVelocity(max_velocity);
	spectator->setMinThetaAngle(min_theta_angle);
	spectator->setMaxThetaAngle(max_theta_angle);
	spectator->setAcceleration(acceleration);
	spectator->setDamping(damping);
	spectator->setTurning(turning);
	Player::copy(spectator);
}

/*
 */
int PlayerSpectator::loadWorld(const Xml *xml) {
	// An absent element keeps the present value, and a present one passes through the setter's
	// clamp: a max_velocity of -3 loads as 0.
	if(xml->isChild("collision")) setCollision(xml->getChild("collision")->getBoolData());
	if(xml->isChild("collision_mask")) setCollisionMask(xml->getChild("collision_mask")->getIntData());
	if(xml->isChild("collision_radius")) setCollisionRadius(xml->getChild("collision_radius")->getFloatData());
	if(xml->isChild("min_velocity")) setMinVelocity(xml->getChild("min_velocity")->getFloatData());
	if(xml->isChild("max_velocity")) setMaxVelocity(xml->getChild("max_velocity")->getFloatData());
	if(xml->isChild("min_theta_angle")) setMinThetaAngle(xml->getChild("min_theta_angle")->getFloatData());
	if(xml->isChild("max_theta_angle")) setMaxThetaAngle(xml->getChild("max_theta_angle")->getFloatData());
	if(xml->isChild("acceleration")) setAcceleration(xml->getChild("acceleration")->getFloatData());
	if(xml->isChild("damping")) setDamping(xml->getChild("damping")->getFloatData());
	if(xml->isChild("turning")) setTurning(xml->getChild("turning")->getFloatData());
	// Comes after the angle limits, so that a transform set during the base load is clamped
	// against the loaded limits.
	return Player::loadWorld(xml);
}

int PlayerSpectator::saveWorld(Xml *xml) const {
	xml->addChild("collision")->setBoolData(collision);
	xml->addChild("collision_mask")->setIntData(getCollisionMask());
	xml->addChild("collision_radius")->setFloatData(getCollisionRadius());
	xml->addChild("min_velocity")->setFloatData(min_velocity);
	xml->addChild("max_velocity")->setFloatData(max_velocity);
	xml->addChild("min_theta_angle")->setFloatData(min_theta_angle);
	xml->addChild("max_theta_angle")->setFloatData(max_theta_angle);
	xml->addChild("acceleration")->setFloatData(acceleration);
	xml->addChild("damping")->setFloatData(damping);
	xml->addChild("turning")->setFloatData(turning);
	return Player::saveWorld(xml);
}

int PlayerSpectator::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)(collision != 0));
	stream.writeInt(getCollisionMask());
	// restoreState() reads these eight by position, so the order and the count have to change in
	// both places together.
	const float values[8] = { getCollisionRadius(), min_velocity, max_velocity, min_theta_angle, max_theta_angle, acceleration, damping, turning };
	stream.writeFloatArray(values,8);
	return Player::saveState(stream);
}

int PlayerSpectator::restoreState(const Stream &stream) {
	int c = stream.readUChar();
	int mask = stream.readInt();
	float values[8];
	// Tested before the first setter runs, so a failed read leaves every setting unchanged.
	if(stream.readFloatArray(values,8) == 0) {
		Log::error("PlayerSpectator::restoreState(): can't read state\n");
		return 0;
	}
	setCollision(c);
	setCollisionMask(mask);
	setCollisionRadius(values[0]);
	setMinVelocity(values[1]);
	setMaxVelocity(values[2]);
	setMinThetaAngle(values[3]);
	setMaxThetaAngle(values[4]);
	setAcceleration(values[5]);
	setDamping(values[6]);
	setTurning(values[7]);
	return Player::restoreState(stream);
}
