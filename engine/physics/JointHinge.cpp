/* JointHinge: construction, settings, angle measurement, the step's rows and
 * locked system, drawing and records.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Math.h"
#include "math/Solve.h"
#include "math/Transform.h"
#include "physics/Body.h"
#include "physics/JointCommon.h"
#include "physics/JointHinge.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointHinge> joint_hinge_creator(Joint::JOINT_HINGE);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointHinge::JointHinge() : Joint(JOINT_HINGE) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointHinge::JointHinge(Body *b0,Body *b1) : Joint(JOINT_HINGE) {
	setBody0(b0);
	setBody1(b1);
	if(b0 && b1) {
		vec3 c0 = get_center_of_mass_0();
		vec3 c1 = get_center_of_mass_1();
		vec3 d = c1 - c0;
		init((c0 + c1) * 0.5f,vec3(d.y,-d.x,0.0f));
	} else {
		init(vec3_zero,vec3(0.0f,0.0f,1.0f));
	}
}

JointHinge::JointHinge(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : Joint(JOINT_HINGE) {
	setBody0(b0);
	setBody1(b1);
	init(anchor,axis);
}

JointHinge::~JointHinge() {
	
}

void JointHinge::init(const vec3 &anchor,const vec3 &axis) {
	linear_impulse = vec3_zero;
	angular_impulse = vec3_zero;
	axis_0 = axis_1 = vec3(0.0f,0.0f,1.0f);
	angular_offset = 0.0f;
	angular_limit_from = -180.0f;
	angular_limit_to = 180.0f;
	has_mass_matrix = 0;
	has_angular_mass = 0;
	world_axis = vec3(0.0f,0.0f,1.0f);
	angular_damping_factor = 0.0f;
	angular_mass = mat3(0.0f);
	basis = mat3(0.0f);
	basis_transposed = mat3(0.0f);
	linear_bias = vec3_zero;
	angular_bias = vec3_zero;
	memset(mass_matrix,0,sizeof(mass_matrix));
	memset(mass_pivots,0,sizeof(mass_pivots));
	setWorldAnchor(anchor);
	setWorldAxis(axis);
	setAngularDamping(0.0f);
	setAngularLimitFrom(-180.0f);
	setAngularLimitTo(180.0f);
	setAngularVelocity(0.0f);
	setAngularTorque(0.0f);
	setAngularAngle(0.0f);
	setAngularSpring(0.0f);
	update_angular_offset();
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointHinge::setAxis0(const vec3 &axis) {
	axis_0 = unit(axis);
	update_angular_offset();
}

void JointHinge::setAxis1(const vec3 &axis) {
	axis_1 = unit(axis);
	update_angular_offset();
}

void JointHinge::setWorldAxis(const vec3 &axis) {
	if(getBody0()) setAxis0(inverse(mat3(getBody0()->getTransform())) * axis);
	else setAxis0(axis);
	if(getBody1()) setAxis1(inverse(mat3(getBody1()->getTransform())) * axis);
	else setAxis1(axis);
}

vec3 JointHinge::getWorldAxis() const {
	if(getBody0() && getBody1()) return unit(mat3(getBody1()->getTransform()) * axis_1 + mat3(getBody0()->getTransform()) * axis_0);
	return unit(axis_1 + axis_0);
}

void JointHinge::setAngularDamping(float damping) {
	angular_damping = at_least0(damping);
	has_angular_damping = (angular_damping != 0.0f);
}

void JointHinge::setAngularLimitFrom(float angle) {
	angular_limit_from = clampf(angle,-180.0f,180.0f);
	if(angular_limit_to < angular_limit_from) angular_limit_to = angular_limit_from;
	has_angular_limits = (angular_limit_from != -180.0f || angular_limit_to != 180.0f);
}

void JointHinge::setAngularLimitTo(float angle) {
	angular_limit_to = clampf(angle,-180.0f,180.0f);
	if(angular_limit_from > angular_limit_to) angular_limit_from = angular_limit_to;
	has_angular_limits = (angular_limit_from != -180.0f || angular_limit_to != 180.0f);
}

void JointHinge::setAngularTorque(float torque) {
	angular_torque = at_least0(torque);
	has_angular_motor = (angular_torque != 0.0f);
}

void JointHinge::setAngularAngle(float angle) {
	angular_angle = clampf(angle,-180.0f,180.0f);
}

void JointHinge::setAngularSpring(float spring) {
	angular_spring = at_least0(spring);
	has_angular_spring = (angular_spring != 0.0f);
}

/******************************************************************************\
*
* Measurement
*
\******************************************************************************/

