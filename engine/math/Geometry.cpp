/* Geometry tests.
 */

#include "math/Geometry.h"

/* With t = n x e2 and V = e1 . t, alpha / V and beta / V are the coordinates
 * of the hit along e1 and e2; comparing the unscaled values against 0 and V
 * avoids the division, for either sign of V.
 */
int pointTriangleInside(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,const vec3 &n) {
	vec3 e1 = v1 - v0;
	vec3 e2 = v2 - v0;
	vec3 t = cross(n,e2);
	float V = dot(e1,t);
	vec3 d = p - v0;
	float alpha = dot(t,d);
	float beta = dot(n,cross(d,e1));
	if(V > 0.0f) return (alpha >= 0.0f && alpha <= V && beta >= 0.0f && alpha + beta <= V);
	if(V < 0.0f) return (alpha <= 0.0f && alpha >= V && beta <= 0.0f && alpha + beta >= V);
	// degenerate triangle, or n parallel to its plane
	return 0;
}

int pointTriangleInside(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2) {
	return pointTriangleInside(p,v0,v1,v2,cross(v1 - v0,v2 - v0));
}

/* The corners in the line's frame: the edge sides are all of one sign when
 * the line passes through, borders included; their sum, twice the area seen
 * down the line, is 0 for a direction along the triangle or a degenerate
 * one. A test from a corner of each triangle instead could leave a line
 * through a shared edge to neither of the two triangles by rounding alone.
 */
int rayTriangleIntersection(const vec3 &p,const vec3 &direction,const vec3 &v0,const vec3 &v1,const vec3 &v2) {
	LineFrame frame;
	if(frame.set(p,direction) == 0) return 0;
	vec3 a = frame.place(v0);
	vec3 b = frame.place(v1);
	vec3 c = frame.place(v2);
	float e0 = lineEdgeSide(a,b);
	float e1 = lineEdgeSide(b,c);
	float e2 = lineEdgeSide(c,a);
	if(e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) return (e0 + e1 + e2 > 0.0f);
	if(e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f) return (e0 + e1 + e2 < 0.0f);
	return 0;
}

/* One slab of the line: the parameter range inside it, nearest first; 0 when
 * the line misses the slab. A zero direction component (an infinite
 * reciprocal of either sign) leaves the slab unbounded while p lies in it,
 * its planes included: (max - p) times infinity would be NaN for p on a plane.
 */
static inline int ray_slab(float p,float idirection,float min,float max,float &near_t,float &far_t) {
	if(fabsf(idirection) == INFINITY) {
		if(p < min || p > max) return 0;
		near_t = -INFINITY;
		far_t = INFINITY;
	} else if(idirection < 0.0f) {
		near_t = (max - p) * idirection;
		far_t = (min - p) * idirection;
	} else {
		near_t = (min - p) * idirection;
		far_t = (max - p) * idirection;
	}
	return 1;
}

/* Slab test without a lower limit on the line parameter.
 */
int irayBoundBoxIntersection(const vec3 &p,const vec3 &idirection,const vec3 &min,const vec3 &max) {
	float near_x,far_x,near_y,far_y,near_z,far_z;
	if(ray_slab(p.x,idirection.x,min.x,max.x,near_x,far_x) == 0) return 0;
	if(ray_slab(p.y,idirection.y,min.y,max.y,near_y,far_y) == 0) return 0;
	if(near_x > far_y || !(far_x >= near_y)) return 0;
	if(ray_slab(p.z,idirection.z,min.z,max.z,near_z,far_z) == 0) return 0;
	float near_xy = (near_x > near_y) ? near_x : near_y;
	float far_xy = (far_x < far_y) ? far_x : far_y;
	return (far_z >= near_xy && near_z <= far_xy);
}

int rayBoundBoxIntersection(const vec3 &p,const vec3 &direction,const vec3 &min,const vec3 &max) {
	vec3 idirection(1.0f / direction.x,1.0f / direction.y,1.0f / direction.z);
	return irayBoundBoxIntersection(p,idirection,min,max);
}

/*
 */
vec3 triangleNormal(const vec3 &v0,const vec3 &v1,const vec3 &v2) {
	return normalize(cross(v1 - v0,v2 - v0));
}

// in double: the squares of any finite float neither overflow nor vanish
int unitVector(vec3 &ret,const vec3 &v) {
	double x = v.x,y = v.y,z = v.z;
	double length = sqrt(x * x + y * y + z * z);
	if(!(length > 0.0) || !isfinite(length)) return 0;
	ret = vec3((float)(x / length),(float)(y / length),(float)(z / length));
	return 1;
}

// Heron's formula; for collinear vertices the product is 0 up to rounding,
// which may take it below 0
float triangleArea(const vec3 &v0,const vec3 &v1,const vec3 &v2) {
	float la = length(v0 - v1);
	float lb = length(v1 - v2);
	float lc = length(v2 - v0);
	float s = (la + lb + lc) * 0.5f;
	float product = s * (s - lb) * (s - lc) * (s - la);
	return (product < 0.0f) ? 0.0f : sqrtf(product);
}

/* Distance from the plane when p projects inside, else to the nearest edge.
 * A zero-length edge of a degenerate triangle counts as its start point
 * instead of making the whole result NaN.
 */
static float point_segment_distance2(const vec3 &p,const vec3 &start,const vec3 &edge) {
	float l2 = length2(edge);
	float t = (l2 > 0.0f) ? dot(p - start,edge) / l2 : 0.0f;
	if(t > 1.0f) t = 1.0f;
	if(t < 0.0f) t = 0.0f;
	return length2(p - (start + edge * t));
}

float pointTriangleDistance(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,const vec4 &plane) {
	vec3 normal(plane.x,plane.y,plane.z);
	if(pointTriangleInside(p,v0,v1,v2,normal)) {
		return fabsf(dot(normal,p) + plane.w);
	}
	float d0 = point_segment_distance2(p,v0,v1 - v0);
	float d1 = point_segment_distance2(p,v0,v2 - v0);
	float d2 = point_segment_distance2(p,v1,v2 - v1);
	float d = d0;
	if(d1 < d) d = d1;
	if(d2 < d) d = d2;
	return sqrtf(d);
}

/* Ratios of sub-triangle areas: magnitudes only, so they reproduce p only
 * when p lies in the triangle.
 */
void pointTriangleCoordinates(const vec3 &p,const vec3 &v0,const vec3 &v1,const vec3 &v2,float &u,float &v) {
	float k = Math::rsqrtf(length2(cross(v2 - v0,v1 - v0)));
	vec3 a = v0 - p;
	u = length(cross(v2 - p,a)) * k;
	v = length(cross(v1 - p,a)) * k;
}

/* The branch keeps the length that b1 is divided by away from zero.
 */
void orthoBasis(const float *n,float *b1,float *b2) {
	if(fabsf(n[2]) <= 0.7f) {
		float l2 = n[0] * n[0] + n[1] * n[1];
		float k = Math::rsqrtf(l2);
		b1[0] = -n[1] * k;
		b1[1] = n[0] * k;
		b1[2] = 0.0f;
		b2[0] = -n[2] * b1[1];
		b2[1] = n[2] * b1[0];
		b2[2] = l2 * k;
	} else {
		float l2 = n[1] * n[1] + n[2] * n[2];
		float k = Math::rsqrtf(l2);
		b1[0] = 0.0f;
		b1[1] = -n[2] * k;
		b1[2] = n[1] * k;
		b2[0] = l2 * k;
		b2[1] = -n[0] * b1[2];
		b2[2] = n[0] * b1[1];
	}
}
