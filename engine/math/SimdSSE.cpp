/* SimdSSE: four-lane kernels.
 *
 * Sections: float arrays; bounds; dot products and normalisation;
 * transforms; skinning; elimination.
 *
 * The per-element sums add the lanes as (x + y) + (z + w), the order of the
 * horizontal adds of the SSE3 kernel, so that both give the same bits.
 */

#include <stdint.h>
#include <xmmintrin.h>

#include "math/SimdSSE.h"

#define ELEMENT(TYPE,BASE,STRIDE,I) (*(TYPE*)((BASE) + (size_t)(I) * (STRIDE)))

/* The source is fetched 512 bytes ahead of the element being read, into every
 * cache level: a non-temporal fetch skips the outer levels on current
 * processors, and measured two to three times slower than no fetch at all on
 * data that is read again the next frame.
 */
#define PREFETCH(PTR) _mm_prefetch((const char*)(PTR) + 512,_MM_HINT_T0)

#define SHUFFLE(V,X,Y,Z,W) _mm_shuffle_ps((V),(V),_MM_SHUFFLE(W,Z,Y,X))

static inline int is_aligned(const void *ptr) {
	return (((uintptr_t)ptr) & 15) == 0;
}

/* Lane 0 of the result: (x + y) + (z + w).
 */
static inline __m128 sum_lanes(__m128 v) {
	__m128 t = _mm_add_ps(v,SHUFFLE(v,1,0,3,2));
	return _mm_add_ps(t,_mm_movehl_ps(t,t));
}

/* One Newton-Raphson step on the estimate: 0.5 * r * (3 - s * r * r).
 */
static inline __m128 rsqrt_refined(__m128 s) {
	__m128 r = _mm_rsqrt_ps(s);
	__m128 srr = _mm_mul_ps(_mm_mul_ps(s,r),r);
	return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f),r),_mm_sub_ps(_mm_set1_ps(3.0f),srr));
}

/*
 */
const char *SimdSSE::name() const {
	return "SSE";
}

/******************************************************************************\
*
* Float arrays
*
\******************************************************************************/

/* Lane k sums the products at positions k mod 4, as the generic partial sums.
 */
void SimdSSE::dot(float &ret,const float *a,const float *b,int num) const {
	__m128 sum = _mm_setzero_ps();
	int blocks = num & ~3;
	int i = 0;
	if(is_aligned(a) && is_aligned(b)) {
		for(; i < blocks; i += 4) sum = _mm_add_ps(sum,_mm_mul_ps(_mm_load_ps(a + i),_mm_load_ps(b + i)));
	} else {
		for(; i < blocks; i += 4) sum = _mm_add_ps(sum,_mm_mul_ps(_mm_loadu_ps(a + i),_mm_loadu_ps(b + i)));
	}
	float s[4];
	_mm_storeu_ps(s,sum);
	float result = ((s[0] + s[1]) + s[2]) + s[3];
	for(; i < num; i++) result += a[i] * b[i];
	ret = result;
}

void SimdSSE::mul(float *ret,const float *a,float k,int num) const {
	__m128 kk = _mm_set1_ps(k);
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) _mm_stream_ps(ret + i,_mm_mul_ps(_mm_load_ps(a + i),kk));
	for(; i < num; i++) ret[i] = a[i] * k;
	_mm_sfence();
}

void SimdSSE::mul(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) _mm_stream_ps(ret + i,_mm_mul_ps(_mm_load_ps(a + i),_mm_load_ps(b + i)));
	for(; i < num; i++) ret[i] = a[i] * b[i];
	_mm_sfence();
}

void SimdSSE::mad(float *ret,const float *a,float k,const float *b,int num) const {
	__m128 kk = _mm_set1_ps(k);
	int blocks = num & ~3;
	int i = 0;
	if(is_aligned(ret) && is_aligned(a) && is_aligned(b)) {
		for(; i < blocks; i += 4) _mm_stream_ps(ret + i,_mm_add_ps(_mm_mul_ps(_mm_load_ps(a + i),kk),_mm_load_ps(b + i)));
		_mm_sfence();
	} else {
		for(; i < blocks; i += 4) _mm_storeu_ps(ret + i,_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(a + i),kk),_mm_loadu_ps(b + i)));
	}
	for(; i < num; i++) ret[i] = a[i] * k + b[i];
}

