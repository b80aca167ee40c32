/* JointFixed: construction, the reference rotations, the step's 6 x 6
 * system, drawing and records.
 */


#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointFixed.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointFixed> joint_fixed_creator(Joint::JOINT_FIXED);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointFixed::JointFixed() : JointAligned(JOINT_FIXED,3,0) {
	init(vec3_zero);
}

JointFixed::JointFixed(Body *b0,Body *b1) : JointAligned(JOINT_FIXED,3,0) {
	setBody0(b0);
	setBody1(b1);
	init((b0 && b1) ? (get_center_of_mass_0() + get_center_of_mass_1()) * 0.5f : vec3_zero);
}

JointFixed::JointFixed(Body *b0,Body *b1,const vec3 &anchor) : JointAligned(JOINT_FIXED,3,0) {
	setBody0(b0);
	setBody1(b1);
	init(anchor);
}

void JointFixed::init(const vec3 &anchor) {
	setWorldAnchor(anchor);
	setWorldRotation(mat3_identity);
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointFixed::update(float ifps) {
	update_anchors();
	update_linear_bias(ifps);
	angular_bias = get_reference_bias(ifps);
	
	mat3 blocks[4];
	get_mass_blocks(blocks[0],blocks[1],blocks[2],blocks[3]);
	// column by column: block (row r, column c) of the 3 x 3 blocks
	for(int c = 0; c < 6; c++) {
		for(int r = 0; r < 6; r++) {
			const mat3 &m = blocks[(r / 3) * 2 + (c / 3)];
			mass_matrix[c * 6 + r] = m[(c % 3) * 4 + (r % 3)];
		}
	}
	factor_mass_matrix();
}

void JointFixed::response(float ifps) {
	vec3 v = get_position_velocity();
	vec3 w = get_rotation_velocity();
	error = length2(v) + length2(w);
	response_locked(v,w,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointFixed::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	vec3 p0 = get_transform_0() * getAnchor0();
	vec3 p1 = get_transform_1() * getAnchor1();
	float s = visualizer->getScale(p0) * 0.025f;
	visualizer->renderPoint3D(p0,s,color);
	visualizer->renderPoint3D(p1,s,color);
	visualizer->renderLine3D(get_center_of_mass_0(),p0,color);
	visualizer->renderLine3D(get_center_of_mass_1(),p1,color);
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointFixed *JointFixed::copy(JointFixed *joint) const {
	copy_rotations(joint);
	Joint::copy(joint);
	return joint;
}

int JointFixed::loadWorld(const Xml *xml) {
	load_rotations(xml);
	return Joint::loadWorld(xml);
}

int JointFixed::saveWorld(Xml *xml) const {
	save_rotations(xml);
	return Joint::saveWorld(xml);
}

int JointFixed::saveState(const Stream &stream) const {
	save_rotations(stream);
	save_locked(stream);
	return Joint::saveState(stream);
}

int JointFixed::restoreState(const Stream &stream) {
	mat3 r0 = mat3_identity;
	mat3 r1 = mat3_identity;
	if(read_mat3(stream,r0) == 0 || read_mat3(stream,r1) == 0 || restore_locked(stream) == 0) {
		Log::error("JointFixed::restoreState(): can't read joint\n");
		return 0;
	}
	setRotation0(r0);
	setRotation1(r1);
	return Joint::restoreState(stream);
}
