/* JointPrismatic: construction, settings, measurement, the step's rows and
 * locked system, drawing and records.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Solve.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointPrismatic.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointPrismatic> joint_prismatic_creator(Joint::JOINT_PRISMATIC);

using namespace joint_common;

// the impulses' components the records keep
static const int NUM_LINEAR = 2;
static const int NUM_ANGULAR = 3;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointPrismatic::JointPrismatic() : Joint(JOINT_PRISMATIC) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f));
}

JointPrismatic::JointPrismatic(Body *b0,Body *b1) : Joint(JOINT_PRISMATIC) {
	vec3 anchor,axis;
	set_bodies(b0,b1,anchor,axis);
	init(anchor,axis);
}

JointPrismatic::JointPrismatic(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis) : Joint(JOINT_PRISMATIC) {
	set_bodies(b0,b1);
	init(anchor,axis);
}

JointPrismatic::~JointPrismatic() {
	
}

void JointPrismatic::init(const vec3 &anchor,const vec3 &axis) {
	has_mass_matrix = 0;
	linear_drive.reset();
	world_axis = vec3(0.0f,0.0f,1.0f);
	basis = mat3(0.0f);
	basis_transposed = mat3(0.0f);
	linear_bias = vec3_zero;
	angular_bias = vec3_zero;
	memset(mass_matrix,0,sizeof(mass_matrix));
	memset(mass_pivots,0,sizeof(mass_pivots));
	setWorldAnchor(anchor);
	setWorldAxis(axis);
	setWorldRotation(mat3_identity);
	linear_impulse = vec3_zero;
	angular_impulse = vec3_zero;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointPrismatic::setAxis0(const vec3 &axis) {
	axis_0 = unit(axis);
}

void JointPrismatic::setWorldAxis(const vec3 &axis) {
	setAxis0((getBody0()) ? inverse(mat3(getBody0()->getTransform())) * axis : axis);
}

vec3 JointPrismatic::getWorldAxis() const {
	if(getBody0()) return mat3(getBody0()->getTransform()) * axis_0;
	return axis_0;
}

void JointPrismatic::setRotation0(const mat3 &rotation) {
	rotation_0 = orthonormalize(rotation);
	inverse_rotation_0 = inverse(quat(rotation_0));
}

void JointPrismatic::setRotation1(const mat3 &rotation) {
	rotation_1 = orthonormalize(rotation);
	inverse_rotation_1 = inverse(quat(rotation_1));
}

void JointPrismatic::setWorldRotation(const mat3 &rotation) {
	setRotation0((getBody0()) ? mat3(getBody0()->getTransform()) * rotation : rotation);
	setRotation1((getBody1()) ? mat3(getBody1()->getTransform()) * rotation : rotation);
}

mat3 JointPrismatic::getWorldRotation() const {
	if(getBody0() && getBody1()) {
		return orthonormalize(inverse(mat3(getBody0()->getTransform())) * rotation_0 + inverse(mat3(getBody1()->getTransform())) * rotation_1);
	}
	return orthonormalize(rotation_0 + rotation_1);
}

void JointPrismatic::setLinearDamping(float damping) {
	linear_drive.setDamping(damping);
}

void JointPrismatic::setLinearLimitFrom(float distance) {
	linear_drive.setLimitFrom(distance);
}

void JointPrismatic::setLinearLimitTo(float distance) {
	linear_drive.setLimitTo(distance);
}

void JointPrismatic::setLinearForce(float force) {
	linear_drive.setForce(force);
}

void JointPrismatic::setLinearSpring(float spring) {
	linear_drive.setSpring(spring);
}

float JointPrismatic::getCurrentLinearDistance() const {
	return get_distance_along(getWorldAxis());
}

float JointPrismatic::getCurrentLinearVelocity() const {
	if(getBodyRigid0() == 0 || getBodyRigid1() == 0) return 0.0f;
	return dot(getBodyRigid0()->getLinearVelocity() - getBodyRigid1()->getLinearVelocity(),getWorldAxis());
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void JointPrismatic::clear() {
	linear_impulse = vec3_zero;
	angular_impulse = vec3_zero;
}

void JointPrismatic::accumulate(float ifps) {
	update_anchors();
	add_position_impulse(basis_transposed * linear_impulse,ifps);
	add_rotation_impulse(angular_impulse,ifps);
}

vec3 JointPrismatic::get_position_velocity() const {
	vec3 v = linear_bias + get_linear_velocity_0() - get_linear_velocity_1() - (basis_transposed * linear_impulse) * get_softness(getLinearSoftness());
	return basis * v;
}

vec3 JointPrismatic::get_rotation_velocity() const {
	return angular_bias + get_angular_velocity_0() - get_angular_velocity_1() - angular_impulse * get_softness(getAngularSoftness());
}

void JointPrismatic::update(float ifps) {
	world_anchor_0 = get_transform_0() * getAnchor0();
	world_anchor_1 = get_transform_1() * getAnchor1();
	world_axis = unit(mat3(get_transform_0()) * axis_0);
	// the anchors meet halfway along the axis: only the offset across it is locked
	float c = 0.5f * dot(world_axis,world_anchor_1 - world_anchor_0);
	world_anchor_0 += world_axis * c;
	world_anchor_1 -= world_axis * c;
	if(getBodyRigid0()) anchor_offset_0 = world_anchor_0 - getBodyRigid0()->getWorldCenterOfMass();
	if(getBodyRigid1()) anchor_offset_1 = world_anchor_1 - getBodyRigid1()->getWorldCenterOfMass();
	
	vec3 t0,t1;
	vec3 base = (length2(world_axis) <= 1e-6f) ? vec3(0.0f,0.0f,1.0f) : world_axis;
	orthoBasis(base.v,t0.v,t1.v);
	basis = mat3(0.0f);
	basis.m00 = t0.x; basis.m01 = t0.y; basis.m02 = t0.z;
	basis.m10 = t1.x; basis.m11 = t1.y; basis.m12 = t1.z;
	basis_transposed = transpose(basis);
	linear_bias = (world_anchor_0 - world_anchor_1) * (getLinearRestitution() / ifps);
	quat q = unit((get_orientation_0() * inverse_rotation_0) * inverse(get_orientation_1() * inverse_rotation_1));
	// the rotation error as axis times angle, without quat::get's scaled-up
	// axis near the identity
	angular_bias = rotation_vector(q) * (getAngularRestitution() / ifps);
	
	mat3 m0,m1;
	get_position_mass_matrix_0(m0);
	get_position_mass_matrix_1(m1);
	mat3 p = m0 + m1;
	// an angular impulse L moves the anchor by (I^-1 L) x r = -[r]x I^-1 L:
	// the coupling block enters the system negated, which keeps the system
	// the true (symmetric) one
	get_position_rotation_mass_matrix_0(m0);
	get_position_rotation_mass_matrix_1(m1);
	mat3 pr = (m0 + m1) * -1.0f;
	get_rotation_position_mass_matrix_0(m0);
	get_rotation_position_mass_matrix_1(m1);
	mat3 rp = m0 + m1;
	get_rotation_mass_matrix_0(m0);
	get_rotation_mass_matrix_1(m1);
	mat3 r = m0 + m1;
	vec3 t[2] = { t0, t1 };
	float k[5][5];
	for(int a = 0; a < 2; a++) {
		for(int b = 0; b < 2; b++) k[a][b] = dot(t[a],p * t[b]);
		for(int j = 0; j < 3; j++) k[a][2 + j] = t[a].x * pr[j * 4 + 0] + t[a].y * pr[j * 4 + 1] + t[a].z * pr[j * 4 + 2];
		vec3 column = rp * t[a];
		for(int j = 0; j < 3; j++) k[2 + j][a] = column.v[j];
	}
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) k[2 + i][2 + j] = r[j * 4 + i];
	}
	for(int col = 0; col < 5; col++) {
		for(int row = 0; row < 5; row++) mass_matrix[col * 5 + row] = k[row][col];
	}
	// a singular system is not solved: no locked-row impulse in this step
	has_mass_matrix = (luDecompose(mass_matrix,5,mass_pivots) != 0);
	
	update_axis(linear_drive,p,ifps);
	error = length2(get_position_velocity()) + length2(get_rotation_velocity());
}

void JointPrismatic::response(float ifps) {
	response_axis(linear_drive,world_axis,ifps);
	vec3 el = get_position_velocity();
	vec3 ea = get_rotation_velocity();
	float e[5] = { el.x, el.y, ea.x, ea.y, ea.z };
	error = el.x * el.x + el.y * el.y + length2(ea);
	if(has_mass_matrix == 0) return;
	float x[5];
	luSolve5(x,mass_matrix,e,mass_pivots);
	vec3 linear(x[0],x[1],0.0f);
	vec3 angular(x[2],x[3],x[4]);
	linear_impulse += linear;
	angular_impulse += angular;
	add_position_impulse(basis_transposed * linear,ifps);
	add_rotation_impulse(angular,ifps);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointPrismatic::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == 0 || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	vec3 p0 = t0 * getAnchor0();
	vec3 p1 = get_transform_1() * getAnchor1();
	vec3 a = mat3(t0) * axis_0;
	float s0 = visualizer->getScale(p0) * 0.25f;
	float s1 = visualizer->getScale(p1) * 0.25f;
	visualizer->renderPoint3D(p0,s0 * 0.1f,color);
	visualizer->renderPoint3D(p1,s1 * 0.1f,color);
	visualizer->renderPoint3D(p0 + a * s0,s0 * 0.1f,color);
	visualizer->renderPoint3D(p1 + a * s1,s1 * 0.1f,color);
	visualizer->renderLine3D(get_center_of_mass_0(),p0,color);
	visualizer->renderLine3D(get_center_of_mass_1(),p1,color);
	visualizer->renderLine3D(p0,p0 + a * s0,color);
	visualizer->renderLine3D(p1,p1 + a * s1,color);
	if(isBroken() == 0) visualizer->renderLine3D(p0,p1,color);
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

Joint *JointPrismatic::clone() const {
	return copy(new JointPrismatic());
}

JointPrismatic *JointPrismatic::copy(JointPrismatic *joint) const {
	joint->setAxis0(axis_0);
	joint->setRotation0(rotation_0);
	joint->setRotation1(rotation_1);
	joint->linear_drive.copyFields(linear_drive,JointAxis::FIELDS_DRIVE);
	Joint::copy(joint);
	return joint;
}

namespace {
	
	void read_matrix(const Xml *xml,const char *name,mat3 &m) {
		const Xml *x = find_child(xml,name);
		if(x == 0) return;
		float f[12];
		for(int i = 0; i < 12; i++) f[i] = m[i];
		x->getFloatArrayData(f,12);
		for(int i = 0; i < 12; i++) m[i] = ((i & 3) == 3) ? 0.0f : f[i];
	}
	
	void write_matrix(Xml *xml,const char *name,const mat3 &m) {
		float f[12];
		for(int i = 0; i < 12; i++) f[i] = ((i & 3) == 3) ? 0.0f : m[i];
		xml->addChild(name)->setFloatArrayData(f,12);
	}
	
}

int JointPrismatic::loadWorld(const Xml *xml) {
	vec3 a = axis_0;
	if(read_vec3(xml,"axis_0",a)) setAxis0(a);
	mat3 m = rotation_0;
	read_matrix(xml,"rotation_0",m);
	setRotation0(m);
	m = rotation_1;
	read_matrix(xml,"rotation_1",m);
	setRotation1(m);
	linear_drive.loadWorld(xml,JointAxis::FIELDS_DRIVE);
	return Joint::loadWorld(xml);
}

int JointPrismatic::saveWorld(Xml *xml) const {
	xml->addChild("axis_0")->setFloatArrayData(axis_0.v,3);
	write_matrix(xml,"rotation_0",rotation_0);
	write_matrix(xml,"rotation_1",rotation_1);
	linear_drive.saveWorld(xml,JointAxis::FIELDS_DRIVE);
	return Joint::saveWorld(xml);
}

int JointPrismatic::saveScene(const Stream &stream) const {
	write_impulses(stream,basis,linear_impulse,NUM_LINEAR,angular_impulse,NUM_ANGULAR);
	return 1;
}

int JointPrismatic::restoreScene(const Stream &stream) {
	if(restore_impulses(stream,basis,basis_transposed,linear_impulse,NUM_LINEAR,angular_impulse,NUM_ANGULAR)) return 1;
	Log::error("JointPrismatic::restoreScene(): can't read joint\n");
	return 0;
}

int JointPrismatic::saveState(const Stream &stream) const {
	stream.writeFloatArray(axis_0.v,3);
	write_mat3(stream,rotation_0);
	write_mat3(stream,rotation_1);
	float values[JointAxis::NUM_FIELDS];
	stream.writeFloatArray(values,linear_drive.getFields(values,JointAxis::FIELDS_DRIVE));
	write_impulses(stream,basis,linear_impulse,NUM_LINEAR,angular_impulse,NUM_ANGULAR);
	return Joint::saveState(stream);
}

int JointPrismatic::restoreState(const Stream &stream) {
	vec3 axis;
	mat3 r0 = mat3_identity;
	mat3 r1 = mat3_identity;
	float values[7];
	if(stream.readFloatArray(axis.v,3) == 0 || read_mat3(stream,r0) == 0 || read_mat3(stream,r1) == 0 || stream.readFloatArray(values,7) == 0 ||
		restore_impulses(stream,basis,basis_transposed,linear_impulse,NUM_LINEAR,angular_impulse,NUM_ANGULAR) == 0) {
		Log::error("JointPrismatic::restoreState(): can't read joint\n");
		return 0;
	}
	setAxis0(axis);
	setRotation0(r0);
	setRotation1(r1);
	linear_drive.setFields(values,JointAxis::FIELDS_DRIVE);
	return Joint::restoreState(stream);
}
