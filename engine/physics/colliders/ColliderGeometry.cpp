/* Closest features of segments, faces and circles shared by the colliders.
 *
 * One tolerance, 1e-6, for degenerate lengths and sign tests; 1e8 starts
 * every nearest-so-far search. Nothing here allocates.
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "math/Geometry.h"
#include "math/Solve.h"

/*
 */
static inline int same_point(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f);
}

static inline float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

/*
 */
void getClosestPointOnLine(const vec3 &point,const vec3 &p0,const vec3 &p1,vec3 &ret) {
	vec3 d = p1 - p0;
	float l2 = length2(d);
	if(l2 < 1e-6f) {
		ret = p0;
		return;
	}
	float t = dot(point - p0,d) / l2;
	if(t < 0.0f) t = 0.0f;
	else if(t > 1.0f) t = 1.0f;
	ret = p0 + d * t;
}

/* By feature regions: end against end, end against interior, then interior
 * against interior; parallel segments fall back to the nearest pair of ends.
 */
void getClosestPointsOnLineAndLine(const vec3 &p0,const vec3 &p1,const vec3 &q0,const vec3 &q1,vec3 &ret_p,vec3 &ret_q) {
	if(same_point(p0,p1)) {
		ret_p = p0;
		getClosestPointOnLine(p0,q0,q1,ret_q);
		return;
	}
	if(same_point(q0,q1)) {
		ret_q = q0;
		getClosestPointOnLine(q0,p0,p1,ret_p);
		return;
	}
	vec3 d1 = p1 - p0;
	vec3 d2 = q1 - q0;
	float K = dot(d1,q0 - p0);
	float Q = dot(d2,q0 - p0);
	if(K < 1e-6f && Q > -1e-6f) {
		ret_p = p0;
		ret_q = q0;
		return;
	}
	float Y = dot(d1,q1 - p1);
	float Z = dot(d2,q1 - p1);
	if(Y > -1e-6f && Z < 1e-6f) {
		ret_p = p1;
		ret_q = q1;
		return;
	}
	float E = dot(d1,q1 - p0);
	float B = dot(d2,q1 - p0);
	if(E < 1e-6f && B < 1e-6f) {
		ret_p = p0;
		ret_q = q1;
		return;
	}
	float U = dot(d1,q0 - p1);
	float F = dot(d2,q0 - p1);
	if(U > -1e-6f && F > -1e-6f) {
		ret_p = p1;
		ret_q = q0;
		return;
	}
	float l1 = length2(d1);
	float l2 = length2(d2);
	if(K > -1e-6f && U < 1e-6f) {
		vec3 x = p0 + d1 * (K / l1);
		if(dot(d2,q0 - x) > -1e-6f) {
			ret_p = x;
			ret_q = q0;
			return;
		}
	}
	if(E > -1e-6f && Y < 1e-6f) {
		vec3 x = p0 + d1 * (E / l1);
		if(dot(d2,q1 - x) < 1e-6f) {
			ret_p = x;
			ret_q = q1;
			return;
		}
	}
	if(Q < 1e-6f && B > -1e-6f) {
		vec3 y = q0 + d2 * (-Q / l2);
		if(dot(d1,y - p0) < 1e-6f) {
			ret_p = p0;
			ret_q = y;
			return;
		}
	}
	if(F < 1e-6f && Z > -1e-6f) {
		vec3 y = q0 + d2 * (-F / l2);
		if(dot(d1,y - p1) > -1e-6f) {
			ret_p = p1;
			ret_q = y;
			return;
		}
	}
	float b = dot(d1,d2);
	float det = b * b - l1 * l2;
	if(fabsf(det) >= 1e-6f) {
		float s = (b * Q - l2 * K) / det;
		float t = (l1 * Q - b * K) / det;
		s = (s < 0.0f) ? 0.0f : ((s > 1.0f) ? 1.0f : s);
		t = (t < 0.0f) ? 0.0f : ((t > 1.0f) ? 1.0f : t);
		ret_p = p0 + d1 * s;
		ret_q = q0 + d2 * t;
		return;
	}
	const vec3 *pairs[4][2] = { { &p0, &q0 }, { &p1, &q1 }, { &p0, &q1 }, { &p1, &q0 } };
	float best = 1e8f;
	for(int i = 0; i < 4; i++) {
		float d = length2(*pairs[i][0] - *pairs[i][1]);
		if(d < best) {
			best = d;
			ret_p = *pairs[i][0];
			ret_q = *pairs[i][1];
		}
	}
}

/* The shared tail of the face forms: an end outside the face moves to the
 * nearest point of the edges; with both outside, the edge nearest the whole
 * segment gives one point.
 */
