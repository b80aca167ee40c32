/* PlayerPersecutor: the chase camera.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Geometry.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Controls.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"

namespace {
	
	// Angles in this file are in degrees, while acosf(), atan2f() and atanf() give radians. The
	// half factor converts and halves in one go when updateControls() sizes a sub-step.
	const float RAD2DEG = 57.2957763671875f;
	const float HALF_RAD2DEG = 28.64788818359375f;
	// a frame's turn is split evenly over at most this many sub-steps
	const int MAX_STEPS = 1024;
	
	// NaN fails the comparison and comes out as 0, so a setter built on this never stores a
	// negative or NaN value.
	float positive(float v) { return (v > 0.0f) ? v : 0.0f; }
	// The order of the tests decides the odd cases: NaN fails v > lo and yields lo.
	float clampf(float v,float lo,float hi) { return (v > lo) ? ((v < hi) ? v : hi) : lo; }
	// Stopping 0.1 degrees short of the poles keeps the view from lining up with the up vector,
	// where cross(up,direction) vanishes and there is no side axis left to tilt about.
	float clamp_theta(float v) { return clampf(v,-89.9f,89.9f); }
	float finite(float v) { return isfinite(v) ? v : 0.0f; }
	// Compares the squared length, so lengths from about 0.71 to 1.41 pass. Zero, infinite and NaN
	// vectors fail, which makes normalize() meaningful on whatever passes.
	int is_unit(const vec3 &v) { float l = v.length2(); return (l > 0.5f && l < 2.0f); }
	
	quat rotation(const Node *node) {
		// Orthonormalizing first strips any scale of the node, so that the quaternion and its
		// inverse are pure rotations and the held direction keeps its length going into the
		// target's frame and back.
		return quat(orthonormalize(node->getWorldTransform()));
	}
	
	vec3 horizontal(const vec3 &v,const vec3 &up) {
		// Removes the part of v along up; this relies on up having unit length.
		return v - up * dot(v,up);
	}
	
}

// a push keeps the leash and the angles
class PlayerPersecutor::LeashPush : public Player::PushOut {
	public:
		explicit LeashPush(PlayerPersecutor *player) : player(player) { }
		void place(const vec3 &point) override { player->shape->setCenter(point); }
		void pushed() override {
			// The eye has been moved, so view and leash are derived again from where it is now. In
			// fixed mode the held direction is first turned by the angle the push opened between
			// it and the view. Without that, update_angles() would swing the view back to the old
			// heading and undo the push. In free mode the zero turn just applies the elevation
			// limits.
			player->update_distance();
			if(player->fixed) player->update_angles(-player->getPhiAngle(),0.0f);
			else player->update_angles(0.0f,0.0f);
		}
	private:
		PlayerPersecutor *player;
};

/*
 */
PlayerPersecutor::PlayerPersecutor() : Player(PLAYER_PERSECUTOR), fixed(0), collision(1), shape(nullptr), target(nullptr), anchor(0.0f),
	min_distance(1.0f), max_distance(4.0f), min_theta_angle(0.0f), max_theta_angle(89.9f), turning(90.0f), guard(0),
	point(0.0f), position(0.0f), direction(0.0f), distance(4.0f), held_direction(0.0f), held_theta(0.0f), held_loaded(0) {
	// Mask and radius live in the shape, not in fields of this class, so it must exist before the
	// setters below run.
	shape = new ShapeSphere(0.5f);
	setFixed(0);
	setCollision(1);
	setCollisionMask(-1);
	setCollisionRadius(0.5f);
	setTarget(nullptr);
	setAnchor(vec3(0.0f));
	setMinDistance(1.0f);
	setMaxDistance(4.0f);
	setMinThetaAngle(0.0f);
	// Stored as 89.9, since the setter clamps.
	setMaxThetaAngle(90.0f);
	setTurning(90.0f);
}

PlayerPersecutor::~PlayerPersecutor() {
	delete shape;
}

