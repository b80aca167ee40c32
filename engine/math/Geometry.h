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

/* The line through p along a direction, seen down itself: place() moves a
 * point so that the line becomes the origin of its first two coordinates,
 * and its third is the line parameter there. A point comes out the same in
 * every triangle that uses it, and lineEdgeSide of an edge's placed ends
 * swaps sign exactly with them, so two triangles that share an edge never
 * both let the line pass beside it.
 */
struct LineFrame {
	// 0 for a zero direction
	int set(const vec3 &start,const vec3 &direction) {
		p = start;
		vec3 a(fabsf(direction.x),fabsf(direction.y),fabsf(direction.z));
		kz = (a.x > a.y) ? ((a.x > a.z) ? 0 : 2) : ((a.y > a.z) ? 1 : 2);
		kx = (kz + 1) % 3;
		ky = (kx + 1) % 3;
		// a line running down its main axis would mirror the triangles
		if(direction[kz] < 0.0f) {
			int k = kx;
			kx = ky;
			ky = k;
		}
		if(direction[kz] == 0.0f) {
			// no line: nothing is placed, but the frame is never left unset
			sx = sy = sz = 0.0f;
			return 0;
		}
		sx = direction[kx] / direction[kz];
		sy = direction[ky] / direction[kz];
		sz = 1.0f / direction[kz];
		return 1;
	}
	vec3 place(const vec3 &v) const {
		vec3 q = v - p;
		return vec3(q[kx] - sx * q[kz],q[ky] - sy * q[kz],sz * q[kz]);
	}
	vec3 p;
	int kx,ky,kz;
	float sx,sy,sz;
};

// the side of the placed edge a -> b that the line passes; negated exactly
// for b -> a
inline float lineEdgeSide(const vec3 &a,const vec3 &b) {
	return a.y * b.x - a.x * b.y;
}

// the line through the triangle, either side facing it; watertight over shared edges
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
