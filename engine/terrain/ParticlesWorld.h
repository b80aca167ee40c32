/* ParticlesWorld: what a particles object's system learns of the scene.
 *
 * Force fields and point forces of the physics, the physics ray cast, a
 * probe sphere for swept collisions, emission points on the parent object,
 * and the switching of child emitters in step with the system's own. Every
 * object has its own, so queries of two systems share no scratch storage.
 * The emitter switches are kept until the owner's flush hands them on.
 */

#ifndef __VELMORA_PARTICLES_WORLD_H__
#define __VELMORA_PARTICLES_WORLD_H__

#include "base/VectorStack.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeSphere.h"
#include "terrain/Particles.h"

class Node;
class ObjectParticles;

/*
 */
class VELMORA_API ParticlesWorld : public ParticlesWorldBase {
	public:
		explicit ParticlesWorld(ObjectParticles *object);
		~ParticlesWorld() override;
		
		int setEmitterEnabled(int enabled) override;
		int getFields(const BoundBox &bounds,int mask,Vector<Field> &fields) override;
		int getForces(const BoundBox &bounds,int mask,Vector<Force> &forces) override;
		int getIntersection(const vec3 &p0,const vec3 &p1,Contact &contact) override;
		int getCollision(const vec3 &position,const vec3 &velocity,float radius,Vector<Contact> &contacts,float ifps) override;
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity) override;
		
		// the children's emitter switch of the last sub-step, -1 for none
		int getPendingEmitter() const { return pending_emitter; }
		// hands the last switch to the children; main thread
		void flush();
		
		// the restitution of a hit surface: its property's parameter, else 0.5
		static float getSurfaceRestitution(const Object *object,int surface);
		
	private:
		ObjectParticles *object;
		VectorStack<Node*,128> nodes;
		ShapeSphere probe;
		VectorStack<Shape::Contact,128> contacts;
		VectorStack<int,128> surfaces;
		int pending_emitter;
};

#endif /* __VELMORA_PARTICLES_WORLD_H__ */
