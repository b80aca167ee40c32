/* PhysicalWater: a box of water. Shapes float by their submerged volume and
 * are dragged towards the flow; one contact per body and step is recorded
 * for the application, readable after the next per-frame update.
 *
 * The physics jobs append contacts under the water's own lock; the buffer
 * swap runs in the per-frame update on the main thread, never during a step.
 */

#ifndef __VELMORA_PHYSICAL_WATER_H__
#define __VELMORA_PHYSICAL_WATER_H__

#include <atomic>

#include "base/Vector.h"
#include "physics/fields/Physical.h"

/*
 */
class VELMORA_API PhysicalWater : public Physical {
		
	public:
		
		struct Contact {
			vec3 point;		// the body's world centre of mass
			vec3 velocity;	// flow velocity minus the body's
			vec3 force;		// the drag force applied, after its limit
			float depth;	// below the surface, negative above it
			Body *body;		// not owned
		};
		
		PhysicalWater();
		explicit PhysicalWater(const vec3 &size);
		~PhysicalWater() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return box.size; }
		void setVelocity(const vec3 &v) { velocity = v; }
		const vec3 &getVelocity() const { return velocity; }
		void setDensity(float density);
		float getDensity() const { return density; }
		void setLinearDamping(float damping);
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		
		// the face plane that is the surface, -1 before the first per-frame update
		int getSurface() const { return surface; }
		const vec4 &getPlane(int num) const { return box.planes[num]; }
		
		// the readable contacts; a bad index gives 0, a zero vector or null,
		// and a body deleted since the contact was recorded gives null
		int getNumContacts() const { return contacts[readable].size(); }
		vec3 getContactPoint(int num) const;
		vec3 getContactVelocity(int num) const;
		vec3 getContactForce(int num) const;
		float getContactDepth(int num) const;
		Body *getContactBody(int num) const;
		
		// inside every face but the surface (all six before a surface exists)
		int inside(const vec3 &point) const;
		// each point within the box's extent along its three axes
		int inside(const vec3 &a,const vec3 &b,const vec3 &c) const;
		
		// the per-frame update: the surface from gravity, the buffer swap
		void update(float ifps) override;
		// the sparks of the swapped contacts on the spark children: main
		// thread, after the particle objects' jobs of the frame
		void flush(float ifps) override;
		void update(Body *body,float ifps) override;
		
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override { return box.bound_box; }
		const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		Node *clone() const override;
		PhysicalWater *copy(PhysicalWater *water) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		void init(const vec3 &size);
		const Contact *get_contact(int num) const;
		
		PhysicalBox box;
		vec3 velocity;
		float density;
		float linear_damping;
		float angular_damping;
		int surface;
		std::atomic<int> lock;
		Vector<Contact> contacts[2];
		int readable;
		int sparks_pending;
};

#endif /* __VELMORA_PHYSICAL_WATER_H__ */