int PlayerPersecutor::is_target() const {
	// The target is not owned and can be deleted while the pointer is still stored, so the pointer
	// is checked with Node::isNode() before it is dereferenced.
	return target && Node::isNode(target);
}

// With a live target, the update re-derives the view from the node's position and captures the
// held direction and elevation afresh, so fixed mode starts from the present view. setTarget() and
// setAnchor() rely on the same step.
void PlayerPersecutor::setFixed(int f) { fixed = f; update_transform(); }
void PlayerPersecutor::setTarget(Node *t) { target = t; update_transform(); }
Node *PlayerPersecutor::getTarget() const { return is_target() ? target : nullptr; }
void PlayerPersecutor::setAnchor(const vec3 &a) { anchor = a; update_transform(); }
void PlayerPersecutor::setCollisionMask(int mask) { shape->setCollisionMask(mask); }
int PlayerPersecutor::getCollisionMask() const { return shape->getCollisionMask(); }
void PlayerPersecutor::setCollisionRadius(float radius) { shape->setRadius(radius); }
float PlayerPersecutor::getCollisionRadius() const { return shape->getRadius(); }
// A new limit does not move the eye by itself; it takes effect the next time the distance is
// clamped, at the latest in the next followed frame.
void PlayerPersecutor::setMinDistance(float d) { min_distance = positive(d); }
void PlayerPersecutor::setMaxDistance(float d) { max_distance = positive(d); }
void PlayerPersecutor::setMinThetaAngle(float angle) { min_theta_angle = clamp_theta(angle); }
void PlayerPersecutor::setMaxThetaAngle(float angle) { max_theta_angle = clamp_theta(angle); }
void PlayerPersecutor::setTurning(float t) { turning = positive(t); }

// The pointer leads into the contact list, which updateControls() clears and refills, so it should
// not be kept across frames.
const Shape::Contact *PlayerPersecutor::getContact(int num) const {
	if(num < 0 || num >= contacts.size()) return nullptr;
	return &contacts[num];
}

const BoundBox &PlayerPersecutor::getBoundBox() const { return shape->getBoundBox(); }
const BoundSphere &PlayerPersecutor::getBoundSphere() const { return shape->getBoundSphere(); }

/*
 */
float PlayerPersecutor::getThetaAngle() const {
	// Zero is level and positive looks down, with the eye above the point: a view 30 degrees below
	// level has a dot product of -0.5, acosf() gives 120 degrees, and the result is 30. The clamp
	// keeps rounding just past 1 from turning acosf() into NaN.
	return acosf(clampf(dot(direction,getUp()),-1.0f,1.0f)) * RAD2DEG - 90.0f;
}

float PlayerPersecutor::getPhiAngle() const {
	if(is_target() == 0) return 0.0f;
	const vec3 &up = getUp();
	// Free mode measures the heading against a fixed basis around up. Fixed mode measures how far
	// the view has swung from the held direction, as the target carries it around.
	if(fixed == 0) {
		vec3 x,y;
		orthoBasis(up.v,x.v,y.v);
		return atan2f(dot(direction,x),dot(direction,y)) * RAD2DEG;
	}
	vec3 w = normalize(horizontal(rotation(target) * held_direction,up));
	vec3 d = normalize(horizontal(direction,up));
	// from the sine and cosine together: the cosine alone rounds to 1 for
	// turns of a few hundredths of a degree
	float s = dot(up,cross(w,d));
	float phi = atan2f(fabsf(s),dot(w,d)) * RAD2DEG;
	// The sign is such that a turn of -phi about up brings the view back onto the held direction,
	// which is what update_angles() uses it for.
	if(s < 0.0f) phi = -phi;
	return phi;
}

void PlayerPersecutor::set_look_at() {
	// setWorldTransform() leads back into update_transform(). The guard stops that call from
	// reading the eye back and deriving view and held values again from what was just computed
	// here.
	guard = 1;
	setWorldTransform(setTo(position,position + direction,getUp()));
	guard = 0;
}

