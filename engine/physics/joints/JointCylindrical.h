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
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointCylindrical : public JointLocked, public JointLinearDrive, public JointAngularDrive, public Allocator<JointCylindrical,64> {
	public:
		VELMORA_JOINT_KIND(JointCylindrical)
		
		JointCylindrical();
		JointCylindrical(Body *b0,Body *b1);
		JointCylindrical(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		void setAxis0(const vec3 &axis);
		const vec3 &getAxis0() const { return axis_0; }
		void setAxis1(const vec3 &axis);
		const vec3 &getAxis1() const { return axis_1; }
		void setWorldAxis(const vec3 &axis);
		vec3 getWorldAxis() const;
		
		float getCurrentLinearDistance() const;
		float getCurrentLinearVelocity() const;
		float getCurrentAngularAngle() const;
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

#endif /* __VELMORA_JOINT_CYLINDRICAL_H__ */
