/* JointSuspension: construction, settings, measurement, the step's rows and
 * locked system, drawing and records.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointSuspension.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointSuspension> joint_suspension_creator(Joint::JOINT_SUSPENSION);

using namespace joint_common;

namespace {
	
	// the travel's five settings and the turning's three in the state
	const int NUM_VALUES = 8;
	
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointSuspension::JointSuspension() : JointWheelAxes(JOINT_SUSPENSION,2,2,TWO_BASES) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
}

JointSuspension::JointSuspension(Body *b0,Body *b1) : JointWheelAxes(JOINT_SUSPENSION,2,2,TWO_BASES) {
	set_bodies(b0,b1);
	init((b0 && b1) ? get_center_of_mass_1() : vec3_zero,vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
}

JointSuspension::JointSuspension(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis0,const vec3 &axis1) : JointWheelAxes(JOINT_SUSPENSION,2,2,TWO_BASES) {
	set_bodies(b0,b1);
	init(anchor,axis0,axis1);
}

void JointSuspension::init(const vec3 &anchor,const vec3 &axis0,const vec3 &axis1) {
	axis_00 = axis_10 = axis_11 = vec3_zero;
	world_axis_0 = world_axis_1 = vec3_zero;
	init_locked(mat3_identity);
	linear_drive.reset();
	angular_drive.reset();
	linear_drive.mass = angular_drive.mass = mat3_identity;
	setWorldAnchor(anchor);
	setWorldAxis0(axis0);
	setWorldAxis1(axis1);
	// the travel starts springy
	setLinearSpring(1.0f);
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointSuspension::setWorldAxis1(const vec3 &axis) {
	setAxis10(get_end_axis_0(axis));
	setAxis11(get_end_axis_1(axis));
}

float JointSuspension::getCurrentLinearDistance() const {
	return get_distance_along(getWorldAxis0());
}

float JointSuspension::getCurrentAngularVelocity() const {
	if(getBody0() == nullptr || getBody1() == nullptr) return 0.0f;
	return dot(get_angular_velocity_0() - get_angular_velocity_1(),getWorldAxis1());
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointSuspension::update(float ifps) {
	update_anchors();
	mat3 r0 = mat3(get_transform_0());
	world_axis_0 = unit(r0 * axis_00);
	world_axis_1 = unit(r0 * axis_10);
	// the positional rows across the travel, the angular ones across the spin
	vec3 t[2];
	make_basis(world_axis_0,vec3(0.0f,0.0f,1.0f),t,linear_basis,linear_basis_transposed);
	make_basis(world_axis_1,vec3(1.0f,0.0f,0.0f),t,angular_basis,angular_basis_transposed);
	update_linear_bias(ifps);
	angular_bias = get_axes_bias(axis_10,axis_11,ifps);
	
	mat3 p,pr,rp,r;
	get_mass_blocks(p,pr,rp,r);
	mat3 blocks[4] = {
		linear_basis * p * linear_basis_transposed,
		linear_basis * pr * angular_basis_transposed,
		angular_basis * rp * linear_basis_transposed,
		angular_basis * r * angular_basis_transposed,
	};
	for(int j = 0; j < 4; j++) {
		for(int i = 0; i < 4; i++) {
			const mat3 &m = blocks[(i / 2) * 2 + (j / 2)];
			mass_matrix[j * 4 + i] = m[(j % 2) * 4 + (i % 2)];
		}
	}
	update_axis(linear_drive,p,ifps);
	update_axis(angular_drive,r,ifps);
	factor_mass_matrix();
}

void JointSuspension::response(float ifps) {
	response_axis_motor(angular_drive,world_axis_1,ifps);
	response_axis_spring(linear_drive,world_axis_0,ifps);
	response_axis_damping(linear_drive,world_axis_0,ifps);
	response_axis_damping(angular_drive,world_axis_1,ifps);
	response_axis_limits(linear_drive,world_axis_0,ifps);
	vec3 p = get_position_velocity();
	vec3 r = get_rotation_velocity();
	error = length2(p) + length2(r);
	response_locked(p,r,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointSuspension::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	const mat4 &t1 = get_transform_1();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = t1 * getAnchor1();
	vec3 a00 = mat3(t0) * axis_00;
	vec3 a10 = mat3(t0) * axis_10;
	vec3 a11 = mat3(t1) * axis_11;
	render_wheel(visualizer,p0,p1,a00,a10,a11,1,color);
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointSuspension *JointSuspension::copy(JointSuspension *joint) const {
	copy_axes(joint);
	joint->linear_drive.copyFields(linear_drive,JointAxis::FIELDS_TRAVEL);
	joint->angular_drive.copyFields(angular_drive,JointAxis::FIELDS_TURNING);
	Joint::copy(joint);
	return joint;
}

int JointSuspension::loadWorld(const Xml *xml) {
	load_axes(xml);
	linear_drive.loadWorld(xml,JointAxis::FIELDS_TRAVEL);
	angular_drive.loadWorld(xml,JointAxis::FIELDS_TURNING);
	return Joint::loadWorld(xml);
}

int JointSuspension::saveWorld(Xml *xml) const {
	save_axes(xml);
	// the spring starts at 1
	linear_drive.saveWorld(xml,JointAxis::FIELDS_TRAVEL,1.0f);
	angular_drive.saveWorld(xml,JointAxis::FIELDS_TURNING);
	return Joint::saveWorld(xml);
}

int JointSuspension::saveState(const Stream &stream) const {
	save_axes(stream);
	float values[NUM_VALUES];
	int num = linear_drive.getFields(values,JointAxis::FIELDS_TRAVEL);
	angular_drive.getFields(values + num,JointAxis::FIELDS_TURNING);
	stream.writeFloatArray(values,NUM_VALUES);
	save_locked(stream);
	return Joint::saveState(stream);
}

int JointSuspension::restoreState(const Stream &stream) {
	vec3 axes[3];
	float values[NUM_VALUES];
	if(stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 || stream.readFloatArray(axes[2].v,3) == 0 ||
		stream.readFloatArray(values,NUM_VALUES) == 0 || restore_locked(stream) == 0) {
		Log::error("JointSuspension::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis00(axes[0]);
	setAxis10(axes[1]);
	setAxis11(axes[2]);
	int num = linear_drive.setFields(values,JointAxis::FIELDS_TRAVEL);
	angular_drive.setFields(values + num,JointAxis::FIELDS_TURNING);
	return Joint::restoreState(stream);
}
