/* JointWheel: construction, settings, the ground ray, the tire model, the
 * placement of the wheel body, drawing and records.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointCommon.h"
#include "physics/joints/JointWheel.h"
#include "physics/Physics.h"
#include "physics/shapes/Shape.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Joint,JointWheel> joint_wheel_creator(Joint::JOINT_WHEEL);

using namespace joint_common;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

JointWheel::JointWheel() : JointWheelAxes(JOINT_WHEEL) {
	init(vec3_zero,vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
}

JointWheel::JointWheel(Body *b0,Body *b1) : JointWheelAxes(JOINT_WHEEL) {
	set_bodies(b0,b1);
	init((b0 && b1) ? get_center_of_mass_1() : vec3_zero,vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
}

JointWheel::JointWheel(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis0,const vec3 &axis1) : JointWheelAxes(JOINT_WHEEL) {
	set_bodies(b0,b1);
	init(anchor,axis0,axis1);
}

void JointWheel::init(const vec3 &anchor,const vec3 &axis0,const vec3 &axis1) {
	axis_00 = axis_10 = axis_11 = vec3_zero;
	world_axis_0 = world_axis_1 = vec3_zero;
	contact_point = contact_normal = vec3_zero;
	wheel_transform = mat4_identity;
	linear_drive.reset();
	angular_drive.reset();
	setIntersectionMask(-1);
	setWorldAnchor(anchor);
	setWorldAxis0(axis0);
	setWorldAxis1(axis1);
	// the travel's spring and the wheel's own settings start at 1
	const float settings[NUM_SETTINGS] = {
		0.0f, -1e8f, 1e8f, 0.0f, 1.0f,
		0.0f, 0.0f, 0.0f,
		1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
	};
	set_settings(settings);
	current_linear_distance = 0.0f;
	current_angular_velocity = 0.0f;
	wheel_angle = 0.0f;
	current_slip_ratio = 0.0f;
	current_slip_angle = 0.0f;
	contact_friction = 0.0f;
	contact_body = nullptr;
	contact_shape = nullptr;
	contact_object = nullptr;
	contact_surface = -1;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

void JointWheel::setWorldAxis1(const vec3 &axis) {
	setAxis10(get_end_axis_0(axis));
	setAxis11(get_end_axis_1(axis));
	if(getBody0() && getBody1()) wheel_transform = mat4(inverse(mat3(getBody0()->getTransform())) * mat3(getBody1()->getTransform()));
	else wheel_transform = mat4_identity;
}

void JointWheel::setTangentAngle(float v) { tangent_angle = at_least0(v); }
void JointWheel::setTangentFriction(float v) { tangent_friction = at_least0(v); }
void JointWheel::setBinormalAngle(float v) { binormal_angle = at_least0(v); }
void JointWheel::setBinormalFriction(float v) { binormal_friction = at_least0(v); }
void JointWheel::setWheelThreshold(float v) { wheel_threshold = at_least0(v); }
void JointWheel::setWheelMass(float v) { wheel_mass = at_least0(v); }
void JointWheel::setWheelRadius(float v) { wheel_radius = at_least0(v); }
void JointWheel::setWheelWidth(float v) { wheel_width = at_least0(v); }


/******************************************************************************\
*
* Step
*
\******************************************************************************/

/* Ground found anew each step, the wheel's own bodies left out.
 */
