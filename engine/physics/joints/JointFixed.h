/* JointFixed: a weld.
 *
 * The anchors are held together and the relative rotation is kept at what it
 * was when the joint was set up; the three linear and three angular rows are
 * solved together through a 6 x 6 system factored once per step.
 */

#ifndef __VELMORA_JOINT_FIXED_H__
#define __VELMORA_JOINT_FIXED_H__

#include "base/Allocator.h"
#include "physics/joints/JointAligned.h"

/*
 */
class VELMORA_API JointFixed : public JointAligned, public Allocator<JointFixed,64> {
	public:
		VELMORA_JOINT_KIND(JointFixed)
		
		JointFixed();
		JointFixed(Body *b0,Body *b1);
		JointFixed(Body *b0,Body *b1,const vec3 &anchor);
		
		void update(float ifps) override;
		void response(float ifps) override;
		
	private:
		void init(const vec3 &anchor);
};

#endif /* __VELMORA_JOINT_FIXED_H__ */
