/* The batch operations as plain loops, the way a compiler vectorises them for
 * this very machine: this file alone is built with -O3 -march=native (see
 * extra.cmake). It includes no engine header, so that no inline function of
 * the engine is compiled here for a wider instruction set than elsewhere.
 */

#include <cmath>

struct alignas(16) NativeVec { float x, y, z, w; };

void nativeTransform(NativeVec *ret,const float *m,const NativeVec *src,int num) {
	for(int i = 0; i < num; i++) {
		float x = src[i].x,y = src[i].y,z = src[i].z;
		ret[i].x = m[0] * x + m[4] * y + m[8] * z + m[12];
		ret[i].y = m[1] * x + m[5] * y + m[9] * z + m[13];
		ret[i].z = m[2] * x + m[6] * y + m[10] * z + m[14];
		ret[i].w = m[3] * x + m[7] * y + m[11] * z + m[15];
	}
}

void nativeNormalize(NativeVec *src,int num) {
	for(int i = 0; i < num; i++) {
		float s = src[i].x * src[i].x + src[i].y * src[i].y + src[i].z * src[i].z;
		float k = (s < 1e-8f) ? 1e8f : 1.0f / std::sqrt(s);
		src[i].x *= k;
		src[i].y *= k;
		src[i].z *= k;
	}
}

// four bones per vertex: indices into the matrix palette and weights
void nativeSkin(NativeVec *ret,const float *const *matrices,const int *bones,const float *weights,const NativeVec *src,int num) {
	for(int i = 0; i < num; i++) {
		float s[12];
		const float *m = matrices[bones[i * 4]];
		float w = weights[i * 4];
		for(int j = 0; j < 12; j++) s[j] = m[j + (j / 3)] * w;
		for(int b = 1; b < 4; b++) {
			m = matrices[bones[i * 4 + b]];
			w = weights[i * 4 + b];
			for(int j = 0; j < 12; j++) s[j] += m[j + (j / 3)] * w;
		}
		// s holds the three rows of each column and the translation
		float x = src[i].x,y = src[i].y,z = src[i].z;
		ret[i].x = s[0] * x + s[3] * y + s[6] * z + s[9];
		ret[i].y = s[1] * x + s[4] * y + s[7] * z + s[10];
		ret[i].z = s[2] * x + s[5] * y + s[8] * z + s[11];
		ret[i].w = 0.0f;
	}
}

void nativeMinMax(NativeVec &min,NativeVec &max,const NativeVec *src,int num) {
	float lx = 1e8f,ly = 1e8f,lz = 1e8f,hx = -1e8f,hy = -1e8f,hz = -1e8f;
	for(int i = 0; i < num; i++) {
		lx = (src[i].x < lx) ? src[i].x : lx;
		ly = (src[i].y < ly) ? src[i].y : ly;
		lz = (src[i].z < lz) ? src[i].z : lz;
		hx = (src[i].x > hx) ? src[i].x : hx;
		hy = (src[i].y > hy) ? src[i].y : hy;
		hz = (src[i].z > hz) ? src[i].z : hz;
	}
	min = { lx, ly, lz, 0.0f };
	max = { hx, hy, hz, 0.0f };
}
