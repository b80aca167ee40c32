/* Collider: shared geometry.
 */

#include "physics/Collider.h"

/* The tolerance applies to the unnormalised product: it scales with the edge
 * length and the normal's length.
 */
int Collider::pointPolygonInside(const vec3 &point,const vec3 *vertices,const unsigned short *indices,int count,const vec3 &normal) {
	for(int i = 0; i < count; i++) {
		const vec3 &v0 = vertices[indices[i]];
		const vec3 &v1 = vertices[indices[(i + 1 == count) ? 0 : i + 1]];
		if(dot(cross(v1 - v0,normal),point - v0) > 1e-6f) return 0;
	}
	return 1;
}
