/* Collider: contact generation between shapes and against static geometry.
 *
 * Colliders are stateless functions; this class groups them and the
 * geometry they share.
 */

#ifndef __VELMORA_COLLIDER_H__
#define __VELMORA_COLLIDER_H__

#include "base/Base.h"
#include "math/Vec3.h"

/*
 */
class VELMORA_API Collider {
	public:
		
		// 1 when the point lies inside the loop vertices[indices[i]], counter-clockwise
		// seen from the tip of the normal; points within the tolerance outside count as inside
		static int pointPolygonInside(const vec3 &point,const vec3 *vertices,const unsigned short *indices,int count,const vec3 &normal);
		
	private:
		
		Collider() = delete;
};

#endif /* __VELMORA_COLLIDER_H__ */