void JointWheel::update(float ifps) {
	update_anchors();
	BodyRigid *b0 = getBodyRigid0();
	BodyRigid *b1 = getBodyRigid1();
	if(b0 == nullptr || b1 == nullptr) return;
	mat3 r0 = mat3(b0->getTransform());
	world_axis_0 = unit(r0 * axis_00);
	world_axis_1 = unit(r0 * axis_10);
	const vec3 &n = world_axis_0;
	float r = wheel_radius;
	float d = linear_drive.target;
	vec3 p0 = world_anchor_0 + n * (r - d);
	vec3 p1 = world_anchor_0 - n * (d + r);
	VectorStack<Node*,128> exclude;
	if(b0->getObject()) exclude.append(b0->getObject());
	if(b1->getObject()) exclude.append(b1->getObject());
	vec3 point,normal;
	int surface = -1;
	Shape *shape = nullptr;
	Object *object = (engine.physics) ? engine.physics->getIntersection(p0,p1,intersection_mask,exclude,point,normal,surface,shape) : nullptr;
	if(object == nullptr && shape == nullptr) {
		contact_point = p1;
		contact_normal = n;
		contact_body = nullptr;
		contact_shape = nullptr;
		contact_object = nullptr;
		contact_surface = -1;
		return;
	}
	contact_point = point;
	contact_normal = normal;
	contact_object = object;
	contact_shape = shape;
	if(shape) {
		contact_body = shape->getBody();
		contact_friction = shape->getFriction();
		contact_surface = -1;
	} else {
		contact_body = nullptr;
		contact_surface = surface;
		// the surface's "friction" parameter, 1 without one or without a property
		contact_friction = 1.0f;
		const Property *property = object->getProperty(surface);
		if(property) {
			int num = property->findParameter("friction",0);
			if(num != -1) contact_friction = property->getParameterFloat(num);
		}
	}
	if(contact_object == nullptr && contact_body) contact_object = contact_body->getObject();
}

/*
 */
float JointWheel::get_slip_ratio(float rim,float speed) {
	float d = fabsf(rim) - fabsf(speed);
	if(d > 0.0f) return 100.0f * d / rim;
	if(d < 0.0f) return 100.0f * d / speed;
	return 0.0f;
}

void JointWheel::response(float ifps) {
	BodyRigid *b0 = getBodyRigid0();
	BodyRigid *b1 = getBodyRigid1();
	if(b0 == nullptr || b1 == nullptr) return;
	const vec3 &n = world_axis_0;
	float r = wheel_radius;
	float d = linear_drive.target;
	float x = clampf(r + d + dot(contact_point - world_anchor_0,n),-r,r);
	float previous = current_linear_distance;
	current_linear_distance = x;
	float inertia = 0.5f * wheel_mass * r * r;
	float w = current_angular_velocity;
	if(contact_object || contact_shape) {
		vec3 c = world_anchor_0 + n * (x - d);
		float load = linear_drive.spring * x * dot(contact_normal,n);
		if(load < 0.0f) load = 0.0f;
		load += linear_drive.damping * (x - previous) / ifps;
		if(load < 0.0f) load = 0.0f;
		vec3 k = cross(world_axis_1,n);
		vec3 t1 = unit(cross(contact_normal,k));
		vec3 t2 = unit(cross(contact_normal,t1));
		vec3 v = b0->getWorldVelocity(c);
		float s = dot(v,t2);
		float l = dot(v,t1);
		float rim = r * w;
		current_slip_ratio = get_slip_ratio(rim,s);
		current_slip_angle = (fabsf(s) > 1e-6f) ? atan2f(l,fabsf(s)) * 57.2957764f : 0.0f;
		float mu = contact_friction;
		float f = clampf(tangent_angle * current_slip_ratio,-mu * tangent_friction,mu * tangent_friction) * load;
		if(wheel_threshold > fabsf(s - rim)) f *= fabsf(s - rim) / wheel_threshold;
		float g = clampf(-binormal_angle * current_slip_angle,-mu * binormal_friction,mu * binormal_friction) * load;
		if(wheel_threshold > fabsf(l)) g *= fabsf(l) / wheel_threshold;
		vec3 impulse = (contact_normal * load + t2 * f + t1 * g) * ifps;
		// breaking does not hold this call's impulse back
		if(getMaxForce() != 1e8f && length2(impulse) > (ifps * getMaxForce()) * (ifps * getMaxForce())) setBroken(1);
		b0->addWorldImpulse(c,impulse);
		// a spin inertia too small to divide by leaves the spin alone
		if(inertia >= 1e-6f) {
			float spun = w - ifps * r * f / inertia;
			if(fabsf(w) > 1e-6f && w * spun < 0.0f) spun = 0.0f;
			w = spun;
		}
	}
	if(inertia >= 1e-6f) {
		float torque = clampf((angular_drive.velocity - w) * inertia / ifps,-angular_drive.force,angular_drive.force);
		w = expf(-ifps * angular_drive.damping) * (w + ifps * torque / inertia);
	} else {
		w *= expf(-ifps * angular_drive.damping);
	}
	current_angular_velocity = w;
}

