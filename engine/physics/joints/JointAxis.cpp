/* JointAxis: the fields of an axis drive by number, and their records.
 */

#include "base/Xml.h"
#include "physics/joints/JointAxis.h"

namespace {
	
	// Indexed by the bit position of FIELD_*, so FIELD_FORCE (1 << 4) is entry 4, in step with
	// both switches below; loadWorld finds children by these strings.
	const char *const linear_names[JointAxis::NUM_FIELDS] = {
		"linear_damping", "linear_limit_from", "linear_limit_to", "linear_velocity",
		"linear_force", "linear_distance", "linear_spring", "linear_offset",
	};
	
	const char *const angular_names[JointAxis::NUM_FIELDS] = {
		"angular_damping", "angular_limit_from", "angular_limit_to", "angular_velocity",
		"angular_torque", "angular_angle", "angular_spring", "angular_offset",
	};
	
}

/*
 */
float JointAxis::getField(int num) const {
	switch(num) {
		case 0: return damping;
		case 1: return limit_from;
		case 2: return limit_to;
		case 3: return velocity;
		case 4: return force;
		case 5: return target;
		case 6: return spring;
		case 7: return offset;
	}
	return 0.0f;
}

void JointAxis::setField(int num,float value) {
	switch(num) {
		case 0: setDamping(value); break;
		case 1: setLimitFrom(value); break;
		case 2: setLimitTo(value); break;
		// No flag to update here: has_motor follows the force alone.
		case 3: velocity = value; break;
		case 4: setForce(value); break;
		case 5: setTarget(value); break;
		case 6: setSpring(value); break;
		case 7: offset = value; break;
	}
}

const char *JointAxis::getFieldName(int num) const {
	if(num < 0 || num >= NUM_FIELDS) return "";
	return (angular) ? angular_names[num] : linear_names[num];
}

/*
 */
int JointAxis::getFields(float *values,int fields) const {
	int ret = 0;
	for(int i = 0; i < NUM_FIELDS; i++) {
		// Values are packed without gaps: FIELDS_TURNING (bits 0, 3 and 4) fills values[0] to
		// values[2] with damping, velocity and force.
		if(fields & (1 << i)) values[ret++] = getField(i);
	}
	return ret;
}

int JointAxis::setFields(const float *values,int fields) {
	int ret = 0;
	for(int i = 0; i < NUM_FIELDS; i++) {
		// Ascending order sets the lower limit first: over -10..10, a stored 20..30 pushes
		// limit_to up to 20, then sets it to 30.
		if(fields & (1 << i)) setField(i,values[ret++]);
	}
	return ret;
}

/*
 */
void JointAxis::loadWorld(const Xml *xml,int fields) {
	for(int i = 0; i < NUM_FIELDS; i++) {
		if((fields & (1 << i)) == 0) continue;
		const char *name = getFieldName(i);
		// An absent child keeps the axis' current value, not the initial one.
		if(xml->isChild(name)) setField(i,xml->getChild(name)->getFloatData());
	}
}

void JointAxis::saveWorld(Xml *xml,int fields,float initial_spring) const {
	// Same order as the bits and same values as the constructor, so a field left out loads back
	// correctly into a fresh axis.
	const float initial[NUM_FIELDS] = { 0.0f, -range, range, 0.0f, 0.0f, 0.0f, initial_spring, 0.0f };
	for(int i = 0; i < NUM_FIELDS; i++) {
		if((fields & (1 << i)) == 0) continue;
		float value = getField(i);
		if(value != initial[i]) xml->addChild(getFieldName(i))->setFloatData(value);
	}
}
