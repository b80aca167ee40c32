/* JointPrismatic: a slider.
 *
 * Body 1 slides relative to body 0 along one axis; the relative rotation and
 * the sideways offset of the anchors are locked. Along the axis: a distance
 * range, a motor with a force cap, a spring towards a distance and damping,
 * then the two positional and three angular locked rows solved together.
 */

#ifndef __VELMORA_JOINT_PRISMATIC_H__
#define __VELMORA_JOINT_PRISMATIC_H__

#include "base/Allocator.h"
#include "physics/joints/JointAxis.h"
#include "physics/joints/JointAligned.h"

/*
 */
class VELMORA_API JointPrismatic : public JointAligned, public JointLinearDrive, public Allocator<JointPrismatic,64> {
	public:
		VELMORA_JOINT_KIND(JointPrismatic)
		
		JointPrismatic();
		JointPrismatic(Body *b0,Body *b1);
		JointPrismatic(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		void setAxis0(const vec3 &axis);
		const vec3 &getAxis0() const { return axis_0; }
		void setWorldAxis(const vec3 &axis);
		// body 0's rotation times the axis, not normalised
		vec3 getWorldAxis() const;
		
		// the range: -1e8 and 1e8 are open ends
		
		float getCurrentLinearDistance() const;
		float getCurrentLinearVelocity() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis);
		
		vec3 axis_0;
		vec3 world_axis;
};

#endif /* __VELMORA_JOINT_PRISMATIC_H__ */