/* The wheel body follows the chassis, at the wheel centre, turned by its spin.
 */
void JointWheel::integrate(float ifps) {
	BodyRigid *b0 = getBodyRigid0();
	BodyRigid *b1 = getBodyRigid1();
	if(b0 == nullptr || b1 == nullptr) return;
	// within one turn, so that a frame's step still adds after hours of driving
	wheel_angle = fmodf(wheel_angle + ifps * current_angular_velocity * 57.2957764f,360.0f);
	const mat4 &t0 = b0->getTransform();
	world_axis_0 = unit(mat3(t0) * axis_00);
	vec3 a = mat3(wheel_transform) * axis_11;
	float x = clampf(current_linear_distance,-linear_drive.limit_to,-linear_drive.limit_from);
	vec3 c = t0 * getAnchor0() + world_axis_0 * (x - linear_drive.target);
	mat4 spin = rotate(axis_11,-wheel_angle);
	// the angle from its sine and cosine together: the cosine alone rounds
	// to 1 for tilts of a few hundredths of a degree
	vec3 turn = cross(a,axis_10);
	float sine = length(turn);
	mat4 align = (length2(turn) > 1e-12f) ? rotate(unit(turn),atan2f(sine,dot(a,axis_10)) * 57.2957764f) : mat4_identity;
	mat4 m = mat4(mat3(t0));
	m.setColumn3(3,c);
	b1->setTransform(m * align * wheel_transform * spin);
	b1->setLinearVelocity(b0->getWorldVelocity(c));
	b1->setAngularVelocity(b0->getAngularVelocity());
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

void JointWheel::renderVisualizer(const vec4 &color) {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || isEnabled() == 0) return;
	const mat4 &t0 = get_transform_0();
	vec3 p0 = t0 * getAnchor0();
	vec3 a00 = mat3(t0) * axis_00;
	vec3 a10 = mat3(t0) * axis_10;
	vec3 p1 = p0 + a00 * (current_linear_distance - linear_drive.target);
	render_wheel(visualizer,p0,p1,a00,a10,a10,0,color);
}

/******************************************************************************\
*
* Copying and records
*
\******************************************************************************/

JointWheel *JointWheel::copy(JointWheel *joint) const {
	joint->setIntersectionMask(intersection_mask);
	copy_axes(joint);
	float values[NUM_SETTINGS];
	get_settings(values);
	joint->set_settings(values);
	Joint::copy(joint);
	return joint;
}

namespace {
	
	// the wheel's own settings after the drives' ones, in world-element and state order
	const char *const wheel_names[] = {
		"tangent_angle", "tangent_friction", "binormal_angle", "binormal_friction",
		"wheel_threshold", "wheel_mass", "wheel_radius", "wheel_width",
	};
	
	int is_identity(const mat4 &m) {
		for(int i = 0; i < 16; i++) {
			if(fabsf(m.mat[i] - mat4_identity.mat[i]) >= 1e-6f) return 0;
		}
		return 1;
	}
	
}

void JointWheel::get_settings(float *values) const {
	int num = linear_drive.getFields(values,JointAxis::FIELDS_TRAVEL);
	num += angular_drive.getFields(values + num,JointAxis::FIELDS_TURNING);
	const float v[NUM_WHEEL_SETTINGS] = {
		tangent_angle, tangent_friction, binormal_angle, binormal_friction,
		wheel_threshold, wheel_mass, wheel_radius, wheel_width,
	};
	for(int i = 0; i < NUM_WHEEL_SETTINGS; i++) values[num + i] = v[i];
}

/* Through the setters, in the order of the element: the clamps apply and a
 * lower limit above the upper one moves it.
 */
