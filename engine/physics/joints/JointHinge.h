/* JointHinge: the two anchors held together and one axis of rotation left.
 *
 * About the axis: a range of angles, a motor with a torque cap, a spring
 * towards an angle and damping, each acting on the velocities the one before
 * left; the three positional and two angular locked rows are solved together
 * last, through a 5 x 5 system factored once per step. Angles count from the
 * pose at which the axis was set.
 */

#ifndef __VELMORA_JOINT_HINGE_H__
#define __VELMORA_JOINT_HINGE_H__

#include "base/Allocator.h"
#include "physics/joints/JointAxis.h"
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointHinge : public JointLocked, public JointAngularDrive, public Allocator<JointHinge,64> {
	public:
		VELMORA_JOINT_KIND(JointHinge)
		
		JointHinge();
		JointHinge(Body *b0,Body *b1);
		JointHinge(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		void setAxis0(const vec3 &axis);
		const vec3 &getAxis0() const { return axis_0; }
		void setAxis1(const vec3 &axis);
		const vec3 &getAxis1() const { return axis_1; }
		void setWorldAxis(const vec3 &axis);
		vec3 getWorldAxis() const;
		
		// degrees in -180..180 from the pose the axis was set at
		float getCurrentAngularAngle() const;
		// radians per second about the axis; 0 unless both ends are rigid
		float getCurrentAngularVelocity() const;
		
		void update_angular_offset();
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis);
		
		vec3 axis_0;
		vec3 axis_1;
		vec3 world_axis;
};

#endif /* __VELMORA_JOINT_HINGE_H__ */