/* Without a live target the eye, view and target point mean nothing (a new
 * persecutor has them all zero): the leash and angle are kept for later and
 * the node keeps the transform it was given.
 */
void PlayerPersecutor::setDistance(float d) {
	distance = clampf(d,min_distance,max_distance);
	if(is_target() == 0) return;
	// Only the eye slides along the line of sight; the direction stays.
	position = point - direction * distance;
	set_look_at();
}

void PlayerPersecutor::setThetaAngle(float angle) {
	float a = clampf(angle,min_theta_angle,max_theta_angle);
	// Stored before the target test, so an elevation set without a target is still kept.
	held_theta = a;
	if(is_target() == 0) return;
	// Tilts by the difference to the present elevation about the horizontal side axis. From 30
	// degrees, a request for 120 under the default limits is clamped to 89.9 and tilts by 59.9.
	direction = quat(cross(getUp(),direction),a - getThetaAngle()) * direction;
	position = point - direction * distance;
	set_look_at();
}

void PlayerPersecutor::setPhiAngle(float angle) {
	if(is_target() == 0) return;
	float d = angle - getPhiAngle();
	if(fixed) {
		quat q = rotation(target);
		// The turn about the world's up is converted into the target's frame, where the held
		// direction lives. The held direction has to turn along with the view, or the next
		// update_angles() would swing the view back to the old one.
		held_direction = normalize(inverse(q) * quat(getUp(),-d) * q) * held_direction;
	}
	direction = quat(getUp(),-d) * direction;
	position = point - direction * distance;
	set_look_at();
}

/*
 */
void PlayerPersecutor::update_distance() {
	vec3 x,y;
	orthoBasis(getUp().v,x.v,y.v);
	// The eye stays put while it is within the leash, so a moving target first turns the view and
	// drags the eye only once the leash is taut. With limits 1 and 4, an eye 6 away is pulled in
	// to 4 along the line of sight, and one 3 away does not move.
	vec3 d = point - position;
	distance = d.length();
	// With the eye straight above or below the point, or on it, the offset gives no heading and
	// possibly a zero length to divide by. A horizontal basis vector serves as the view instead.
	if(d.x * d.x + d.y * d.y <= 1e-12f) direction = y;
	else direction = d * (1.0f / distance);
	distance = clampf(distance,min_distance,max_distance);
	position = point - direction * distance;
}

void PlayerPersecutor::update_angles(float dphi,float dtheta) {
	float theta = getThetaAngle();
	// Trims the tilt so that it ends on the limit: at 85 degrees with a maximum of 89.9, a tilt of
	// 10 becomes 4.9. An elevation already outside the limits is brought back even by a zero tilt.
	if(theta + dtheta < min_theta_angle) dtheta = min_theta_angle - theta;
	else if(theta + dtheta > max_theta_angle) dtheta = max_theta_angle - theta;
	const vec3 &up = getUp();
	if(fixed && is_target()) {
		quat q = rotation(target);
		// The input turns the held direction, and the view's own turn is then replaced by the
		// whole angle between the two. That is how the view follows the target: if the target has
		// turned 20 degrees, a call with no input still turns the view by those 20.
		held_direction = normalize(inverse(q) * quat(up,-dphi) * q) * held_direction;
		dphi = getPhiAngle();
	}
	// The tilt comes first, about the side axis of the view as it stands, then the turn about up,
	// which leaves the elevation alone.
	direction = (quat(up,-dphi) * quat(cross(up,direction),dtheta)) * direction;
	position = point - direction * distance;
}