void JointHinge::update_angular_offset() {
	if(getBody0() == 0 || getBody1() == 0) {
		angular_offset = 0.0f;
		return;
	}
	quat q = unit(quat(getBody0()->getTransform()) * inverse(quat(getBody1()->getTransform())));
	angular_offset = q.getAngle(getWorldAxis());
}

float JointHinge::getCurrentAngularAngle() const {
	if(getBody0() == 0 || getBody1() == 0) return 0.0f;
	quat q = unit(quat(getBody0()->getTransform()) * inverse(quat(getBody1()->getTransform())));
	return normalizeAngle(q.getAngle(getWorldAxis()) - angular_offset);
}

float JointHinge::getCurrentAngularVelocity() const {
	if(getBodyRigid0() == 0 || getBodyRigid1() == 0) return 0.0f;
	return dot(getBodyRigid0()->getAngularVelocity() - getBodyRigid1()->getAngularVelocity(),getWorldAxis());
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointHinge::clear() {
	linear_impulse = vec3_zero;
	angular_impulse = vec3_zero;
}

void JointHinge::accumulate(float ifps) {
	update_anchors();
	add_position_impulse(linear_impulse,ifps);
	add_rotation_impulse(basis_transposed * angular_impulse,ifps);
}

vec3 JointHinge::get_position_velocity() const {
	return linear_bias + get_linear_velocity_0() - get_linear_velocity_1() - linear_impulse * get_softness(getLinearSoftness());
}

vec3 JointHinge::get_rotation_velocity() const {
	vec3 w = angular_bias + get_angular_velocity_0() - get_angular_velocity_1() - (basis_transposed * angular_impulse) * get_softness(getAngularSoftness());
	return basis * w;
}

void JointHinge::update(float ifps) {
	update_anchors();
	world_axis = unit(mat3(get_transform_0()) * axis_0);
	vec3 t0,t1;
	vec3 base = (length2(world_axis) <= 1e-6f) ? vec3(0.0f,0.0f,1.0f) : world_axis;
	orthoBasis(base.v,t0.v,t1.v);
	basis = mat3(0.0f);
	basis.m00 = t0.x; basis.m01 = t0.y; basis.m02 = t0.z;
	basis.m10 = t1.x; basis.m11 = t1.y; basis.m12 = t1.z;
	basis_transposed = transpose(basis);
	linear_bias = (world_anchor_0 - world_anchor_1) * (getLinearRestitution() / ifps);
	vec3 a0 = get_orientation_0() * axis_0;
	vec3 a1 = get_orientation_1() * axis_1;
	angular_bias = cross(a1,a0) * (getAngularRestitution() / ifps);
	
	mat3 m0,m1;
	get_position_mass_matrix_0(m0);
	get_position_mass_matrix_1(m1);
	mat3 p = m0 + m1;
	// an angular impulse L moves the anchor by (I^-1 L) x r = -[r]x I^-1 L:
	// the coupling block enters the system negated, which keeps the system
	// the true (symmetric) one
	get_position_rotation_mass_matrix_0(m0);
	get_position_rotation_mass_matrix_1(m1);
	mat3 pr = (m0 + m1) * -1.0f;
	get_rotation_position_mass_matrix_0(m0);
	get_rotation_position_mass_matrix_1(m1);
	mat3 rp = m0 + m1;
	get_rotation_mass_matrix_0(m0);
	get_rotation_mass_matrix_1(m1);
	mat3 r = m0 + m1;
	vec3 t[2] = { t0, t1 };
	float k[5][5];
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) k[i][j] = p[j * 4 + i];
		for(int l = 0; l < 2; l++) k[i][3 + l] = (pr * t[l]).v[i];
	}
	for(int l = 0; l < 2; l++) {
		for(int j = 0; j < 3; j++) k[3 + l][j] = t[l].x * rp[j * 4 + 0] + t[l].y * rp[j * 4 + 1] + t[l].z * rp[j * 4 + 2];
		for(int n = 0; n < 2; n++) k[3 + l][3 + n] = dot(t[l],r * t[n]);
	}
	for(int c = 0; c < 5; c++) {
		for(int row = 0; row < 5; row++) mass_matrix[c * 5 + row] = k[row][c];
	}
	// a singular system is not solved: no locked-row impulse in this step
	has_mass_matrix = (luDecompose(mass_matrix,5,mass_pivots) != 0);
	
	has_angular_mass = 0;
	if(has_angular_damping || has_angular_limits || has_angular_motor || has_angular_spring) {
		has_angular_mass = (unsigned char)inverse_mass(angular_mass,r);
	}
	if(has_angular_damping) angular_damping_factor = 1.0f - expf(-ifps * angular_damping);
	error = length2(get_position_velocity()) + length2(get_rotation_velocity());
}

