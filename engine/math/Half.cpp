/* half: conversion to and from single precision.
 */

#include <stdint.h>
#include "math/Half.h"

static inline uint32_t float_bits(float value) {
	uint32_t bits;
	__builtin_memcpy(&bits,&value,4);
	return bits;
}

static inline float bits_float(uint32_t bits) {
	float value;
	__builtin_memcpy(&value,&bits,4);
	return value;
}

/* Magnitudes below the smallest normal half go to the subnormal range with
 * the same half-up rounding, so 2^-25 still reaches the smallest subnormal.
 */
void half::setFloat(float value) {
	uint32_t i = float_bits(value);
	uint32_t s = (i >> 16) & 0x8000;
	int32_t E = (int32_t)((i >> 23) & 0xff);
	uint32_t M = i & 0x007fffff;
	int32_t e = E - 112;
	if(E <= 112) {
		int32_t shift = 1 - e;
		uint32_t m = (shift >= 24) ? 0 : ((M | 0x00800000) >> shift);
		if(m & 0x00001000) m += 0x00002000;
		h = (unsigned short)(s | (m >> 13));
	} else if(E == 255) {
		h = (unsigned short)(s | 0x7c00 | (M >> 13));
		// a NaN whose payload lives only in the low bits keeps being a NaN
		if(M != 0 && (M >> 13) == 0) h |= 0x0200;
	} else {
		if(i & 0x00001000) {
			M += 0x00002000;
			if(M & 0x00800000) {
				M = 0;
				e += 1;
			}
		}
		if(e > 30) h = (unsigned short)(s | 0x7c00);
		else h = (unsigned short)(s | ((uint32_t)e << 10) | (M >> 13));
	}
}

/* Every half has an exact float: subnormal halves become normal floats.
 */
float half::getFloat() const {
	uint32_t s = (uint32_t)(h & 0x8000) << 16;
	uint32_t e = (h >> 10) & 0x1f;
	uint32_t m = h & 0x03ff;
	if(e == 0) {
		if(m == 0) return bits_float(s);
		uint32_t k = 0;
		while((m & 0x0400) == 0) {
			m <<= 1;
			k++;
		}
		m &= 0x03ff;
		return bits_float(s | ((113 - k) << 23) | (m << 13));
	}
	if(e == 31) return bits_float(s | 0x7f800000 | (m << 13));
	return bits_float(s | ((e + 112) << 23) | (m << 13));
}
