/* PhysicalForce: a sphere of force around the node's origin that pushes
 * bodies away from or towards its centre and spins them about its z axis,
 * weaker towards its radius.
 */

#ifndef __VELMORA_PHYSICAL_FORCE_H__
#define __VELMORA_PHYSICAL_FORCE_H__

#include "physics/fields/Physical.h"

/*
 */
class VELMORA_API PhysicalForce : public Physical {
		
	public:
		
		PhysicalForce();
		explicit PhysicalForce(float radius);
		~PhysicalForce() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setAttenuation(float attenuation);
		float getAttenuation() const { return attenuation; }
		void setAttractor(float a) { attractor = a; }
		float getAttractor() const { return attractor; }
		void setRotator(float r) { rotator = r; }
		float getRotator() const { return rotator; }
		
		// the push at a world point; 0 at the centre and beyond the radius
		vec3 getForce(const vec3 &point) const;
		
		void update(Body *body,float ifps) override;
		using Physical::update;
		
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		Node *clone() const override;
		PhysicalForce *copy(PhysicalForce *force) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		void init(float radius);
		
		float radius;
		float attenuation;
		float attractor;
		float rotator;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_PHYSICAL_FORCE_H__ */
