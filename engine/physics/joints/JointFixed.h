/* JointFixed: a weld.
 *
 * The anchors are held together and the relative rotation is kept at what it
 * was when the joint was set up; the three linear and three angular rows are
 * solved together through a 6 x 6 system factored once per step.
 */

#ifndef __VELMORA_JOINT_FIXED_H__
#define __VELMORA_JOINT_FIXED_H__

#include "base/Allocator.h"
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointFixed : public JointLocked, public Allocator<JointFixed,64> {
	public:
		VELMORA_JOINT_KIND(JointFixed)
		
		JointFixed();
		JointFixed(Body *b0,Body *b1);
		JointFixed(Body *b0,Body *b1,const vec3 &anchor);
		
		// reference rotations in the ends' frames, kept orthonormal
		void setRotation0(const mat3 &rotation);
		const mat3 &getRotation0() const { return rotation_0; }
		void setRotation1(const mat3 &rotation);
		const mat3 &getRotation1() const { return rotation_1; }
		void setWorldRotation(const mat3 &rotation);
		mat3 getWorldRotation() const;
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor);
		
		mat3 rotation_0;
		mat3 rotation_1;
		quat inverse_rotation_0;
		quat inverse_rotation_1;
};

#endif /* __VELMORA_JOINT_FIXED_H__ */
