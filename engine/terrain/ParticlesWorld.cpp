/* ParticlesWorld: fields, forces, ray and sphere queries, emission points.
 */

#include "engine/Engine.h"
#include "game/Game.h"
#include "game/Property.h"
#include "physics/Physics.h"
#include "physics/fields/PhysicalForce.h"
#include "physics/fields/PhysicalWater.h"
#include "physics/fields/PhysicalWind.h"
#include "terrain/ObjectParticles.h"
#include "terrain/ParticlesWorld.h"
#include "world/World.h"

/*
 */
ParticlesWorld::ParticlesWorld(ObjectParticles *object) : object(object), probe(1.0f), pending_emitter(-1) {
	
}

ParticlesWorld::~ParticlesWorld() {
	
}

/* Children switched from a job thread would race their own updates, so the
 * last switch waits here for the owner's flush.
 */
int ParticlesWorld::setEmitterEnabled(int enabled) {
	// Stored as 0 or 1, so -1 stays free to mean that no switch is waiting. A second call before
	// the flush overwrites the first.
	pending_emitter = (enabled != 0);
	return 1;
}

void ParticlesWorld::flush() {
	if(pending_emitter == -1) return;
	int enabled = pending_emitter;
	// Taken and reset before the loop, so another flush without a new switch returns at once.
	pending_emitter = -1;
	for(int i = 0; i < object->getNumChilds(); i++) {
		Node *child = object->getChild(i);
		// A child that is disabled now misses this switch for good, as the pending value is
		// already gone.
		if(child->getType() != Node::OBJECT_PARTICLES || child->isEnabled() == 0) continue;
		ObjectParticles *p = static_cast<ObjectParticles*>(child);
		int type = p->getEmitterType();
		if(type == Particles::EMITTER_RANDOM || type == Particles::EMITTER_SPARK || type == Particles::EMITTER_SHIFT) continue;
		p->setEmitterEnabled(enabled);
	}
}

/*
 */
int ParticlesWorld::getFields(const BoundBox &bounds,int mask,Vector<Field> &fields) {
	fields.clear();
	World *w = engine.world;
	if(w == nullptr) return 0;
	// One pass per node type: the type asked for in the query is what makes the static_cast in
	// each branch valid.
	for(int kind = 0; kind < 2; kind++) {
		nodes.clear();
		w->getIntersection(bounds,(kind == 0) ? Node::PHYSICAL_WIND : Node::PHYSICAL_WATER,nodes);
		for(int i = 0; i < nodes.size(); i++) {
			Node *node = nodes[i];
			Field f;
			f.itransform = node->getIWorldTransform();
			if(kind == 0) {
				PhysicalWind *wind = static_cast<PhysicalWind*>(node);
				// One shared bit is enough: a physical mask of 6 passes a mask of 4, while a mask
				// of 0 passes nothing.
				if((wind->getPhysicalMask() & mask) == 0) continue;
				f.half_size = wind->getSize() * 0.5f;
				mul3(f.velocity,node->getWorldTransform(),wind->getVelocity());
				f.damping = wind->getLinearDamping();
			} else {
				PhysicalWater *water = static_cast<PhysicalWater*>(node);
				if((water->getPhysicalMask() & mask) == 0) continue;
				f.half_size = water->getSize() * 0.5f;
				mul3(f.velocity,node->getWorldTransform(),water->getVelocity());
				f.damping = water->getLinearDamping();
			}
			fields.append(f);
		}
	}
	return fields.size() != 0;
}

int ParticlesWorld::getForces(const BoundBox &bounds,int mask,Vector<Force> &forces) {
	forces.clear();
	World *w = engine.world;
	if(w == nullptr) return 0;
	// The same scratch list serves getFields, so the two must not run at once on one
	// ParticlesWorld.
	nodes.clear();
	w->getIntersection(bounds,Node::PHYSICAL_FORCE,nodes);
	for(int i = 0; i < nodes.size(); i++) {
		PhysicalForce *node = static_cast<PhysicalForce*>(nodes[i]);
		if((node->getPhysicalMask() & mask) == 0) continue;
		const mat4 &t = node->getWorldTransform();
		Force f;
		f.position = t.getColumn3(3);
		f.axis = t.getColumn3(2);
		// Kept as a reciprocal: a radius of 4 is stored as 0.25.
		f.iradius = 1.0f / node->getRadius();
		f.attenuation = node->getAttenuation();
		f.attractor = node->getAttractor();
		f.rotator = node->getRotator();
		forces.append(f);
	}
	return forces.size() != 0;
}

