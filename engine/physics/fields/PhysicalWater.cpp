/* PhysicalWater: settings, the surface, buoyancy and drag, the contact
 * record, drawing and persistence.
 */

#include <math.h>

#include "physics/fields/PhysicalWater.h"
#include "terrain/ObjectParticles.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/shapes/Shape.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Mat3.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Node,PhysicalWater> physical_water_creator(Node::PHYSICAL_WATER);

namespace {

vec3 max_zero(const vec3 &v) {
	return vec3(v.x > 0.0f ? v.x : 0.0f,v.y > 0.0f ? v.y : 0.0f,v.z > 0.0f ? v.z : 0.0f);
}

float clamp_zero(float v) {
	return (v > 0.0f) ? v : 0.0f;
}

}

/*
 */
PhysicalWater::PhysicalWater() : Physical(PHYSICAL_WATER), lock(0), sparks_pending(0) {
	init(vec3(1.0f));
}

PhysicalWater::PhysicalWater(const vec3 &size) : Physical(PHYSICAL_WATER), lock(0), sparks_pending(0) {
	init(size);
}

PhysicalWater::~PhysicalWater() {
	
}

void PhysicalWater::init(const vec3 &size) {
	box.size = vec3(0.0f);
	velocity = vec3(0.0f);
	density = 1.0f;
	linear_damping = 1.0f;
	angular_damping = 1.0f;
	surface = -1;
	readable = 0;
	setSize(size);
}

/*
 */
void PhysicalWater::setSize(const vec3 &size) {
	box.size = max_zero(size);
	update_transform();
}

void PhysicalWater::setDensity(float d) {
	density = clamp_zero(d);
}

void PhysicalWater::setLinearDamping(float damping) {
	linear_damping = clamp_zero(damping);
}

void PhysicalWater::setAngularDamping(float damping) {
	angular_damping = clamp_zero(damping);
}

void PhysicalWater::update_transform() {
	box.update(getWorldTransform());
	update_world_position();
}

/*
 */
const PhysicalWater::Contact *PhysicalWater::get_contact(int num) const {
	const Vector<Contact> &c = contacts[readable];
	if(num < 0 || num >= c.size()) return nullptr;
	return &c[num];
}

vec3 PhysicalWater::getContactPoint(int num) const {
	const Contact *c = get_contact(num);
	return (c) ? c->point : vec3(0.0f);
}

vec3 PhysicalWater::getContactVelocity(int num) const {
	const Contact *c = get_contact(num);
	return (c) ? c->velocity : vec3(0.0f);
}

vec3 PhysicalWater::getContactForce(int num) const {
	const Contact *c = get_contact(num);
	return (c) ? c->force : vec3(0.0f);
}

float PhysicalWater::getContactDepth(int num) const {
	const Contact *c = get_contact(num);
	return (c) ? c->depth : 0.0f;
}

Body *PhysicalWater::getContactBody(int num) const {
	const Contact *c = get_contact(num);
	if(c == nullptr || Body::isBody(c->body) == 0) return nullptr;
	return c->body;
}

/*
 */
int PhysicalWater::inside(const vec3 &point) const {
	for(int i = 0; i < 6; i++) {
		if(i == surface) continue;
		if(!(PhysicalBox::distance(box.planes[i],point) >= 0.0f)) return 0;
	}
	return 1;
}

int PhysicalWater::inside(const vec3 &a,const vec3 &b,const vec3 &c) const {
	const vec3 *points[3] = { &a, &b, &c };
	for(int j = 0; j < 3; j++) {
		for(int k = 0; k < 3; k++) {
			float e = PhysicalBox::distance(box.planes[2 * k],*points[j]);
			if(!(e >= 0.0f && e <= box.size[k])) return 0;
		}
	}
	return 1;
}

/******************************************************************************\
*
* Updates
*
\******************************************************************************/

/* The face most along gravity is the surface (a later one wins a tie, so
 * zero gravity gives the -z face); the collected contacts become readable.
 */
void PhysicalWater::update(float ifps) {
	if(needUpdate() == 0) return;
	vec3 gravity = (engine.physics) ? engine.physics->getGravity() : vec3(0.0f);
	float best = -1e8f;
	for(int i = 0; i < 6; i++) {
		float value = dot(gravity,vec3(box.planes[i]));
		if(value >= best) {
			best = value;
			surface = i;
		}
	}
	readable ^= 1;
	contacts[readable ^ 1].clear();
	sparks_pending = 1;
	Node::update(ifps);
}

/* Particle children may be stepping on job threads while this node updates,
 * so their sparks are queued here, once the world has joined those jobs.
 */
void PhysicalWater::flush(float ifps) {
	if(sparks_pending) {
		sparks_pending = 0;
		const Vector<Contact> &c = contacts[readable];
		for(int i = 0; i < getNumChilds() && c.size(); i++) {
			Node *child = getChild(i);
			if(child->getType() != OBJECT_PARTICLES || child->isEnabled() == 0) continue;
			ObjectParticles *particles = static_cast<ObjectParticles*>(child);
			if(particles->getEmitterType() != Particles::EMITTER_SPARK) continue;
			float t = particles->getSpawnThreshold();
			for(int j = 0; j < c.size(); j++) {
				const vec3 &v = c[j].velocity;
				if(dot(v,v) < t * t) continue;
				particles->addEmitterSpark(c[j].point,vec3(0.0f,0.0f,1.0f),v);
			}
		}
	}
	Physical::flush(ifps);
}

/*
 */
