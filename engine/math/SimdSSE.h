/* SimdSSE: the batch kernels on four packed floats.
 *
 * Vector elements are loaded and stored as aligned 16-byte units: elements,
 * results and vector arguments must be 16-byte aligned and strides multiples
 * of 16, and the fourth word of a vec3 element takes part in the arithmetic
 * (it is 0 in every constructed vec3, which makes the results agree with the
 * generic kernel). mul, add and sub need aligned arrays from four elements on;
 * dot and mad check and fall back to unaligned access. normalize has no zero
 * guard: a zero vector becomes NaN. Large outputs are written with streaming
 * stores so that they do not evict the cache.
 */

#ifndef __VELMORA_SIMD_SSE_H__
#define __VELMORA_SIMD_SSE_H__

#include "math/SimdGeneric.h"

class SimdSSE : public SimdGeneric {
	public:
		SimdSSE() { }
		~SimdSSE() override { }
		
		const char *name() const override;
		
		void dot(float &ret,const float *a,const float *b,int num) const override;
		void mul(float *ret,const float *a,float k,int num) const override;
		void mul(float *ret,const float *a,const float *b,int num) const override;
		void mad(float *ret,const float *a,float k,const float *b,int num) const override;
		void add(float *ret,const float *a,const float *b,int num) const override;
		void sub(float *ret,const float *a,const float *b,int num) const override;
		
		void minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num) const override;
		void minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num) const override;
		void minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num) const override;
		void minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num) const override;
		
		void dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const override;
		void dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const override;
		
		void normalizeVec3(void *src,int src_stride,int num) const override;
		void normalizeVec4(void *src,int src_stride,int num) const override;
		
		void mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const override;
		void mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const override;
		void mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const override;
		void projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const override;
		
		void skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const override;
		void skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const override;
		
		// unaligned rows; eight columns per step
		void eliminate(float *ret,const float *row,const float *column,int stride,int num) const override;
};

#endif /* __VELMORA_SIMD_SSE_H__ */
