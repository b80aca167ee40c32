/* JointCylindrical: a slider that may also turn about its axis.
 *
 * Body 1 slides along and turns about one axis of body 0; each freedom has a
 * range, a motor, a spring and damping, and the two positional and two
 * angular rows across the axis are locked by one 4 x 4 system factored once
 * per step. Angles count from the pose at which the axis was set.
 */

#ifndef __VELMORA_JOINT_CYLINDRICAL_H__
#define __VELMORA_JOINT_CYLINDRICAL_H__

#include "base/Allocator.h"
#include "physics/joints/JointAxis.h"
#include "physics/joints/JointRevolute.h"

/*
 */
class VELMORA_API JointCylindrical : public JointRevolute, public JointLinearDrive, public Allocator<JointCylindrical,64> {
	public:
		VELMORA_JOINT_KIND(JointCylindrical)
		
		JointCylindrical();
		JointCylindrical(Body *b0,Body *b1);
		JointCylindrical(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		float getCurrentLinearDistance() const;
		float getCurrentLinearVelocity() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis);
};

#endif /* __VELMORA_JOINT_CYLINDRICAL_H__ */
