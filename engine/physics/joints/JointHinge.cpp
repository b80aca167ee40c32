/* JointHinge: construction, settings, angle measurement, the step's rows and
 * locked system, drawing and records.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointHinge.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointHinge> joint_hinge_creator(Joint::JOINT_HINGE);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointHinge::JointHinge() : JointRevolute(JOINT_HINGE,3,ANGULAR_BASIS) {
	init_revolute(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointHinge::JointHinge(Body *b0,Body *b1) : JointRevolute(JOINT_HINGE,3,ANGULAR_BASIS) {
	vec3 anchor,axis;
	set_bodies(b0,b1,anchor,axis);
	init_revolute(anchor,axis);
}

JointHinge::JointHinge(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : JointRevolute(JOINT_HINGE,3,ANGULAR_BASIS) {
	set_bodies(b0,b1);
	init_revolute(anchor,axis);
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointHinge::update(float ifps) {
	update_anchors();
	world_axis = unit(mat3(get_transform_0()) * axis_0);
	vec3 t[2];
	make_basis(world_axis,vec3(0.0f,0.0f,1.0f),t,angular_basis,angular_basis_transposed);
	update_linear_bias(ifps);
	angular_bias = get_axes_bias(axis_0,axis_1,ifps);
	
	// the three positional rows along the world axes, the two angular ones across the axis
	mat3 p,pr,rp,r;
	get_mass_blocks(p,pr,rp,r);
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
	update_axis(angular_drive,r,ifps);
	factor_mass_matrix();
}

void JointHinge::response(float ifps) {
	response_axis_motor(angular_drive,world_axis,ifps);
	response_axis_spring(angular_drive,world_axis,ifps);
	response_axis_damping(angular_drive,world_axis,ifps);
	response_axis_limits(angular_drive,world_axis,ifps);
	vec3 el = get_position_velocity();
	vec3 ea = get_rotation_velocity();
	error = length2(el) + ea.x * ea.x + ea.y * ea.y;
	response_locked(el,ea,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointHinge::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	const mat4 &t1 = get_transform_1();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = t1 * getAnchor1();
	float s = visualizer->getScale(p0) * 0.25f;
	float ps = s * 0.1f;
	vec3 a0 = mat3(t0) * axis_0 * s;
	vec3 a1 = mat3(t1) * axis_1 * s;
	render_axes(visualizer,p0,p1,a0,a1,ps,ps,color);
	if(angular_drive.has_limits) {
		float m = (angular_drive.limit_from + angular_drive.limit_to) * 0.5f;
		visualizer->renderSector(get_limit_frame(p0,a0,s) * rotateZ(m + angular_drive.offset),s,angular_drive.limit_to - angular_drive.limit_from,color);
		render_limit_marks(visualizer,p1,s,ps,color);
	}
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointHinge *JointHinge::copy(JointHinge *joint) const {
	copy_revolute(joint);
	Joint::copy(joint);
	return joint;
}

int JointHinge::loadWorld(const Xml *xml) {
	load_revolute(xml);
	return Joint::loadWorld(xml);
}

int JointHinge::saveWorld(Xml *xml) const {
	save_axes(xml);
	angular_drive.saveWorld(xml,ANGULAR_FIELDS);
	return Joint::saveWorld(xml);
}

int JointHinge::saveState(const Stream &stream) const {
	save_axes(stream);
	float values[JointAxis::NUM_FIELDS];
	stream.writeFloatArray(values,angular_drive.getFields(values,ANGULAR_FIELDS));
	save_locked(stream);
	return Joint::saveState(stream);
}

/* Everything of the kind is read before anything is set; the impulses, read
 * last, only when all is there.
 */
int JointHinge::restoreState(const Stream &stream) {
	vec3 axes[2];
	float values[8];
	if(stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 || stream.readFloatArray(values,8) == 0 ||
		restore_locked(stream) == 0) {
		Log::error("JointHinge::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axes[0]);
	setAxis1(axes[1]);
	angular_drive.setFields(values,ANGULAR_FIELDS);
	return Joint::restoreState(stream);
}
