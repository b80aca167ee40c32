/* Joint: the per-end queries, mass blocks, impulse pairs and constraint rows
 * with which the kinds solve their constraints inside the step.
 *
 * Relative quantities are end 0 minus end 1; an impulse X is applied as -X to
 * end 0 and +X to end 1. An end without a rigid body gives nothing and takes
 * nothing. A summed mass block that cannot be inverted makes its rows skip
 * the step instead of pushing infinities into the bodies.
 */

#include <math.h>

#include "engine/Engine.h"
#include "math/Math.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointAxis.h"

namespace {
	
	const float DEG2RAD = 0.017453292f;
	
	// r x (m (r x v)) as a matrix: [r]x M [r]x
	inline mat3 skew(const vec3 &r) {
		mat3 m(0.0f);
		m.m01 = -r.z; m.m02 = r.y;
		m.m10 = r.z; m.m12 = -r.x;
		m.m20 = -r.y; m.m21 = r.x;
		return m;
	}
	
	inline quat normalize_quat(const quat &q) {
		float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
		float k = (n < 1e-8f) ? 1e8f : 1.0f / sqrtf(n);
		return quat::fromComponents(q.x * k,q.y * k,q.z * k,q.w * k);
	}
	
	// P scaled to length min(|P|, limit); null below 1e-6
	inline int clamp_length(vec3 &p,float limit) {
		float l = length(p);
		if(l < 1e-6f) return 0;
		float target = (l < limit) ? l : limit;
		p *= target / l;
		return 1;
	}
	
	const mat4 &identity_transform() {
		static const mat4 identity = mat4_identity;
		return identity;
	}
	
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

/*
 */
const mat4 &Joint::get_transform_0() const {
	return (body_0) ? body_0->getTransform() : identity_transform();
}

const mat4 &Joint::get_transform_1() const {
	return (body_1) ? body_1->getTransform() : identity_transform();
}

vec3 Joint::get_center_of_mass_0() const {
	if(body_rigid_0) return body_rigid_0->getWorldCenterOfMass();
	if(body_0) return body_0->getTransform().getColumn3(3);
	return vec3_zero;
}

vec3 Joint::get_center_of_mass_1() const {
	if(body_rigid_1) return body_rigid_1->getWorldCenterOfMass();
	if(body_1) return body_1->getTransform().getColumn3(3);
	return vec3_zero;
}

quat Joint::get_orientation_0() const {
	if(body_rigid_0) return body_rigid_0->getOrientation();
	if(body_0) return quat(body_0->getTransform());
	return quat();
}

quat Joint::get_orientation_1() const {
	if(body_rigid_1) return body_rigid_1->getOrientation();
	if(body_1) return quat(body_1->getTransform());
	return quat();
}

quat Joint::get_predicted_orientation_0(float ifps) const {
	if(body_rigid_0) return body_rigid_0->getPredictedOrientation(ifps);
	return get_orientation_0();
}

quat Joint::get_predicted_orientation_1(float ifps) const {
	if(body_rigid_1) return body_rigid_1->getPredictedOrientation(ifps);
	return get_orientation_1();
}

vec3 Joint::get_predicted_position_0(float ifps) const {
	if(body_rigid_0) return body_rigid_0->getPredictedPosition(anchor_offset_0,ifps);
	return world_anchor_0;
}

vec3 Joint::get_predicted_position_1(float ifps) const {
	if(body_rigid_1) return body_rigid_1->getPredictedPosition(anchor_offset_1,ifps);
	return world_anchor_1;
}

vec3 Joint::get_linear_velocity_0() const {
	return (body_rigid_0) ? body_rigid_0->getVelocity(anchor_offset_0) : vec3_zero;
}

vec3 Joint::get_linear_velocity_1() const {
	return (body_rigid_1) ? body_rigid_1->getVelocity(anchor_offset_1) : vec3_zero;
}

const vec3 &Joint::get_angular_velocity_0() const {
	return (body_rigid_0) ? body_rigid_0->getAngularVelocity() : vec3_zero;
}

const vec3 &Joint::get_angular_velocity_1() const {
	return (body_rigid_1) ? body_rigid_1->getAngularVelocity() : vec3_zero;
}

float Joint::get_distance_along(const vec3 &axis) const {
	if(body_0 == nullptr || body_1 == nullptr) return 0.0f;
	return dot(body_0->getTransform() * anchor_0 - body_1->getTransform() * anchor_1,axis);
}

float Joint::get_turn_about(const vec3 &axis) const {
	if(body_0 == nullptr || body_1 == nullptr) return 0.0f;
	quat q = normalize_quat(quat(body_0->getTransform()) * inverse(quat(body_1->getTransform())));
	return q.getAngle(axis);
}

float Joint::get_turn_velocity_about(const vec3 &axis) const {
	if(body_rigid_0 == nullptr || body_rigid_1 == nullptr) return 0.0f;
	return dot(body_rigid_0->getAngularVelocity() - body_rigid_1->getAngularVelocity(),axis);
}

float Joint::get_turn_from(const vec3 &axis,float offset) const {
	if(body_0 == nullptr || body_1 == nullptr) return 0.0f;
	return normalizeAngle(get_turn_about(axis) - offset);
}

float Joint::get_velocity_along(const vec3 &axis) const {
	if(body_rigid_0 == nullptr || body_rigid_1 == nullptr) return 0.0f;
	return dot(body_rigid_0->getLinearVelocity() - body_rigid_1->getLinearVelocity(),axis);
}

float Joint::get_mass_0() const {
	return (body_rigid_0) ? body_rigid_0->getMass() : 0.0f;
}

float Joint::get_mass_1() const {
	return (body_rigid_1) ? body_rigid_1->getMass() : 0.0f;
}

/******************************************************************************\
*
* Mass blocks
*
\******************************************************************************/

namespace {
	
