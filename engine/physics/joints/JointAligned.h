/* JointAligned: the base of the locked joints that hold the ends' relative
 * rotation at a reference, the fixed and the prismatic joint.
 *
 * Each end keeps its reference rotation, kept orthonormal, with the inverse
 * the angular rows use; a kind adds its positional rows.
 */

#ifndef __VELMORA_JOINT_ALIGNED_H__
#define __VELMORA_JOINT_ALIGNED_H__

#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointAligned : public JointLocked {
	public:
		// reference rotations in the ends' frames, kept orthonormal
		void setRotation0(const mat3 &rotation);
		const mat3 &getRotation0() const { return rotation_0; }
		void setRotation1(const mat3 &rotation);
		const mat3 &getRotation1() const { return rotation_1; }
		void setWorldRotation(const mat3 &rotation);
		mat3 getWorldRotation() const;
		
	protected:
		JointAligned(int type,int num_linear,int bases);
		
		// the turn away from the references as the velocity the angular rows correct
		vec3 get_reference_bias(float ifps) const;
		
		// the reference rotations, in records
		void copy_rotations(JointAligned *joint) const;
		void load_rotations(const Xml *xml);
		void save_rotations(Xml *xml) const;
		void save_rotations(const Stream &stream) const;
		
		mat3 rotation_0;
		mat3 rotation_1;
		quat inverse_rotation_0;
		quat inverse_rotation_1;
};

#endif /* __VELMORA_JOINT_ALIGNED_H__ */
