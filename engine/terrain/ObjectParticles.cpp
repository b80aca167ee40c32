/* ObjectParticles: construction, the per-frame step, children, drawing.
 */

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "base/Factory.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Geometry.h"
#include "objects/decals/DecalOrtho.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/null/NULLParticles.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "terrain/ObjectParticles.h"
#include "terrain/ParticlesWorld.h"

/*
 */
static FactoryCreator<Node,ObjectParticles> object_particles_creator(Node::OBJECT_PARTICLES);

namespace {

inline vec3 normalize_safe(const vec3 &v) {
	float l = dot(v,v);
	if(l < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l));
}

// columns a, b, c and the position
inline mat4 frame_transform(const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &p) {
	mat4 m;
	m.setIdentity();
	m.setColumn3(0,a);
	m.setColumn3(1,b);
	m.setColumn3(2,c);
	m.setColumn3(3,p);
	return m;
}

} // namespace

/*
 */
ObjectParticles::ObjectParticles() : Object(OBJECT_PARTICLES), world(nullptr), num_triangles(0), children_pending(0) {
	update_surfaces();
	Particles *system = (engine.render_manager) ? engine.render_manager->createParticles() : nullptr;
	if(system == nullptr) system = new NULLParticles();
	particles = system;
	world = new ParticlesWorld(this);
	if(engine.game) particles->setSeed(engine.game->getRandom());
	particles->setWorld(world);
}

ObjectParticles::~ObjectParticles() {
	particles->setWorld(nullptr);
	delete world;
	world = nullptr;
}

Node *ObjectParticles::clone() const {
	return copy(new ObjectParticles());
}