void SimdSSE::add(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) _mm_stream_ps(ret + i,_mm_add_ps(_mm_load_ps(a + i),_mm_load_ps(b + i)));
	for(; i < num; i++) ret[i] = a[i] + b[i];
	_mm_sfence();
}

void SimdSSE::sub(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) _mm_stream_ps(ret + i,_mm_sub_ps(_mm_load_ps(a + i),_mm_load_ps(b + i)));
	for(; i < num; i++) ret[i] = a[i] - b[i];
	_mm_sfence();
}

/******************************************************************************\
*
* Bounds
*
\******************************************************************************/

/* The element comes first in min and max: a NaN element keeps the bound, as
 * the generic comparisons do.
 */
static inline void min_max_4(__m128 &lo,__m128 &hi,const unsigned char *s,int src_stride,int num) {
	__m128 lo0 = _mm_set1_ps(MATH_INF),hi0 = _mm_set1_ps(-MATH_INF);
	__m128 lo1 = lo0,hi1 = hi0;
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		const unsigned char *e = s + (size_t)i * src_stride;
		PREFETCH(e);
		__m128 e0 = _mm_load_ps((const float*)e);
		__m128 e1 = _mm_load_ps((const float*)(e + src_stride));
		__m128 e2 = _mm_load_ps((const float*)(e + src_stride * 2));
		__m128 e3 = _mm_load_ps((const float*)(e + src_stride * 3));
		lo0 = _mm_min_ps(e0,lo0); hi0 = _mm_max_ps(e0,hi0);
		lo1 = _mm_min_ps(e1,lo1); hi1 = _mm_max_ps(e1,hi1);
		lo0 = _mm_min_ps(e2,lo0); hi0 = _mm_max_ps(e2,hi0);
		lo1 = _mm_min_ps(e3,lo1); hi1 = _mm_max_ps(e3,hi1);
	}
	for(; i < num; i++) {
		__m128 e = _mm_load_ps(&ELEMENT(const float,s,src_stride,i));
		lo0 = _mm_min_ps(e,lo0);
		hi0 = _mm_max_ps(e,hi0);
	}
	lo = _mm_min_ps(lo1,lo0);
	hi = _mm_max_ps(hi1,hi0);
}

void SimdSSE::minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num) const {
	__m128 lo,hi;
	min_max_4(lo,hi,(const unsigned char*)src,src_stride,num);
	_mm_store_ps(min.v,lo);
	_mm_store_ps(max.v,hi);
}

void SimdSSE::minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num) const {
	__m128 lo,hi;
	min_max_4(lo,hi,(const unsigned char*)src,src_stride,num);
	_mm_store_ps(min.v,lo);
	_mm_store_ps(max.v,hi);
}

void SimdSSE::minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8),c3 = _mm_load_ps(m.mat + 12);
	__m128 lo = _mm_set1_ps(MATH_INF),hi = _mm_set1_ps(-MATH_INF);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		__m128 v = _mm_load_ps(e);
		__m128 r = _mm_mul_ps(c0,SHUFFLE(v,0,0,0,3));
		r = _mm_add_ps(r,_mm_mul_ps(c1,SHUFFLE(v,1,1,1,3)));
		r = _mm_add_ps(r,_mm_mul_ps(c2,SHUFFLE(v,2,2,2,3)));
		r = _mm_add_ps(r,c3);
		lo = _mm_min_ps(r,lo);
		hi = _mm_max_ps(r,hi);
	}
	_mm_store_ps(min.v,lo);
	_mm_store_ps(max.v,hi);
}

void SimdSSE::minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8),c3 = _mm_load_ps(m.mat + 12);
	__m128 lo = _mm_set1_ps(MATH_INF),hi = _mm_set1_ps(-MATH_INF);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		__m128 v = _mm_load_ps(e);
		__m128 r0 = _mm_mul_ps(c0,SHUFFLE(v,0,0,0,0));
		__m128 r1 = _mm_mul_ps(c1,SHUFFLE(v,1,1,1,1));
		__m128 r2 = _mm_mul_ps(c2,SHUFFLE(v,2,2,2,2));
		__m128 r3 = _mm_mul_ps(c3,SHUFFLE(v,3,3,3,3));
		__m128 r = _mm_add_ps(_mm_add_ps(r0,r1),_mm_add_ps(r2,r3));
		lo = _mm_min_ps(r,lo);
		hi = _mm_max_ps(r,hi);
	}
	_mm_store_ps(min.v,lo);
	_mm_store_ps(max.v,hi);
}

