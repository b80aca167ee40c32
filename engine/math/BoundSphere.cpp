/* BoundSphere: growth, transform and the intersection tests.
 *
 * Sections: construction; growth; transform; tests; distance.
 *
 * Squared distances of the tests are taken in double precision from the
 * float operands, so that borders are decided the same way on every build.
 */

#include <string.h>

#include "math/BoundSphere.h"
#include "math/BoundBox.h"
#include "math/Simd.h"

static inline double distance2(const vec3 &a,float bx,float by,float bz) {
	double x = (double)a.x - bx;
	double y = (double)a.y - by;
	double z = (double)a.z - bz;
	return x * x + y * y + z * z;
}

/* Corner i of a box: bit 0 chooses max.x, bit 1 max.y, bit 2 max.z.
 */
static inline vec3 box_corner(const vec3 &min,const vec3 &max,int i) {
	return vec3((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z);
}

/* A radius that reaches a point at squared distance d: the rounded root may
 * fall short of it, and a bound must hold what it was made from.
 */
static inline float radius_to(double d) {
	float r = (float)sqrt(d);
	if((double)r * r < d) r = nextafterf(r,MATH_INF);
	return r;
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

BoundSphere::BoundSphere() {
	clear();
}

BoundSphere::BoundSphere(const vec3 &c,float r) : center(0.0f) {
	set(c,r);
}

BoundSphere::BoundSphere(const BoundSphere &s) : center(0.0f) {
	set(s);
}

BoundSphere::BoundSphere(const vec3 *points,int count) : center(0.0f) {
	set(points,count);
}

BoundSphere::BoundSphere(const BoundBox &box) : center(0.0f) {
	set(box);
}

/*
 */
void BoundSphere::set(const vec3 &c,float r) {
	set_center(c);
	center.w = r;
}

void BoundSphere::set(const BoundSphere &s) {
	center = s.center;
}

void BoundSphere::set(const vec3 *points,int count) {
	clear();
	expand(points,count);
}

/* What an empty sphere grows to by the box, without the tests that cannot
 * fail: the trees make a sphere of every box they file.
 */
void BoundSphere::set_generic(const BoundBox &box) {
	if(box.isValid() == 0) {
		clear();
		return;
	}
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	vec3 c = (min + max) * 0.5f;
	set_center(c);
	center.w = length(max - c);
}

#ifdef VELMORA_SSE
	void BoundSphere::set_sse(const BoundBox &box) {
		if(box.isValid() == 0) {
			clear();
			return;
		}
		__m128 min = box.getMin().vec;
		__m128 max = box.getMax().vec;
		__m128 c = _mm_mul_ps(_mm_add_ps(min,max),_mm_set1_ps(0.5f));
		__m128 d = _mm_sub_ps(max,c);
		__m128 q = _mm_mul_ps(d,d);
		// x + y, then + z, as the plain length; a sum of squares needs no library root
		__m128 sum = _mm_add_ss(_mm_add_ss(q,_mm_shuffle_ps(q,q,_MM_SHUFFLE(1,1,1,1))),_mm_movehl_ps(q,q));
		center.vec = c;
		center.w = _mm_cvtss_f32(_mm_sqrt_ss(sum));
	}
#endif

void BoundSphere::set(const BoundBox &box) {
	#ifdef VELMORA_SSE
		set_sse(box);
	#else
		set_generic(box);
	#endif
}

void BoundSphere::clear() {
	center.x = 0.0f;
	center.y = 0.0f;
	center.z = 0.0f;
	center.w = -1.0f;
}

int BoundSphere::compare(const BoundSphere &s) const {
	return (fabsf(center.x - s.center.x) < MATH_EPSILON && fabsf(center.y - s.center.y) < MATH_EPSILON &&
		fabsf(center.z - s.center.z) < MATH_EPSILON && fabsf(center.w - s.center.w) < MATH_EPSILON);
}

/******************************************************************************\
*
* Growth
*
\******************************************************************************/

/* The center of the points' bounding box and the distance to the farthest
 * point. Points that all coincide with the center leave the sphere empty.
 */
static void sphere_of_points(vec3 &center,const vec3 *points,int count) {
	vec3 min,max;
	Simd::minMaxVec3(min,max,points,sizeof(vec3),count);
	center.x = (min.x + max.x) * 0.5f;
	center.y = (min.y + max.y) * 0.5f;
	center.z = (min.z + max.z) * 0.5f;
	if(count <= 0) {
		center.w = -1.0f;
		return;
	}
	double m = -1.0;
	for(int i = 0; i < count; i++) {
		double d = distance2(points[i],center.x,center.y,center.z);
		if(d > m) m = d;
	}
	center.w = (m > 0.0) ? radius_to(m) : -1.0f;
}

/* Just enough growth to hold the old sphere and the point: the new sphere
 * touches the far side of the old one.
 */
void BoundSphere::expand(const vec3 &point) {
	float &radius = center.w;
	if(radius <= 0.0f) {
		set_center(point);
		radius = 0.0001f;
		return;
	}
	vec3 d = point - getCenter();
	float g = length(d);
	if(g <= radius) return;
	float h = (g - radius) * 0.5f;
	float k = h / g;
	center.x += d.x * k;
	center.y += d.y * k;
	center.z += d.z * k;
	radius += h;
	// the point lies on the new border: keep it inside whatever the rounding
	float r = radius_to(distance2(point,center.x,center.y,center.z));
	if(radius < r) radius = r;
}

void BoundSphere::expand(const vec3 *points,int count) {
	if(center.w <= 0.0f) {
		sphere_of_points(center,points,count);
		return;
	}
	for(int i = 0; i < count; i++) expand(points[i]);
}

void BoundSphere::expand(const BoundSphere &s) {
	float &radius = center.w;
	float other_radius = s.center.w;
	if(other_radius <= 0.0f) return;
	if(radius <= 0.0f) {
		set(s);
		return;
	}
	vec3 d = s.getCenter() - getCenter();
	float t = length(d);
	if(t <= 1e-6f) {
		if(radius < other_radius) radius = other_radius;
		return;
	}
	if(radius + t < other_radius) {
		set(s);
		return;
	}
	if(other_radius + t <= radius) return;
	vec3 p1 = getCenter() - d * (radius / t);
	vec3 p2 = s.getCenter() + d * (other_radius / t);
	vec3 c = (p1 + p2) * 0.5f;
	set_center(c);
	// both far points lie on the border: the larger rounded-up distance holds them
	double d1 = distance2(p1,c.x,c.y,c.z);
	double d2 = distance2(p2,c.x,c.y,c.z);
	radius = radius_to((d1 > d2) ? d1 : d2);
}

void BoundSphere::expand(const BoundBox &box) {
	if(box.isValid() == 0) return;
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	if(center.w <= 0.0f) {
		vec3 c = (min + max) * 0.5f;
		set_center(c);
		center.w = length(max - c);
		return;
	}
	for(int i = 0; i < 8; i++) expand(box_corner(min,max,i));
}

/*
 */
void BoundSphere::expandRadius(const vec3 &point) {
	float &radius = center.w;
	if(radius <= 0.0f) {
		set_center(point);
		radius = 0.0001f;
		return;
	}
	float d = radius_to(distance2(point,center.x,center.y,center.z));
	if(radius < d) radius = d;
}

void BoundSphere::expandRadius(const vec3 *points,int count) {
	if(center.w <= 0.0f) {
		sphere_of_points(center,points,count);
		return;
	}
	for(int i = 0; i < count; i++) expandRadius(points[i]);
}

void BoundSphere::expandRadius(const BoundSphere &s) {
	float &radius = center.w;
	if(s.center.w <= 0.0f) return;
	if(radius <= 0.0f) {
		set(s);
		return;
	}
	float r = s.center.w + (float)sqrt(distance2(s.center,center.x,center.y,center.z));
	if(radius < r) radius = r;
}

void BoundSphere::expandRadius(const BoundBox &box) {
	if(box.isValid() == 0) return;
	if(center.w <= 0.0f) {
		expand(box);
		return;
	}
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	for(int i = 0; i < 8; i++) expandRadius(box_corner(min,max,i));
}

/******************************************************************************\
*
* Transform
*
\******************************************************************************/

/* The square of the largest stretch of the matrix (its largest singular
 * value), bounded from above: the largest column length is that only when the
 * columns are orthogonal, and after a shear it falls short. The largest
 * absolute row sum of M^T M (the columns taken over all four rows) is a bound
 * that is exact for orthogonal columns, so a rotation with any scale of the
 * axes keeps its radius; the trace of M^T M is one too, tighter for some
 * shears.
 */
static double sphere_matrix_stretch2(const mat4 &m) {
	double gram[3][3];
	for(int i = 0; i < 3; i++) {
		const float *a = m.mat + i * 4;
		for(int j = i; j < 3; j++) {
			const float *b = m.mat + j * 4;
			gram[i][j] = gram[j][i] = (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2] + (double)a[3] * b[3];
		}
	}
	double s = 0.0;
	for(int i = 0; i < 3; i++) {
		double sum = fabs(gram[i][0]) + fabs(gram[i][1]) + fabs(gram[i][2]);
		if(s < sum) s = sum;
	}
	double trace = gram[0][0] + gram[1][1] + gram[2][2];
	return (trace < s) ? trace : s;
}

/* An empty sphere stays empty: its radius keeps its sign.
 */
void BoundSphere::setTransform_generic(const mat4 &m) {
	float x = center.x,y = center.y,z = center.z;
	center.x = m.mat[0] * x + m.mat[4] * y + m.mat[8] * z + m.mat[12];
	center.y = m.mat[1] * x + m.mat[5] * y + m.mat[9] * z + m.mat[13];
	center.z = m.mat[2] * x + m.mat[6] * y + m.mat[10] * z + m.mat[14];
	center.w *= (float)sqrt(sphere_matrix_stretch2(m));
}

#ifdef VELMORA_SSE
	/* The same products and sums in the same order as the plain form, two
	 * entries of the Gram matrix at a time: the lanes hold (g00,g11),
	 * (g02,g12) and (g01,g22). Exact IEEE lanes give the same bits.
	 */
	static inline void sphere_gram_row(__m128d &p,__m128d &q,__m128d &r,__m128d a,__m128d c) {
		p = _mm_add_pd(p,_mm_mul_pd(a,a));
		q = _mm_add_pd(q,_mm_mul_pd(a,c));
		r = _mm_add_pd(r,_mm_mul_pd(_mm_move_sd(c,a),_mm_unpackhi_pd(a,c)));
	}
	
	static inline __m128d sphere_matrix_stretch2_sse(const mat4 &m) {
		__m128 lo = _mm_unpacklo_ps(m.col[0],m.col[1]);
		__m128 hi = _mm_unpackhi_ps(m.col[0],m.col[1]);
		__m128 lo2 = _mm_unpacklo_ps(m.col[2],m.col[2]);
		__m128 hi2 = _mm_unpackhi_ps(m.col[2],m.col[2]);
		// row k of columns 0 and 1, and of column 2 in both lanes
		__m128d a0 = _mm_cvtps_pd(lo),a1 = _mm_cvtps_pd(_mm_movehl_ps(lo,lo));
		__m128d a2 = _mm_cvtps_pd(hi),a3 = _mm_cvtps_pd(_mm_movehl_ps(hi,hi));
		__m128d c0 = _mm_cvtps_pd(lo2),c1 = _mm_cvtps_pd(_mm_movehl_ps(lo2,lo2));
		__m128d c2 = _mm_cvtps_pd(hi2),c3 = _mm_cvtps_pd(_mm_movehl_ps(hi2,hi2));
		__m128d p = _mm_mul_pd(a0,a0);
		__m128d q = _mm_mul_pd(a0,c0);
		__m128d r = _mm_mul_pd(_mm_move_sd(c0,a0),_mm_unpackhi_pd(a0,c0));
		sphere_gram_row(p,q,r,a1,c1);
		sphere_gram_row(p,q,r,a2,c2);
		sphere_gram_row(p,q,r,a3,c3);
		const __m128d sign = _mm_set1_pd(-0.0);
		__m128d ap = _mm_andnot_pd(sign,p);
		__m128d aq = _mm_andnot_pd(sign,q);
		__m128d ar = _mm_andnot_pd(sign,r);
		// rows 0 and 1: |g00| + |g01| + |g02| and |g10| + |g11| + |g12|
		__m128d rows = _mm_add_pd(_mm_add_pd(_mm_unpacklo_pd(ap,ar),_mm_shuffle_pd(ar,ap,2)),aq);
		__m128d row2 = _mm_add_sd(_mm_add_sd(aq,_mm_unpackhi_pd(aq,aq)),_mm_unpackhi_pd(ar,ar));
		// the same comparisons as the plain form: an unordered sum is passed over
		__m128d s = _mm_max_sd(rows,_mm_setzero_pd());
		s = _mm_max_sd(_mm_unpackhi_pd(rows,rows),s);
		s = _mm_max_sd(row2,s);
		__m128d trace = _mm_add_sd(_mm_add_sd(p,_mm_unpackhi_pd(p,p)),_mm_unpackhi_pd(r,r));
		return _mm_min_sd(trace,s);
	}
	
	void BoundSphere::setTransform_sse(const mat4 &m) {
		__m128 v = center.vec;
		__m128 x = _mm_shuffle_ps(v,v,_MM_SHUFFLE(0,0,0,0));
		__m128 y = _mm_shuffle_ps(v,v,_MM_SHUFFLE(1,1,1,1));
		__m128 z = _mm_shuffle_ps(v,v,_MM_SHUFFLE(2,2,2,2));
		__m128 c = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m.col[0],x),_mm_mul_ps(m.col[1],y)),_mm_mul_ps(m.col[2],z)),m.col[3]);
		// the stretch is never negative nor NaN: the root needs no library call
		__m128d d = sphere_matrix_stretch2_sse(m);
		__m128 k = _mm_cvtsd_ss(_mm_setzero_ps(),_mm_sqrt_sd(d,d));
		float w = center.w;
		center.vec = c;
		center.w = w * _mm_cvtss_f32(k);
	}
