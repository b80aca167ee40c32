/* What the volume objects share: the distance fade and the fast normalising
 * of their skirt directions.
 */

#ifndef __VELMORA_OBJECT_VOLUME_H__
#define __VELMORA_OBJECT_VOLUME_H__

#include <math.h>
#include <string.h>

#include "math/Vec3.h"

/*
 */
namespace ObjectVolume {
	
	// 1 up to the visible distance, 0 past it by the fade distance, shaped
	// by the exponent; a zero fade distance cuts at the visible distance
	inline float fade(float distance,float visible_distance,float fade_distance,float fade_attenuation) {
		float x = (fade_distance > 0.0f) ? (visible_distance - distance) / fade_distance + 1.0f : ((distance <= visible_distance) ? 1.0f : 0.0f);
		if(!(x > 0.0f)) x = 0.0f;
		if(x > 1.0f) x = 1.0f;
		return powf(x,fade_attenuation);
	}
	
	// the estimate of 1 / sqrt(s) from its bits and one Newton step
	inline float rsqrt(float s) {
		int i;
		memcpy(&i,&s,sizeof(i));
		i = 1597463007 - (i >> 1);
		float y;
		memcpy(&y,&i,sizeof(y));
		return y * (1.5f - s * 0.5f * y * y);
	}
	
	inline vec3 normalize(const vec3 &v) {
		return v * rsqrt(v.length2());
	}
	
	// a direction scaled to unit length, by 1e8 when it is next to zero
	inline vec3 direction(const vec3 &v) {
		float l2 = v.length2();
		if(l2 < 1e-8f) return v * 1e8f;
		return v * (1.0f / sqrtf(l2));
	}
}

#endif /* __VELMORA_OBJECT_VOLUME_H__ */