/******************************************************************************\
*
* Dot products and normalisation
*
\******************************************************************************/

/* Elements are four floats: the vec3 form is the vec4 form.
 */
static inline void dot_4(void *ret,int ret_stride,const float *v,const void *src,int src_stride,int num) {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 vv = _mm_load_ps(v);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i),sum_lanes(_mm_mul_ps(vv,_mm_load_ps(e))));
	}
}

void SimdSSE::dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const {
	dot_4(ret,ret_stride,v.v,src,src_stride,num);
}

void SimdSSE::dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const {
	dot_4(ret,ret_stride,v.v,src,src_stride,num);
}

static inline void normalize_4(void *src,int src_stride,int num) {
	unsigned char *s = (unsigned char*)src;
	for(int i = 0; i < num; i++) {
		float *e = &ELEMENT(float,s,src_stride,i);
		PREFETCH(e);
		__m128 v = _mm_load_ps(e);
		__m128 l = sum_lanes(_mm_mul_ps(v,v));
		_mm_store_ps(e,_mm_mul_ps(v,rsqrt_refined(SHUFFLE(l,0,0,0,0))));
	}
}

void SimdSSE::normalizeVec3(void *src,int src_stride,int num) const {
	normalize_4(src,src_stride,num);
}

void SimdSSE::normalizeVec4(void *src,int src_stride,int num) const {
	normalize_4(src,src_stride,num);
}

/******************************************************************************\
*
* Transforms
*
\******************************************************************************/

/* The columns stay in registers for the whole batch; each element is loaded
 * before its result is stored, so ret may be src.
 */
void SimdSSE::mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		__m128 v = _mm_load_ps(e);
		__m128 r = _mm_mul_ps(c0,SHUFFLE(v,0,0,0,3));
		r = _mm_add_ps(r,_mm_mul_ps(c1,SHUFFLE(v,1,1,1,3)));
		r = _mm_add_ps(r,_mm_mul_ps(c2,SHUFFLE(v,2,2,2,3)));
		_mm_stream_ps(&ELEMENT(float,d,ret_stride,i),r);
	}
	_mm_sfence();
}

void SimdSSE::mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8),c3 = _mm_load_ps(m.mat + 12);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		__m128 v = _mm_load_ps(e);
		__m128 r = _mm_mul_ps(c0,SHUFFLE(v,0,0,0,3));
		r = _mm_add_ps(r,_mm_mul_ps(c1,SHUFFLE(v,1,1,1,3)));
		r = _mm_add_ps(r,_mm_mul_ps(c2,SHUFFLE(v,2,2,2,3)));
		_mm_stream_ps(&ELEMENT(float,d,ret_stride,i),_mm_add_ps(r,c3));
	}
	_mm_sfence();
}

static inline __m128 mul_4(__m128 c0,__m128 c1,__m128 c2,__m128 c3,__m128 v) {
	__m128 r0 = _mm_mul_ps(c0,SHUFFLE(v,0,0,0,0));
	__m128 r1 = _mm_mul_ps(c1,SHUFFLE(v,1,1,1,1));
	__m128 r2 = _mm_mul_ps(c2,SHUFFLE(v,2,2,2,2));
	__m128 r3 = _mm_mul_ps(c3,SHUFFLE(v,3,3,3,3));
	return _mm_add_ps(_mm_add_ps(r0,r1),_mm_add_ps(r2,r3));
}

void SimdSSE::mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8),c3 = _mm_load_ps(m.mat + 12);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		_mm_stream_ps(&ELEMENT(float,d,ret_stride,i),mul_4(c0,c1,c2,c3,_mm_load_ps(e)));
	}
	_mm_sfence();
}

/* All four lanes divided by w: the written w is w / w.
 */
void SimdSSE::projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 c0 = _mm_load_ps(m.mat + 0),c1 = _mm_load_ps(m.mat + 4),c2 = _mm_load_ps(m.mat + 8),c3 = _mm_load_ps(m.mat + 12);
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		PREFETCH(e);
		__m128 r = mul_4(c0,c1,c2,c3,_mm_load_ps(e));
		_mm_stream_ps(&ELEMENT(float,d,ret_stride,i),_mm_div_ps(r,SHUFFLE(r,3,3,3,3)));
	}
	_mm_sfence();
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

