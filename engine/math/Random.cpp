/* Random: linear congruential generator.
 */

#include <string.h>
#include <time.h>

#include "math/Random.h"

/*
 */
Random::Random() : seed((unsigned int)time(NULL)) {
	
}

Random::Random(unsigned int seed) : seed(seed) {
	
}

/* The range is formed in unsigned arithmetic: a range wider than an int wraps
 * to a negative value and counts as below 2 instead of overflowing.
 */
int Random::getInt(int from,int to) const {
	int range = (int)((unsigned int)to - (unsigned int)from);
	if(range < 2) return from;
	step();
	// states above the largest multiple of the range are drawn again, so
	// every remainder is equally likely
	unsigned int limit = (2147483647u / (unsigned int)range) * (unsigned int)range;
	while(seed > limit) step();
	return (int)((unsigned int)from + seed % (unsigned int)range);
}

/* The low 23 bits become the mantissa of a float in [1, 2).
 */
float Random::getFloat(float from,float to) const {
	unsigned int bits = (step() & 0x7fffffu) | 0x3f800000u;
	float f;
	memcpy(&f,&bits,sizeof(f));
	return from + (to - from) * (f - 1.0f);
}
