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
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointPrismatic : public JointLocked, public JointLinearDrive, public Allocator<JointPrismatic,64> {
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
		void setRotation0(const mat3 &rotation);
		const mat3 &getRotation0() const { return rotation_0; }
		void setRotation1(const mat3 &rotation);
		const mat3 &getRotation1() const { return rotation_1; }
		void setWorldRotation(const mat3 &rotation);
		mat3 getWorldRotation() const;
		
		// the range: -1e8 and 1e8 are open ends
		
		float getCurrentLinearDistance() const;
		float getCurrentLinearVelocity() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis);
		
		vec3 axis_0;
		mat3 rotation_0;
		mat3 rotation_1;
		quat inverse_rotation_0;
		quat inverse_rotation_1;
		vec3 world_axis;
};

#endif /* __VELMORA_JOINT_PRISMATIC_H__ */
