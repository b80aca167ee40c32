/* SimdSSE3: the packed kernels with horizontal adds for the per-element sums.
 *
 * Four dot products or squared lengths per step; the results equal those of
 * SimdSSE bit for bit. Built for processors that report SSE3 only: the
 * engine selects it from the processor's features.
 */

#ifndef __VELMORA_SIMD_SSE3_H__
#define __VELMORA_SIMD_SSE3_H__

#include "math/SimdSSE.h"

class SimdSSE3 : public SimdSSE {
	public:
		SimdSSE3() { }
		~SimdSSE3() override { }
		
		const char *name() const override;
		
		void dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const override;
		void dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const override;
		
		void normalizeVec3(void *src,int src_stride,int num) const override;
		void normalizeVec4(void *src,int src_stride,int num) const override;
};

#endif /* __VELMORA_SIMD_SSE3_H__ */