#endif

void BoundSphere::setTransform(const mat4 &m) {
	#ifdef VELMORA_SSE
		setTransform_sse(m);
	#else
		setTransform_generic(m);
	#endif
}

BoundSphere operator*(const mat4 &m,const BoundSphere &s) {
	BoundSphere ret(s);
	ret.setTransform(m);
	return ret;
}

/******************************************************************************\
*
* Tests
*
\******************************************************************************/

int BoundSphere::insideValid(const vec3 &point) const {
	double r = center.w;
	return (distance2(point,center.x,center.y,center.z) <= r * r);
}

int BoundSphere::inside(const vec3 &point) const {
	if(center.w <= 0.0f) return 0;
	return insideValid(point);
}

int BoundSphere::insideValid(const vec3 &point,float radius) const {
	double r = (double)radius + center.w;
	return (r * r >= distance2(point,center.x,center.y,center.z));
}

int BoundSphere::inside(const vec3 &point,float radius) const {
	if(center.w <= 0.0f) return 0;
	return insideValid(point,radius);
}

/* The sphere's own box against the box.
 */
int BoundSphere::insideValid(const vec3 &min,const vec3 &max) const {
	float r = center.w;
	return (center.x + r >= min.x && center.y + r >= min.y && center.z + r >= min.z &&
		center.x - r <= max.x && center.y - r <= max.y && center.z - r <= max.z);
}

