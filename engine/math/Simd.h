/* Simd: the batch operations on float arrays and strided vector arrays.
 *
 * Every call goes to the current kernel: the built-in generic kernel until the
 * engine picks a packed one at start-up from the processor's features. The
 * kernels agree within float precision; the packed ones need 16-byte aligned
 * vector elements (see SimdSSE.h). Selection and shutdown are not
 * synchronised with batch calls on other threads: the engine makes them only
 * while no worker thread runs.
 */

#ifndef __VELMORA_SIMD_H__
#define __VELMORA_SIMD_H__

#include "math/Mat4.h"

class SimdGeneric;

class Simd {
	public:
		Simd() { }
		
		static void setGeneric();
		static void setSSE();
		static void setSSE3();
		static void setAltiVec();
		static void shutdown();
		
		static void dot(float &ret,const float *a,const float *b,int num);
		static void mul(float *ret,const float *a,float k,int num);
		static void mul(float *ret,const float *a,const float *b,int num);
		static void mad(float *ret,const float *a,float k,const float *b,int num);
		static void add(float *ret,const float *a,const float *b,int num);
		static void sub(float *ret,const float *a,const float *b,int num);
		
		static void minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num);
		static void minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num);
		static void minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num);
		static void minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num);
		
		static void dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num);
		static void dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num);
		
		static void normalizeVec3(void *src,int src_stride,int num);
		static void normalizeVec4(void *src,int src_stride,int num);
		
		static void mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num);
		static void mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num);
		static void mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num);
		static void projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num);
		
		static void skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v);
		static void skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v);
		
		static void eliminate(float *ret,const float *row,const float *column,int stride,int num);
};

#endif /* __VELMORA_SIMD_H__ */
