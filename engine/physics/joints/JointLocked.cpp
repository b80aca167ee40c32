/* JointLocked: the locked rows' bases, bias, system, impulses and records.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "math/Geometry.h"
#include "math/Solve.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointLocked.h"

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointLocked::JointLocked(int type,int num_linear,int num_angular,int bases) : Joint(type),
	num_linear((unsigned char)num_linear), num_angular((unsigned char)num_angular), bases((unsigned char)bases) {
	init_locked(mat3(0.0f));
}

void JointLocked::init_locked(const mat3 &basis) {
	has_mass_matrix = 0;
	linear_basis = linear_basis_transposed = basis;
	angular_basis = angular_basis_transposed = basis;
	linear_bias = angular_bias = vec3_zero;
	linear_impulse = angular_impulse = vec3_zero;
	memset(mass_matrix,0,sizeof(mass_matrix));
	memset(mass_pivots,0,sizeof(mass_pivots));
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointLocked::clear() {
	linear_impulse = vec3_zero;
	angular_impulse = vec3_zero;
}

void JointLocked::accumulate(float ifps) {
	update_anchors();
	add_position_impulse((bases & LINEAR_BASIS) ? linear_basis_transposed * linear_impulse : linear_impulse,ifps);
	add_rotation_impulse((bases & ANGULAR_BASIS) ? angular_basis_transposed * angular_impulse : angular_impulse,ifps);
}

void JointLocked::make_basis(const vec3 &axis,const vec3 &fallback,vec3 t[2],mat3 &basis,mat3 &transposed) {
	vec3 base = (length2(axis) <= 1e-6f) ? fallback : axis;
	orthoBasis(base.v,t[0].v,t[1].v);
	basis = mat3(0.0f);
	basis.m00 = t[0].x; basis.m01 = t[0].y; basis.m02 = t[0].z;
	basis.m10 = t[1].x; basis.m11 = t[1].y; basis.m12 = t[1].z;
	transposed = transpose(basis);
}

void JointLocked::update_anchors_across(const vec3 &axis) {
	world_anchor_0 = get_transform_0() * getAnchor0();
	world_anchor_1 = get_transform_1() * getAnchor1();
	float c = 0.5f * dot(axis,world_anchor_1 - world_anchor_0);
	world_anchor_0 += axis * c;
	world_anchor_1 -= axis * c;
	if(getBodyRigid0()) anchor_offset_0 = world_anchor_0 - getBodyRigid0()->getWorldCenterOfMass();
	if(getBodyRigid1()) anchor_offset_1 = world_anchor_1 - getBodyRigid1()->getWorldCenterOfMass();
}

void JointLocked::update_linear_bias(float ifps) {
	linear_bias = (world_anchor_0 - world_anchor_1) * (getLinearRestitution() / ifps);
}

vec3 JointLocked::get_axes_bias(const vec3 &axis_0,const vec3 &axis_1,float ifps) const {
	vec3 a0 = get_orientation_0() * axis_0;
	vec3 a1 = get_orientation_1() * axis_1;
	return cross(a1,a0) * (getAngularRestitution() / ifps);
}

vec3 JointLocked::get_rotations_bias(const quat &inverse_rotation_0,const quat &inverse_rotation_1,float ifps) const {
	quat a = get_orientation_0() * inverse_rotation_0;
	quat b = get_orientation_1() * inverse_rotation_1;
	quat q = unit(a * inverse(b));
	// without quat::get's scaled-up axis near the identity
	return rotation_vector(q) * (getAngularRestitution() / ifps);
}

void JointLocked::get_mass_blocks(mat3 &p,mat3 &pr,mat3 &rp,mat3 &r) const {
	mat3 m0,m1;
	get_position_mass_matrix_0(m0);
	get_position_mass_matrix_1(m1);
	p = m0 + m1;
	// an angular impulse L moves the anchor by (I^-1 L) x r = -[r]x I^-1 L:
	// the coupling block enters the system negated, which keeps the system
	// the true (symmetric) one
	get_position_rotation_mass_matrix_0(m0);
	get_position_rotation_mass_matrix_1(m1);
	pr = (m0 + m1) * -1.0f;
	get_rotation_position_mass_matrix_0(m0);
	get_rotation_position_mass_matrix_1(m1);
	rp = m0 + m1;
	get_rotation_mass_matrix_0(m0);
	get_rotation_mass_matrix_1(m1);
	r = m0 + m1;
}

void JointLocked::factor_mass_matrix() {
	has_mass_matrix = (luDecompose(mass_matrix,num_linear + num_angular,mass_pivots) != 0);
	error = length2(get_position_velocity()) + length2(get_rotation_velocity());
}

vec3 JointLocked::get_position_velocity() const {
	if(bases & LINEAR_BASIS) return linear_basis * (linear_bias + get_linear_velocity_0() - get_linear_velocity_1() - (linear_basis_transposed * linear_impulse) * get_softness(getLinearSoftness()));
	return linear_bias + get_linear_velocity_0() - get_linear_velocity_1() - linear_impulse * get_softness(getLinearSoftness());
}

vec3 JointLocked::get_rotation_velocity() const {
	if(bases & ANGULAR_BASIS) return angular_basis * (angular_bias + get_angular_velocity_0() - get_angular_velocity_1() - (angular_basis_transposed * angular_impulse) * get_softness(getAngularSoftness()));
	return angular_bias + get_angular_velocity_0() - get_angular_velocity_1() - angular_impulse * get_softness(getAngularSoftness());
}

void JointLocked::response_locked(const vec3 &linear_error,const vec3 &angular_error,float ifps) {
	if(has_mass_matrix == 0) return;
	int num = num_linear + num_angular;
	float e[6],x[6];
	for(int i = 0; i < num_linear; i++) e[i] = linear_error.v[i];
	for(int i = 0; i < num_angular; i++) e[num_linear + i] = angular_error.v[i];
	if(num == 4) luSolve4(x,mass_matrix,e,mass_pivots);
	else if(num == 5) luSolve5(x,mass_matrix,e,mass_pivots);
	else luSolve6(x,mass_matrix,e,mass_pivots);
	vec3 linear = vec3_zero;
	vec3 angular = vec3_zero;
	for(int i = 0; i < num_linear; i++) linear.v[i] = x[i];
	for(int i = 0; i < num_angular; i++) angular.v[i] = x[num_linear + i];
	linear_impulse += linear;
	angular_impulse += angular;
	add_position_impulse((bases & LINEAR_BASIS) ? linear_basis_transposed * linear : linear,ifps);
	add_rotation_impulse((bases & ANGULAR_BASIS) ? angular_basis_transposed * angular : angular,ifps);
}

/******************************************************************************\
*
* Records
*
\******************************************************************************/

