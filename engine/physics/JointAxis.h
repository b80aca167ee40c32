/* JointAxis: the drive along or about one free axis of a joint, shared by the
 * hinge, prismatic, cylindrical, suspension and wheel joints.
 *
 * It holds the axis' damping, range, velocity motor with its force or torque
 * cap, spring towards a target, and the masses its rows push with; the
 * setters keep the clamps and the flags that switch each row on. A linear
 * axis counts distances (an open range is -1e8..1e8), an angular one degrees
 * from an offset (its range and target lie within -180..180). The rows
 * themselves are the joint's (Joint::update_axis and Joint::response_axis_*).
 */

#ifndef __VELMORA_JOINT_AXIS_H__
#define __VELMORA_JOINT_AXIS_H__

#include "math/Mat3.h"

/*
 */
struct JointAxis {
	enum {
		LINEAR = 0,
		ANGULAR,
	};
	
	explicit JointAxis(int kind) : angular((unsigned char)(kind == ANGULAR)) {
		range = (angular) ? 180.0f : 1e8f;
		damping = velocity = force = target = spring = offset = 0.0f;
		limit_from = -range;
		limit_to = range;
		has_damping = has_limits = has_motor = has_spring = has_mass = 0;
		damping_factor = 0.0f;
		mass = mat3(0.0f);
	}
	
	void setDamping(float d) {
		damping = (d > 0.0f) ? d : 0.0f;
		has_damping = (damping != 0.0f);
	}
	// a new end beyond the other one moves that one along
	void setLimitFrom(float v) {
		limit_from = clamp_range(v);
		if(limit_to < limit_from) limit_to = limit_from;
		has_limits = (limit_from != -range || limit_to != range);
	}
	void setLimitTo(float v) {
		limit_to = clamp_range(v);
		if(limit_from > limit_to) limit_from = limit_to;
		has_limits = (limit_from != -range || limit_to != range);
	}
	// the motor's cap, 0 is off
	void setForce(float f) {
		force = (f > 0.0f) ? f : 0.0f;
		has_motor = (force != 0.0f);
	}
	void setTarget(float t) { target = clamp_range(t); }
	// the spring's stiffness, 0 is off
	void setSpring(float s) {
		spring = (s > 0.0f) ? s : 0.0f;
		has_spring = (spring != 0.0f);
	}
	
	int isDriven() const { return has_damping || has_limits || has_motor || has_spring; }
	
	float clamp_range(float v) const {
		if(angular == 0) return v;
		return (v < -180.0f) ? -180.0f : ((v > 180.0f) ? 180.0f : v);
	}
	
	unsigned char angular;
	unsigned char has_damping;
	unsigned char has_limits;
	unsigned char has_motor;
	unsigned char has_spring;
	// a singular summed mass leaves the rows out of the step
	unsigned char has_mass;
	float range;
	float damping;
	float limit_from;
	float limit_to;
	float velocity;
	float force;
	float target;
	float spring;
	// where an angular axis counts its angles from
	float offset;
	float damping_factor;
	mat3 mass;
};

#endif /* __VELMORA_JOINT_AXIS_H__ */
