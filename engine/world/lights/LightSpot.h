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
		~LightSpot() override;
		
		/* Clamps to 0 or more and rebuilds both bounds, so the radius must not be changed by any
		   other route. */
		void setRadius(float radius);
		float getRadius() const { return radius; }
		
		/* Both bounds are in the node's own space, centred on its origin, and change only with the
		   radius. */
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		LightSpot *clone() const override;
		/* Fills the light passed in and returns that same pointer, which lets clone() return it
		   directly. */
		LightSpot *copy(LightSpot *light) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		float radius;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_LIGHT_SPOT_H__ */
