/* JointBall: construction, settings, the step's rows, drawing and records.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointCommon.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointBall> joint_ball_creator(Joint::JOINT_BALL);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointBall::JointBall() : Joint(JOINT_BALL) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointBall::JointBall(Body *b0,Body *b1) : Joint(JOINT_BALL) {
	setBody0(b0);
	setBody1(b1);
	if(b0 && b1) {
		vec3 c0 = get_center_of_mass_0();
		vec3 c1 = get_center_of_mass_1();
		init((c0 + c1) * 0.5f,c1 - c0);
	} else {
		init(vec3_zero,vec3(0.0f,0.0f,1.0f));
	}
}

JointBall::JointBall(Body *b0,Body *b1,const vec3 &anchor) : Joint(JOINT_BALL) {
	setBody0(b0);
	setBody1(b1);
	vec3 axis(0.0f,0.0f,1.0f);
	if(b0 && b1) axis = get_center_of_mass_1() - get_center_of_mass_0();
	init(anchor,axis);
}

JointBall::JointBall(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : Joint(JOINT_BALL) {
	setBody0(b0);
	setBody1(b1);
	init(anchor,axis);
}

void JointBall::init(const vec3 &anchor,const vec3 &axis) {
	angular_offset = 0.0f;
	damping_factor = 0.0f;
	has_position_mass = 0;
	has_rotation_mass = 0;
	position_mass = mat3(0.0f);
	rotation_mass = mat3(0.0f);
	linear_bias = vec3_zero;
	axis_0 = axis_1 = vec3(0.0f,0.0f,1.0f);
	angular_limit_from = -180.0f;
	angular_limit_to = 180.0f;
	setWorldAnchor(anchor);
	setWorldAxis(axis);
	setAngularDamping(0.0f);
	setAngularLimitAngle(0.0f);
	setAngularLimitFrom(-180.0f);
	setAngularLimitTo(180.0f);
	update_angular_offset();
	linear_impulse = vec3_zero;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointBall::setAxis0(const vec3 &axis) { axis_0 = unit(axis); update_angular_offset(); }
void JointBall::setAxis1(const vec3 &axis) { axis_1 = unit(axis); update_angular_offset(); }

/* Both ends' axes before the offset is measured, which only their final
 * values decide.
 */
void JointBall::setWorldAxis(const vec3 &axis) {
	axis_0 = unit(get_end_axis_0(axis));
	axis_1 = unit(get_end_axis_1(axis));
	update_angular_offset();
}

vec3 JointBall::getWorldAxis() const { return get_world_axis(axis_0,axis_1); }

void JointBall::setAngularDamping(float damping) {
	angular_damping = (damping > 0.0f) ? damping : 0.0f;
	has_damping = (angular_damping != 0.0f);
}

void JointBall::setAngularLimitAngle(float angle) {
	angular_limit_angle = clampf(angle,0.0f,180.0f);
	has_cone_limit = (angular_limit_angle != 0.0f);
}

void JointBall::setAngularLimitFrom(float angle) {
	angular_limit_from = clampf(angle,-180.0f,180.0f);
	if(angular_limit_to < angular_limit_from) angular_limit_to = angular_limit_from;
	has_twist_limit = (angular_limit_from != -180.0f && angular_limit_to != 180.0f);
}

void JointBall::setAngularLimitTo(float angle) {
	angular_limit_to = clampf(angle,-180.0f,180.0f);
	if(angular_limit_from > angular_limit_to) angular_limit_from = angular_limit_to;
	has_twist_limit = (angular_limit_from != -180.0f && angular_limit_to != 180.0f);
}

