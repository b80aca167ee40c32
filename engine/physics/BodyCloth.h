/* BodyCloth: a cloth body on a dynamic mesh object.
 *
 * For now the least the object and the force fields need: the body marks
 * itself changed when its simulation moved the vertices, and the object's
 * update has it refill the mesh; particles (position, velocity, inverse mass,
 * force and impulse sums) joined in triangles, which the fields push. The
 * solver joins later.
 */

#ifndef __VELMORA_BODY_CLOTH_H__
#define __VELMORA_BODY_CLOTH_H__

#include "physics/Body.h"

/*
 */
class VELMORA_API BodyCloth : public Body {
	public:
		enum {
			TYPE = 4,
		};
		
		BodyCloth();
		virtual ~BodyCloth();
		
		// the vertices moved since the last refill
		void setChanged(int c) { changed = c; }
		int isChanged() const { return changed; }
		int getNumUpdates() const { return num_updates; }
		
		// when enabled and changed: a private streamed mesh, the last surface
		// over every index, new bounds, upload
		void updateMesh();
		
		// the whole cloth's mass; 0 gives an inverse of 0
		void setMass(float mass);
		float getMass() const { return mass; }
		float getIMass() const { return (mass > 0.0f) ? 1.0f / mass : 0.0f; }
		
		// particles in world space; indexes outside the list read zeros and
		// write nothing
		int addParticle(const vec3 &position,float imass);
		void clearParticles();
		int getNumParticles() const { return particles.size(); }
		vec3 getParticlePosition(int num) const;
		void setParticleVelocity(int num,const vec3 &velocity);
		vec3 getParticleVelocity(int num) const;
		float getParticleIMass(int num) const;
		void addParticleForce(int num,const vec3 &force);
		vec3 getParticleForce(int num) const;
		void addParticleImpulse(int num,const vec3 &impulse);
		vec3 getParticleImpulse(int num) const;
		
		// triangles of three particle indexes; one naming no particle is refused
		int addTriangle(int p0,int p1,int p2);
		int getNumTriangles() const { return triangles.size() / 3; }
		int getTriangleParticle(int triangle,int corner) const;
		
		// the fields around the particles act on them
		virtual void update(float ifps);
		
	private:
		
		struct Particle {
			vec3 position;
			vec3 velocity;
			float imass;
			vec3 force;
			vec3 impulse;
		};
		const Particle *get_particle(int num) const;
		
		float mass;
		Vector<Particle> particles;
		Vector<int> triangles;
		int changed;
		int num_updates;
};

#endif /* __VELMORA_BODY_CLOTH_H__ */