	// m^-1 E - [r]x I^-1 [r]x
	void position_mass(mat3 &ret,const BodyRigid *body,const vec3 &r) {
		if(body == nullptr) {
			ret = mat3(0.0f);
			return;
		}
		mat3 s = skew(r);
		mat3 e = mat3_identity;
		ret = e * body->getIMass() - s * body->getIWorldInertia() * s;
	}
	
	void rotation_mass(mat3 &ret,const BodyRigid *body) {
		if(body == nullptr) ret = mat3(0.0f);
		else ret = body->getIWorldInertia();
	}
	
	void position_rotation_mass(mat3 &ret,const BodyRigid *body,const vec3 &r) {
		if(body == nullptr) ret = mat3(0.0f);
		else ret = skew(r) * body->getIWorldInertia();
	}
	
	void rotation_position_mass(mat3 &ret,const BodyRigid *body,const vec3 &r) {
		if(body == nullptr) ret = mat3(0.0f);
		else ret = body->getIWorldInertia() * skew(r);
	}
	
}

void Joint::get_position_mass_matrix_0(mat3 &ret) const { position_mass(ret,body_rigid_0,anchor_offset_0); }
void Joint::get_position_mass_matrix_1(mat3 &ret) const { position_mass(ret,body_rigid_1,anchor_offset_1); }
void Joint::get_rotation_mass_matrix_0(mat3 &ret) const { rotation_mass(ret,body_rigid_0); }
void Joint::get_rotation_mass_matrix_1(mat3 &ret) const { rotation_mass(ret,body_rigid_1); }
void Joint::get_position_rotation_mass_matrix_0(mat3 &ret) const { position_rotation_mass(ret,body_rigid_0,anchor_offset_0); }
void Joint::get_position_rotation_mass_matrix_1(mat3 &ret) const { position_rotation_mass(ret,body_rigid_1,anchor_offset_1); }
void Joint::get_rotation_position_mass_matrix_0(mat3 &ret) const { rotation_position_mass(ret,body_rigid_0,anchor_offset_0); }
void Joint::get_rotation_position_mass_matrix_1(mat3 &ret) const { rotation_position_mass(ret,body_rigid_1,anchor_offset_1); }

/*
 */
int Joint::inverse_mass(mat3 &ret,const mat3 &sum) {
	float det = determinant(sum);
	if(fabsf(det) <= 1e-12f || det != det) {
		ret = mat3(0.0f);
		return 0;
	}
	ret = inverse(sum,det);
	return 1;
}

float Joint::get_softness(float softness) const {
	float mass = get_mass_0() + get_mass_1();
	if(mass <= 0.0f) return 0.0f;
	return softness / mass;
}

/******************************************************************************\
*
* Impulses
*
\******************************************************************************/

/*
 */
void Joint::add_position_impulse(const vec3 &impulse,float ifps) {
	if(broken) return;
	add_position_impulse_at(impulse,anchor_offset_0,anchor_offset_1,ifps);
}

void Joint::add_rotation_impulse(const vec3 &impulse,float ifps) {
	if(broken) return;
	float limit = ifps * max_torque;
	if(torque_breakable && length2(impulse) > limit * limit) {
		setBroken(1);
		return;
	}
	if(body_rigid_0) body_rigid_0->setAngularVelocity(body_rigid_0->getAngularVelocity() - body_rigid_0->getIWorldInertia() * impulse);
	if(body_rigid_1) body_rigid_1->setAngularVelocity(body_rigid_1->getAngularVelocity() + body_rigid_1->getIWorldInertia() * impulse);
}

/******************************************************************************\
*
* Linear rows
*
\******************************************************************************/

namespace {
	
