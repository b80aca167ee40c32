/* PhysicalForce: settings, the push, drawing and persistence.
 */

#include <math.h>

#include <initializer_list>

#include "physics/fields/PhysicalForce.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Math.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Node,PhysicalForce> physical_force_creator(Node::PHYSICAL_FORCE);

/*
 */
PhysicalForce::PhysicalForce() : Physical(PHYSICAL_FORCE) {
	init(1.0f);
}

PhysicalForce::PhysicalForce(float radius) : Physical(PHYSICAL_FORCE) {
	init(radius);
}

PhysicalForce::~PhysicalForce() {
	
}

void PhysicalForce::init(float r) {
	radius = 0.0f;
	attenuation = 1.0f;
	attractor = 0.0f;
	rotator = 0.0f;
	setRadius(r);
}

/* NaN takes the lower bound with the values below it.
 */
void PhysicalForce::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	update_transform();
}

void PhysicalForce::setAttenuation(float a) {
	attenuation = (a > 1e-6f) ? a : 1e-6f;
}

void PhysicalForce::update_transform() {
	bound_sphere.set(vec3(0.0f),radius);
	bound_sphere.setTransform(getWorldTransform());
	bound_box.set(bound_sphere);
	update_world_position();
}

/*
 */
vec3 PhysicalForce::getForce(const vec3 &point) const {
	const mat4 &transform = getWorldTransform();
	vec3 r = point - transform.getColumn3(3);
	float d = length(r);
	if(!(d >= 1e-6f)) return vec3(0.0f);
	float base = 1.0f - d / radius;
	float f = powf((base > 0.0f) ? base : 0.0f,attenuation);
	if(!(f >= 1e-6f)) return vec3(0.0f);
	vec3 t = cross(r,transform.getColumn3(2));
	t *= Math::rsqrtf(length2(t));
	return r * (f * attractor / d) + t * (f * rotator);
}

/* A rigid body gets the push at its centre of mass, without torque or
 * limit; each cloth particle the step's impulse at its place.
 */
void PhysicalForce::update(Body *body,float ifps) {
	if(acts_on(body) == 0) return;
	if(body->getType() == Body::BODY_CLOTH) {
		BodyCloth *cloth = static_cast<BodyCloth*>(body);
		for(int i = 0; i < cloth->getNumParticles(); i++) cloth->addParticleImpulse(i,getForce(cloth->getParticlePosition(i)) * ifps);
		return;
	}
	if(body->getType() != Body::BODY_RIGID) return;
	BodyRigid *rigid = static_cast<BodyRigid*>(body);
	rigid->addForce(getForce(rigid->getWorldCenterOfMass()));
}

/*
 */
void PhysicalForce::renderHandler() {
	if(engine.visualizer == nullptr) return;
	vec4 color = (attractor > 0.0f) ? vec4(0.0f,0.0f,1.0f,1.0f) : vec4(1.0f,0.0f,0.0f,1.0f);
	engine.visualizer->renderSphereHandler(this,1.0f / 3.0f,color);
}

void PhysicalForce::renderVisualizer() {
	if(engine.visualizer == nullptr) return;
	const mat4 &transform = getWorldTransform();
	vec3 center = transform.getColumn3(3);
	vec4 color = (attractor > 0.0f) ? vec4(0.0f,0.0f,1.0f,1.0f) : vec4(1.0f,0.0f,0.0f,1.0f);
	for(int i = 0; i < 3; i++) {
		vec3 axis = transform.getColumn3(i) * radius;
		for(float side : { 1.0f, -1.0f }) {
			vec3 end = center + axis * side;
			if(attractor > 0.0f) engine.visualizer->renderVector(center,end,color);
			else engine.visualizer->renderVector(end,center,color);
		}
	}
	engine.visualizer->renderSphere(transform,radius,color);
}

Node *PhysicalForce::clone() const {
	return copy(new PhysicalForce(radius));
}

PhysicalForce *PhysicalForce::copy(PhysicalForce *force) const {
	force->attenuation = attenuation;
	force->attractor = attractor;
	force->rotator = rotator;
	Physical::copy(force);
	return force;
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

int PhysicalForce::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("attenuation")) setAttenuation(xml->getChild("attenuation")->getFloatData());
	if(xml->isChild("attractor")) setAttractor(xml->getChild("attractor")->getFloatData());
	if(xml->isChild("rotator")) setRotator(xml->getChild("rotator")->getFloatData());
	int ret = Physical::loadWorld(xml);
	update_transform();
	return ret;
}

int PhysicalForce::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("attenuation")->setFloatData(attenuation);
	xml->addChild("attractor")->setFloatData(attractor);
	xml->addChild("rotator")->setFloatData(rotator);
	return Physical::saveWorld(xml);
}

int PhysicalForce::saveState(const Stream &stream) const {
	const float v[4] = { radius, attenuation, attractor, rotator };
	stream.writeFloatArray(v,4);
	return Physical::saveState(stream);
}

int PhysicalForce::restoreState(const Stream &stream) {
	float v[4];
	if(stream.readFloatArray(v,4) == 0) {
		Log::error("PhysicalForce::restoreState(): can't read force\n");
		return 0;
	}
	setRadius(v[0]);
	setAttenuation(v[1]);
	setAttractor(v[2]);
	setRotator(v[3]);
	return Physical::restoreState(stream);
}