void PlayerPersecutor::update_transform() {
	// Runs for transforms set from outside and for the setters that call it; set_look_at() holds
	// the guard to keep its own transform out.
	if(guard == 0 && is_target()) {
		point = target->getWorldTransform() * anchor;
		position = getWorldTransform().getColumn3(3);
		if(held_loaded) {
			// the first target after a world file: the file's held values
			// and the view the node's transform shows
			held_loaded = 0;
			// The node looks along its negative z axis, hence the negated third column.
			direction = normalize(-getWorldTransform().getColumn3(2));
			distance = clampf(length(point - position),min_distance,max_distance);
		} else {
			update_distance();
			// Captured before update_angles(), which in fixed mode turns the view onto the held
			// direction and would otherwise use the old one. The elevation is read after it, once
			// the limits have been applied.
			held_direction = inverse(rotation(target)) * direction;
			update_angles(0.0f,0.0f);
			held_theta = getThetaAngle();
		}
	}
	Player::update_transform();
}

void PlayerPersecutor::updateControls(float ifps) {
	if(is_target() == 0) {
		Node::update(ifps);
		// Drops the pointer to a deleted node, so later calls find a plain null.
		target = nullptr;
		return;
	}
	ifps = finite(ifps);
	point = target->getWorldTransform() * anchor;
	float dphi = 0.0f;
	float dtheta = 0.0f;
	Controls *controls = getControls();
	if(isControlled() && controls) {
		// Mouse movement counts directly as degrees, while keys turn at a rate: 90 degrees per
		// second over a 1/60 s frame gives 1.5.
		dphi = controls->getMouseDX();
		dtheta = controls->getMouseDY();
		if(controls->getState(CONTROLS_STATE_TURN_UP)) dtheta -= ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_DOWN)) dtheta += ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_LEFT)) dphi -= ifps * turning;
		if(controls->getState(CONTROLS_STATE_TURN_RIGHT)) dphi += ifps * turning;
		// One NaN or infinite input would spread into the direction and the eye and stay there, so
		// it counts as no turn.
		dphi = finite(dphi);
		dtheta = finite(dtheta);
	}
	if(fixed) {
		held_theta = clampf(held_theta + dtheta,min_theta_angle,max_theta_angle);
		dtheta = held_theta + dtheta - getThetaAngle();
	}
	for(int num = 0; num < MAX_STEPS; num++) {
		// Half the angle the radius spans at the present distance. Radius 0.5 at distance 4 gives
		// atanf(0.125), about 7.1 degrees, so a step of about 3.6, which moves the eye by about
		// 0.25. It is worked out anew each pass because a push can change the distance.
		float step = atanf(getCollisionRadius() / distance) * HALF_RAD2DEG;
		// Written as a negated test so that NaN, from a zero radius over a zero distance, is
		// caught together with a zero step.
		if(!(step > 1e-6f)) step = 1e-6f;
		// a turn needing more sub-steps than allowed is split evenly over them
		int left = MAX_STEPS - num;
		// With a zero radius the step is 1e-6, and a turn of 90 degrees becomes 1024 steps of
		// about 0.09. On the last pass left is 1, so whatever remains is taken whole and the turn
		// always completes.
		if(fabsf(dphi) > step * left) step = fabsf(dphi) / left;
		if(fabsf(dtheta) > step * left) step = fabsf(dtheta) / left;
		float sphi = clampf(dphi,-step,step);
		float stheta = clampf(dtheta,-step,step);
		dphi -= sphi;
		dtheta -= stheta;
		// The pass runs at least once even without input, so the leash, the limits and the
		// collision are applied in every followed frame. The leash comes first because the target
		// may have moved since the last one.
		update_distance();
		update_angles(sphi,stheta);
		// Cleared per sub-step: after the frame the list holds the contacts of the last one only.
		contacts.clear();
		if(collision) {
			LeashPush push(this);
			push_out(shape,contacts,position,nullptr,push);
		}
		// Needed even with collision off, since the bounds are read from the shape.
		shape->setCenter(position);
		if(fabsf(dphi) <= 1e-6f && fabsf(dtheta) <= 1e-6f) break;
	}
	set_look_at();
}

/*
 */
PlayerPersecutor *PlayerPersecutor::clone() const {
	PlayerPersecutor *persecutor = new PlayerPersecutor();
	copy(persecutor);
	return persecutor;
}