ObjectParticles *ObjectParticles::copy(ObjectParticles *dest) const {
	dest->setParticlesType(getParticlesType());
	dest->setWarming(getWarming());
	dest->setDepthSort(getDepthSort());
	dest->setVariationX(getVariationX());
	dest->setVariationY(getVariationY());
	dest->setIntersection(getIntersection());
	dest->setCollision(getCollision());
	dest->setClipping(getClipping());
	dest->setSpawnRate(getSpawnRate());
	dest->setSpawnScale(getSpawnScale());
	dest->setSpawnThreshold(getSpawnThreshold());
	dest->setPhysicalMask(getPhysicalMask());
	dest->setPhysicalMass(getPhysicalMass());
	dest->setLengthStretch(getLengthStretch());
	dest->setLinearDamping(getLinearDamping());
	dest->setAngularDamping(getAngularDamping());
	dest->setGrowthDamping(getGrowthDamping());
	dest->setRestitution(getRestitution());
	dest->setRoughness(getRoughness());
	dest->setVisibleDistance(getVisibleDistance());
	dest->setFadeDistance(getFadeDistance());
	dest->setFadeAttenuation(getFadeAttenuation());
	dest->setEmitterType(getEmitterType());
	dest->setEmitterEnabled(isEmitterEnabled());
	dest->setEmitterSequence(getEmitterSequence());
	dest->setEmitterSize(getEmitterSize());
	dest->setEmitterDirection(getEmitterDirection());
	dest->setEmitterSpread(getEmitterSpread());
	dest->setDelay(getDelayMean(),getDelaySpread());
	dest->setPeriod(getPeriodMean(),getPeriodSpread());
	dest->setDuration(getDurationMean(),getDurationSpread());
	dest->setLife(getLifeMean(),getLifeSpread());
	dest->setVelocity(getVelocityMean(),getVelocitySpread());
	dest->setAngle(getAngleMean(),getAngleSpread());
	dest->setRotation(getRotationMean(),getRotationSpread());
	dest->setRadius(getRadiusMean(),getRadiusSpread());
	dest->setGrowth(getGrowthMean(),getGrowthSpread());
	dest->setGravity(getGravity());
	for(int i = 0; i < getNumForces(); i++) {
		int n = dest->addForce();
		dest->setForceAttached(n,isForceAttached(i));
		dest->setForceTransform(n,getForceTransform(i));
		dest->setForceRadius(n,getForceRadius(i));
		dest->setForceAttenuation(n,getForceAttenuation(i));
		dest->setForceAttractor(n,getForceAttractor(i));
		dest->setForceRotator(n,getForceRotator(i));
	}
	for(int i = 0; i < getNumDeflectors(); i++) {
		int n = dest->addDeflector();
		dest->setDeflectorType(n,getDeflectorType(i));
		dest->setDeflectorAttached(n,isDeflectorAttached(i));
		dest->setDeflectorTransform(n,getDeflectorTransform(i));
		dest->setDeflectorSize(n,getDeflectorSize(i));
		dest->setDeflectorRestitution(n,getDeflectorRestitution(i));
		dest->setDeflectorRoughness(n,getDeflectorRoughness(i));
	}
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Transform
*
\******************************************************************************/

/*
 */
void ObjectParticles::update_transform() {
	Object::update_transform();
	const mat4 &t = getWorldTransform();
	particles->setEmitterVelocity(getWorldVelocity(t.getColumn3(3)));
	particles->setEmitterTransform(t);
}

void ObjectParticles::setPreserveWorldTransform(const mat4 &transform) {
	particles->setTransform(transform * getIWorldTransform());
	setWorldTransform(transform);
}

void ObjectParticles::update_enabled() {
	if(isEnabled()) particles->updateEmitter();
	Node::update_enabled();
}

void ObjectParticles::update_position() {
	update_world_sector_center();
}

/******************************************************************************\
*
* Update
*
\******************************************************************************/

/*
 */
int ObjectParticles::getCameraPosition(vec3 &camera) {
	return engine.getCameraPosition(camera);
}

void ObjectParticles::update(float ifps) {
	vec3 camera;
	int found = getCameraPosition(camera);
	update(ifps,(found) ? &camera : nullptr);
}

void ObjectParticles::update(float ifps,const vec3 *camera) {
	if(needUpdate() == 0) return;
	if(camera && isLodEnabled(0)) {
		particles->update(*camera,(engine.game) ? engine.game->getIFps() : 0.0f);
		children_pending = 1;
	}
	Node::update(ifps);
}

/* The world calls flush on the main thread under its lock, after every job
 * of the frame: children change only here.
 */
void ObjectParticles::flush(float ifps) {
	world->flush();
	if(children_pending) {
		children_pending = 0;
		update_children();
	}
	Object::flush(ifps);
}

void ObjectParticles::update_children() {
	int num_contacts = particles->getNumContacts();
	if(num_contacts) {
		for(int i = 0; i < getNumChilds(); i++) {
			Node *child = getChild(i);
			if(child->isEnabled() == 0) continue;
			if(child->getType() == OBJECT_PARTICLES) {
				ObjectParticles *p = static_cast<ObjectParticles*>(child);
				if(p->getEmitterType() != Particles::EMITTER_SPARK) continue;
				for(int j = 0; j < num_contacts; j++) {
					p->addEmitterSpark(particles->getContactPoint(j),particles->getContactNormal(j),particles->getContactVelocity(j));
				}
			} else if(child->getType() == DECAL_ORTHO) {
				DecalOrtho *decal = static_cast<DecalOrtho*>(child);
				for(int j = 0; j < num_contacts; j++) {
					const vec3 &v = particles->getContactVelocity(j);
					vec3 n = v * Math::fastRsqrtf(dot(v,v));
					vec3 a,b;
					orthoBasis(&n.x,&a.x,&b.x);
					b = cross(n,a);
					vec3 p = particles->getContactPoint(j) - n * (0.5f * decal->getRadius());
					decal->setWorldTransform(frame_transform(a,b,-n,p));
					decal->create();
					decal->release();
				}
			}
		}
	}
	int k = 0;
	int num_particles = particles->getNumParticles();
	for(int i = 0; i < getNumChilds(); i++) {
		Node *child = getChild(i);
		if(child->getType() != OBJECT_PARTICLES || child->isEnabled() == 0) continue;
		ObjectParticles *p = static_cast<ObjectParticles*>(child);
		if(p->getEmitterType() != Particles::EMITTER_SHIFT) continue;
		if(k >= num_particles) {
			p->setEmitterEnabled(0);
		} else {
			vec3 c = p->getWorldTransform().getColumn3(3);
			vec3 d = normalize_safe(particles->getParticleVelocity(k));
			vec3 a,b;
			orthoBasis(&d.x,&a.x,&b.x);
			b = cross(d,a);
			mat4 t = frame_transform(b,a,d,particles->getParticlePosition(k));
			const vec3 &old = particles->getParticleOldPosition(k);
			if(fabsf(c.x - old.x) <= 1e-6f && fabsf(c.y - old.y) <= 1e-6f && fabsf(c.z - old.z) <= 1e-6f) {
				p->setWorldTransform(t);
				p->setEmitterEnabled(1);
			} else {
				p->setEmitterEnabled(0);
				p->setWorldTransform(t);
			}
		}
		k++;
	}
}

/******************************************************************************\
*
* Bounds, sorting, queries
*
\******************************************************************************/

/*
 */
const BoundBox &ObjectParticles::getBoundBox() const { return particles->getBoundBox(); }
const BoundSphere &ObjectParticles::getBoundSphere() const { return particles->getBoundSphere(); }
const BoundBox &ObjectParticles::getBoundBox(int) const { return particles->getBoundBox(); }
const BoundSphere &ObjectParticles::getBoundSphere(int) const { return particles->getBoundSphere(); }

const char *ObjectParticles::getSurfaceName(int surface) const {
	return (surface == 0) ? "particles" : nullptr;
}

int ObjectParticles::getSequence(const vec3 &,int) const {
	return particles->getEmitterSequence();
}

float ObjectParticles::getDistance(const vec3 &camera,int) const {
	if(particles->getEmitterSequence() == 0) return getWorldBoundSphere().distanceValid(camera);
	const Node *root = this;
	while(root->getParent()) root = root->getParent();
	return root->getWorldBoundSphere().distanceValid(camera);
}

int ObjectParticles::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int) {
	int count = particles->getNumParticles();
	if(count == 0) return 0;
	int num = (engine.game) ? engine.game->getRandomInt(0,count) : 0;
	point = particles->getParticlePosition(num);
	normal = vec3(0.0f,0.0f,0.0f);
	velocity = particles->getParticleVelocity(num);
	return 1;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
int ObjectParticles::render(int,ObjectSurface *) {
	Render *render = engine.render;
	RenderRenderer *renderer = (render) ? render->getRenderer() : nullptr;
	if(renderer == nullptr) return 1;
	RenderState *state = render->getState();
	int id = state->findShaderParameter("s_particles_radius",173);
	if(id != -1) state->setShaderParameterFloat1(id,particles->getRadiusMean());
	state->flushStates();
	num_triangles = particles->render(renderer->getModelview(),renderer->getCameraPosition());
	render->addTriangles(num_triangles);
	render->addSurfaces(1);
	render->addDips((num_triangles) ? 1 : 0);
	return 1;
}

void ObjectParticles::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void ObjectParticles::renderVisualizer() {
	Visualizer *v = engine.visualizer;
	if(v == nullptr) return;
	const mat4 &t = getWorldTransform();
	const vec4 white(1.0f,1.0f,1.0f,1.0f);
	const vec4 red(1.0f,0.0f,0.0f,1.0f);
	const vec4 blue(0.0f,0.0f,1.0f,1.0f);
	const vec3 &size = getEmitterSize();
	switch(getEmitterType()) {
		case Particles::EMITTER_SPHERE: v->renderSphere(t,size.x,white); break;
		case Particles::EMITTER_CYLINDER: v->renderCylinder(t,size.x,size.y,white); break;
		case Particles::EMITTER_BOX: v->renderBox(t,size,white); break;
		default: break;
	}
	vec3 position = t.getColumn3(3);
	v->renderVector(position,position + getGravity(),red);
	for(int i = 0; i < getNumForces(); i++) {
		mat4 f = (isForceAttached(i)) ? t * getForceTransform(i) : getForceTransform(i);
		float r = getForceRadius(i);
		vec3 p = f.getColumn3(3);
		int out = (getForceAttractor(i) > 0.0f);
		const vec4 &color = (out) ? blue : red;
		for(int axis = 0; axis < 3; axis++) {
			vec3 d = f.getColumn3(axis) * r;
			if(out) {
				v->renderVector(p,p + d,color);
				v->renderVector(p,p - d,color);
			} else {
				v->renderVector(p + d,p,color);
				v->renderVector(p - d,p,color);
			}
		}
		v->renderSphere(f,r,color);
	}
	for(int i = 0; i < getNumDeflectors(); i++) {
		mat4 f = (isDeflectorAttached(i)) ? t * getDeflectorTransform(i) : getDeflectorTransform(i);
		int type = getDeflectorType(i);
		vec4 color = (type == 0) ? blue : (type == 1) ? red : vec4(0.0f,0.0f,0.0f,1.0f);
		vec3 p = f.getColumn3(3);
		vec3 x = f.getColumn3(0) * getDeflectorSize(i).x;
		vec3 y = f.getColumn3(1) * getDeflectorSize(i).y;
		v->renderDirection(p,f.getColumn3(2),color);
		vec3 c0 = p - x - y, c1 = p + x - y, c2 = p + x + y, c3 = p - x + y;
		v->renderLine3D(c0,c1,color);
		v->renderLine3D(c1,c2,color);
		v->renderLine3D(c2,c3,color);
		v->renderLine3D(c3,c0,color);
		vec4 fill = color;
		fill.w = 0.25f;
		v->renderTriangle3D(c0,c1,c2,fill);
		v->renderTriangle3D(c2,c3,c0,fill);
	}
}