	// the anchor's predicted place, with the lever arm from fresh world anchors
	vec3 predicted_anchor(const BodyRigid *body,const vec3 &anchor,float ifps,vec3 &r) {
		if(body == nullptr) {
			r = vec3_zero;
			return anchor;
		}
		r = anchor - body->getWorldCenterOfMass();
		return body->getPredictedPosition(r,ifps);
	}
	
}

float Joint::get_predicted_separation(const vec3 &axis,float ifps,vec3 &r0,vec3 &r1) const {
	vec3 w0 = get_transform_0() * anchor_0;
	vec3 w1 = get_transform_1() * anchor_1;
	vec3 p0 = predicted_anchor(body_rigid_0,w0,ifps,r0);
	vec3 p1 = predicted_anchor(body_rigid_1,w1,ifps,r1);
	return dot(axis,p0 - p1);
}

void Joint::add_position_impulse_at(const vec3 &impulse,const vec3 &r0,const vec3 &r1,float ifps) {
	float limit = ifps * max_force;
	if(force_breakable && length2(impulse) > limit * limit) {
		setBroken(1);
		return;
	}
	if(body_rigid_0) body_rigid_0->addImpulse(r0,-impulse);
	if(body_rigid_1) body_rigid_1->addImpulse(r1,impulse);
}

/* The limits and the spring measure afresh and apply at their own lever arms,
 * with the breaking test of a linear impulse.
 */
void Joint::response_linear_limits(float min,float max,const vec3 &axis,const mat3 &mass,float ifps) {
	if(broken) return;
	vec3 r0,r1;
	float s = get_predicted_separation(axis,ifps,r0,r1);
	float e;
	if(s < min) e = s - min;
	else if(s > max) e = s - max;
	else return;
	vec3 impulse = mass * (axis * (e * linear_restitution / ifps));
	add_position_impulse_at(impulse,r0,r1,ifps);
}

void Joint::response_linear_spring(float distance,float spring,const vec3 &axis,const mat3 &mass,float ifps) {
	if(broken) return;
	vec3 r0,r1;
	float s = get_predicted_separation(axis,ifps,r0,r1);
	vec3 impulse = mass * (axis * ((s - distance) * spring * ifps));
	add_position_impulse_at(impulse,r0,r1,ifps);
}

namespace {
	
