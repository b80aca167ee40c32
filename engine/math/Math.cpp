/* Math: scalar helpers, memory blocks and angle wrapping.
 */

#include <stdint.h>
#include "math/Math.h"

/*
 */
void Math::sincosf(float angle,float &s,float &c) {
	::sincosf(angle,&s,&c);
}

void Math::sincosd(double angle,double &s,double &c) {
	::sincos(angle,&s,&c);
}

/* Polynomial sine and cosine: the range reduction brings any angle to [0, 2pi),
 * then b = pi - angle is folded into [-pi/2, pi/2] where two short polynomials
 * stay within 2e-3 of the true values.
 */
void Math::sincosFast(float angle,float &s,float &c) {
	if(angle < 0.0f || angle >= MATH_PI2) {
		angle += floorf(angle * 0.15915494f) * -MATH_PI2;
	}
	float b = MATH_PI - angle;
	float sign = -1.0f;
	if(b <= -MATH_PI05 || b >= MATH_PI05) {
		b = (b < 0.0f ? -MATH_PI : MATH_PI) - b;
		sign = 1.0f;
	}
	float d = b * b;
	s = b * (1.0f + d * (d * 0.00761f - 0.16605f));
	c = sign * (1.0f + d * (d * 0.03705f - 0.4967f));
}

/* Whole little-endian words are compared, so the sign of a nonzero result
 * may differ from a byte order comparison; callers only test for zero.
 */
int Math::memcmp(const void *a,const void *b,unsigned int size) {
	const unsigned char *pa = (const unsigned char*)a;
	const unsigned char *pb = (const unsigned char*)b;
	while(size >= 4) {
		uint32_t wa,wb;
		__builtin_memcpy(&wa,pa,4);
		__builtin_memcpy(&wb,pb,4);
		if(wa != wb) return (wa < wb) ? -1 : 1;
		pa += 4;
		pb += 4;
		size -= 4;
	}
	while(size > 0) {
		if(*pa != *pb) return (*pa < *pb) ? -1 : 1;
		pa++;
		pb++;
		size--;
	}
	return 0;
}

/*
 */
static inline void store_word(unsigned char *dst,uint32_t word) {
	__builtin_memcpy(dst,&word,4);
}

static inline void move_word(unsigned char *dst,const unsigned char *src) {
	uint32_t word;
	__builtin_memcpy(&word,src,4);
	__builtin_memcpy(dst,&word,4);
}

void Math::memset_generic(void *dst,int value,unsigned int size) {
	unsigned char *d = (unsigned char*)dst;
	unsigned char byte = (unsigned char)value;
	uint32_t pattern = byte * 0x01010101u;
	while(size >= 16) {
		store_word(d + 0,pattern);
		store_word(d + 4,pattern);
		store_word(d + 8,pattern);
		store_word(d + 12,pattern);
		d += 16;
		size -= 16;
	}
	while(size > 0) {
		*d++ = byte;
		size--;
	}
}

void Math::memcpy_generic(void *dst,const void *src,unsigned int size) {
	unsigned char *d = (unsigned char*)dst;
	const unsigned char *s = (const unsigned char*)src;
	while(size >= 16) {
		move_word(d + 0,s + 0);
		move_word(d + 4,s + 4);
		move_word(d + 8,s + 8);
		move_word(d + 12,s + 12);
		d += 16;
		s += 16;
		size -= 16;
	}
	while(size >= 4) {
		move_word(d,s);
		d += 4;
		s += 4;
		size -= 4;
	}
	while(size > 0) {
		*d++ = *s++;
		size--;
	}
}

/* The bulk of a large block goes through aligned non-temporal stores: vertex
 * and index arrays are written once and read by the driver, not by us.
 */
void Math::memset(void *dst,int value,unsigned int size) {
	#ifdef VELMORA_SSE
		unsigned char *d = (unsigned char*)dst;
		unsigned char byte = (unsigned char)value;
		if(size >= 64) {
			while(((uintptr_t)d & 15) != 0) {
				*d++ = byte;
				size--;
			}
			if(size >= 64) {
				__m128i pattern = _mm_set1_epi8((char)byte);
				for(unsigned int blocks = size >> 6; blocks > 0; blocks--) {
					_mm_stream_si128((__m128i*)(d + 0),pattern);
					_mm_stream_si128((__m128i*)(d + 16),pattern);
					_mm_stream_si128((__m128i*)(d + 32),pattern);
					_mm_stream_si128((__m128i*)(d + 48),pattern);
					d += 64;
				}
				size &= 63;
				// streaming stores are weakly ordered: publish them before returning
				_mm_sfence();
			}
		}
		memset_generic(d,value,size);
	#else
		memset_generic(dst,value,size);
	#endif
}

void Math::memcpy(void *dst,const void *src,unsigned int size) {
	#ifdef VELMORA_SSE
		unsigned char *d = (unsigned char*)dst;
		const unsigned char *s = (const unsigned char*)src;
		if(size >= 64) {
			while(((uintptr_t)d & 15) != 0) {
				*d++ = *s++;
				size--;
			}
			if(size >= 64) {
				unsigned int blocks = size >> 6;
				if(((uintptr_t)s & 15) == 0) {
					for(; blocks > 0; blocks--) {
						__m128i a = _mm_load_si128((const __m128i*)(s + 0));
						__m128i b = _mm_load_si128((const __m128i*)(s + 16));
						__m128i c = _mm_load_si128((const __m128i*)(s + 32));
						__m128i e = _mm_load_si128((const __m128i*)(s + 48));
						_mm_prefetch((const char*)(s + 512),_MM_HINT_NTA);
						_mm_stream_si128((__m128i*)(d + 0),a);
						_mm_stream_si128((__m128i*)(d + 16),b);
						_mm_stream_si128((__m128i*)(d + 32),c);
						_mm_stream_si128((__m128i*)(d + 48),e);
						d += 64;
						s += 64;
					}
				} else {
					for(; blocks > 0; blocks--) {
						__m128i a = _mm_loadu_si128((const __m128i*)(s + 0));
						__m128i b = _mm_loadu_si128((const __m128i*)(s + 16));
						__m128i c = _mm_loadu_si128((const __m128i*)(s + 32));
						__m128i e = _mm_loadu_si128((const __m128i*)(s + 48));
						_mm_prefetch((const char*)(s + 512),_MM_HINT_NTA);
						_mm_stream_si128((__m128i*)(d + 0),a);
						_mm_stream_si128((__m128i*)(d + 16),b);
						_mm_stream_si128((__m128i*)(d + 32),c);
						_mm_stream_si128((__m128i*)(d + 48),e);
						d += 64;
						s += 64;
					}
				}
				size &= 63;
				_mm_sfence();
			}
		}
		memcpy_generic(d,s,size);
	#else
		memcpy_generic(dst,src,size);
	#endif
}

/*
 */
float normalizeAngle(float angle) {
	if(angle < 0.0f || angle >= 360.0f) {
		angle += floorf(angle * 0.0027777778f) * -360.0f;
	}
	if(angle <= 180.0f) return angle;
	return angle - 360.0f;
}
