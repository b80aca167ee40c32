/* SimdSSE3: four elements per step, summed with horizontal adds.
 *
 * Only these functions are built for SSE3, through a function attribute: the
 * inline functions of the included headers keep the baseline instruction set,
 * so no SSE3 instruction leaks into code that runs on other processors.
 */

#include <pmmintrin.h>

#include "math/SimdSSE3.h"

#define SSE3_TARGET __attribute__((target("sse3")))

#define ELEMENT(TYPE,BASE,STRIDE,I) (*(TYPE*)((BASE) + (size_t)(I) * (STRIDE)))
// as in SimdSSE.cpp: fetched into every cache level
#define PREFETCH(PTR) _mm_prefetch((const char*)(PTR) + 512,_MM_HINT_T0)
#define SHUFFLE(V,X,Y,Z,W) _mm_shuffle_ps((V),(V),_MM_SHUFFLE(W,Z,Y,X))

/* Lane i of the result: (x + y) + (z + w) of vector i.
 */
SSE3_TARGET static inline __m128 sum_lanes_4(__m128 v0,__m128 v1,__m128 v2,__m128 v3) {
	return _mm_hadd_ps(_mm_hadd_ps(v0,v1),_mm_hadd_ps(v2,v3));
}

SSE3_TARGET static inline __m128 rsqrt_refined(__m128 s) {
	__m128 r = _mm_rsqrt_ps(s);
	__m128 srr = _mm_mul_ps(_mm_mul_ps(s,r),r);
	return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f),r),_mm_sub_ps(_mm_set1_ps(3.0f),srr));
}

/*
 */
const char *SimdSSE3::name() const {
	return "SSE3";
}

/******************************************************************************\
*
* Dot products
*
\******************************************************************************/

SSE3_TARGET static void dot_4(void *ret,int ret_stride,const float *v,const void *src,int src_stride,int num) {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	__m128 vv = _mm_load_ps(v);
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		const unsigned char *e = s + (size_t)i * src_stride;
		PREFETCH(e);
		__m128 m0 = _mm_mul_ps(vv,_mm_load_ps((const float*)e));
		__m128 m1 = _mm_mul_ps(vv,_mm_load_ps((const float*)(e + src_stride)));
		__m128 m2 = _mm_mul_ps(vv,_mm_load_ps((const float*)(e + src_stride * 2)));
		__m128 m3 = _mm_mul_ps(vv,_mm_load_ps((const float*)(e + src_stride * 3)));
		__m128 r = sum_lanes_4(m0,m1,m2,m3);
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i + 0),r);
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i + 1),SHUFFLE(r,1,1,1,1));
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i + 2),_mm_movehl_ps(r,r));
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i + 3),SHUFFLE(r,3,3,3,3));
	}
	for(; i < num; i++) {
		__m128 m = _mm_mul_ps(vv,_mm_load_ps(&ELEMENT(const float,s,src_stride,i)));
		__m128 h = _mm_hadd_ps(m,m);
		_mm_store_ss(&ELEMENT(float,d,ret_stride,i),_mm_hadd_ps(h,h));
	}
}

void SimdSSE3::dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const {
	dot_4(ret,ret_stride,v.v,src,src_stride,num);
}

void SimdSSE3::dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const {
	dot_4(ret,ret_stride,v.v,src,src_stride,num);
}

/******************************************************************************\
*
* Normalisation
*
\******************************************************************************/

SSE3_TARGET static void normalize_4(void *src,int src_stride,int num) {
	unsigned char *s = (unsigned char*)src;
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		float *e0 = &ELEMENT(float,s,src_stride,i + 0);
		float *e1 = &ELEMENT(float,s,src_stride,i + 1);
		float *e2 = &ELEMENT(float,s,src_stride,i + 2);
		float *e3 = &ELEMENT(float,s,src_stride,i + 3);
		PREFETCH(e0);
		__m128 v0 = _mm_load_ps(e0),v1 = _mm_load_ps(e1),v2 = _mm_load_ps(e2),v3 = _mm_load_ps(e3);
		__m128 r = rsqrt_refined(sum_lanes_4(_mm_mul_ps(v0,v0),_mm_mul_ps(v1,v1),_mm_mul_ps(v2,v2),_mm_mul_ps(v3,v3)));
		_mm_store_ps(e0,_mm_mul_ps(v0,SHUFFLE(r,0,0,0,0)));
		_mm_store_ps(e1,_mm_mul_ps(v1,SHUFFLE(r,1,1,1,1)));
		_mm_store_ps(e2,_mm_mul_ps(v2,SHUFFLE(r,2,2,2,2)));
		_mm_store_ps(e3,_mm_mul_ps(v3,SHUFFLE(r,3,3,3,3)));
	}
	for(; i < num; i++) {
		float *e = &ELEMENT(float,s,src_stride,i);
		__m128 v = _mm_load_ps(e);
		__m128 h = _mm_hadd_ps(_mm_mul_ps(v,v),_mm_mul_ps(v,v));
		h = _mm_hadd_ps(h,h);
		_mm_store_ps(e,_mm_mul_ps(v,rsqrt_refined(h)));
	}
}

void SimdSSE3::normalizeVec3(void *src,int src_stride,int num) const {
	normalize_4(src,src_stride,num);
}

void SimdSSE3::normalizeVec4(void *src,int src_stride,int num) const {
	normalize_4(src,src_stride,num);
}