void JointLocked::save_locked(const Stream &stream) const {
	if((bases & TWO_BASES) == TWO_BASES) write_mat3(stream,linear_basis);
	if(bases & ANGULAR_BASIS) write_mat3(stream,angular_basis);
	else if(bases & LINEAR_BASIS) write_mat3(stream,linear_basis);
	stream.writeFloatArray(linear_impulse.v,num_linear);
	stream.writeFloatArray(angular_impulse.v,num_angular);
}

/* All or none: nothing is set unless everything is read; the components
 * a kind leaves out read as 0, the transposes follow the bases.
 */
int JointLocked::restore_locked(const Stream &stream) {
	mat3 lb = linear_basis;
	mat3 ab = angular_basis;
	vec3 linear = vec3_zero;
	vec3 angular = vec3_zero;
	if((bases & TWO_BASES) == TWO_BASES && read_mat3(stream,lb) == 0) return 0;
	if(bases & ANGULAR_BASIS) {
		if(read_mat3(stream,ab) == 0) return 0;
		if((bases & TWO_BASES) != TWO_BASES) lb = ab;
	} else if(bases & LINEAR_BASIS) {
		if(read_mat3(stream,lb) == 0) return 0;
	}
	if(stream.readFloatArray(linear.v,num_linear) == 0 || stream.readFloatArray(angular.v,num_angular) == 0) return 0;
	if(bases & LINEAR_BASIS) {
		linear_basis = lb;
		linear_basis_transposed = transpose(lb);
	}
	if(bases & ANGULAR_BASIS) {
		angular_basis = ab;
		angular_basis_transposed = transpose(ab);
	}
	linear_impulse = linear;
	angular_impulse = angular;
	return 1;
}

int JointLocked::saveScene(const Stream &stream) const {
	save_locked(stream);
	return 1;
}

int JointLocked::restoreScene(const Stream &stream) {
	if(restore_locked(stream)) return 1;
	Log::error("%s::restoreScene(): can't read joint\n",getTypeName());
	return 0;
}
