/* Noise: lattice gradient noise.
 *
 * Sections: the generator and the tables; plain noise; tileable noise;
 * turbulence.
 */

#include <math.h>
#include <string.h>
#include <time.h>

#include "math/Noise.h"

/******************************************************************************\
*
* Generator and tables
*
\******************************************************************************/

/* A multiplicative step whose product wraps in 32 bits before the modulus.
 * The multiplier is even, so a state of 2^31 collapses to 0 and stays there.
 */
enum {
	NOISE_MULTIPLIER = 2654435770u,
	NOISE_MODULUS = 2147483647u,
};

// just above 2^-30: the largest state maps to just below 1
static inline float noise_scale() {
	unsigned int bits = 0x30800001u;
	float f;
	memcpy(&f,&bits,sizeof(f));
	return f;
}

static const float NOISE_SCALE = noise_scale();

/*
 */
Noise::Noise() {
	setSeed((unsigned int)time(nullptr));
}

Noise::Noise(unsigned int seed) {
	setSeed(seed);
}

/*
 */
unsigned int Noise::next() const {
	seed = (seed * (unsigned int)NOISE_MULTIPLIER) % (unsigned int)NOISE_MODULUS;
	return seed;
}

float Noise::random() const {
	return (float)next() * NOISE_SCALE - 1.0f;
}

/*
 */
void Noise::setSeed(unsigned int s) {
	seed = (s == 0) ? 1 : s;
	for(int k = 0; k < SIZE; k++) {
		permutation[k] = k;
		gradients1[k] = random();
		gradients2[k][0] = random();
		gradients2[k][1] = random();
		gradients3[k][0] = random();
		gradients3[k][1] = random();
		gradients3[k][2] = random();
		float l2 = 1.0f / sqrtf(gradients2[k][0] * gradients2[k][0] + gradients2[k][1] * gradients2[k][1]);
		gradients2[k][0] *= l2;
		gradients2[k][1] *= l2;
		float l3 = 1.0f / sqrtf(gradients3[k][0] * gradients3[k][0] + gradients3[k][1] * gradients3[k][1] + gradients3[k][2] * gradients3[k][2]);
		gradients3[k][0] *= l3;
		gradients3[k][1] *= l3;
		gradients3[k][2] *= l3;
	}
	for(int k = 0; k < SIZE; k++) {
		int j = (int)(next() & 255);
		int t = permutation[k];
		permutation[k] = permutation[j];
		permutation[j] = t;
	}
	for(int k = 0; k < SIZE + 2; k++) {
		permutation[SIZE + k] = permutation[k];
		gradients1[SIZE + k] = gradients1[k];
		gradients2[SIZE + k][0] = gradients2[k][0];
		gradients2[SIZE + k][1] = gradients2[k][1];
		gradients3[SIZE + k][0] = gradients3[k][0];
		gradients3[SIZE + k][1] = gradients3[k][1];
		gradients3[SIZE + k][2] = gradients3[k][2];
	}
}

/******************************************************************************\
*
* Noise
*
\******************************************************************************/

/* The lattice cell and the fraction of a coordinate. A coordinate whose cell
 * does not fit an int (or that is not a number) is an integer as far as a
 * float can tell: it gets a zero fraction and its cell modulo 256, instead of
 * an out-of-range conversion.
 */
static inline void noise_cell(float v,int &i,float &t) {
	float s = v + 4096.0f;
	if(s >= -2147483648.0f && s < 2147483648.0f) {
		i = (int)s;
		t = s - (float)i;
	} else {
		i = isfinite(s) ? (int)fmod((double)s,256.0) : 0;
		t = 0.0f;
	}
}

