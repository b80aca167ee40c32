/* LightSpot: a light of one radius, a sphere around the node; made with
 * its shadow off.
 */

#ifndef __VELMORA_LIGHT_SPOT_H__
#define __VELMORA_LIGHT_SPOT_H__

#include "world/lights/Light.h"

/*
 */
class VELMORA_API LightSpot : public Light {
	public:
		LightSpot();
		LightSpot(const vec4 &color,float radius);
		virtual ~LightSpot();
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		virtual void renderVisualizer();
		
		virtual LightSpot *clone() const;
		LightSpot *copy(LightSpot *light) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		float radius;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_SPOT_H__ */
