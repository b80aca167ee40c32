/* JointRevolute: the base of the joints that turn about one axis fixed in
 * both ends, the hinge and the cylindrical joint.
 *
 * It keeps the axis in each end's frame, the angular drive about it, and the
 * angle measured from the pose at which the axis was set; a kind adds its
 * locked rows and, for the cylindrical joint, the slide.
 */

#ifndef __VELMORA_JOINT_REVOLUTE_H__
#define __VELMORA_JOINT_REVOLUTE_H__

#include "physics/joints/JointAxis.h"
#include "physics/joints/JointLocked.h"

/*
 */
class VELMORA_API JointRevolute : public JointLocked, public JointAngularDrive {
	public:
		void setAxis0(const vec3 &axis);
		const vec3 &getAxis0() const { return axis_0; }
		void setAxis1(const vec3 &axis);
		const vec3 &getAxis1() const { return axis_1; }
		void setWorldAxis(const vec3 &axis);
		vec3 getWorldAxis() const;
		
		// degrees in -180..180 from the pose the axis was set at
		float getCurrentAngularAngle() const;
		// radians per second about the axis; 0 unless both ends are rigid
		float getCurrentAngularVelocity() const;
		
		void update_angular_offset();
		
	protected:
		// the angle is stored with the offset it counts from
		enum {
			ANGULAR_FIELDS = JointAxis::FIELDS_DRIVE | JointAxis::FIELD_OFFSET,
		};
		
		JointRevolute(int type,int num_linear,int bases);
		
		// the axes along z and the drive reset, then the anchor and the axis set
		void init_revolute(const vec3 &anchor,const vec3 &axis);
		
		// the axes and the angular drive, in records
		void copy_revolute(JointRevolute *joint) const;
		void load_revolute(const Xml *xml);
		void save_axes(Xml *xml) const;
		void save_axes(const Stream &stream) const;
		
		vec3 axis_0;
		vec3 axis_1;
		vec3 world_axis;
};

#endif /* __VELMORA_JOINT_REVOLUTE_H__ */