static inline float noise_fade(float t) {
	return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

static inline float noise_lerp(float a,float b,float k) {
	return a + k * (b - a);
}

/*
 */
float Noise::get1(float x) const {
	int i;
	float t;
	noise_cell(x,i,t);
	float g0 = gradients1[permutation[i & 255]];
	float g1 = gradients1[permutation[(i + 1) & 255]];
	float u = t * g0;
	float v = (t - 1.0f) * g1;
	return noise_lerp(u,v,noise_fade(t));
}

float Noise::get2(float x,float y) const {
	int ix,iy;
	float tx,ty;
	noise_cell(x,ix,tx);
	noise_cell(y,iy,ty);
	int a = permutation[ix & 255];
	int b = permutation[(ix + 1) & 255];
	int y0 = iy & 255;
	int y1 = (iy + 1) & 255;
	const float *g00 = gradients2[permutation[a + y0]];
	const float *g10 = gradients2[permutation[b + y0]];
	const float *g01 = gradients2[permutation[a + y1]];
	const float *g11 = gradients2[permutation[b + y1]];
	float tx1 = tx - 1.0f;
	float ty1 = ty - 1.0f;
	float sx = noise_fade(tx);
	float n0 = noise_lerp(g00[0] * tx + g00[1] * ty,g10[0] * tx1 + g10[1] * ty,sx);
	float n1 = noise_lerp(g01[0] * tx + g01[1] * ty1,g11[0] * tx1 + g11[1] * ty1,sx);
	return noise_lerp(n0,n1,noise_fade(ty));
}

float Noise::get3(float x,float y,float z) const {
	int ix,iy,iz;
	float tx,ty,tz;
	noise_cell(x,ix,tx);
	noise_cell(y,iy,ty);
	noise_cell(z,iz,tz);
	int a = permutation[ix & 255];
	int b = permutation[(ix + 1) & 255];
	int y0 = iy & 255;
	int y1 = (iy + 1) & 255;
	int z0 = iz & 255;
	int z1 = (iz + 1) & 255;
	int h00 = permutation[a + y0];
	int h10 = permutation[b + y0];
	int h01 = permutation[a + y1];
	int h11 = permutation[b + y1];
	float tx1 = tx - 1.0f;
	float ty1 = ty - 1.0f;
	float tz1 = tz - 1.0f;
	auto corner = [&](int h,float ox,float oy,float oz) {
		const float *g = gradients3[h];
		return g[0] * ox + g[1] * oy + g[2] * oz;
	};
	float sx = noise_fade(tx);
	float sy = noise_fade(ty);
	float n00 = noise_lerp(corner(h00 + z0,tx,ty,tz),corner(h10 + z0,tx1,ty,tz),sx);
	float n10 = noise_lerp(corner(h01 + z0,tx,ty1,tz),corner(h11 + z0,tx1,ty1,tz),sx);
	float n01 = noise_lerp(corner(h00 + z1,tx,ty,tz1),corner(h10 + z1,tx1,ty,tz1),sx);
	float n11 = noise_lerp(corner(h01 + z1,tx,ty1,tz1),corner(h11 + z1,tx1,ty1,tz1),sx);
	float n0 = noise_lerp(n00,n10,sy);
	float n1 = noise_lerp(n01,n11,sy);
	return noise_lerp(n0,n1,noise_fade(tz));
}

/******************************************************************************\
*
* Tileable noise
*
\******************************************************************************/

/* v reduced into [0, period). truncf gives the same value as a conversion to
 * int wherever that conversion is defined, and stays defined elsewhere.
 */
static inline float noise_wrap(float v,float period) {
	float w = v - period * truncf(v / period);
	if(w < 0.0f) w += period;
	return w;
}

float Noise::getTileable1(float x,float period) const {
	float w = noise_wrap(x,period);
	return ((period - w) * get1(w) + w * get1(w - period)) / period;
}

float Noise::getTileable2(float x,float y,float width,float height) const {
	float wx = noise_wrap(x,width);
	float wy = noise_wrap(y,height);
	float ax = width - wx;
	float ay = height - wy;
	float sum = ax * ay * get2(wx,wy);
	sum += wx * ay * get2(wx - width,wy);
	sum += ax * wy * get2(wx,wy - height);
	sum += wx * wy * get2(wx - width,wy - height);
	return sum / (width * height);
}

float Noise::getTileable3(float x,float y,float z,float width,float height,float depth) const {
	float wx = noise_wrap(x,width);
	float wy = noise_wrap(y,height);
	float wz = noise_wrap(z,depth);
	float ax = width - wx;
	float ay = height - wy;
	float az = depth - wz;
	float bx = wx - width;
	float by = wy - height;
	float bz = wz - depth;
	float sum = ax * ay * az * get3(wx,wy,wz);
	sum += wx * ay * az * get3(bx,wy,wz);
	sum += ax * wy * az * get3(wx,by,wz);
	sum += wx * wy * az * get3(bx,by,wz);
	sum += ax * ay * wz * get3(wx,wy,bz);
	sum += wx * ay * wz * get3(bx,wy,bz);
	sum += ax * wy * wz * get3(wx,by,bz);
	sum += wx * wy * wz * get3(bx,by,bz);
	return sum / (width * height * depth);
}

/******************************************************************************\
*
* Turbulence
*
\******************************************************************************/

/* An infinite frequency never halves below 1: it gives no octaves, like a
 * frequency below 1. A finite float halves below 1 within 128 steps.
 */
static inline float noise_start(float frequency) {
	return isfinite(frequency) ? frequency : 0.0f;
}

float Noise::getTurbulence1(float x,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += get1(x * f) / f;
	}
	return sum;
}

float Noise::getTurbulence2(float x,float y,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += get2(x * f,y * f) / f;
	}
	return sum;
}

float Noise::getTurbulence3(float x,float y,float z,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += get3(x * f,y * f,z * f) / f;
	}
	return sum;
}

float Noise::getTileableTurbulence1(float x,float period,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += getTileable1(x * f,period * f) / f;
	}
	return sum;
}

float Noise::getTileableTurbulence2(float x,float y,float width,float height,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += getTileable2(x * f,y * f,width * f,height * f) / f;
	}
	return sum;
}

float Noise::getTileableTurbulence3(float x,float y,float z,float width,float height,float depth,float frequency) const {
	float sum = 0.0f;
	for(float f = noise_start(frequency); f >= 1.0f; f *= 0.5f) {
		sum += getTileable3(x * f,y * f,z * f,width * f,height * f,depth * f) / f;
	}
	return sum;
}
