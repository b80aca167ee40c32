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
#include "physics/joints/JointWheelAxes.h"

/*
 */
class VELMORA_API JointSuspension : public JointWheelAxes<JointLocked>, public JointLinearTravel, public JointAngularSpin, public Allocator<JointSuspension,64> {
	public:
		VELMORA_JOINT_KIND(JointSuspension)
		
		JointSuspension();
		JointSuspension(Body *b0,Body *b1);
		JointSuspension(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		
		void setWorldAxis1(const vec3 &axis);
		
		float getCurrentLinearDistance() const;
		float getCurrentAngularVelocity() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		
		vec3 world_axis_0;
		vec3 world_axis_1;
};

#endif /* __VELMORA_JOINT_SUSPENSION_H__ */