/*
 */
float ParticlesWorld::getSurfaceRestitution(const Object *object,int surface) {
	// Both callers may pass a null object or surface -1 when the hit names no surface; such hits
	// get the default.
	if(object == nullptr || surface < 0) return 0.5f;
	const Property *property = object->getProperty(surface);
	if(property == nullptr) return 0.5f;
	int id = property->findParameter("restitution",1);
	if(id == -1) return 0.5f;
	return property->getParameterFloat(id);
}

int ParticlesWorld::getIntersection(const vec3 &p0,const vec3 &p1,Contact &contact) {
	Physics *physics = engine.physics;
	if(physics == nullptr) return 0;
	int mask = object->getIntersectionMask(0);
	// Preset to "none", so the tests after the ray cast can tell a surface hit from a shape hit.
	int surface = -1;
	Shape *shape = nullptr;
	Object *hit = physics->getIntersection(p0,p1,mask,contact.point,contact.normal,surface,shape);
	if(hit == nullptr && shape == nullptr) return 0;
	// The shape's own value counts only when no surface was reported; getCollision instead prefers
	// the shape whenever there is one.
	if(surface == -1 && shape) contact.restitution = shape->getRestitution();
	else contact.restitution = getSurfaceRestitution(hit,surface);
	contact.roughness = 1.0f;
	return 1;
}

int ParticlesWorld::getCollision(const vec3 &position,const vec3 &velocity,float radius,Vector<Contact> &ret,float ifps) {
	ret.clear();
	// The probe is reused between calls, so radius, transform, velocity and mask are all set again
	// before the query.
	probe.setRadius(radius);
	probe.setTransform(position);
	probe.setVelocity(velocity,ifps);
	probe.setCollisionMask(object->getCollisionMask(0));
	contacts.clear();
	int result = probe.getCollision(contacts,ifps);
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		Contact r;
		r.point = c.point;
		r.normal = c.normal;
		r.time = c.time;
		r.depth = c.depth;
		r.restitution = (c.shape1) ? c.shape1->getRestitution() : getSurfaceRestitution(c.object,c.surface);
		r.roughness = 1.0f;
		ret.append(r);
	}
	// The probe's own result is returned, not the number of contacts copied.
	return result;
}

/*
 */
int ParticlesWorld::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity) {
	Node *parent = object->getParent();
	// Without an object as parent, the particles object's own surface 0 supplies the point, and
	// the transform step below is skipped.
	if(parent == nullptr || parent->isObject() == 0) return object->getRandomPoint(point,normal,velocity,0);
	Object *o = static_cast<Object*>(parent);
	surfaces.clear();
	for(int i = 0; i < o->getNumSurfaces(); i++) {
		if(o->isEnabled(i) && o->getMaterial(i)) surfaces.append(i);
	}
	// Leaves before drawing from an empty list; the three outputs stay untouched.
	if(surfaces.size() == 0) return 0;
	// An index into the list, not a surface number: if only surfaces 0 and 3 qualify, pick 1 means
	// surface 3. Without a game the first one is used.
	int pick = (engine.game) ? engine.game->getRandomInt(0,surfaces.size()) : 0;
	int ret = o->getRandomPoint(point,normal,velocity,surfaces[pick]);
	// Results not already in world space are moved there. The normal and velocity are directions,
	// so they go through mul3 instead of the full transform, with temporaries keeping the sources
	// intact while the results are written.
	if(o->isWorldBounds() == 0) {
		const mat4 &t = o->getWorldTransform();
		point = t * point;
		vec3 n,v;
		mul3(n,t,normal);
		mul3(v,t,velocity);
		normal = n;
		velocity = v;
	}
	return ret;
}
