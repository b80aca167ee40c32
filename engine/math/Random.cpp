/* Random: linear congruential generator.
 */

#include <string.h>
#include <time.h>

#include "math/Random.h"

/*
 */
Random::Random() : seed((unsigned int)time(nullptr)) {
	
}

Random::Random(unsigned int seed) : seed(seed) {
	
}

/* The low 23 bits become the mantissa of a float in [1, 2).
 */
float Random::getFloat(float from,float to) const {
	unsigned int bits = (step() & 0x7fffffu) | 0x3f800000u;
	float f;
	memcpy(&f,&bits,sizeof(f));
	return from + (to - from) * (f - 1.0f);
}
