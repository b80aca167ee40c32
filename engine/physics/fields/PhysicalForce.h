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
		virtual ~PhysicalForce();
		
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
		
		virtual void update(Body *body,float ifps);
		using Physical::update;
		
		virtual int isWorldBounds() const { return 1; }
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		virtual void renderHandler();
		virtual void renderVisualizer();
		
		virtual Node *clone() const;
		PhysicalForce *copy(PhysicalForce *force) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	protected:
		
		virtual void update_transform();
		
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
