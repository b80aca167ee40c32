/* Geometry tests on points, triangles, lines and boxes.
 *
 * The line tests answer for the whole infinite line: callers that need a
 * segment or a ray limit the parameter themselves. Borders count as inside.
 */

#ifndef __VELMORA_GEOMETRY_H__
#define __VELMORA_GEOMETRY_H__

#include "math/Vec4.h"

// projection of p along the triangle's normal, or along n
int pointTriangleInside(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2);
int pointTriangleInside(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,const vec3 &n);

int rayTriangleIntersection(const vec3 &p,const vec3 &direction,const vec3 &v0,const vec3 &v1,const vec3 &v2);
int rayBoundBoxIntersection(const vec3 &p,const vec3 &direction,const vec3 &min,const vec3 &max);
// idirection is the component-wise reciprocal of the direction
int irayBoundBoxIntersection(const vec3 &p,const vec3 &idirection,const vec3 &min,const vec3 &max);

vec3 triangleNormal(const vec3 &v0,const vec3 &v1,const vec3 &v2);
// v scaled to unit length at any magnitude (normalize() scales a very short
// vector by 1e8 instead); 0 and ret untouched when v is zero or not finite
int unitVector(vec3 &ret,const vec3 &v);
// the float steps where they give unit length (a squared length from 1e-8),
// so that results there keep their bits, and unitVector below
inline int unitVectorFloat(vec3 &ret,const vec3 &v) {
	float l2 = length2(v);
	if(l2 >= 1e-8f && l2 <= 3.4e38f) {
		ret = v * (1.0f / sqrtf(l2));
		return 1;
	}
	return unitVector(ret,v);
}
float triangleArea(const vec3 &v0,const vec3 &v1,const vec3 &v2);
float pointTriangleDistance(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,const vec4 &plane);
// u weights v1, v weights v2; only meaningful for p inside the triangle
void pointTriangleCoordinates(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,float &u,float &v);

// two unit axes perpendicular to the unit normal n, with b1 x b2 = n
void orthoBasis(const float *n,float *b1,float *b2);

#endif /* __VELMORA_GEOMETRY_H__ */
