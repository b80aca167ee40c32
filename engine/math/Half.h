/* half: IEEE 754 half-precision float in one 16-bit word.
 *
 * Sign in bit 15, exponent with bias 15 in bits 14 to 10, mantissa in bits 9
 * to 0. Conversion rounds half-up on the magnitude and never clamps: values
 * beyond the largest finite half become infinity.
 */

#ifndef __VELMORA_HALF_H__
#define __VELMORA_HALF_H__

struct half {
	constexpr half() : h(0) { }
	explicit half(float value) { setFloat(value); }
	
	// the raw bits, for constants and storage
	static constexpr half fromBits(unsigned short bits) { half ret; ret.h = bits; return ret; }
	
	void setFloat(float value);
	float getFloat() const;
	
	unsigned short h;
};

static_assert(sizeof(half) == 2,"half must be one 16-bit word");

#endif /* __VELMORA_HALF_H__ */
