/* BoundBox: growth, transforms, corners and the intersection tests.
 *
 * Sections: construction; growth; transforms; corners and planes; tests;
 * shadows; distance.
 */

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Geometry.h"
#include "math/Simd.h"

/* Corner i: bit 0 chooses max.x, bit 1 max.y, bit 2 max.z.
 */
static inline vec3 box_corner(const vec3 &min,const vec3 &max,int i) {
	return vec3((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z);
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

BoundBox::BoundBox() : min(0.0f), max(0.0f) {
	
}

BoundBox::BoundBox(const vec3 &mn,const vec3 &mx) : min(0.0f), max(0.0f) {
	set(mn,mx);
}

BoundBox::BoundBox(const BoundBox &box) : min(0.0f), max(0.0f) {
	set(box);
}

BoundBox::BoundBox(const BoundSphere &sphere) : min(0.0f), max(0.0f) {
	set(sphere);
}

BoundBox::BoundBox(const vec3 *points,int count) : min(0.0f), max(0.0f) {
	set(points,count);
}

/*
 */
void BoundBox::set(const vec3 &mn,const vec3 &mx) {
	min = mn;
	max = mx;
}

void BoundBox::set(const BoundBox &box) {
	min = box.min;
	max = box.max;
}

void BoundBox::set(const BoundSphere &sphere) {
	clear();
	expand(sphere);
}

void BoundBox::set(const vec3 *points,int count) {
	clear();
	expand(points,count);
}

void BoundBox::clear() {
	min = vec3_inf;
	max = vec3(-MATH_INF,-MATH_INF,-MATH_INF);
}

int BoundBox::compare(const BoundBox &box) const {
	return (::compare(min,box.min) && ::compare(max,box.max));
}

/******************************************************************************\
*
* Growth
*
\******************************************************************************/

/* The operand comes first in the four-lane limits: a NaN coordinate keeps
 * the box as it was.
 */
void BoundBox::expand(const vec3 &point) {
	if(isValid() == 0) {
		min = vec3(point.x - 0.0001f,point.y - 0.0001f,point.z - 0.0001f);
		max = vec3(point.x + 0.0001f,point.y + 0.0001f,point.z + 0.0001f);
		return;
	}
	min = ::min(point,min);
	max = ::max(point,max);
}

void BoundBox::expand(const vec3 *points,int count) {
	if(isValid() == 0) {
		Simd::minMaxVec3(min,max,points,sizeof(vec3),count);
		return;
	}
	vec3 lo(0.0f),hi(0.0f);
	Simd::minMaxVec3(lo,hi,points,sizeof(vec3),count);
	min = ::min(lo,min);
	max = ::max(hi,max);
}

void BoundBox::expand(const BoundBox &box) {
	if(box.isValid() == 0) return;
	if(isValid() == 0) {
		set(box);
		return;
	}
	min = ::min(box.min,min);
	max = ::max(box.max,max);
}

void BoundBox::expand(const BoundSphere &sphere) {
	if(sphere.isValid() == 0) return;
	vec3 c = sphere.getCenter();
	float r = sphere.getRadius();
	vec3 lo(c.x - r,c.y - r,c.z - r);
	vec3 hi(c.x + r,c.y + r,c.z + r);
	if(isValid() == 0) {
		min = lo;
		max = hi;
		return;
	}
	min = ::min(lo,min);
	max = ::max(hi,max);
}

/******************************************************************************\
*
* Transforms
*
\******************************************************************************/

/* The center moves with the matrix and the half extent grows by the absolute
 * columns, in all four lanes. An empty box stays as it is: transforming its
 * half extent could turn a box empty only in x into a non-empty one.
 */
void BoundBox::setTransform(const mat4 &m) {
	if(isValid() == 0) return;
	vec4 c,h;
	for(int i = 0; i < 4; i++) {
		c.v[i] = (min.v[i] + max.v[i]) * 0.5f;
		h.v[i] = max.v[i] - c.v[i];
	}
	for(int i = 0; i < 4; i++) {
		float center = m.mat[0 + i] * c.x + m.mat[4 + i] * c.y + m.mat[8 + i] * c.z + m.mat[12 + i];
		float half = h.x * fabsf(m.mat[0 + i]) + h.y * fabsf(m.mat[4 + i]) + h.z * fabsf(m.mat[8 + i]);
		min.v[i] = center - half;
		max.v[i] = center + half;
	}
}

/* The transformed box clipped to the box of the transformed sphere: a tight
 * world box for objects that have both.
 */
void BoundBox::setTransform(const BoundSphere &sphere,const mat4 &m) {
	setTransform(m);
	BoundSphere s(sphere);
	s.setTransform(m);
	clip(s);
}

void BoundBox::clip_generic(const BoundSphere &s) {
	if(s.isValid() == 0) {
		clear();
		return;
	}
	vec3 c = s.getCenter();
	float r = s.getRadius();
	min.x = (min.x >= c.x - r) ? min.x : c.x - r;
	min.y = (min.y >= c.y - r) ? min.y : c.y - r;
	min.z = (min.z >= c.z - r) ? min.z : c.z - r;
	max.x = (max.x <= c.x + r) ? max.x : c.x + r;
	max.y = (max.y <= c.y + r) ? max.y : c.y + r;
	max.z = (max.z <= c.z + r) ? max.z : c.z + r;
}

#ifdef VELMORA_SSE
	/* The same comparisons as the plain form, an unordered lane keeping the
	 * sphere's limit; the fourth lanes keep what they hold.
	 */
	void BoundBox::clip_sse(const BoundSphere &s) {
		if(s.isValid() == 0) {
			clear();
			return;
		}
		__m128 c = s.center.vec;
		__m128 r = _mm_shuffle_ps(c,c,_MM_SHUFFLE(3,3,3,3));
		__m128 lo = _mm_sub_ps(c,r);
		__m128 hi = _mm_add_ps(c,r);
		const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(-1,0,0,0));
		__m128 a = _mm_or_ps(_mm_cmpge_ps(min.vec,lo),keep);
		__m128 b = _mm_or_ps(_mm_cmple_ps(max.vec,hi),keep);
		min.vec = _mm_or_ps(_mm_and_ps(a,min.vec),_mm_andnot_ps(a,lo));
		max.vec = _mm_or_ps(_mm_and_ps(b,max.vec),_mm_andnot_ps(b,hi));
	}
#endif

void BoundBox::clip(const BoundSphere &s) {
	#ifdef VELMORA_SSE
		clip_sse(s);
	#else
		clip_generic(s);
	#endif
}

BoundBox operator*(const mat4 &m,const BoundBox &box) {
	BoundBox ret(box);
	ret.setTransform(m);
	return ret;
}

/******************************************************************************\
*
* Corners and planes
*
\******************************************************************************/

void BoundBox::getPoints(vec3 *points,int count) const {
	for(int i = 0; i < 8; i++) {
		points[i].x = (i & 1) ? max.x : min.x;
		points[i].y = (i & 2) ? max.y : min.y;
		points[i].z = (i & 4) ? max.z : min.z;
	}
}

/* A point is outside a plane when a x + b y + c z + d > 0.
 */
void BoundBox::getPlanes(vec4 *planes,int count) const {
	planes[0] = vec4(1.0f,0.0f,0.0f,-max.x);
	planes[1] = vec4(-1.0f,0.0f,0.0f,min.x);
	planes[2] = vec4(0.0f,1.0f,0.0f,-max.y);
	planes[3] = vec4(0.0f,-1.0f,0.0f,min.y);
	planes[4] = vec4(0.0f,0.0f,1.0f,-max.z);
	planes[5] = vec4(0.0f,0.0f,-1.0f,min.z);
}

/******************************************************************************\
*
* Tests
*
\******************************************************************************/

int BoundBox::insideValid(const vec3 &point) const {
	return (point.x >= min.x && point.y >= min.y && point.z >= min.z &&
		point.x <= max.x && point.y <= max.y && point.z <= max.z);
}

int BoundBox::inside(const vec3 &point) const {
	if(isValid() == 0) return 0;
	return insideValid(point);
}

/* The cube of half-size radius around the point against the box.
 */
int BoundBox::insideValid(const vec3 &point,float radius) const {
	return (point.x + radius >= min.x && point.y + radius >= min.y && point.z + radius >= min.z &&
		point.x - radius <= max.x && point.y - radius <= max.y && point.z - radius <= max.z);
}

int BoundBox::inside(const vec3 &point,float radius) const {
	if(isValid() == 0) return 0;
	return insideValid(point,radius);
}

int BoundBox::inside(const BoundSphere &sphere) const {
	if(isValid() == 0 || sphere.isValid() == 0) return 0;
	return insideValid(sphere.getCenter(),sphere.getRadius());
}

int BoundBox::insideValid(const vec3 &mn,const vec3 &mx) const {
	return (mx.x >= min.x && mx.y >= min.y && mx.z >= min.z &&
		max.x >= mn.x && max.y >= mn.y && max.z >= mn.z);
}

int BoundBox::inside(const vec3 &mn,const vec3 &mx) const {
	if(isValid() == 0) return 0;
	return insideValid(mn,mx);
}

int BoundBox::inside(const BoundBox &box) const {
	if(isValid() == 0 || box.isValid() == 0) return 0;
	return insideValid(box.min,box.max);
}

int BoundBox::insideAll(const BoundBox &box) const {
	if(isValid() == 0 || box.isValid() == 0) return 0;
	return (box.min.x >= min.x && box.min.y >= min.y && box.min.z >= min.z &&
		box.max.x <= max.x && box.max.y <= max.y && box.max.z <= max.z);
}

int BoundBox::insideAll(const BoundSphere &sphere) const {
	if(isValid() == 0 || sphere.isValid() == 0) return 0;
	vec3 c = sphere.getCenter();
	float r = sphere.getRadius();
	return (c.x - r >= min.x && c.y - r >= min.y && c.z - r >= min.z &&
		c.x + r <= max.x && c.y + r <= max.y && c.z + r <= max.z);
}

/* Conservative: each other axis is compared with the largest depth the box
 * reaches along the face axis.
 */
int BoundBox::insideCube(int face,const vec3 &offset) const {
	if(isValid() == 0 || face < 0 || face > 5) return 0;
	float l[3] = { min.x - offset.x, min.y - offset.y, min.z - offset.z };
	float h[3] = { max.x - offset.x, max.y - offset.y, max.z - offset.z };
	int a = face >> 1;
	int b = (a + 1) % 3;
	int c = (a + 2) % 3;
	if((face & 1) == 0) {
		if(h[a] < 0.0f) return 0;
		return (l[b] <= h[a] && h[b] >= -h[a] && l[c] <= h[a] && h[c] >= -h[a]);
	}
	if(l[a] > 0.0f) return 0;
	return (l[b] <= -l[a] && h[b] >= l[a] && l[c] <= -l[a] && h[c] >= l[a]);
}

int BoundBox::rayIntersection(const vec3 &point,const vec3 &direction) const {
	if(isValid() == 0) return 0;
	return rayBoundBoxIntersection(point,direction,min,max);
}

int BoundBox::irayIntersection(const vec3 &point,const vec3 &idirection) const {
	if(isValid() == 0) return 0;
	return irayBoundBoxIntersection(point,idirection,min,max);
}

int BoundBox::getIntersection(const vec3 &start,const vec3 &end) const {
	if(isValid() == 0) return 0;
	return rayBoundBoxIntersection(start,end - start,min,max);
}

/******************************************************************************\
*
* Shadows
*
\******************************************************************************/

/* No geometric test: every non-empty box may cast a shadow onto this one.
 */
int BoundBox::insideShadow(const vec3 &direction,const BoundBox &box) const {
	return box.isValid();
}

/* The pyramid from the light through each lit face of this box, beyond the
 * face. Each edge plane is tested on its own, so the answer is conservative.
 */
int BoundBox::insideShadow(const BoundSphere &light,const vec3 &position,const BoundBox &box) const {
	static const int faces[6][4] = {
		{ 3, 1, 5, 7 },
		{ 0, 2, 6, 4 },
		{ 2, 3, 7, 6 },
		{ 1, 0, 4, 5 },
		{ 4, 6, 7, 5 },
		{ 3, 2, 0, 1 },
	};
	
	if(light.isValid() == 0 || box.isValid() == 0) return 0;
	if(light.inside(*this) == 0) return 0;
	if(inside(position)) return 1;
	
	vec3 corners[8];
	vec3 points[8];
	getPoints(corners,8);
	box.getPoints(points,8);
	
	for(int face = 0; face < 6; face++) {
		int a = face >> 1;
		int positive = ((face & 1) == 0);
		if(positive) {
			if(!(position.v[a] > max.v[a] && box.min.v[a] < max.v[a])) continue;
		} else {
			if(!(position.v[a] < min.v[a] && box.max.v[a] > min.v[a])) continue;
		}
		
		int passed = 1;
		for(int j = 0; j < 4 && passed; j++) {
			const vec3 &c0 = corners[faces[face][j]];
			const vec3 &c1 = corners[faces[face][(j + 1) & 3]];
			double ax = (double)c0.x - position.x,ay = (double)c0.y - position.y,az = (double)c0.z - position.z;
			double bx = (double)c1.x - position.x,by = (double)c1.y - position.y,bz = (double)c1.z - position.z;
			double nx = ay * bz - az * by;
			double ny = az * bx - ax * bz;
			double nz = ax * by - ay * bx;
			double d = -(nx * position.x + ny * position.y + nz * position.z);
			int holds = 0;
			for(int k = 0; k < 8 && holds == 0; k++) {
				const vec3 &p = points[k];
				int beyond = positive ? (p.v[a] < max.v[a]) : (p.v[a] > min.v[a]);
				if(beyond && nx * p.x + ny * p.y + nz * p.z + d > 0.0) holds = 1;
			}
			passed = holds;
		}
		if(passed) return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Distance
*
\******************************************************************************/

/* The smallest corner distance along the unit direction from the point to the
 * center; 0 at the center itself, where the direction is zero.
 */
float BoundBox::distanceValid(const vec3 &point) const {
	double vx = ((double)min.x - point.x + (double)max.x - point.x) * 0.5;
	double vy = ((double)min.y - point.y + (double)max.y - point.y) * 0.5;
	double vz = ((double)min.z - point.z + (double)max.z - point.z) * 0.5;
	double l = vx * vx + vy * vy + vz * vz;
	double k = (l < 1e-8) ? 1e8 : 1.0 / sqrt(l);
	vx *= k;
	vy *= k;
	vz *= k;
	double ret = 0.0;
	for(int i = 0; i < 8; i++) {
		vec3 q = box_corner(min,max,i);
		double d = ((double)q.x - point.x) * vx + ((double)q.y - point.y) * vy + ((double)q.z - point.z) * vz;
		if(i == 0 || d < ret) ret = d;
	}
	return (float)ret;
}

float BoundBox::distance(const vec3 &point) const {
	if(isValid() == 0) return MATH_INF;
	return distanceValid(point);
}
