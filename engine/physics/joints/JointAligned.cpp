/* JointAligned: the reference rotations shared by the fixed and the
 * prismatic joint: settings, their bias and their records.
 */

#include "base/Stream.h"
#include "base/Xml.h"
#include "physics/joints/JointAligned.h"
#include "physics/joints/JointCommon.h"

using namespace joint_common;

JointAligned::JointAligned(int type,int num_linear,int bases) : JointLocked(type,num_linear,3,bases) {
	
}

/******************************************************************************\
*
* Rotations
*
\******************************************************************************/

void JointAligned::setRotation0(const mat3 &rotation) { set_reference(rotation_0,inverse_rotation_0,rotation); }
void JointAligned::setRotation1(const mat3 &rotation) { set_reference(rotation_1,inverse_rotation_1,rotation); }

void JointAligned::setWorldRotation(const mat3 &rotation) {
	setRotation0(get_end_rotation_0(rotation));
	setRotation1(get_end_rotation_1(rotation));
}

mat3 JointAligned::getWorldRotation() const { return get_world_rotation(rotation_0,rotation_1); }

vec3 JointAligned::get_reference_bias(float ifps) const {
	return get_rotations_bias(inverse_rotation_0,inverse_rotation_1,ifps);
}

/******************************************************************************\
*
* Records
*
\******************************************************************************/

void JointAligned::copy_rotations(JointAligned *joint) const {
	joint->setRotation0(rotation_0);
	joint->setRotation1(rotation_1);
}

void JointAligned::load_rotations(const Xml *xml) {
	mat3 m = rotation_0;
	read_mat3(xml,"rotation_0",m);
	setRotation0(m);
	m = rotation_1;
	read_mat3(xml,"rotation_1",m);
	setRotation1(m);
}

void JointAligned::save_rotations(Xml *xml) const {
	write_mat3(xml,"rotation_0",rotation_0);
	write_mat3(xml,"rotation_1",rotation_1);
}

void JointAligned::save_rotations(const Stream &stream) const {
	write_mat3(stream,rotation_0);
	write_mat3(stream,rotation_1);
}