int BoundSphere::inside(const vec3 &min,const vec3 &max) const {
	if(center.w <= 0.0f) return 0;
	return insideValid(min,max);
}

int BoundSphere::inside(const BoundBox &box) const {
	if(center.w <= 0.0f || box.isValid() == 0) return 0;
	return insideValid(box.getMin(),box.getMax());
}

int BoundSphere::inside(const BoundSphere &s) const {
	if(center.w <= 0.0f || s.center.w <= 0.0f) return 0;
	return insideValid(s.getCenter(),s.center.w);
}

int BoundSphere::insideAll(const BoundSphere &s) const {
	if(center.w <= 0.0f || s.center.w <= 0.0f) return 0;
	double d = (double)center.w - s.center.w;
	if(d < 0.0) return 0;
	return (d * d >= distance2(s.center,center.x,center.y,center.z));
}

int BoundSphere::insideAll(const BoundBox &box) const {
	if(box.isValid() == 0) return 0;
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	for(int i = 0; i < 8; i++) {
		if(inside(box_corner(min,max,i)) == 0) return 0;
	}
	return 1;
}

/* The closest point of the segment; a zero direction tests the start alone.
 */
int BoundSphere::rayIntersection(const vec3 &point,const vec3 &direction) const {
	if(center.w <= 0.0f) return 0;
	double dx = direction.x,dy = direction.y,dz = direction.z;
	double t = (((double)center.x - point.x) * dx + ((double)center.y - point.y) * dy + ((double)center.z - point.z) * dz) / (dx * dx + dy * dy + dz * dz);
	if(t != t) t = 1.0;
	else if(t < 0.0) t = 0.0;
	else if(t > 1.0) t = 1.0;
	double qx = point.x + dx * t - center.x;
	double qy = point.y + dy * t - center.y;
	double qz = point.z + dz * t - center.z;
	double r = center.w;
	return (qx * qx + qy * qy + qz * qz <= r * r);
}