template <class Edge> static void closest_line_edges(const vec3 &p0,const vec3 &p1,int inside0,int inside1,int count,Edge edge,vec3 &ret0,vec3 &ret1) {
	if(inside0 && inside1) return;
	if(inside0 || inside1) {
		const vec3 &p = (inside0) ? p1 : p0;
		vec3 &ret = (inside0) ? ret1 : ret0;
		float best = 1e8f;
		for(int i = 0; i < count; i++) {
			vec3 x;
			getClosestPointOnLine(p,edge(i,0),edge(i,1),x);
			float d = length2(x - p);
			if(d < best) {
				best = d;
				ret = x;
			}
		}
		return;
	}
	float best = 1e8f;
	for(int i = 0; i < count; i++) {
		vec3 x,y;
		getClosestPointsOnLineAndLine(p0,p1,edge(i,0),edge(i,1),x,y);
		float d = length2(x - y);
		if(d < best) {
			best = d;
			ret0 = y;
			ret1 = y;
		}
	}
}

/* Clips the projected segment by one side plane: the end with the positive
 * value moves to the crossing.
 */
static inline void clip_side(float a,float b,vec3 &ret0,vec3 &ret1) {
	if((a <= 0.0f) == (b <= 0.0f)) return;
	vec3 x = ret0 + (ret1 - ret0) * (a / (a - b));
	if(a > 0.0f) ret0 = x;
	else ret1 = x;
}

static inline void project(const vec3 &p0,const vec3 &p1,const vec4 &plane,vec3 &ret0,vec3 &ret1) {
	vec3 n = vec3(plane);
	ret0 = p0 - n * plane_value(plane,p0);
	ret1 = p1 - n * plane_value(plane,p1);
}

void getClosestLineOnPolygon(const vec3 &p0,const vec3 &p1,const vec3 *vertices,const unsigned short *indices,int count,const vec4 &plane,vec3 &ret0,vec3 &ret1) {
	vec3 n = vec3(plane);
	project(p0,p1,plane,ret0,ret1);
	for(int i = 0; i < count; i++) {
		const vec3 &v0 = vertices[indices[i]];
		const vec3 &v1 = vertices[indices[(i + 1 == count) ? 0 : i + 1]];
		vec3 side = cross(v1 - v0,n);
		clip_side(dot(side,ret0 - v0),dot(side,ret1 - v0),ret0,ret1);
	}
	int inside0 = Collider::pointPolygonInside(ret0,vertices,indices,count,n);
	int inside1 = Collider::pointPolygonInside(ret1,vertices,indices,count,n);
	closest_line_edges(p0,p1,inside0,inside1,count,[&](int i,int end) -> const vec3& {
		return vertices[indices[(i + end == count) ? 0 : i + end]];
	},ret0,ret1);
}

/* The inside test of the clipped ends: the same side planes that clipped
 * them, with a tolerance relative to their size, so that an end the clip put
 * on an edge is not lost to rounding (an exact test would send a segment
 * lying over the triangle to the nearest-edge search).
 */
static int triangle_inside(const vec3 &p,const vec3 **vertices,const vec3 &n) {
	for(int i = 0; i < 3; i++) {
		const vec3 &v0 = *vertices[i];
		const vec3 &v1 = *vertices[(i + 1) % 3];
		vec3 e = v1 - v0;
		vec3 w = p - v0;
		float tolerance = 1e-6f + 1e-5f * sqrtf(length2(e) * length2(w));
		if(dot(cross(e,n),w) > tolerance) return 0;
	}
	return 1;
}

void getClosestLineOnTriangle(const vec3 &p0,const vec3 &p1,const vec3 **vertices,const vec4 &plane,vec3 &ret0,vec3 &ret1) {
	vec3 n = vec3(plane);
	project(p0,p1,plane,ret0,ret1);
	for(int i = 0; i < 3; i++) {
		const vec3 &v0 = *vertices[i];
		const vec3 &v1 = *vertices[(i + 1) % 3];
		vec3 side = cross(v1 - v0,n);
		clip_side(dot(side,ret0 - v0),dot(side,ret1 - v0),ret0,ret1);
	}
	int inside0 = triangle_inside(ret0,vertices,n);
	int inside1 = triangle_inside(ret1,vertices,n);
	closest_line_edges(p0,p1,inside0,inside1,3,[&](int i,int end) -> const vec3& {
		return *vertices[(i + end) % 3];
	},ret0,ret1);
}

