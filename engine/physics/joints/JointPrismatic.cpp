/* JointPrismatic: construction, settings, measurement, the step's rows and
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
#include "physics/joints/JointPrismatic.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointPrismatic> joint_prismatic_creator(Joint::JOINT_PRISMATIC);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointPrismatic::JointPrismatic() : JointAligned(JOINT_PRISMATIC,2,LINEAR_BASIS) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointPrismatic::JointPrismatic(Body *b0,Body *b1) : JointAligned(JOINT_PRISMATIC,2,LINEAR_BASIS) {
	vec3 anchor,axis;
	set_bodies(b0,b1,anchor,axis);
	init(anchor,axis);
}

JointPrismatic::JointPrismatic(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : JointAligned(JOINT_PRISMATIC,2,LINEAR_BASIS) {
	set_bodies(b0,b1);
	init(anchor,axis);
}

void JointPrismatic::init(const vec3 &anchor,const vec3 &axis) {
	linear_drive.reset();
	world_axis = vec3(0.0f,0.0f,1.0f);
	setWorldAnchor(anchor);
	setWorldAxis(axis);
	setWorldRotation(mat3_identity);
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointPrismatic::setAxis0(const vec3 &axis) {
	axis_0 = unit(axis);
}

void JointPrismatic::setWorldAxis(const vec3 &axis) { setAxis0(get_end_axis_0(axis)); }
vec3 JointPrismatic::getWorldAxis() const { return get_world_axis_0(axis_0); }

float JointPrismatic::getCurrentLinearDistance() const { return get_distance_along(getWorldAxis()); }
float JointPrismatic::getCurrentLinearVelocity() const { return get_velocity_along(getWorldAxis()); }

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointPrismatic::update(float ifps) {
	world_axis = unit(mat3(get_transform_0()) * axis_0);
	update_anchors_across(world_axis);
	
	// the two positional rows across the axis, the three angular ones along the world axes
	vec3 t[2];
	make_basis(world_axis,vec3(0.0f,0.0f,1.0f),t,linear_basis,linear_basis_transposed);
	update_linear_bias(ifps);
	angular_bias = get_reference_bias(ifps);
	
	mat3 p,pr,rp,r;
	get_mass_blocks(p,pr,rp,r);
	float k[5][5];
	for(int a = 0; a < 2; a++) {
		for(int b = 0; b < 2; b++) k[a][b] = dot(t[a],p * t[b]);
		for(int j = 0; j < 3; j++) k[a][2 + j] = t[a].x * pr[j * 4 + 0] + t[a].y * pr[j * 4 + 1] + t[a].z * pr[j * 4 + 2];
		vec3 column = rp * t[a];
		for(int j = 0; j < 3; j++) k[2 + j][a] = column.v[j];
	}
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) k[2 + i][2 + j] = r[j * 4 + i];
	}
	for(int col = 0; col < 5; col++) {
		for(int row = 0; row < 5; row++) mass_matrix[col * 5 + row] = k[row][col];
	}
	update_axis(linear_drive,p,ifps);
	factor_mass_matrix();
}

void JointPrismatic::response(float ifps) {
	response_axis(linear_drive,world_axis,ifps);
	vec3 el = get_position_velocity();
	vec3 ea = get_rotation_velocity();
	error = el.x * el.x + el.y * el.y + length2(ea);
	response_locked(el,ea,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointPrismatic::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = get_transform_1() * getAnchor1();
	vec3 a = mat3(t0) * axis_0;
	float s0 = visualizer->getScale(p0) * 0.25f;
	float s1 = visualizer->getScale(p1) * 0.25f;
	render_axes(visualizer,p0,p1,a * s0,a * s1,s0 * 0.1f,s1 * 0.1f,color);
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,color);
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointPrismatic *JointPrismatic::copy(JointPrismatic *joint) const {
	joint->setAxis0(axis_0);
	copy_rotations(joint);
	joint->linear_drive.copyFields(linear_drive,JointAxis::FIELDS_DRIVE);
	Joint::copy(joint);
	return joint;
}

int JointPrismatic::loadWorld(const Xml *xml) {
	vec3 a = axis_0;
	if(read_vec3(xml,"axis_0",a)) setAxis0(a);
	load_rotations(xml);
	linear_drive.loadWorld(xml,JointAxis::FIELDS_DRIVE);
	return Joint::loadWorld(xml);
}

int JointPrismatic::saveWorld(Xml *xml) const {
	xml->addChild("axis_0")->setFloatArrayData(axis_0.v,3);
	save_rotations(xml);
	linear_drive.saveWorld(xml,JointAxis::FIELDS_DRIVE);
	return Joint::saveWorld(xml);
}

int JointPrismatic::saveState(const Stream &stream) const {
	stream.writeFloatArray(axis_0.v,3);
	save_rotations(stream);
	float values[JointAxis::NUM_FIELDS];
	stream.writeFloatArray(values,linear_drive.getFields(values,JointAxis::FIELDS_DRIVE));
	save_locked(stream);
	return Joint::saveState(stream);
}

int JointPrismatic::restoreState(const Stream &stream) {
	vec3 axis;
	mat3 r0 = mat3_identity;
	mat3 r1 = mat3_identity;
	float values[7];
	if(stream.readFloatArray(axis.v,3) == 0 || read_mat3(stream,r0) == 0 || read_mat3(stream,r1) == 0 || stream.readFloatArray(values,7) == 0 ||
		restore_locked(stream) == 0) {
		Log::error("JointPrismatic::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axis);
	setRotation0(r0);
	setRotation1(r1);
	linear_drive.setFields(values,JointAxis::FIELDS_DRIVE);
	return Joint::restoreState(stream);
}