void SimdSSE::skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const {
	__m128 w = _mm_set1_ps(weights[0]);
	const float *m = matrices[0]->mat;
	__m128 c0 = _mm_mul_ps(_mm_load_ps(m + 0),w);
	__m128 c1 = _mm_mul_ps(_mm_load_ps(m + 4),w);
	__m128 c2 = _mm_mul_ps(_mm_load_ps(m + 8),w);
	for(int i = 1; i < num; i++) {
		w = _mm_set1_ps(weights[i]);
		m = matrices[i]->mat;
		c0 = _mm_add_ps(c0,_mm_mul_ps(_mm_load_ps(m + 0),w));
		c1 = _mm_add_ps(c1,_mm_mul_ps(_mm_load_ps(m + 4),w));
		c2 = _mm_add_ps(c2,_mm_mul_ps(_mm_load_ps(m + 8),w));
	}
	__m128 p = _mm_load_ps(v.v);
	__m128 r = _mm_mul_ps(c0,SHUFFLE(p,0,0,0,3));
	r = _mm_add_ps(r,_mm_mul_ps(c1,SHUFFLE(p,1,1,1,3)));
	r = _mm_add_ps(r,_mm_mul_ps(c2,SHUFFLE(p,2,2,2,3)));
	_mm_store_ps(ret.v,r);
}

void SimdSSE::skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const {
	__m128 w = _mm_set1_ps(weights[0]);
	const float *m = matrices[0]->mat;
	__m128 c0 = _mm_mul_ps(_mm_load_ps(m + 0),w);
	__m128 c1 = _mm_mul_ps(_mm_load_ps(m + 4),w);
	__m128 c2 = _mm_mul_ps(_mm_load_ps(m + 8),w);
	__m128 c3 = _mm_mul_ps(_mm_load_ps(m + 12),w);
	for(int i = 1; i < num; i++) {
		w = _mm_set1_ps(weights[i]);
		m = matrices[i]->mat;
		c0 = _mm_add_ps(c0,_mm_mul_ps(_mm_load_ps(m + 0),w));
		c1 = _mm_add_ps(c1,_mm_mul_ps(_mm_load_ps(m + 4),w));
		c2 = _mm_add_ps(c2,_mm_mul_ps(_mm_load_ps(m + 8),w));
		c3 = _mm_add_ps(c3,_mm_mul_ps(_mm_load_ps(m + 12),w));
	}
	__m128 p = _mm_load_ps(v.v);
	__m128 r = _mm_mul_ps(c0,SHUFFLE(p,0,0,0,3));
	r = _mm_add_ps(r,_mm_mul_ps(c1,SHUFFLE(p,1,1,1,3)));
	r = _mm_add_ps(r,_mm_mul_ps(c2,SHUFFLE(p,2,2,2,3)));
	_mm_store_ps(ret.v,_mm_add_ps(r,c3));
}

/******************************************************************************\
*
* Elimination
*
\******************************************************************************/

/* Matrix rows have any alignment. Eight columns of the pivot row are loaded
 * once per step and applied to every row of the block.
 */
void SimdSSE::eliminate(float *ret,const float *row,const float *column,int stride,int num) const {
	int rows = (num >= 4) ? 4 : num;
	__m128 k[4];
	float *d[4];
	for(int r = 0; r < rows; r++) {
		k[r] = _mm_set1_ps(column[(size_t)r * stride]);
		d[r] = ret + (size_t)r * stride;
	}
	int blocks = num & ~7;
	int i = 0;
	for(; i < blocks; i += 8) {
		__m128 r0 = _mm_loadu_ps(row + i);
		__m128 r1 = _mm_loadu_ps(row + i + 4);
		for(int r = 0; r < rows; r++) {
			_mm_storeu_ps(d[r] + i,_mm_sub_ps(_mm_loadu_ps(d[r] + i),_mm_mul_ps(k[r],r0)));
			_mm_storeu_ps(d[r] + i + 4,_mm_sub_ps(_mm_loadu_ps(d[r] + i + 4),_mm_mul_ps(k[r],r1)));
		}
	}
	for(; i < num; i++) {
		float x = row[i];
		for(int r = 0; r < rows; r++) d[r][i] -= column[(size_t)r * stride] * x;
	}
}