void getClosestLineOnQuad(const vec3 &p0,const vec3 &p1,const vec3 **vertices,const vec4 **planes,const vec4 &plane,vec3 &ret0,vec3 &ret1) {
	project(p0,p1,plane,ret0,ret1);
	for(int i = 0; i < 4; i++) {
		clip_side(plane_value(*planes[i],ret0),plane_value(*planes[i],ret1),ret0,ret1);
	}
	int inside0 = 1,inside1 = 1;
	for(int i = 0; i < 4; i++) {
		if(!(plane_value(*planes[i],ret0) < 1e-6f)) inside0 = 0;
		if(!(plane_value(*planes[i],ret1) < 1e-6f)) inside1 = 0;
	}
	closest_line_edges(p0,p1,inside0,inside1,4,[&](int i,int end) -> const vec3& {
		return *vertices[(i + end) % 4];
	},ret0,ret1);
}

/******************************************************************************\
*
* Circles
*
\******************************************************************************/

/*
 */
int pointCircleInside(const vec3 &point,const vec3 &center,const vec3 &axis,float radius) {
	vec3 w = point - center;
	vec3 r = w - axis * dot(axis,w);
	return (radius * radius + 1e-6f > length2(r));
}

void getClosestPointOnCircle(const vec3 &point,const vec3 &center,const vec3 &axis,float radius,vec3 &ret) {
	vec3 w = point - center;
	vec3 r = w - axis * dot(axis,w);
	float l2 = length2(r);
	if(l2 < 1e-6f) {
		ret = center;
		return;
	}
	ret = center + r * (radius / sqrtf(l2));
}

/* The stationary points of the squared distance between the segment and the
 * circle are the real roots of a quartic in the segment's parameter.
 */
void getClosestPointsOnLineAndCircle(const vec3 &p0,const vec3 &p1,const vec3 &center,const vec3 &axis,float radius,vec3 &ret_line,vec3 &ret_circle) {
	if(same_point(p0,p1)) {
		ret_line = p0;
		getClosestPointOnCircle(p0,center,axis,radius,ret_circle);
		return;
	}
	vec3 w = p0 - center;
	vec3 d = p1 - p0;
	const vec3 &n = axis;
	float R2 = radius * radius;
	float r = dot(w,d);
	float E = length2(d);
	float wn = dot(w,n);
	float dn = dot(d,n);
	float F = length2(w) - wn * wn;
	float H = E - dn * dn;
	float M = dot(w,d) - dn * wn;
	float c[5];
	c[0] = r * r * F - R2 * M * M;
	c[1] = 2.0f * (r * r * M + r * E * F - M * H * R2);
	c[2] = F * E * E + r * r * H - R2 * H * H + 4.0f * r * E * M;
	c[3] = 2.0f * (M * E * E + r * E * H);
	c[4] = H * E * E;
	float roots[8];
	int num = biSolve(roots,c,5,1e6f);
	float best = 1e8f;
	for(int i = 0; i < num; i++) {
		float t = roots[i];
		t = (t < 0.0f) ? 0.0f : ((t > 1.0f) ? 1.0f : t);
		vec3 x = p0 + d * t;
		vec3 y;
		getClosestPointOnCircle(x,center,axis,radius,y);
		float dist = length2(y - x);
		if(dist < best) {
			best = dist;
			ret_line = x;
			ret_circle = y;
		}
	}
}

void getClosestLineOnCircle(const vec3 &p0,const vec3 &p1,const vec3 &center,const vec4 &plane,float radius,vec3 &ret0,vec3 &ret1) {
	vec3 n = vec3(plane);
	project(p0,p1,plane,ret0,ret1);
	vec3 d = ret1 - ret0;
	float L = length2(d);
	if(L > 1e-6f) {
		vec3 w = ret0 - center;
		float b = dot(w,d);
		float D = b * b + L * (radius * radius - length2(w));
		if(D > 1e-6f) {
			float s = sqrtf(D);
			float ta = -(b + s) / L;
			float tb = (s - b) / L;
			ta = (ta < 0.0f) ? 0.0f : ((ta > 1.0f) ? 1.0f : ta);
			tb = (tb < 0.0f) ? 0.0f : ((tb > 1.0f) ? 1.0f : tb);
			vec3 start = ret0;
			ret1 = start + d * ta;
			ret0 = start + d * tb;
		}
	}
	if(pointCircleInside(ret0,center,n,radius) && pointCircleInside(ret1,center,n,radius)) return;
	// no root leaves the circle's point nearest the first end
	vec3 x = p0,y;
	getClosestPointOnCircle(p0,center,n,radius,y);
	getClosestPointsOnLineAndCircle(p0,p1,center,n,radius,x,y);
	ret0 = y;
	ret1 = y;
}
