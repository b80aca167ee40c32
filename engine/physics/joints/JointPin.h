/* JointPin: particles of a cloth pinned to a holder body.
 *
 * Body 0 is the holder, body 1 the cloth. The pinned particles are those
 * that lay in a box around the anchor when the size or threshold was set.
 * On a ragdoll holder with a skinned mesh each particle follows its nearest
 * coordinate vertex of the skin and is immovable for the cloth; on any other
 * holder it keeps its place in the holder's frame, immovable on a static
 * holder, and on a dynamic one the cloth's pull comes back to the holder as
 * an impulse. The pin uses no solver rows: it places its particles before
 * the cloth steps and settles with the holder after the solver. It holds one
 * step at a time, since the cloth clears its pinned flags every step.
 */

#ifndef __VELMORA_JOINT_PIN_H__
#define __VELMORA_JOINT_PIN_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "physics/joints/Joint.h"

class BodyCloth;
class BodyRagDoll;
class MeshSkinned;
class ObjectMeshSkinned;

/*
 */
class VELMORA_API JointPin : public Joint, public Allocator<JointPin,64> {
	public:
		VELMORA_JOINT_KIND(JointPin)
		
		struct Particle {
			int index;
			vec3 position;			// in body 0's frame when pinned
			vec3 world_position;
			float mass;
			int surface;			// skin binding, -1 when unbound
			int vertex;
		};
		
		JointPin();
		JointPin(Body *b0,Body *b1);
		JointPin(Body *b0,Body *b1,const vec3 &anchor,const vec3 &size);
		
		// both collect the particles again when a cloth is attached
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		void setThreshold(float threshold);
		float getThreshold() const { return threshold; }
		
		int getNumParticles() const { return particles.size(); }
		const Particle &getParticle(int num) const { return particles[num]; }
		
		BodyCloth *get_body_cloth() const;
		BodyRagDoll *get_body_ragdoll() const;
		// releases the pinned particles and collects them again
		void update_particles();
		// the skinned holder's particles to the current pose
		void updateMesh();
		
		void accumulate(float ifps) override;
		void integrate(float ifps) override;
		
	private:
		// the holder's skinned object, or null
		ObjectMeshSkinned *get_skinned() const;
		// the skinned place of an entry; 0 when the binding is outside the skin
		int get_skinned_position(ObjectMeshSkinned *skinned,const Particle &p,vec3 &ret) const;
		void follow_skinned(BodyCloth *cloth,ObjectMeshSkinned *skinned,int pin);
		
		vec3 size;
		float threshold;
		Vector<Particle> particles;
};

#endif /* __VELMORA_JOINT_PIN_H__ */