int BoundSphere::getIntersection(const vec3 &start,const vec3 &end) const {
	return rayIntersection(start,end - start);
}

/* The pyramid of a face around offset, widened by the radius times sqrt(2);
 * a center behind the face plane never passes.
 */
int BoundSphere::insideCube(int face,const vec3 &offset) const {
	if(center.w <= 0.0f || face < 0 || face > 5) return 0;
	float d[3] = { center.x - offset.x, center.y - offset.y, center.z - offset.z };
	float k = center.w * 1.4142135f;
	int a = face >> 1;
	int b = (a + 1) % 3;
	int c = (a + 2) % 3;
	if((face & 1) == 0) {
		if(d[a] < 0.0f) return 0;
		return (fabsf(d[b]) <= d[a] + k && fabsf(d[c]) <= d[a] + k);
	}
	if(d[a] > 0.0f) return 0;
	return (fabsf(d[b]) <= k - d[a] && fabsf(d[c]) <= k - d[a]);
}

/* The shadow of sphere is the cylinder behind it along -direction.
 */
int BoundSphere::insideShadow(const vec3 &direction,const BoundSphere &sphere) const {
	if(sphere.center.w <= 0.0f || center.w <= 0.0f) return 0;
	if(inside(sphere)) return 1;
	double l = (double)center.w + sphere.center.w;
	double k = ((double)center.x - sphere.center.x) * direction.x + ((double)center.y - sphere.center.y) * direction.y + ((double)center.z - sphere.center.z) * direction.z;
	if(k > l) return 0;
	double qx = sphere.center.x + direction.x * k - center.x;
	double qy = sphere.center.y + direction.y * k - center.y;
	double qz = sphere.center.z + direction.z * k - center.z;
	return (qx * qx + qy * qy + qz * qz <= l * l);
}

