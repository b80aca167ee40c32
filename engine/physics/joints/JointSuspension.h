/* JointSuspension: a vehicle wheel's suspension.
 *
 * Body 0 is the chassis, body 1 the wheel. The wheel slides along an axis
 * fixed in the chassis, with a spring, a damper and limits, and spins about
 * its axle, with a motor and damping; the other two linear and two angular
 * freedoms are locked by one 4 x 4 system factored once per step.
 */

#ifndef __VELMORA_JOINT_SUSPENSION_H__
#define __VELMORA_JOINT_SUSPENSION_H__

#include "base/Allocator.h"
#include "physics/joints/JointAxis.h"
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointSuspension : public JointLocked, public JointLinearTravel, public JointAngularSpin, public Allocator<JointSuspension,64> {
	public:
		VELMORA_JOINT_KIND(JointSuspension)
		
		JointSuspension();
		JointSuspension(Body *b0,Body *b1);
		JointSuspension(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		
		// the suspension axis and the axle in body 0's frame, the axle in body 1's
		void setAxis00(const vec3 &axis);
		const vec3 &getAxis00() const { return axis_00; }
		void setAxis10(const vec3 &axis);
		const vec3 &getAxis10() const { return axis_10; }
		void setAxis11(const vec3 &axis);
		const vec3 &getAxis11() const { return axis_11; }
		void setWorldAxis0(const vec3 &axis);
		vec3 getWorldAxis0() const;
		void setWorldAxis1(const vec3 &axis);
		vec3 getWorldAxis1() const;
		
		float getCurrentLinearDistance() const;
		float getCurrentAngularVelocity() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		
		vec3 axis_00;
		vec3 axis_10;
		vec3 axis_11;
		vec3 world_axis_0;
		vec3 world_axis_1;
};

#endif /* __VELMORA_JOINT_SUSPENSION_H__ */
