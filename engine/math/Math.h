/* Math: scalar helpers and the conventions of the math library.
 *
 * Single precision, angles in degrees, equality within 1e-6, the large value
 * 1e8 and the reciprocal square root rule that every normalisation goes through.
 */

#ifndef __VELMORA_MATH_H__
#define __VELMORA_MATH_H__

#include <math.h>
#include <stdint.h>
#include <string.h>

// Four-lane kernels are used on every x86-64 build; VELMORA_NO_SSE keeps the
// plain C++ forms only (their twins are always compiled and tested).
#if (defined(__SSE2__) || defined(__x86_64__)) && !defined(VELMORA_NO_SSE)
	#define VELMORA_SSE 1
	#include <emmintrin.h>
#endif

constexpr float MATH_EPSILON = 1e-6f;
constexpr float MATH_INF = 1e8f;
constexpr float MATH_PI = 3.1415927f;
constexpr float MATH_PI2 = 6.2831855f;
constexpr float MATH_PI05 = 1.5707964f;
constexpr float MATH_DEG2RAD = 0.017453292f;
constexpr float MATH_DEG2RAD_HALF = 0.008726646f;
constexpr float MATH_RAD2DEG = 57.29578f;

class Math {
	public:
		Math() { }
		
		// radians
		static void sincosf(float angle,float &s,float &c);
		static void sincosd(double angle,double &s,double &c);
		static void sincosFast(float angle,float &s,float &c);
		
		// 1e8 below 1e-8, so that normalising a zero vector keeps it zero
		static inline float rsqrtf(float x) {
			if(x < 1e-8f) return 1e8f;
			return 1.0f / sqrtf(x);
		}
		
		// the estimate from the bits with one Newton step: about 0.2 % off, no
		// division, and the same bits on every machine (simulations that must
		// replay alike use it); x must not be negative. The bit copies are the
		// compiler's own (a register move): the plain name would mean the
		// out-of-line Math::memcpy below, two real calls in a hot helper
		static inline float fastRsqrtf(float x) {
			uint32_t i;
			__builtin_memcpy(&i,&x,sizeof(i));
			i = 0x5f3759dfu - (i >> 1);
			float y;
			__builtin_memcpy(&y,&i,sizeof(y));
			return y * (1.5f - 0.5f * x * y * y);
		}
		
		// memory blocks; large blocks bypass the cache
		static int memcmp(const void *a,const void *b,unsigned int size);
		static void memset(void *dst,int value,unsigned int size);
		static void memcpy(void *dst,const void *src,unsigned int size);
		
		// plain byte-and-word forms of the two above, used when SSE is off
		static void memset_generic(void *dst,int value,unsigned int size);
		static void memcpy_generic(void *dst,const void *src,unsigned int size);
		
		// projection hook of the graphics interface
		static void setGL();
		static void setPS3();
		static void setD3D9();
		static void setD3D10();
		static void setD3D11();
};

// degrees wrapped into (-180, 180]
float normalizeAngle(float angle);

#endif /* __VELMORA_MATH_H__ */