void JointWheel::set_settings(const float *values) {
	int num = linear_drive.setFields(values,JointAxis::FIELDS_TRAVEL);
	num += angular_drive.setFields(values + num,JointAxis::FIELDS_TURNING);
	set_wheel_settings(values + num);
}

void JointWheel::set_wheel_settings(const float *values) {
	setTangentAngle(values[0]);
	setTangentFriction(values[1]);
	setBinormalAngle(values[2]);
	setBinormalFriction(values[3]);
	setWheelThreshold(values[4]);
	setWheelMass(values[5]);
	setWheelRadius(values[6]);
	setWheelWidth(values[7]);
}

int JointWheel::loadWorld(const Xml *xml) {
	const Xml *x = nullptr;
	if((x = find_child(xml,"intersection_mask"))) setIntersectionMask(x->getIntData());
	load_axes(xml);
	linear_drive.loadWorld(xml,JointAxis::FIELDS_TRAVEL);
	angular_drive.loadWorld(xml,JointAxis::FIELDS_TURNING);
	float values[NUM_SETTINGS];
	get_settings(values);
	float *wheel = values + NUM_SETTINGS - NUM_WHEEL_SETTINGS;
	for(int i = 0; i < NUM_WHEEL_SETTINGS; i++) {
		if((x = find_child(xml,wheel_names[i]))) wheel[i] = x->getFloatData();
	}
	set_wheel_settings(wheel);
	if((x = find_child(xml,"wheel_transform"))) x->getFloatArrayData(wheel_transform.mat,16);
	return Joint::loadWorld(xml);
}

int JointWheel::saveWorld(Xml *xml) const {
	if(intersection_mask != -1) xml->addChild("intersection_mask")->setIntData(intersection_mask);
	save_axes(xml);
	// the spring and the wheel's own settings start at 1
	linear_drive.saveWorld(xml,JointAxis::FIELDS_TRAVEL,1.0f);
	angular_drive.saveWorld(xml,JointAxis::FIELDS_TURNING);
	float values[NUM_SETTINGS];
	get_settings(values);
	const float *wheel = values + NUM_SETTINGS - NUM_WHEEL_SETTINGS;
	for(int i = 0; i < NUM_WHEEL_SETTINGS; i++) {
		if(wheel[i] != 1.0f) xml->addChild(wheel_names[i])->setFloatData(wheel[i]);
	}
	if(is_identity(wheel_transform) == 0) xml->addChild("wheel_transform")->setFloatArrayData(wheel_transform.mat,16);
	return Joint::saveWorld(xml);
}

int JointWheel::saveState(const Stream &stream) const {
	stream.writeInt(intersection_mask);
	save_axes(stream);
	float values[NUM_SETTINGS];
	get_settings(values);
	stream.writeFloatArray(values,NUM_SETTINGS);
	stream.writeFloatArray(wheel_transform.mat,16);
	const float current[5] = { current_linear_distance, current_angular_velocity, wheel_angle, current_slip_ratio, current_slip_angle };
	stream.writeFloatArray(current,5);
	return Joint::saveState(stream);
}

int JointWheel::restoreState(const Stream &stream) {
	int mask = 0;
	vec3 axes[3];
	float values[NUM_SETTINGS];
	mat4 transform;
	float current[5];
	if(stream.readIntArray(&mask,1) == 0 || stream.readFloatArray(axes[0].v,3) == 0 || stream.readFloatArray(axes[1].v,3) == 0 ||
		stream.readFloatArray(axes[2].v,3) == 0 || stream.readFloatArray(values,NUM_SETTINGS) == 0 || stream.readFloatArray(transform.mat,16) == 0 ||
		stream.readFloatArray(current,5) == 0) {
		Log::error("JointWheel::restoreState(): can't read joint\n");
		return 0;
	}
	setIntersectionMask(mask);
	setAxis00(axes[0]);
	setAxis10(axes[1]);
	setAxis11(axes[2]);
	set_settings(values);
	wheel_transform = transform;
	current_linear_distance = current[0];
	current_angular_velocity = current[1];
	wheel_angle = current[2];
	current_slip_ratio = current[3];
	current_slip_angle = current[4];
	return Joint::restoreState(stream);
}
