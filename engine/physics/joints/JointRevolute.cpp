/* JointRevolute: the turning axis shared by the hinge and the cylindrical
 * joint: settings, angle measurement and the axes' records.
 */

#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Geometry.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointRevolute.h"

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointRevolute::JointRevolute(int type,int num_linear,int bases) : JointLocked(type,num_linear,2,bases) {
	
}

void JointRevolute::init_revolute(const vec3 &anchor,const vec3 &axis) {
	axis_0 = axis_1 = vec3(0.0f,0.0f,1.0f);
	angular_drive.reset();
	world_axis = vec3(0.0f,0.0f,1.0f);
	setWorldAnchor(anchor);
	setWorldAxis(axis);
	update_angular_offset();
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointRevolute::setAxis0(const vec3 &axis) { axis_0 = unit(axis); update_angular_offset(); }
void JointRevolute::setAxis1(const vec3 &axis) { axis_1 = unit(axis); update_angular_offset(); }

/* Both ends' axes before the offset is measured, which only their final
 * values decide.
 */
void JointRevolute::setWorldAxis(const vec3 &axis) {
	axis_0 = unit(get_end_axis_0(axis));
	axis_1 = unit(get_end_axis_1(axis));
	update_angular_offset();
}

vec3 JointRevolute::getWorldAxis() const { return get_world_axis(axis_0,axis_1); }

/******************************************************************************\
*
* Measurement
*
\******************************************************************************/

void JointRevolute::update_angular_offset() {
	angular_drive.offset = get_turn_about(getWorldAxis());
}

float JointRevolute::getCurrentAngularAngle() const { return get_turn_from(getWorldAxis(),angular_drive.offset); }
float JointRevolute::getCurrentAngularVelocity() const { return get_turn_velocity_about(getWorldAxis()); }

/******************************************************************************\
*
* Records
*
\******************************************************************************/

void JointRevolute::copy_revolute(JointRevolute *joint) const {
	joint->setAxis0(axis_0);
	joint->setAxis1(axis_1);
	joint->angular_drive.copyFields(angular_drive,ANGULAR_FIELDS);
}

void JointRevolute::load_revolute(const Xml *xml) {
	vec3 a = axis_0;
	if(read_vec3(xml,"axis_0",a)) setAxis0(a);
	a = axis_1;
	if(read_vec3(xml,"axis_1",a)) setAxis1(a);
	angular_drive.loadWorld(xml,ANGULAR_FIELDS);
}

void JointRevolute::save_axes(Xml *xml) const {
	xml->addChild("axis_0")->setFloatArrayData(axis_0.v,3);
	xml->addChild("axis_1")->setFloatArrayData(axis_1.v,3);
}

void JointRevolute::save_axes(const Stream &stream) const {
	stream.writeFloatArray(axis_0.v,3);
	stream.writeFloatArray(axis_1.v,3);
}