void JointBall::update_angular_offset() {
	if(getBody0() && getBody1()) {
		quat q = quat(getBody0()->getTransform()) * inverse(quat(getBody1()->getTransform()));
		angular_offset = q.getAngle(getWorldAxis());
	} else {
		angular_offset = 0.0f;
	}
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointBall::clear() {
	linear_impulse = vec3_zero;
}

void JointBall::accumulate(float ifps) {
	update_anchors();
	add_position_impulse(linear_impulse,ifps);
}

vec3 JointBall::get_position_velocity() const {
	return linear_bias + get_linear_velocity_0() - get_linear_velocity_1() - linear_impulse * get_softness(getLinearSoftness());
}

void JointBall::update(float ifps) {
	update_anchors();
	linear_bias = (world_anchor_0 - world_anchor_1) * (getLinearRestitution() / ifps);
	mat3 m0,m1;
	get_position_mass_matrix_0(m0);
	get_position_mass_matrix_1(m1);
	has_position_mass = (unsigned char)inverse_mass(position_mass,m0 + m1);
	has_rotation_mass = 0;
	if(has_damping || has_cone_limit || has_twist_limit) {
		get_rotation_mass_matrix_0(m0);
		get_rotation_mass_matrix_1(m1);
		has_rotation_mass = (unsigned char)inverse_mass(rotation_mass,m0 + m1);
	}
	if(has_damping) damping_factor = 1.0f - expf(-ifps * angular_damping);
	error = length2(get_position_velocity());
}

void JointBall::response(float ifps) {
	if(has_rotation_mass) {
		if(has_damping) response_angular_damping(damping_factor,rotation_mass,ifps);
		if(has_cone_limit || has_twist_limit) {
			quat q0 = get_predicted_orientation_0(ifps);
			quat q1 = get_predicted_orientation_1(ifps);
			vec3 a0 = q0 * axis_0;
			vec3 a1 = q1 * axis_1;
			if(has_cone_limit) {
				vec3 c = cross(a0,a1);
				float b = length(c);
				if(b > 1e-6f) {
					float d = clampf(dot(a0,a1),-1.0f,1.0f);
					float angle = 180.0f - atan2f(sqrtf(1.0f - d * d),d) * RAD2DEG;
					if(angular_limit_angle > angle) {
						add_rotation_impulse(rotation_mass * (c * ((angle - angular_limit_angle) * getAngularRestitution() / (ifps * b) * DEG2RAD)),ifps);
					}
				}
			}
			if(has_twist_limit) {
				vec3 m = unit(a0 + a1);
				float t = unit(q0 * inverse(q1)).getAngle(m);
				float e = get_angle_error(t,normalizeAngle(angular_offset + angular_limit_from),normalizeAngle(angular_offset + angular_limit_to));
				if(e != 0.0f) add_rotation_impulse(rotation_mass * (m * (normalizeAngle(e) * getAngularRestitution() / ifps * DEG2RAD)),ifps);
			}
		}
	}
	vec3 v = get_position_velocity();
	if(has_position_mass) {
		vec3 p = position_mass * v;
		linear_impulse += p;
		add_position_impulse(p,ifps);
	}
	error = length2(v);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointBall::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	const mat4 &t1 = get_transform_1();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = t1 * getAnchor1();
	float s = visualizer->getScale(p0) * 0.25f;
	float ps = s * 0.1f;
	vec3 d0 = mat3(t0) * axis_0 * s;
	vec3 d1 = mat3(t1) * axis_1 * s;
	render_axes(visualizer,p0,p1,d0,d1,ps,ps,color);
	if(has_cone_limit) {
		visualizer->renderCone(get_limit_frame(p0,d0,s),s,180.0f - angular_limit_angle,color);
		render_limit_marks(visualizer,p1,s,ps,color);
	}
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointBall *JointBall::copy(JointBall *joint) const {
	joint->setAxis0(axis_0);
	joint->setAxis1(axis_1);
	joint->setAngularDamping(angular_damping);
	joint->setAngularLimitAngle(angular_limit_angle);
	joint->setAngularLimitFrom(angular_limit_from);
	joint->setAngularLimitTo(angular_limit_to);
	joint->angular_offset = angular_offset;
	Joint::copy(joint);
	return joint;
}

int JointBall::loadWorld(const Xml *xml) {
	const Xml *x = nullptr;
	vec3 a;
	if((x = find_child(xml,"axis_0"))) {
		a = axis_0;
		x->getFloatArrayData(a.v,3);
		setAxis0(a);
	}
	if((x = find_child(xml,"axis_1"))) {
		a = axis_1;
		x->getFloatArrayData(a.v,3);
		setAxis1(a);
	}
	if((x = find_child(xml,"angular_damping"))) setAngularDamping(x->getFloatData());
	if((x = find_child(xml,"angular_limit_angle"))) setAngularLimitAngle(x->getFloatData());
	if((x = find_child(xml,"angular_limit_from"))) setAngularLimitFrom(x->getFloatData());
	if((x = find_child(xml,"angular_limit_to"))) setAngularLimitTo(x->getFloatData());
	if((x = find_child(xml,"angular_offset"))) angular_offset = x->getFloatData();
	return Joint::loadWorld(xml);
}

int JointBall::saveWorld(Xml *xml) const {
	xml->addChild("axis_0")->setFloatArrayData(axis_0.v,3);
	xml->addChild("axis_1")->setFloatArrayData(axis_1.v,3);
	if(angular_damping != 0.0f) xml->addChild("angular_damping")->setFloatData(angular_damping);
	if(angular_limit_angle != 0.0f) xml->addChild("angular_limit_angle")->setFloatData(angular_limit_angle);
	if(angular_limit_from != -180.0f) xml->addChild("angular_limit_from")->setFloatData(angular_limit_from);
	if(angular_limit_to != 180.0f) xml->addChild("angular_limit_to")->setFloatData(angular_limit_to);
	if(angular_offset != 0.0f) xml->addChild("angular_offset")->setFloatData(angular_offset);
	return Joint::saveWorld(xml);
}

int JointBall::saveScene(const Stream &stream) const {
	stream.writeFloatArray(linear_impulse.v,3);
	return 1;
}

int JointBall::restoreScene(const Stream &stream) {
	vec3 impulse;
	if(stream.readFloatArray(impulse.v,3) == 0) {
		Log::error("JointBall::restoreScene(): can't read joint\n");
		return 0;
	}
	linear_impulse = impulse;
	return 1;
}

int JointBall::saveState(const Stream &stream) const {
	stream.writeFloatArray(axis_0.v,3);
	stream.writeFloatArray(axis_1.v,3);
	stream.writeFloat(angular_damping);
	stream.writeFloat(angular_limit_angle);
	stream.writeFloat(angular_limit_from);
	stream.writeFloat(angular_limit_to);
	stream.writeFloat(angular_offset);
	stream.writeFloatArray(linear_impulse.v,3);
	return Joint::saveState(stream);
}

/* Everything of the kind is read before anything is set.
 */
int JointBall::restoreState(const Stream &stream) {
	vec3 axes[2];
	float values[5];
	vec3 impulse;
	if(stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 || stream.readFloatArray(values,5) == 0 || stream.readFloatArray(impulse.v,3) == 0) {
		Log::error("JointBall::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axes[0]);
	setAxis1(axes[1]);
	setAngularDamping(values[0]);
	setAngularLimitAngle(values[1]);
	setAngularLimitFrom(values[2]);
	setAngularLimitTo(values[3]);
	angular_offset = values[4];
	linear_impulse = impulse;
	return Joint::restoreState(stream);
}
