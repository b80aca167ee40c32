// The world direction a texel of a cube image stands for, by the cube
// sampler's own face table (major axis, then the face's s and t), written
// apart from the engine's transforms so that tests hold them to it. Row 0 is
// t = 0: on the four side faces that is the +Y edge, as in cube image files.

#ifndef VELMORA_TESTS_COMMON_CUBE_TEXELS_H
#define VELMORA_TESTS_COMMON_CUBE_TEXELS_H

#include <math.h>

#include "math/Vec3.h"

namespace test_common {

inline vec3 cubeTexelDirection(int face,int x,int y,int width,int height) {
	float s = (x + 0.5f) * 2.0f / width - 1.0f;
	float t = (y + 0.5f) * 2.0f / height - 1.0f;
	vec3 d;
	switch(face) {
		case 0: d = vec3(1.0f,-t,-s); break;
		case 1: d = vec3(-1.0f,-t,s); break;
		case 2: d = vec3(s,1.0f,t); break;
		case 3: d = vec3(s,-1.0f,-t); break;
		case 4: d = vec3(s,-t,1.0f); break;
		default: d = vec3(-s,-t,-1.0f); break;
	}
	return d * (1.0f / sqrtf(d.x * d.x + d.y * d.y + d.z * d.z));
}

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_CUBE_TEXELS_H */
