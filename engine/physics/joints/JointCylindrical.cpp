/* JointCylindrical: construction, settings, measurement, the step's rows and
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
#include "physics/joints/JointCylindrical.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointCylindrical> joint_cylindrical_creator(Joint::JOINT_CYLINDRICAL);

using namespace joint_common;

namespace {
	
	// both drives in the state
	const int NUM_VALUES = JointAxis::NUM_FIELDS * 2 - 1;
	
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointCylindrical::JointCylindrical() : JointRevolute(JOINT_CYLINDRICAL,2,LINEAR_BASIS | ANGULAR_BASIS) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointCylindrical::JointCylindrical(Body *b0,Body *b1) : JointRevolute(JOINT_CYLINDRICAL,2,LINEAR_BASIS | ANGULAR_BASIS) {
	vec3 anchor,axis;
	set_bodies(b0,b1,anchor,axis);
	init(anchor,axis);
}

JointCylindrical::JointCylindrical(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : JointRevolute(JOINT_CYLINDRICAL,2,LINEAR_BASIS | ANGULAR_BASIS) {
	set_bodies(b0,b1);
	init(anchor,axis);
}

void JointCylindrical::init(const vec3 &anchor,const vec3 &axis) {
	linear_drive.reset();
	init_revolute(anchor,axis);
}

/******************************************************************************\
*
* Measurement
*
\******************************************************************************/

float JointCylindrical::getCurrentLinearDistance() const { return get_distance_along(getWorldAxis()); }
float JointCylindrical::getCurrentLinearVelocity() const { return get_velocity_along(getWorldAxis()); }

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointCylindrical::update(float ifps) {
	world_axis = unit(mat3(get_transform_0()) * axis_0);
	update_anchors_across(world_axis);
	
	// both kinds of row across the axis, in one basis
	vec3 t[2];
	make_basis(world_axis,vec3(0.0f,0.0f,1.0f),t,angular_basis,angular_basis_transposed);
	linear_basis = angular_basis;
	linear_basis_transposed = angular_basis_transposed;
	update_linear_bias(ifps);
	angular_bias = get_axes_bias(axis_0,axis_1,ifps);
	
	mat3 p,pr,rp,r;
	get_mass_blocks(p,pr,rp,r);
	float k[4][4];
	for(int a = 0; a < 2; a++) {
		for(int b = 0; b < 2; b++) {
			k[a][b] = dot(t[a],p * t[b]);
			k[a][2 + b] = dot(t[a],pr * t[b]);
			k[2 + a][b] = dot(t[a],rp * t[b]);
			k[2 + a][2 + b] = dot(t[a],r * t[b]);
		}
	}
	for(int col = 0; col < 4; col++) {
		for(int row = 0; row < 4; row++) mass_matrix[col * 4 + row] = k[row][col];
	}
	update_axis(linear_drive,p,ifps);
	update_axis(angular_drive,r,ifps);
	factor_mass_matrix();
}

void JointCylindrical::response(float ifps) {
	// the two axes' rows interleaved: motors, springs, damping, limits
	response_axis_motor(linear_drive,world_axis,ifps);
	response_axis_motor(angular_drive,world_axis,ifps);
	response_axis_spring(linear_drive,world_axis,ifps);
	response_axis_spring(angular_drive,world_axis,ifps);
	response_axis_damping(linear_drive,world_axis,ifps);
	response_axis_damping(angular_drive,world_axis,ifps);
	response_axis_limits(linear_drive,world_axis,ifps);
	response_axis_limits(angular_drive,world_axis,ifps);
	vec3 el = get_position_velocity();
	vec3 ea = get_rotation_velocity();
	error = el.x * el.x + el.y * el.y + ea.x * ea.x + ea.y * ea.y;
	response_locked(el,ea,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointCylindrical::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	const mat4 &t1 = get_transform_1();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = t1 * getAnchor1();
	float s0 = visualizer->getScale(p0) * 0.25f;
	float s1 = visualizer->getScale(p1) * 0.25f;
	render_axes(visualizer,p0,p1,mat3(t0) * axis_0 * s0,mat3(t1) * axis_1 * s1,s0 * 0.1f,s1 * 0.1f,color);
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,color);
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointCylindrical *JointCylindrical::copy(JointCylindrical *joint) const {
	copy_revolute(joint);
	joint->linear_drive.copyFields(linear_drive,JointAxis::FIELDS_DRIVE);
	Joint::copy(joint);
	return joint;
}

int JointCylindrical::loadWorld(const Xml *xml) {
	load_revolute(xml);
	linear_drive.loadWorld(xml,JointAxis::FIELDS_DRIVE);
	return Joint::loadWorld(xml);
}

int JointCylindrical::saveWorld(Xml *xml) const {
	save_axes(xml);
	linear_drive.saveWorld(xml,JointAxis::FIELDS_DRIVE);
	angular_drive.saveWorld(xml,ANGULAR_FIELDS);
	return Joint::saveWorld(xml);
}

int JointCylindrical::saveState(const Stream &stream) const {
	save_axes(stream);
	float values[NUM_VALUES];
	int num = linear_drive.getFields(values,JointAxis::FIELDS_DRIVE);
	angular_drive.getFields(values + num,ANGULAR_FIELDS);
	stream.writeFloatArray(values,NUM_VALUES);
	save_locked(stream);
	return Joint::saveState(stream);
}

int JointCylindrical::restoreState(const Stream &stream) {
	vec3 axes[2];
	float values[NUM_VALUES];
	if(stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 || stream.readFloatArray(values,NUM_VALUES) == 0 ||
		restore_locked(stream) == 0) {
		Log::error("JointCylindrical::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axes[0]);
	setAxis1(axes[1]);
	int num = linear_drive.setFields(values,JointAxis::FIELDS_DRIVE);
	angular_drive.setFields(values + num,ANGULAR_FIELDS);
	return Joint::restoreState(stream);
}
