/* SimdGeneric: the batch kernels in plain scalar code.
 *
 * The root of the kernel family and a complete implementation: the packed
 * kernels derive from it and override what they speed up. Kernels hold no
 * state, so every operation may run on any thread.
 *
 * Strided arrays: a pointer to the first element, the distance in bytes
 * between elements, and a count. A vec3 element is x, y, z and a fourth word
 * that this kernel neither reads nor writes.
 */

#ifndef __VELMORA_SIMD_GENERIC_H__
#define __VELMORA_SIMD_GENERIC_H__

#include "math/Mat4.h"

class SimdGeneric {
	public:
		constexpr SimdGeneric() { }
		virtual ~SimdGeneric() { }
		
		virtual const char *name() const;
		
		// float arrays
		virtual void dot(float &ret,const float *a,const float *b,int num) const;
		virtual void mul(float *ret,const float *a,float k,int num) const;
		virtual void mul(float *ret,const float *a,const float *b,int num) const;
		// ret may be b
		virtual void mad(float *ret,const float *a,float k,const float *b,int num) const;
		virtual void add(float *ret,const float *a,const float *b,int num) const;
		virtual void sub(float *ret,const float *a,const float *b,int num) const;
		
		// bounds start at 1e8 and -1e8 in every component
		virtual void minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num) const;
		virtual void minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num) const;
		virtual void minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num) const;
		virtual void minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num) const;
		
		// one float per element at ret + i * ret_stride
		virtual void dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const;
		virtual void dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const;
		
		// in place; a zero vector stays zero here
		virtual void normalizeVec3(void *src,int src_stride,int num) const;
		virtual void normalizeVec4(void *src,int src_stride,int num) const;
		
		// ret may be src
		virtual void mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const;
		virtual void mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const;
		virtual void mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const;
		virtual void projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const;
		
		// the weighted sum of the matrices applied to v; the first matrix and
		// weight are always read
		virtual void skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const;
		virtual void skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const;
		
		// row-major block update: ret[r * stride + i] -= column[r * stride] * row[i]
		// for i < num and r < 4 (r < num when num is below 4)
		virtual void eliminate(float *ret,const float *row,const float *column,int stride,int num) const;
};

#endif /* __VELMORA_SIMD_GENERIC_H__ */