void PlayerPersecutor::copy(PlayerPersecutor *persecutor) const {
	persecutor->setFixed(fixed);
	persecutor->setCollision(collision);
	persecutor->setCollisionMask(getCollisionMask());
	persecutor->setCollisionRadius(getCollisionRadius());
	// Passes getTarget() rather than the raw pointer, so a deleted target is copied as none.
	persecutor->setTarget(getTarget());
	persecutor->setAnchor(anchor);
	persecutor->setMinDistance(min_distance);
	persecutor->setMaxDistance(max_distance);
	persecutor->setMinThetaAngle(min_theta_angle);
	persecutor->setMaxThetaAngle(max_theta_angle);
	persecutor->setTurning(turning);
	Player::copy(persecutor);
}

/*
 */
int PlayerPersecutor::loadWorld(const Xml *xml) {
	// An element that is not in the file leaves the current value alone. The values go through the
	// setters, so out-of-range numbers are clamped on the way in.
	if(xml->isChild("fixed")) setFixed(xml->getChild("fixed")->getBoolData());
	if(xml->isChild("collision")) setCollision(xml->getChild("collision")->getBoolData());
	if(xml->isChild("collision_mask")) setCollisionMask(xml->getChild("collision_mask")->getIntData());
	if(xml->isChild("collision_radius")) setCollisionRadius(xml->getChild("collision_radius")->getFloatData());
	if(xml->isChild("anchor")) xml->getChild("anchor")->getFloatArrayData(anchor.v,3);
	if(xml->isChild("min_distance")) setMinDistance(xml->getChild("min_distance")->getFloatData());
	if(xml->isChild("max_distance")) setMaxDistance(xml->getChild("max_distance")->getFloatData());
	if(xml->isChild("min_theta_angle")) setMinThetaAngle(xml->getChild("min_theta_angle")->getFloatData());
	if(xml->isChild("max_theta_angle")) setMaxThetaAngle(xml->getChild("max_theta_angle")->getFloatData());
	if(xml->isChild("turning")) setTurning(xml->getChild("turning")->getFloatData());
	if(Player::loadWorld(xml) == 0) return 0;
	// a fixed camera saved while it followed: the direction it held in the
	// target's frame, not one derived from where the target is at the load
	if(fixed && xml->isChild("held_direction") && xml->isChild("held_theta")) {
		float held[3] = { 0.0f, 0.0f, 0.0f };
		xml->getChild("held_direction")->getFloatArrayData(held,3);
		float theta = xml->getChild("held_theta")->getFloatData();
		vec3 h(held[0],held[1],held[2]);
		// Rejects a zero or broken vector, in which case the camera derives its held direction
		// from the target as usual.
		if(is_unit(h)) {
			held_direction = normalize(h);
			held_theta = clampf(finite(theta),min_theta_angle,max_theta_angle);
			// With a live target the values apply at once. Otherwise the flag makes
			// update_transform() keep them when the target arrives, instead of deriving new ones
			// over them.
			held_loaded = (is_target() == 0);
		}
	}
	return 1;
}

int PlayerPersecutor::saveWorld(Xml *xml) const {
	xml->addChild("fixed")->setBoolData(fixed);
	xml->addChild("collision")->setBoolData(collision);
	xml->addChild("collision_mask")->setIntData(getCollisionMask());
	xml->addChild("collision_radius")->setFloatData(getCollisionRadius());
	xml->addChild("anchor")->setFloatArrayData(anchor.v,3);
	xml->addChild("min_distance")->setFloatData(min_distance);
	xml->addChild("max_distance")->setFloatData(max_distance);
	xml->addChild("min_theta_angle")->setFloatData(min_theta_angle);
	xml->addChild("max_theta_angle")->setFloatData(max_theta_angle);
	xml->addChild("turning")->setFloatData(turning);
	if(fixed && is_target()) {
		xml->addChild("held_direction")->setFloatArrayData(held_direction.v,3);
		xml->addChild("held_theta")->setFloatData(held_theta);
	}
	return Player::saveWorld(xml);
}