void PhysicalWater::update(Body *body,float ifps) {
	if(acts_on(body) == 0 || surface == -1) return;
	vec3 flow = mat3(getWorldTransform()) * velocity;
	if(body->getType() == Body::BODY_CLOTH) {
		BodyCloth *cloth = static_cast<BodyCloth*>(body);
		for(int i = 0; i < cloth->getNumTriangles(); i++) {
			vec3 a = cloth->getParticlePosition(cloth->getTriangleParticle(i,0));
			vec3 b = cloth->getParticlePosition(cloth->getTriangleParticle(i,1));
			vec3 c = cloth->getParticlePosition(cloth->getTriangleParticle(i,2));
			if(inside(a,b,c)) cloth_drag(cloth,i,flow,linear_damping,1.0f,ifps);
		}
		return;
	}
	if(body->getType() != Body::BODY_RIGID) return;
	BodyRigid *rigid = static_cast<BodyRigid*>(body);
	vec3 gravity = (engine.physics) ? engine.physics->getGravity() : vec3(0.0f);
	const vec4 &plane = box.planes[surface];
	Drag drag = { vec3(0.0f), vec3(0.0f) };
	for(int i = 0; i < rigid->getNumShapes(); i++) {
		const Shape *shape = rigid->getShape(i);
		if(shape == nullptr || shape->isEnabled() == 0) continue;
		vec3 center_b;
		float submerged = shape->getBuoyancy(plane,center_b);
		float volume = shape->getVolume();
		float q = (volume > 0.0f) ? submerged / volume : 0.0f;
		if(!(q >= 1e-6f)) continue;
		vec3 center;
		mul(center,shape->getTransform(),shape->getCenterOfMass());
		if(inside(center) == 0) continue;
		vec3 force = -gravity * (submerged * density);
		rigid->addForce(force);
		rigid->addTorque(cross(center_b - rigid->getWorldCenterOfMass(),force));
		shape_drag(rigid,shape,flow,q * linear_damping,q * angular_damping * 0.5f,drag);
	}
	float change2 = 0.0f;
	apply_drag(rigid,flow,drag,ifps,&change2);
	vec3 relative = flow - rigid->getLinearVelocity();
	if(length2(relative) > 1e-6f && change2 > 1e-6f) {
		Contact c;
		c.point = rigid->getWorldCenterOfMass();
		c.velocity = relative;
		c.force = drag.force;
		c.depth = PhysicalBox::distance(plane,c.point);
		c.body = body;
		int expected = 0;
		while(lock.compare_exchange_weak(expected,1,std::memory_order_acquire) == 0) expected = 0;
		contacts[readable ^ 1].append(c);
		lock.store(0,std::memory_order_release);
	}
}

/*
 */
void PhysicalWater::renderHandler() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(0.0f,0.0f,1.0f,1.0f));
}

void PhysicalWater::renderVisualizer() {
	if(engine.visualizer == nullptr) return;
	engine.visualizer->renderSolidBox(getWorldTransform(),box.size,vec4(0.0f,0.0f,1.0f,0.25f));
}

Node *PhysicalWater::clone() const {
	return copy(new PhysicalWater(box.size));
}

PhysicalWater *PhysicalWater::copy(PhysicalWater *water) const {
	water->velocity = velocity;
	water->density = density;
	water->linear_damping = linear_damping;
	water->angular_damping = angular_damping;
	Physical::copy(water);
	return water;
}

/******************************************************************************\
*
* Storage
*
\******************************************************************************/

int PhysicalWater::loadWorld(const Xml *xml) {
	vec3 s = box.size;
	if(xml->isChild("size")) {
		vec3 v = s;
		if(xml->getChild("size")->getFloatArrayData(&v.x,3)) s = v;
	}
	setSize(s);
	if(xml->isChild("velocity")) {
		vec3 v = velocity;
		if(xml->getChild("velocity")->getFloatArrayData(&v.x,3)) velocity = v;
	}
	if(xml->isChild("density")) setDensity(xml->getChild("density")->getFloatData());
	if(xml->isChild("linear_damping")) setLinearDamping(xml->getChild("linear_damping")->getFloatData());
	if(xml->isChild("angular_damping")) setAngularDamping(xml->getChild("angular_damping")->getFloatData());
	int ret = Physical::loadWorld(xml);
	update_transform();
	return ret;
}

int PhysicalWater::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&box.size.x,3);
	xml->addChild("velocity")->setFloatArrayData(&velocity.x,3);
	xml->addChild("density")->setFloatData(density);
	xml->addChild("linear_damping")->setFloatData(linear_damping);
	xml->addChild("angular_damping")->setFloatData(angular_damping);
	return Physical::saveWorld(xml);
}

int PhysicalWater::saveState(const Stream &stream) const {
	stream.writeFloatArray(&box.size.x,3);
	stream.writeFloatArray(&velocity.x,3);
	const float v[3] = { density, linear_damping, angular_damping };
	stream.writeFloatArray(v,3);
	return Physical::saveState(stream);
}

int PhysicalWater::restoreState(const Stream &stream) {
	float v[9];
	if(stream.readFloatArray(v,9) == 0) {
		Log::error("PhysicalWater::restoreState(): can't read water\n");
		return 0;
	}
	setSize(vec3(v[0],v[1],v[2]));
	velocity = vec3(v[3],v[4],v[5]);
	setDensity(v[6]);
	setLinearDamping(v[7]);
	setAngularDamping(v[8]);
	return Physical::restoreState(stream);
}
