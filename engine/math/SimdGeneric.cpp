/* SimdGeneric: scalar loops, the reference for the packed kernels.
 *
 * Float arrays go in blocks of four and then singly, as the packed kernels
 * do, so that dot sums in the same order everywhere.
 */

#include "math/SimdGeneric.h"

#define ELEMENT(TYPE,BASE,STRIDE,I) (*(TYPE*)((BASE) + (size_t)(I) * (STRIDE)))

/*
 */
const char *SimdGeneric::name() const {
	return "Generic";
}

/******************************************************************************\
*
* Float arrays
*
\******************************************************************************/

/* Four partial sums, one per position in a block, combined as
 * ((s0 + s1) + s2) + s3 before the remaining products.
 */
void SimdGeneric::dot(float &ret,const float *a,const float *b,int num) const {
	float s0 = 0.0f,s1 = 0.0f,s2 = 0.0f,s3 = 0.0f;
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		s0 += a[i + 0] * b[i + 0];
		s1 += a[i + 1] * b[i + 1];
		s2 += a[i + 2] * b[i + 2];
		s3 += a[i + 3] * b[i + 3];
	}
	float sum = ((s0 + s1) + s2) + s3;
	for(; i < num; i++) sum += a[i] * b[i];
	ret = sum;
}

void SimdGeneric::mul(float *ret,const float *a,float k,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		ret[i + 0] = a[i + 0] * k;
		ret[i + 1] = a[i + 1] * k;
		ret[i + 2] = a[i + 2] * k;
		ret[i + 3] = a[i + 3] * k;
	}
	for(; i < num; i++) ret[i] = a[i] * k;
}

void SimdGeneric::mul(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		ret[i + 0] = a[i + 0] * b[i + 0];
		ret[i + 1] = a[i + 1] * b[i + 1];
		ret[i + 2] = a[i + 2] * b[i + 2];
		ret[i + 3] = a[i + 3] * b[i + 3];
	}
	for(; i < num; i++) ret[i] = a[i] * b[i];
}

void SimdGeneric::mad(float *ret,const float *a,float k,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		ret[i + 0] = a[i + 0] * k + b[i + 0];
		ret[i + 1] = a[i + 1] * k + b[i + 1];
		ret[i + 2] = a[i + 2] * k + b[i + 2];
		ret[i + 3] = a[i + 3] * k + b[i + 3];
	}
	for(; i < num; i++) ret[i] = a[i] * k + b[i];
}

void SimdGeneric::add(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		ret[i + 0] = a[i + 0] + b[i + 0];
		ret[i + 1] = a[i + 1] + b[i + 1];
		ret[i + 2] = a[i + 2] + b[i + 2];
		ret[i + 3] = a[i + 3] + b[i + 3];
	}
	for(; i < num; i++) ret[i] = a[i] + b[i];
}

void SimdGeneric::sub(float *ret,const float *a,const float *b,int num) const {
	int blocks = num & ~3;
	int i = 0;
	for(; i < blocks; i += 4) {
		ret[i + 0] = a[i + 0] - b[i + 0];
		ret[i + 1] = a[i + 1] - b[i + 1];
		ret[i + 2] = a[i + 2] - b[i + 2];
		ret[i + 3] = a[i + 3] - b[i + 3];
	}
	for(; i < num; i++) ret[i] = a[i] - b[i];
}

/******************************************************************************\
*
* Bounds
*
\******************************************************************************/

void SimdGeneric::minMaxVec3(vec3 &min,vec3 &max,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	float min_x = MATH_INF,min_y = MATH_INF,min_z = MATH_INF;
	float max_x = -MATH_INF,max_y = -MATH_INF,max_z = -MATH_INF;
	for(int i = 0; i < num; i++) {
		const float *v = &ELEMENT(const float,s,src_stride,i);
		if(min_x > v[0]) min_x = v[0];
		if(max_x < v[0]) max_x = v[0];
		if(min_y > v[1]) min_y = v[1];
		if(max_y < v[1]) max_y = v[1];
		if(min_z > v[2]) min_z = v[2];
		if(max_z < v[2]) max_z = v[2];
	}
	min.x = min_x; min.y = min_y; min.z = min_z;
	max.x = max_x; max.y = max_y; max.z = max_z;
}

void SimdGeneric::minMaxVec4(vec4 &min,vec4 &max,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	vec4 lo(MATH_INF),hi(-MATH_INF);
	for(int i = 0; i < num; i++) {
		const float *v = &ELEMENT(const float,s,src_stride,i);
		for(int j = 0; j < 4; j++) {
			if(lo.v[j] > v[j]) lo.v[j] = v[j];
			if(hi.v[j] < v[j]) hi.v[j] = v[j];
		}
	}
	min = lo;
	max = hi;
}

void SimdGeneric::minMaxVec3(vec3 &min,vec3 &max,const mat4 &m,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	float lo[3] = { MATH_INF, MATH_INF, MATH_INF };
	float hi[3] = { -MATH_INF, -MATH_INF, -MATH_INF };
	for(int i = 0; i < num; i++) {
		const float *v = &ELEMENT(const float,s,src_stride,i);
		vec3 p;
		mul_generic(p,m,vec3(v[0],v[1],v[2]));
		for(int j = 0; j < 3; j++) {
			if(lo[j] > p.v[j]) lo[j] = p.v[j];
			if(hi[j] < p.v[j]) hi[j] = p.v[j];
		}
	}
	min.x = lo[0]; min.y = lo[1]; min.z = lo[2];
	max.x = hi[0]; max.y = hi[1]; max.z = hi[2];
}