/* The cone from the light through a disc of this sphere's radius at its near
 * side, widened by the tested sphere's radius.
 */
int BoundSphere::insideShadow(const BoundSphere &light,const vec3 &position,const BoundSphere &sphere) const {
	if(light.center.w <= 0.0f || sphere.center.w <= 0.0f) return 0;
	if(light.inside(*this) == 0) return 0;
	double radius = center.w;
	double dx = (double)center.x - position.x;
	double dy = (double)center.y - position.y;
	double dz = (double)center.z - position.z;
	double v = sqrt(dx * dx + dy * dy + dz * dz);
	if(v < radius + 1e-6) return 1;
	double ux = dx / v,uy = dy / v,uz = dz / v;
	double s = ((double)sphere.center.x - position.x) * ux + ((double)sphere.center.y - position.y) * uy + ((double)sphere.center.z - position.z) * uz;
	if(s < v - radius - sphere.center.w) return 0;
	double qx = position.x + ux * s - sphere.center.x;
	double qy = position.y + uy * s - sphere.center.y;
	double qz = position.z + uz * s - sphere.center.z;
	double r = sphere.center.w + s * radius / (v - radius);
	return (qx * qx + qy * qy + qz * qz < r * r);
}

/******************************************************************************\
*
* Distance
*
\******************************************************************************/

/* The classic bit-level reciprocal square root with one Newton step: every
 * node of a traversal asks for its distance.
 */
float BoundSphere::distanceValid(const vec3 &point) const {
	float x = center.x - point.x;
	float y = center.y - point.y;
	float z = center.z - point.z;
	float q = x * x + y * y + z * z;
	int bits;
	memcpy(&bits,&q,4);
	bits = 0x5F3759DF - (bits >> 1);
	float r;
	memcpy(&r,&bits,4);
	r = r * (1.5f - 0.5f * q * r * r);
	return q * r - center.w;
}

float BoundSphere::distance(const vec3 &point) const {
	if(center.w <= 0.0f) return MATH_INF;
	return distanceValid(point);
}
