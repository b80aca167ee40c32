/* WorldOccluder: the faces a camera sees.
 */

#include "math/Mat4.h"
#include "world/WorldOccluder.h"

/* Corner k has +x for bit 0, +y for bit 1, +z for bit 2. Each face lists its
 * corners counter-clockwise from outside.
 */
void WorldOccluder::update(const vec3 &camera,vec3 *vertex,int &num_vertex,unsigned short *indices,int &num_indices) const {
	static const unsigned short faces[6][4] = {
		{ 0, 4, 6, 2 }, { 1, 3, 7, 5 },		// -x, +x
		{ 0, 1, 5, 4 }, { 2, 6, 7, 3 },		// -y, +y
		{ 0, 2, 3, 1 }, { 4, 5, 7, 6 },		// -z, +z
	};
	vec3 half = size * 0.5f;
	const mat4 &transform = getWorldTransform();
	for(int k = 0; k < 8; k++) {
		vec3 p((k & 1) ? half.x : -half.x,(k & 2) ? half.y : -half.y,(k & 4) ? half.z : -half.z);
		vertex[k] = transform * p;
	}
	num_vertex = 8;
	vec3 local = getIWorldTransform() * camera;
	num_indices = 0;
	for(int f = 0; f < 6; f++) {
		int axis = f >> 1;
		int seen = (f & 1) ? (local[axis] > half[axis]) : (local[axis] < -half[axis]);
		if(seen == 0) continue;
		const unsigned short *c = faces[f];
		unsigned short *i = indices + num_indices;
		i[0] = c[0]; i[1] = c[1]; i[2] = c[2];
		i[3] = c[2]; i[4] = c[3]; i[5] = c[0];
		num_indices += 6;
	}
}
