/* The kernels mat3 and mat4 share: the orthonormalisation of the first
 * three columns, in its generic and SSE forms.
 *
 * Column 0 keeps its direction, Z = X x Y, Y = Z x X; lengths come from a
 * reciprocal square root refined by one Newton-Raphson step. Parallel or zero
 * columns give non-finite results: there is no guard.
 */

#ifndef __VELMORA_MAT_KERNELS_H__
#define __VELMORA_MAT_KERNELS_H__

#include <math.h>

#include "math/Vec3.h"

namespace mat_kernels {
	
	inline float refined_rsqrt_generic(float length2) {
		float r = 1.0f / sqrtf(length2);
		return 0.5f * r * (3.0f - length2 * r * r);
	}
	
	// columns x and y (four floats each, the fourth kept) to the twelve
	// floats of three orthonormal columns
	inline void orthonormalize_generic(float *ret,const float *cx,const float *cy) {
		float x[4] = { cx[0], cx[1], cx[2], cx[3] };
		float y[4] = { cy[0], cy[1], cy[2], cy[3] };
		float z[4] = { x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0], 0.0f };
		y[0] = z[1] * x[2] - z[2] * x[1];
		y[1] = z[2] * x[0] - z[0] * x[2];
		y[2] = z[0] * x[1] - z[1] * x[0];
		y[3] = 0.0f;
		float rx = refined_rsqrt_generic(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
		float ry = refined_rsqrt_generic(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
		float rz = refined_rsqrt_generic(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
		for(int i = 0; i < 4; i++) {
			ret[i] = x[i] * rx;
			ret[4 + i] = y[i] * ry;
			ret[8 + i] = z[i] * rz;
		}
	}
	
	#ifdef VELMORA_SSE
		inline void orthonormalize_sse(__m128 *ret,__m128 x,__m128 y) {
			__m128 z = cross_sse(x,y);
			y = cross_sse(z,x);
			// the fourth lanes end up in the fourth row of the transpose, which is dropped
			__m128 x2 = _mm_mul_ps(x,x);
			__m128 y2 = _mm_mul_ps(y,y);
			__m128 z2 = _mm_mul_ps(z,z);
			__m128 w2 = _mm_setzero_ps();
			_MM_TRANSPOSE4_PS(x2,y2,z2,w2);
			__m128 l2 = _mm_add_ps(_mm_add_ps(x2,y2),z2);
			__m128 r = _mm_rsqrt_ps(l2);
			r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f),r),_mm_sub_ps(_mm_set1_ps(3.0f),_mm_mul_ps(_mm_mul_ps(l2,r),r)));
			ret[0] = _mm_mul_ps(x,_mm_shuffle_ps(r,r,_MM_SHUFFLE(0,0,0,0)));
			ret[1] = _mm_mul_ps(y,_mm_shuffle_ps(r,r,_MM_SHUFFLE(1,1,1,1)));
			ret[2] = _mm_mul_ps(z,_mm_shuffle_ps(r,r,_MM_SHUFFLE(2,2,2,2)));
		}
	#endif
	
}

#endif /* __VELMORA_MAT_KERNELS_H__ */