int PlayerPersecutor::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)(fixed != 0));
	stream.writeUChar((unsigned char)(collision != 0));
	stream.writeInt(getCollisionMask());
	// The order is the format: restoreState() picks these nine by index, so a change here needs
	// the same change there.
	const float values[9] = { getCollisionRadius(), anchor.x, anchor.y, anchor.z, min_distance, max_distance, min_theta_angle, max_theta_angle, turning };
	stream.writeFloatArray(values,9);
	return Player::saveState(stream);
}

int PlayerPersecutor::restoreState(const Stream &stream) {
	int f = stream.readUChar();
	int c = stream.readUChar();
	int mask = stream.readInt();
	float values[9];
	// Nothing has been applied yet, so a short record leaves the camera's settings as they were.
	if(stream.readFloatArray(values,9) == 0) {
		Log::error("PlayerPersecutor::restoreState(): can't read state\n");
		return 0;
	}
	setFixed(f);
	setCollision(c);
	setCollisionMask(mask);
	setCollisionRadius(values[0]);
	setAnchor(vec3(values[1],values[2],values[3]));
	setMinDistance(values[4]);
	setMaxDistance(values[5]);
	setMinThetaAngle(values[6]);
	setMaxThetaAngle(values[7]);
	setTurning(values[8]);
	return Player::restoreState(stream);
}

/* A target deleted since its last update is saved as none. The held
 * direction and elevation, the view and the leash follow the node's record:
 * derived again from the target, they would take where it is at the save,
 * not where the view last followed it, and put a fixed camera a frame
 * behind for good. A record of an older build ends before them and derives
 * them as it always did.
 */
enum {
	HELD_VERSION = 1,
	HELD_FLOATS = 8,
	// One version byte and eight 4-byte floats, 33 bytes.
	HELD_SIZE = 1 + HELD_FLOATS * 4,
};

int PlayerPersecutor::saveHierarchy(const Stream &stream) const {
	Node *t = getTarget();
	if(t) {
		stream.writeUChar(1);
		stream.writeInt(t->getID());
	} else {
		stream.writeUChar(0);
	}
	if(Node::saveHierarchy(stream) == 0) return 0;
	stream.writeUChar(HELD_VERSION);
	const float held[HELD_FLOATS] = {
		held_direction.x, held_direction.y, held_direction.z, held_theta,
		direction.x, direction.y, direction.z, distance,
	};
	stream.writeFloatArray(held,HELD_FLOATS);
	return 1;
}

int PlayerPersecutor::restoreHierarchy(const Stream &stream) {
	if(stream.readUChar()) {
		Node *t = Node::getNode(stream.readInt());
		// An ID that finds no node fails the restore, unlike a record saved without a target,
		// which is valid.
		if(t == nullptr) return 0;
		setTarget(t);
	} else {
		setTarget(nullptr);
	}
	if(Player::restoreHierarchy(stream) == 0) return 0;
	// The length is tested before the version byte is read, so a record that ends here is not read
	// past its end. From here on a bad block still returns 1, as setTarget() has already derived
	// usable values.
	if(Node::getStreamLeft(stream) < HELD_SIZE || stream.readUChar() != HELD_VERSION) return 1;
	float held[HELD_FLOATS];
	if(stream.readFloatArray(held,HELD_FLOATS) == 0) return 1;
	vec3 h(held[0],held[1],held[2]);
	vec3 d(held[4],held[5],held[6]);
	// both were unit vectors when saved: anything else is derived as before
	if(is_unit(h) == 0 || is_unit(d) == 0 || isfinite(held[3]) == 0 || isfinite(held[7]) == 0) return 1;
	// Assigned last, after setTarget() and the base restore, since an update_transform() with a
	// live target would overwrite these values.
	held_direction = normalize(h);
	held_theta = clampf(held[3],min_theta_angle,max_theta_angle);
	direction = normalize(d);
	distance = clampf(held[7],min_distance,max_distance);
	return 1;
}