	// the centres of mass' relative velocity, not the anchors'
	vec3 relative_velocity(const BodyRigid *b0,const BodyRigid *b1) {
		vec3 u = (b0) ? b0->getLinearVelocity() : vec3_zero;
		if(b1) u -= b1->getLinearVelocity();
		return u;
	}
	
}

void Joint::response_linear_motor(float velocity,float force,const vec3 &axis,const mat3 &mass,float ifps) {
	vec3 u = relative_velocity(body_rigid_0,body_rigid_1);
	vec3 impulse = mass * (axis * (dot(axis,u) - velocity));
	if(clamp_length(impulse,force * ifps) == 0) return;
	add_position_impulse(impulse,ifps);
}

void Joint::response_linear_damping(float damping,const vec3 &axis,const mat3 &mass,float ifps) {
	vec3 u = relative_velocity(body_rigid_0,body_rigid_1);
	add_position_impulse(mass * (axis * (damping * dot(axis,u))),ifps);
}

void Joint::response_linear_damping(float damping,const mat3 &mass,float ifps) {
	vec3 u = relative_velocity(body_rigid_0,body_rigid_1);
	add_position_impulse(mass * (u * damping),ifps);
}

/******************************************************************************\
*
* Angular rows
*
\******************************************************************************/

/*
 */
void Joint::response_angular_motor(float velocity,float torque,const vec3 &axis,const mat3 &mass,float ifps) {
	vec3 w = get_angular_velocity_0() - get_angular_velocity_1();
	vec3 impulse = mass * (axis * (dot(axis,w) - velocity));
	if(clamp_length(impulse,torque * ifps) == 0) return;
	add_rotation_impulse(impulse,ifps);
}

void Joint::response_angular_damping(float damping,const vec3 &axis,const mat3 &mass,float ifps) {
	vec3 w = get_angular_velocity_0() - get_angular_velocity_1();
	add_rotation_impulse(mass * (axis * (damping * dot(axis,w))),ifps);
}

void Joint::response_angular_damping(float damping,const mat3 &mass,float ifps) {
	vec3 w = get_angular_velocity_0() - get_angular_velocity_1();
	add_rotation_impulse(mass * (w * damping),ifps);
}

float Joint::get_predicted_twist(const vec3 &axis,float ifps) const {
	quat q0 = get_predicted_orientation_0(ifps);
	quat q1 = get_predicted_orientation_1(ifps);
	quat q = normalize_quat(q0 * inverse(q1));
	return q.getAngle(axis);
}

void Joint::response_angular_spring(float angle,float spring,const vec3 &axis,const mat3 &mass,float ifps) {
	float a = get_predicted_twist(axis,ifps);
	float d = normalizeAngle(a - normalizeAngle(angle));
	add_rotation_impulse(mass * (axis * (d * spring * DEG2RAD * ifps)),ifps);
}

/* Wrapped ends that come out reversed (lo above hi) mean a range through
 * +-180: the row then acts only between hi and lo, towards the nearer end.
 */
float Joint::get_angle_error(float angle,float lo,float hi) {
	if(lo <= hi) {
		if(lo > angle) return angle - lo;
		if(angle > hi) return angle - hi;
		return 0.0f;
	}
	if(angle >= lo || angle <= hi) return 0.0f;
	return (angle - hi < lo - angle) ? angle - hi : angle - lo;
}

/* The ends are wrapped one by one; a pair that comes out reversed is a range
 * through +-180 (-180..90 reads 180..90) and acts only outside it: compared
 * plainly, the arm would be driven towards 180 from inside its own range.
 */
void Joint::response_angular_limits(float min,float max,const vec3 &axis,const mat3 &mass,float ifps) {
	float a = get_predicted_twist(axis,ifps);
	float e = get_angle_error(a,normalizeAngle(min),normalizeAngle(max));
	if(e == 0.0f) return;
	add_rotation_impulse(mass * (axis * (normalizeAngle(e) * angular_restitution / ifps * DEG2RAD)),ifps);
}

/******************************************************************************\
*
* Axis drives
*
\******************************************************************************/

/*
 */
void Joint::update_axis(JointAxis &drive,const mat3 &sum,float ifps) const {
	drive.has_mass = 0;
	if(drive.isDriven()) drive.has_mass = (unsigned char)inverse_mass(drive.mass,sum);
	if(drive.has_damping) drive.damping_factor = 1.0f - expf(-ifps * drive.damping);
}

void Joint::response_axis_motor(const JointAxis &drive,const vec3 &axis,float ifps) {
	if(drive.has_mass == 0 || drive.has_motor == 0) return;
	if(drive.angular) response_angular_motor(drive.velocity,drive.force,axis,drive.mass,ifps);
	else response_linear_motor(drive.velocity,drive.force,axis,drive.mass,ifps);
}

void Joint::response_axis_spring(const JointAxis &drive,const vec3 &axis,float ifps) {
	if(drive.has_mass == 0 || drive.has_spring == 0) return;
	if(drive.angular) response_angular_spring(drive.offset + drive.target,drive.spring,axis,drive.mass,ifps);
	else response_linear_spring(drive.target,drive.spring,axis,drive.mass,ifps);
}

void Joint::response_axis_damping(const JointAxis &drive,const vec3 &axis,float ifps) {
	if(drive.has_mass == 0 || drive.has_damping == 0) return;
	if(drive.angular) response_angular_damping(drive.damping_factor,axis,drive.mass,ifps);
	else response_linear_damping(drive.damping_factor,axis,drive.mass,ifps);
}

void Joint::response_axis_limits(const JointAxis &drive,const vec3 &axis,float ifps) {
	if(drive.has_mass == 0 || drive.has_limits == 0) return;
	if(drive.angular) response_angular_limits(drive.offset + drive.limit_from,drive.offset + drive.limit_to,axis,drive.mass,ifps);
	else response_linear_limits(drive.limit_from,drive.limit_to,axis,drive.mass,ifps);
}

void Joint::response_axis(const JointAxis &drive,const vec3 &axis,float ifps) {
	response_axis_motor(drive,axis,ifps);
	response_axis_spring(drive,axis,ifps);
	response_axis_damping(drive,axis,ifps);
	response_axis_limits(drive,axis,ifps);
}