void JointHinge::response(float ifps) {
	if(has_angular_mass) {
		if(has_angular_motor) response_angular_motor(angular_velocity,angular_torque,world_axis,angular_mass,ifps);
		if(has_angular_spring) response_angular_spring(angular_offset + angular_angle,angular_spring,world_axis,angular_mass,ifps);
		if(has_angular_damping) response_angular_damping(angular_damping_factor,world_axis,angular_mass,ifps);
		if(has_angular_limits) response_angular_limits(angular_offset + angular_limit_from,angular_offset + angular_limit_to,world_axis,angular_mass,ifps);
	}
	vec3 el = get_position_velocity();
	vec3 ea = get_rotation_velocity();
	float e[5] = { el.x, el.y, el.z, ea.x, ea.y };
	error = length2(el) + ea.x * ea.x + ea.y * ea.y;
	if(has_mass_matrix == 0) return;
	float x[5];
	luSolve5(x,mass_matrix,e,mass_pivots);
	vec3 linear(x[0],x[1],x[2]);
	vec3 angular(x[3],x[4],0.0f);
	linear_impulse += linear;
	angular_impulse += angular;
	add_position_impulse(linear,ifps);
	add_rotation_impulse(basis_transposed * angular,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointHinge::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == 0 || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	const mat4 &t1 = get_transform_1();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = t1 * getAnchor1();
	float s = visualizer->getScale(p0) * 0.25f;
	float ps = s * 0.1f;
	vec3 a0 = mat3(t0) * axis_0 * s;
	vec3 a1 = mat3(t1) * axis_1 * s;
	visualizer->renderPoint3D(p0,ps,color);
	visualizer->renderPoint3D(p1,ps,color);
	visualizer->renderPoint3D(p0 + a0,ps,color);
	visualizer->renderPoint3D(p1 + a1,ps,color);
	visualizer->renderLine3D(get_center_of_mass_0(),p0,color);
	visualizer->renderLine3D(get_center_of_mass_1(),p1,color);
	visualizer->renderLine3D(p0,p0 + a0,color);
	visualizer->renderLine3D(p1,p1 + a1,color);
	if(has_angular_limits) {
		vec3 z0 = t0.getColumn3(2) * s;
		vec3 z1 = t1.getColumn3(2) * s;
		mat4 frame;
		if(fabsf(dot(z0,a0)) * Math::rsqrtf(length2(z0) * length2(a0)) <= 0.999999f) frame = setTo(p0,p0 + a0,z0);
		else frame = t0 * translate(getAnchor0());
		float m = (angular_limit_from + angular_limit_to) * 0.5f;
		visualizer->renderSector(frame * rotateZ(m + angular_offset),s,angular_limit_to - angular_limit_from,color);
		visualizer->renderPoint3D(p1 - z1,ps,color);
		visualizer->renderPoint3D(p1 + z1,ps,color);
		visualizer->renderLine3D(p1,p1 - z1,color);
		visualizer->renderLine3D(p1,p1 + z1,color);
	}
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

Joint *JointHinge::clone() const {
	return copy(new JointHinge());
}

JointHinge *JointHinge::copy(JointHinge *joint) const {
	joint->setAxis0(axis_0);
	joint->setAxis1(axis_1);
	joint->setAngularDamping(angular_damping);
	joint->setAngularLimitFrom(angular_limit_from);
	joint->setAngularLimitTo(angular_limit_to);
	joint->setAngularVelocity(angular_velocity);
	joint->setAngularTorque(angular_torque);
	joint->setAngularAngle(angular_angle);
	joint->setAngularSpring(angular_spring);
	joint->angular_offset = angular_offset;
	Joint::copy(joint);
	return joint;
}

int JointHinge::loadWorld(const Xml *xml) {
	vec3 a = axis_0;
	if(read_vec3(xml,"axis_0",a)) setAxis0(a);
	a = axis_1;
	if(read_vec3(xml,"axis_1",a)) setAxis1(a);
	const Xml *x = 0;
	if((x = find_child(xml,"angular_damping"))) setAngularDamping(x->getFloatData());
	if((x = find_child(xml,"angular_limit_from"))) setAngularLimitFrom(x->getFloatData());
	if((x = find_child(xml,"angular_limit_to"))) setAngularLimitTo(x->getFloatData());
	if((x = find_child(xml,"angular_velocity"))) setAngularVelocity(x->getFloatData());
	if((x = find_child(xml,"angular_torque"))) setAngularTorque(x->getFloatData());
	if((x = find_child(xml,"angular_angle"))) setAngularAngle(x->getFloatData());
	if((x = find_child(xml,"angular_spring"))) setAngularSpring(x->getFloatData());
	if((x = find_child(xml,"angular_offset"))) angular_offset = x->getFloatData();
	return Joint::loadWorld(xml);
}

int JointHinge::saveWorld(Xml *xml) const {
	xml->addChild("axis_0")->setFloatArrayData(axis_0.v,3);
	xml->addChild("axis_1")->setFloatArrayData(axis_1.v,3);
	if(angular_damping != 0.0f) xml->addChild("angular_damping")->setFloatData(angular_damping);
	if(angular_limit_from != -180.0f) xml->addChild("angular_limit_from")->setFloatData(angular_limit_from);
	if(angular_limit_to != 180.0f) xml->addChild("angular_limit_to")->setFloatData(angular_limit_to);
	if(angular_velocity != 0.0f) xml->addChild("angular_velocity")->setFloatData(angular_velocity);
	if(angular_torque != 0.0f) xml->addChild("angular_torque")->setFloatData(angular_torque);
	if(angular_angle != 0.0f) xml->addChild("angular_angle")->setFloatData(angular_angle);
	if(angular_spring != 0.0f) xml->addChild("angular_spring")->setFloatData(angular_spring);
	if(angular_offset != 0.0f) xml->addChild("angular_offset")->setFloatData(angular_offset);
	return Joint::saveWorld(xml);
}

int JointHinge::saveScene(const Stream &stream) const {
	write_mat3(stream,basis);
	stream.writeFloatArray(linear_impulse.v,3);
	stream.writeFloatArray(angular_impulse.v,2);
	return 1;
}

int JointHinge::restoreScene(const Stream &stream) {
	mat3 b;
	vec3 linear,angular = vec3_zero;
	if(read_mat3(stream,b) == 0 || stream.readFloatArray(linear.v,3) == 0 || stream.readFloatArray(angular.v,2) == 0) {
		Log::error("JointHinge::restoreScene(): can't read joint\n");
		return 0;
	}
	basis = b;
	basis_transposed = transpose(basis);
	linear_impulse = linear;
	angular_impulse = angular;
	return 1;
}

int JointHinge::saveState(const Stream &stream) const {
	stream.writeFloatArray(axis_0.v,3);
	stream.writeFloatArray(axis_1.v,3);
	const float values[8] = { angular_damping, angular_limit_from, angular_limit_to, angular_velocity, angular_torque, angular_angle, angular_spring, angular_offset };
	stream.writeFloatArray(values,8);
	write_mat3(stream,basis);
	stream.writeFloatArray(linear_impulse.v,3);
	stream.writeFloatArray(angular_impulse.v,2);
	return Joint::saveState(stream);
}

/* Everything of the kind is read before anything is set.
 */
int JointHinge::restoreState(const Stream &stream) {
	vec3 axes[2];
	float values[8];
	mat3 b;
	vec3 linear,angular = vec3_zero;
	if(stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 || stream.readFloatArray(values,8) == 0 ||
		read_mat3(stream,b) == 0 || stream.readFloatArray(linear.v,3) == 0 || stream.readFloatArray(angular.v,2) == 0) {
		Log::error("JointHinge::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axes[0]);
	setAxis1(axes[1]);
	setAngularDamping(values[0]);
	setAngularLimitFrom(values[1]);
	setAngularLimitTo(values[2]);
	setAngularVelocity(values[3]);
	setAngularTorque(values[4]);
	setAngularAngle(values[5]);
	setAngularSpring(values[6]);
	angular_offset = values[7];
	basis = b;
	basis_transposed = transpose(basis);
	linear_impulse = linear;
	angular_impulse = angular;
	return Joint::restoreState(stream);
}
