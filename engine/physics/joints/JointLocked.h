/* JointLocked: the base of the joints whose locked rows are solved together.
 *
 * The locked positional rows and then the angular ones form one system,
 * factored once per step in update and solved once per response for the
 * velocity error left; the impulses it gives are carried to the next step.
 * Each kind's rows work along the world axes or across an axis, in the first
 * two rows of a basis (both kinds of row in one basis, or each in its own).
 * A kind fills the bias and the system; the base keeps the rest, records
 * included.
 */

#ifndef __VELMORA_JOINT_LOCKED_H__
#define __VELMORA_JOINT_LOCKED_H__

#include "physics/joints/Joint.h"

/*
 */
class VELMORA_API JointLocked : public Joint {
	public:
		void clear() override;
		void accumulate(float ifps) override;
		
		int saveScene(const Stream &stream) const override;
		int restoreScene(const Stream &stream) override;
		
	protected:
		// the rows that work in a basis; the others act along the world axes
		enum {
			LINEAR_BASIS = 1 << 0,
			ANGULAR_BASIS = 1 << 1,
			// the linear rows in a basis of their own (the angular one otherwise serves both)
			TWO_BASES = LINEAR_BASIS | ANGULAR_BASIS | (1 << 2),
		};
		
		// num_linear + num_angular rows, 4 to 6
		JointLocked(int type,int num_linear,int num_angular,int bases);
		
		// no system, bias or impulses, the bases set to the one given
		void init_locked(const mat3 &basis);
		
		// rows t and b across a unit axis (across the fallback when it is too
		// short to have a direction), row 2 zero
		static void make_basis(const vec3 &axis,const vec3 &fallback,vec3 t[2],mat3 &basis,mat3 &transposed);
		// the anchors moved to meet halfway along a unit world axis: only the
		// offset across it is locked
		void update_anchors_across(const vec3 &axis);
		// the anchors' separation and the misalignment of an axis of each end
		// as the velocities the locked rows correct
		void update_linear_bias(float ifps);
		vec3 get_axes_bias(const vec3 &axis_0,const vec3 &axis_1,float ifps) const;
		// the turn of end 0 against end 1 away from the reference rotations
		// (their inverses given), as axis times angle
		vec3 get_rotations_bias(const quat &inverse_rotation_0,const quat &inverse_rotation_1,float ifps) const;
		// the ends' mass blocks summed: position, position from rotation,
		// rotation from position, rotation
		void get_mass_blocks(mat3 &p,mat3 &pr,mat3 &rp,mat3 &r) const;
		// the filled mass_matrix factored (a singular one solves nothing this
		// step), and the error the locked rows start the step with
		void factor_mass_matrix();
		
		// the velocity errors of the locked rows, in their bases
		vec3 get_position_velocity() const;
		vec3 get_rotation_velocity() const;
		// the system solved for the errors' rows, the impulses carried and applied
		void response_locked(const vec3 &linear_error,const vec3 &angular_error,float ifps);
		
		// the locked rows' part of the state: the bases, then the carried
		// impulses' components of the rows
		void save_locked(const Stream &stream) const;
		int restore_locked(const Stream &stream);
		
		unsigned char has_mass_matrix;
		mat3 linear_basis;
		mat3 linear_basis_transposed;
		mat3 angular_basis;
		mat3 angular_basis_transposed;
		vec3 linear_bias;
		vec3 angular_bias;
		vec3 linear_impulse;
		vec3 angular_impulse;
		// column-major, as luDecompose takes it
		float mass_matrix[36];
		int mass_pivots[6];
		
	private:
		unsigned char num_linear;
		unsigned char num_angular;
		unsigned char bases;
};

#endif /* __VELMORA_JOINT_LOCKED_H__ */
