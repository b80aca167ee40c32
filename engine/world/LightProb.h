/* LightProb: a box of baked environment lighting.
 */

#ifndef __VELMORA_LIGHT_PROB_H__
#define __VELMORA_LIGHT_PROB_H__

#include "math/Vec3.h"
#include "world/Light.h"

/*
 */
class VELMORA_API LightProb : public Light {
	public:
		LightProb() : Light(LIGHT_PROB), radius(1.0f) { }
		virtual ~LightProb() { }
		
		// half-size of the box
		void setRadius(const vec3 &r) { radius = r; }
		const vec3 &getRadius() const { return radius; }
		
	private:
		vec3 radius;
};

#endif /* __VELMORA_LIGHT_PROB_H__ */
