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
#include "physics/joints/JointRevolute.h"

/*
 */
class VELMORA_API JointHinge : public JointRevolute, public Allocator<JointHinge,64> {
	public:
		VELMORA_JOINT_KIND(JointHinge)
		
		JointHinge();
		JointHinge(Body *b0,Body *b1);
		JointHinge(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		void update(float ifps) override;
		void response(float ifps) override;
};

#endif /* __VELMORA_JOINT_HINGE_H__ */