void SimdGeneric::minMaxVec4(vec4 &min,vec4 &max,const mat4 &m,const void *src,int src_stride,int num) const {
	const unsigned char *s = (const unsigned char*)src;
	vec4 lo(MATH_INF),hi(-MATH_INF);
	for(int i = 0; i < num; i++) {
		const float *v = &ELEMENT(const float,s,src_stride,i);
		vec4 p;
		mul_generic(p,m,vec4(v[0],v[1],v[2],v[3]));
		for(int j = 0; j < 4; j++) {
			if(lo.v[j] > p.v[j]) lo.v[j] = p.v[j];
			if(hi.v[j] < p.v[j]) hi.v[j] = p.v[j];
		}
	}
	min = lo;
	max = hi;
}

/******************************************************************************\
*
* Dot products and normalisation
*
\******************************************************************************/

void SimdGeneric::dotVec3Vec3(void *ret,int ret_stride,const vec3 &v,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		ELEMENT(float,d,ret_stride,i) = v.x * e[0] + v.y * e[1] + v.z * e[2];
	}
}

void SimdGeneric::dotVec4Vec4(void *ret,int ret_stride,const vec4 &v,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		ELEMENT(float,d,ret_stride,i) = v.x * e[0] + v.y * e[1] + v.z * e[2] + v.w * e[3];
	}
}

void SimdGeneric::normalizeVec3(void *src,int src_stride,int num) const {
	unsigned char *s = (unsigned char*)src;
	for(int i = 0; i < num; i++) {
		float *e = &ELEMENT(float,s,src_stride,i);
		float k = Math::rsqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
		e[0] *= k;
		e[1] *= k;
		e[2] *= k;
	}
}

void SimdGeneric::normalizeVec4(void *src,int src_stride,int num) const {
	unsigned char *s = (unsigned char*)src;
	for(int i = 0; i < num; i++) {
		float *e = &ELEMENT(float,s,src_stride,i);
		float k = Math::rsqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
		e[0] *= k;
		e[1] *= k;
		e[2] *= k;
		e[3] *= k;
	}
}

/******************************************************************************\
*
* Transforms
*
\******************************************************************************/

/* Each element is read whole before its result is written: ret may be src.
 */
void SimdGeneric::mulMat3Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		vec3 r;
		mul3_generic(r,m,vec3(e[0],e[1],e[2]));
		float *o = &ELEMENT(float,d,ret_stride,i);
		o[0] = r.x; o[1] = r.y; o[2] = r.z; o[3] = r.w;
	}
}

void SimdGeneric::mulMat4Vec3(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		vec3 r;
		mul_generic(r,m,vec3(e[0],e[1],e[2]));
		float *o = &ELEMENT(float,d,ret_stride,i);
		o[0] = r.x; o[1] = r.y; o[2] = r.z; o[3] = r.w;
	}
}

void SimdGeneric::mulMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		vec4 r;
		mul_generic(r,m,vec4(e[0],e[1],e[2],e[3]));
		float *o = &ELEMENT(float,d,ret_stride,i);
		o[0] = r.x; o[1] = r.y; o[2] = r.z; o[3] = r.w;
	}
}

void SimdGeneric::projMat4Vec4(void *ret,int ret_stride,const mat4 &m,const void *src,int src_stride,int num) const {
	unsigned char *d = (unsigned char*)ret;
	const unsigned char *s = (const unsigned char*)src;
	for(int i = 0; i < num; i++) {
		const float *e = &ELEMENT(const float,s,src_stride,i);
		vec4 r;
		mul_generic(r,m,vec4(e[0],e[1],e[2],e[3]));
		float iw = 1.0f / r.w;
		float *o = &ELEMENT(float,d,ret_stride,i);
		o[0] = r.x * iw; o[1] = r.y * iw; o[2] = r.z * iw; o[3] = 1.0f;
	}
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

void SimdGeneric::skinningMat3(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const {
	static const int upper[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };
	float sum[12];
	const mat4 &first = *matrices[0];
	for(int j = 0; j < 9; j++) sum[upper[j]] = first.mat[upper[j]] * weights[0];
	for(int i = 1; i < num; i++) {
		const mat4 &m = *matrices[i];
		float w = weights[i];
		for(int j = 0; j < 9; j++) sum[upper[j]] += m.mat[upper[j]] * w;
	}
	float x = v.x,y = v.y,z = v.z;
	ret.x = sum[0] * x + sum[4] * y + sum[8] * z;
	ret.y = sum[1] * x + sum[5] * y + sum[9] * z;
	ret.z = sum[2] * x + sum[6] * y + sum[10] * z;
}

void SimdGeneric::skinningMat4(vec3 &ret,const mat4 **matrices,const float *weights,int num,const vec3 &v) const {
	static const int upper[12] = { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14 };
	float sum[16];
	const mat4 &first = *matrices[0];
	for(int j = 0; j < 12; j++) sum[upper[j]] = first.mat[upper[j]] * weights[0];
	for(int i = 1; i < num; i++) {
		const mat4 &m = *matrices[i];
		float w = weights[i];
		for(int j = 0; j < 12; j++) sum[upper[j]] += m.mat[upper[j]] * w;
	}
	float x = v.x,y = v.y,z = v.z;
	ret.x = sum[0] * x + sum[4] * y + sum[8] * z + sum[12];
	ret.y = sum[1] * x + sum[5] * y + sum[9] * z + sum[13];
	ret.z = sum[2] * x + sum[6] * y + sum[10] * z + sum[14];
}

/******************************************************************************\
*
* Elimination
*
\******************************************************************************/

void SimdGeneric::eliminate(float *ret,const float *row,const float *column,int stride,int num) const {
	int rows = (num >= 4) ? 4 : num;
	for(int r = 0; r < rows; r++) {
		float k = column[(size_t)r * stride];
		float *d = ret + (size_t)r * stride;
		for(int i = 0; i < num; i++) d[i] -= k * row[i];
	}
}
