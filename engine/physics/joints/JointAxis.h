/* JointAxis: the drive along or about one free axis of a joint, shared by the
 * hinge, prismatic, cylindrical, suspension and wheel joints.
 *
 * It holds the axis' damping, range, velocity motor with its force or torque
 * cap, spring towards a target, and the masses its rows push with; the
 * setters keep the clamps and the flags that switch each row on. A linear
 * axis counts distances (an open range is -1e8..1e8), an angular one degrees
 * from an offset (its range and target lie within -180..180). The rows
 * themselves are the joint's (Joint::update_axis and Joint::response_axis_*).
 *
 * The records: each joint stores some of the fields (a mask of the FIELD_*
 * bits), always in the order of the bits, as children of its world element
 * named after the kind ("linear_force", "angular_torque"), left out at their
 * initial values, and as plain floats in its state.
 */

#ifndef __VELMORA_JOINT_AXIS_H__
#define __VELMORA_JOINT_AXIS_H__

#include "math/Mat3.h"

class Xml;

/*
 */
struct JointAxis {
	enum {
		LINEAR = 0,
		ANGULAR,
	};
	
	enum {
		FIELD_DAMPING = 1 << 0,
		FIELD_LIMIT_FROM = 1 << 1,
		FIELD_LIMIT_TO = 1 << 2,
		FIELD_VELOCITY = 1 << 3,
		FIELD_FORCE = 1 << 4,
		FIELD_TARGET = 1 << 5,
		FIELD_SPRING = 1 << 6,
		FIELD_OFFSET = 1 << 7,
		// the drive without the offset
		FIELDS_DRIVE = (1 << 7) - 1,
		// a spring's travel without a motor, and a turning with only a motor
		FIELDS_TRAVEL = FIELD_DAMPING | FIELD_LIMIT_FROM | FIELD_LIMIT_TO | FIELD_TARGET | FIELD_SPRING,
		FIELDS_TURNING = FIELD_DAMPING | FIELD_VELOCITY | FIELD_FORCE,
		NUM_FIELDS = 8,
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
	
	// as made: no drive, the open range, no masses
	void reset() { *this = JointAxis(angular ? ANGULAR : LINEAR); }
	
	// one field by its number (the bit's position), set through the setters
	float getField(int num) const;
	void setField(int num,float value);
	const char *getFieldName(int num) const;
	
	// the fields of the mask in order; the number of values
	int getFields(float *values,int fields) const;
	int setFields(const float *values,int fields);
	void copyFields(const JointAxis &axis,int fields) {
		float values[NUM_FIELDS];
		axis.getFields(values,fields);
		setFields(values,fields);
	}
	
	// the children present are set in order; a field equal to its initial
	// value (the spring's is given) is not written
	void loadWorld(const Xml *xml,int fields);
	void saveWorld(Xml *xml,int fields,float initial_spring = 0.0f) const;
	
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

/* The drives' settings as the joints show them, one class for each set a
 * kind has: the linear travel (damping, range, a spring towards a distance)
 * and its motor, and the angular spin (damping and a motor with a torque
 * cap) and its range and spring towards an angle.
 */
class JointLinearTravel {
	public:
		void setLinearDamping(float damping) { linear_drive.setDamping(damping); }
		float getLinearDamping() const { return linear_drive.damping; }
		void setLinearLimitFrom(float distance) { linear_drive.setLimitFrom(distance); }
		float getLinearLimitFrom() const { return linear_drive.limit_from; }
		void setLinearLimitTo(float distance) { linear_drive.setLimitTo(distance); }
		float getLinearLimitTo() const { return linear_drive.limit_to; }
		void setLinearDistance(float distance) { linear_drive.target = distance; }
		float getLinearDistance() const { return linear_drive.target; }
		void setLinearSpring(float spring) { linear_drive.setSpring(spring); }
		float getLinearSpring() const { return linear_drive.spring; }
		
	protected:
		JointAxis linear_drive = JointAxis(JointAxis::LINEAR);
};

class JointLinearDrive : public JointLinearTravel {
	public:
		// the motor: units per second with a force cap, 0 force is off
		void setLinearVelocity(float velocity) { linear_drive.velocity = velocity; }
		float getLinearVelocity() const { return linear_drive.velocity; }
		void setLinearForce(float force) { linear_drive.setForce(force); }
		float getLinearForce() const { return linear_drive.force; }
};

class JointAngularSpin {
	public:
		void setAngularDamping(float damping) { angular_drive.setDamping(damping); }
		float getAngularDamping() const { return angular_drive.damping; }
		// the motor: radians per second with a torque cap, 0 torque is off
		void setAngularVelocity(float velocity) { angular_drive.velocity = velocity; }
		float getAngularVelocity() const { return angular_drive.velocity; }
		void setAngularTorque(float torque) { angular_drive.setForce(torque); }
		float getAngularTorque() const { return angular_drive.force; }
		
	protected:
		JointAxis angular_drive = JointAxis(JointAxis::ANGULAR);
};

class JointAngularDrive : public JointAngularSpin {
	public:
		void setAngularLimitFrom(float angle) { angular_drive.setLimitFrom(angle); }
		float getAngularLimitFrom() const { return angular_drive.limit_from; }
		void setAngularLimitTo(float angle) { angular_drive.setLimitTo(angle); }
		float getAngularLimitTo() const { return angular_drive.limit_to; }
		// the spring: a target angle and a stiffness, 0 stiffness is off
		void setAngularAngle(float angle) { angular_drive.setTarget(angle); }
		float getAngularAngle() const { return angular_drive.target; }
		void setAngularSpring(float spring) { angular_drive.setSpring(spring); }
		float getAngularSpring() const { return angular_drive.spring; }
		float getAngularOffset() const { return angular_drive.offset; }
};

#endif /* __VELMORA_JOINT_AXIS_H__ */
