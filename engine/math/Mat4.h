/* mat4: 4x4 float matrix, column-major, acting on column vectors.
 *
 * Element (r, c) is at index 4c + r; the translation is in elements 12 to 14.
 * In a * b the transform b applies first. 16-byte aligned: the products with
 * matrices and vectors work on whole columns. Default: identity.
 *
 * Sections: the type; comparison and scalar results; matrix results; products
 * with vectors; composition and decomposition of transforms.
 */

#ifndef __VELMORA_MAT4_H__
#define __VELMORA_MAT4_H__

#include "math/Vec4.h"
#include "math/DVec.h"
#include "math/Mat3.h"
#include "math/Quat.h"

/******************************************************************************\
*
* The type
*
\******************************************************************************/

struct alignas(16) mat4 {
	constexpr mat4() : m00(1.0f), m10(0.0f), m20(0.0f), m30(0.0f),
		m01(0.0f), m11(1.0f), m21(0.0f), m31(0.0f),
		m02(0.0f), m12(0.0f), m22(1.0f), m32(0.0f),
		m03(0.0f), m13(0.0f), m23(0.0f), m33(1.0f) { }
	explicit constexpr mat4(float v) : m00(v), m10(v), m20(v), m30(v),
		m01(v), m11(v), m21(v), m31(v),
		m02(v), m12(v), m22(v), m32(v),
		m03(v), m13(v), m23(v), m33(v) { }
	explicit mat4(const mat2 &m) { set(m); }
	explicit mat4(const mat3 &m) { set(m); }
	mat4(const mat3 &m,const vec3 &v) { set(m,v); }
	explicit mat4(const quat &q) { set(q); }
	mat4(const quat &q,const vec3 &v) { set(q,v); }
	explicit mat4(const float *m) { set(m); }
	
	void set(const mat2 &m);
	void set(const mat3 &m);
	void set(const mat3 &m,const vec3 &v);
	void set(const quat &q);
	void set(const quat &q,const vec3 &v);
	void set(const mat4 &m) { *this = m; }
	void set(const float *m);
	
	float &operator[](int i) { return mat[i]; }
	float operator[](int i) const { return mat[i]; }
	float *get() { return mat; }
	const float *get() const { return mat; }
	
	mat4 operator-() const;
	mat4 &operator*=(float k);
	mat4 &operator*=(const mat4 &m);
	mat4 &operator+=(const mat4 &m);
	mat4 &operator-=(const mat4 &m);
	
	void setZero();
	void setIdentity();
	
	// indices 0 to 3, not validated
	void setRow(int row,const vec4 &v) { mat[row] = v.x; mat[row + 4] = v.y; mat[row + 8] = v.z; mat[row + 12] = v.w; }
	vec4 getRow(int row) const { return vec4(mat[row],mat[row + 4],mat[row + 8],mat[row + 12]); }
	void setRow3(int row,const vec3 &v) { mat[row] = v.x; mat[row + 4] = v.y; mat[row + 8] = v.z; }
	vec3 getRow3(int row) const { return vec3(mat[row],mat[row + 4],mat[row + 8]); }
	void setColumn(int column,const vec4 &v) { float *c = mat + column * 4; c[0] = v.x; c[1] = v.y; c[2] = v.z; c[3] = v.w; }
	vec4 getColumn(int column) const { const float *c = mat + column * 4; return vec4(c[0],c[1],c[2],c[3]); }
	void setColumn3(int column,const vec3 &v) { float *c = mat + column * 4; c[0] = v.x; c[1] = v.y; c[2] = v.z; }
	vec3 getColumn3(int column) const { const float *c = mat + column * 4; return vec3(c[0],c[1],c[2]); }
	void setDiagonal(const vec4 &v) { m00 = v.x; m11 = v.y; m22 = v.z; m33 = v.w; }
	vec4 getDiagonal() const { return vec4(m00,m11,m22,m33); }
	
	// transform builders, each overwriting the whole matrix (Transform.cpp)
	void setTranslate(const vec3 &v);
	void setRotateX(float angle);
	void setRotateY(float angle);
	void setRotateZ(float angle);
	void setRotate(const vec3 &axis,float angle);
	void setScale(const vec3 &v);
	
	union {
		struct {
			float m00,m10,m20,m30;
			float m01,m11,m21,m31;
			float m02,m12,m22,m32;
			float m03,m13,m23,m33;
		};
		float mat[16];
		#ifdef VELMORA_SSE
			__m128 col[4];
		#endif
	};
};

static_assert(sizeof(mat4) == 64 && alignof(mat4) == 16,"mat4 is four aligned columns");

extern const mat4 mat4_zero;
extern const mat4 mat4_one;
extern const mat4 mat4_identity;

inline mat2::mat2(const mat4 &m) : m00(m.m00), m10(m.m10), m01(m.m01), m11(m.m11) { }
inline void mat2::set(const mat4 &m) { m00 = m.m00; m10 = m.m10; m01 = m.m01; m11 = m.m11; }
inline mat3::mat3(const mat4 &m) : m00(m.m00), m10(m.m10), m20(m.m20), m30(0.0f),
	m01(m.m01), m11(m.m11), m21(m.m21), m31(0.0f),
	m02(m.m02), m12(m.m12), m22(m.m22), m32(0.0f) { }
inline void mat3::set(const mat4 &m) {
	m00 = m.m00; m10 = m.m10; m20 = m.m20;
	m01 = m.m01; m11 = m.m11; m21 = m.m21;
	m02 = m.m02; m12 = m.m12; m22 = m.m22;
}
inline quat::quat(const mat4 &m) { set(mat3(m)); }
inline void quat::set(const mat4 &m) { set(mat3(m)); }

/******************************************************************************\
*
* Comparison and scalar results
*
\******************************************************************************/

int compare(const mat4 &a,const mat4 &b);
int compare(const mat4 &a,const mat4 &b,float epsilon);
inline int operator==(const mat4 &a,const mat4 &b) { return compare(a,b); }
inline int operator!=(const mat4 &a,const mat4 &b) { return !compare(a,b); }

inline float trace(const mat4 &m) { return m.m00 + m.m11 + m.m22 + m.m33; }
float determinant(const mat4 &m);
float determinant3(const mat4 &m);

/******************************************************************************\
*
* Matrix results
*
\******************************************************************************/

/* The result must not be an operand, except: add, sub, the scaling, rotation,
 * transpose, inverse and orthonormalize may work in place, and mul(ret, a, b)
 * may have ret = b (never ret = a).
 */
mat4 &add(mat4 &ret,const mat4 &a,const mat4 &b);
mat4 &sub(mat4 &ret,const mat4 &a,const mat4 &b);
mat4 &mul(mat4 &ret,const mat4 &m,float k);
mat4 &mul3(mat4 &ret,const mat4 &a,const mat4 &b);
mat4 &rotation(mat4 &ret,const mat4 &m);
mat4 &transpose(mat4 &ret,const mat4 &m);
mat4 &transpose3(mat4 &ret,const mat4 &m);
mat4 &inverse(mat4 &ret,const mat4 &m);
mat4 &inverse3(mat4 &ret,const mat4 &m);
mat4 &orthonormalize(mat4 &ret,const mat4 &m);

/* Plain twins of the four-lane kernels; the tests check that both agree.
 */
mat4 &add_generic(mat4 &ret,const mat4 &a,const mat4 &b);
mat4 &sub_generic(mat4 &ret,const mat4 &a,const mat4 &b);
mat4 &mul_generic(mat4 &ret,const mat4 &m,float k);
mat4 &transpose_generic(mat4 &ret,const mat4 &m);
mat4 &inverse_generic(mat4 &ret,const mat4 &m);
mat4 &orthonormalize_generic(mat4 &ret,const mat4 &m);
#ifdef VELMORA_SSE
	mat4 &add_sse(mat4 &ret,const mat4 &a,const mat4 &b);
	mat4 &sub_sse(mat4 &ret,const mat4 &a,const mat4 &b);
	mat4 &mul_sse(mat4 &ret,const mat4 &m,float k);
	mat4 &transpose_sse(mat4 &ret,const mat4 &m);
	mat4 &inverse_sse(mat4 &ret,const mat4 &m);
	mat4 &orthonormalize_sse(mat4 &ret,const mat4 &m);
#endif

/* Column j of a * b is the columns of a weighted by column j of b; column j
 * of b is read before column j of ret is written, so ret may be b.
 */
inline mat4 &mul_generic(mat4 &ret,const mat4 &a,const mat4 &b) {
	for(int j = 0; j < 4; j++) {
		float b0 = b.mat[j * 4 + 0];
		float b1 = b.mat[j * 4 + 1];
		float b2 = b.mat[j * 4 + 2];
		float b3 = b.mat[j * 4 + 3];
		for(int i = 0; i < 4; i++) {
			ret.mat[j * 4 + i] = (a.mat[i] * b0 + a.mat[4 + i] * b1) + (a.mat[8 + i] * b2 + a.mat[12 + i] * b3);
		}
	}
	return ret;
}

#ifdef VELMORA_SSE
	inline mat4 &mul_sse(mat4 &ret,const mat4 &a,const mat4 &b) {
		__m128 a0 = a.col[0],a1 = a.col[1],a2 = a.col[2],a3 = a.col[3];
		for(int j = 0; j < 4; j++) {
			__m128 c = b.col[j];
			__m128 r0 = _mm_mul_ps(a0,_mm_shuffle_ps(c,c,_MM_SHUFFLE(0,0,0,0)));
			__m128 r1 = _mm_mul_ps(a1,_mm_shuffle_ps(c,c,_MM_SHUFFLE(1,1,1,1)));
			__m128 r2 = _mm_mul_ps(a2,_mm_shuffle_ps(c,c,_MM_SHUFFLE(2,2,2,2)));
			__m128 r3 = _mm_mul_ps(a3,_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,3,3,3)));
			ret.col[j] = _mm_add_ps(_mm_add_ps(r0,r1),_mm_add_ps(r2,r3));
		}
		return ret;
	}
#endif

inline mat4 &mul(mat4 &ret,const mat4 &a,const mat4 &b) {
	#ifdef VELMORA_SSE
		return mul_sse(ret,a,b);
	#else
		return mul_generic(ret,a,b);
	#endif
}

inline mat4 operator+(const mat4 &a,const mat4 &b) { mat4 ret; return add(ret,a,b); }
inline mat4 operator-(const mat4 &a,const mat4 &b) { mat4 ret; return sub(ret,a,b); }
inline mat4 operator*(const mat4 &m,float k) { mat4 ret; return mul(ret,m,k); }
inline mat4 operator*(const mat4 &a,const mat4 &b) { mat4 ret; return mul(ret,a,b); }
inline mat4 rotation(const mat4 &m) { mat4 ret; return rotation(ret,m); }
inline mat4 transpose(const mat4 &m) { mat4 ret; return transpose(ret,m); }
inline mat4 transpose3(const mat4 &m) { mat4 ret; return transpose3(ret,m); }
inline mat4 inverse(const mat4 &m) { mat4 ret; return inverse(ret,m); }
inline mat4 inverse3(const mat4 &m) { mat4 ret; return inverse3(ret,m); }

// 1 when no entry is NaN or infinite (a singular matrix's inverse has some)
inline int isFinite(const mat4 &m) {
	for(int i = 0; i < 16; i++) {
		if(isfinite(m[i]) == 0) return 0;
	}
	return 1;
}
inline mat4 orthonormalize(const mat4 &m) { mat4 ret; return orthonormalize(ret,m); }

/******************************************************************************\
*
* Products with vectors
*
\******************************************************************************/

/* Matrix first: column vectors. The vec3 forms take (x, y, z, 1) and do not
 * divide by w; their fourth word comes out as M(3,3) + w * (M(3,0) + M(3,1)
 * + M(3,2)) with w the input's fourth word (1 for an affine matrix and a
 * fourth word of 0). The vector may be the result.
 */
inline vec4 &mul_generic(vec4 &ret,const mat4 &m,const vec4 &v) {
	float x = v.x,y = v.y,z = v.z,w = v.w;
	for(int i = 0; i < 4; i++) ret.v[i] = (m.mat[i] * x + m.mat[4 + i] * y) + (m.mat[8 + i] * z + m.mat[12 + i] * w);
	return ret;
}

inline vec3 &mul_generic(vec3 &ret,const mat4 &m,const vec3 &v) {
	float x = v.x,y = v.y,z = v.z,w = v.w;
	for(int i = 0; i < 3; i++) ret.v[i] = m.mat[i] * x + m.mat[4 + i] * y + m.mat[8 + i] * z + m.mat[12 + i];
	ret.v[3] = m.m30 * w + m.m31 * w + m.m32 * w + m.m33;
	return ret;
}

inline vec3 &mul3_generic(vec3 &ret,const mat4 &m,const vec3 &v) {
	float x = v.x,y = v.y,z = v.z,w = v.w;
	for(int i = 0; i < 3; i++) ret.v[i] = m.mat[i] * x + m.mat[4 + i] * y + m.mat[8 + i] * z;
	ret.v[3] = m.m30 * w + m.m31 * w + m.m32 * w;
	return ret;
}

inline vec4 &mul3_generic(vec4 &ret,const mat4 &m,const vec4 &v) {
	float x = v.x,y = v.y,z = v.z,w = v.w;
	for(int i = 0; i < 3; i++) ret.v[i] = m.mat[i] * x + m.mat[4 + i] * y + m.mat[8 + i] * z;
	ret.v[3] = w;
	return ret;
}

#ifdef VELMORA_SSE
	inline vec4 &mul_sse(vec4 &ret,const mat4 &m,const vec4 &v) {
		// summed as two pairs: a shorter chain of additions
		__m128 c = v.vec;
		__m128 r0 = _mm_mul_ps(m.col[0],_mm_shuffle_ps(c,c,_MM_SHUFFLE(0,0,0,0)));
		__m128 r1 = _mm_mul_ps(m.col[1],_mm_shuffle_ps(c,c,_MM_SHUFFLE(1,1,1,1)));
		__m128 r2 = _mm_mul_ps(m.col[2],_mm_shuffle_ps(c,c,_MM_SHUFFLE(2,2,2,2)));
		__m128 r3 = _mm_mul_ps(m.col[3],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,3,3,3)));
		ret.vec = _mm_add_ps(_mm_add_ps(r0,r1),_mm_add_ps(r2,r3));
		return ret;
	}
	
	// each column is weighted by (k, k, k, w): the fourth lane gathers the row 3 terms
	inline vec3 &mul_sse(vec3 &ret,const mat4 &m,const vec3 &v) {
		__m128 c = v.vec;
		__m128 r = _mm_mul_ps(m.col[0],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,0,0,0)));
		r = _mm_add_ps(r,_mm_mul_ps(m.col[1],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,1,1,1))));
		r = _mm_add_ps(r,_mm_mul_ps(m.col[2],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,2,2,2))));
		ret.vec = _mm_add_ps(r,m.col[3]);
		return ret;
	}
	
	inline vec3 &mul3_sse(vec3 &ret,const mat4 &m,const vec3 &v) {
		__m128 c = v.vec;
		__m128 r = _mm_mul_ps(m.col[0],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,0,0,0)));
		r = _mm_add_ps(r,_mm_mul_ps(m.col[1],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,1,1,1))));
		ret.vec = _mm_add_ps(r,_mm_mul_ps(m.col[2],_mm_shuffle_ps(c,c,_MM_SHUFFLE(3,2,2,2))));
		return ret;
	}
	
	inline vec4 &mul3_sse(vec4 &ret,const mat4 &m,const vec4 &v) {
		__m128 c = v.vec;
		__m128 r = _mm_mul_ps(m.col[0],_mm_shuffle_ps(c,c,_MM_SHUFFLE(0,0,0,0)));
		r = _mm_add_ps(r,_mm_mul_ps(m.col[1],_mm_shuffle_ps(c,c,_MM_SHUFFLE(1,1,1,1))));
		r = _mm_add_ps(r,_mm_mul_ps(m.col[2],_mm_shuffle_ps(c,c,_MM_SHUFFLE(2,2,2,2))));
		// (r.x, r.y, r.z, v.w)
		__m128 t = _mm_unpackhi_ps(r,c);
		ret.vec = _mm_shuffle_ps(r,t,_MM_SHUFFLE(3,0,1,0));
		return ret;
	}
#endif

inline vec4 &mul(vec4 &ret,const mat4 &m,const vec4 &v) {
	#ifdef VELMORA_SSE
		return mul_sse(ret,m,v);
	#else
		return mul_generic(ret,m,v);
	#endif
}

inline vec3 &mul(vec3 &ret,const mat4 &m,const vec3 &v) {
	#ifdef VELMORA_SSE
		return mul_sse(ret,m,v);
	#else
		return mul_generic(ret,m,v);
	#endif
}

inline vec3 &mul3(vec3 &ret,const mat4 &m,const vec3 &v) {
	#ifdef VELMORA_SSE
		return mul3_sse(ret,m,v);
	#else
		return mul3_generic(ret,m,v);
	#endif
}

inline vec4 &mul3(vec4 &ret,const mat4 &m,const vec4 &v) {
	#ifdef VELMORA_SSE
		return mul3_sse(ret,m,v);
	#else
		return mul3_generic(ret,m,v);
	#endif
}

/* Vector first: row vectors, the product with the transpose. The vec3 form
 * leaves the fourth word of ret as it is, the vec4 mul3 form leaves ret.w.
 */
inline vec4 &mul(vec4 &ret,const vec4 &v,const mat4 &m) {
	float x = v.x,y = v.y,z = v.z,w = v.w;
	for(int j = 0; j < 4; j++) ret.v[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2] + w * m.mat[j * 4 + 3];
	return ret;
}

inline vec3 &mul(vec3 &ret,const vec3 &v,const mat4 &m) {
	float x = v.x,y = v.y,z = v.z;
	for(int j = 0; j < 3; j++) ret.v[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2] + m.mat[j * 4 + 3];
	return ret;
}

inline vec3 &mul3(vec3 &ret,const vec3 &v,const mat4 &m) {
	float x = v.x,y = v.y,z = v.z;
	for(int j = 0; j < 3; j++) ret.v[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2];
	return ret;
}

inline vec4 &mul3(vec4 &ret,const vec4 &v,const mat4 &m) {
	float x = v.x,y = v.y,z = v.z;
	for(int j = 0; j < 3; j++) ret.v[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2];
	return ret;
}

/* Double precision: the float elements are read into doubles.
 */
dvec3 &mul(dvec3 &ret,const mat4 &m,const dvec3 &v);
dvec3 &mul(dvec3 &ret,const dvec3 &v,const mat4 &m);
dvec4 &mul(dvec4 &ret,const mat4 &m,const dvec4 &v);
dvec4 &mul(dvec4 &ret,const dvec4 &v,const mat4 &m);
dvec3 &mul3(dvec3 &ret,const mat4 &m,const dvec3 &v);
dvec3 &mul3(dvec3 &ret,const dvec3 &v,const mat4 &m);
dvec4 &mul3(dvec4 &ret,const mat4 &m,const dvec4 &v);
dvec4 &mul3(dvec4 &ret,const dvec4 &v,const mat4 &m);

inline vec4 operator*(const mat4 &m,const vec4 &v) { vec4 ret; return mul(ret,m,v); }
inline vec3 operator*(const mat4 &m,const vec3 &v) { vec3 ret; return mul(ret,m,v); }
inline vec4 operator*(const vec4 &v,const mat4 &m) { vec4 ret; return mul(ret,v,m); }
inline vec3 operator*(const vec3 &v,const mat4 &m) { vec3 ret; return mul(ret,v,m); }
inline dvec3 operator*(const mat4 &m,const dvec3 &v) { dvec3 ret; return mul(ret,m,v); }
inline dvec3 operator*(const dvec3 &v,const mat4 &m) { dvec3 ret; return mul(ret,v,m); }
inline dvec4 operator*(const mat4 &m,const dvec4 &v) { dvec4 ret; return mul(ret,m,v); }
inline dvec4 operator*(const dvec4 &v,const mat4 &m) { dvec4 ret; return mul(ret,v,m); }

/******************************************************************************\
*
* Composition and decomposition of transforms
*
\******************************************************************************/

// position in xyz, uniform scale in w
mat4 &composeTransform(mat4 &ret,const vec4 &position,const quat &rotation);
mat4 &composeTransform(mat4 &ret,const vec3 &position,const quat &rotation,const vec3 &scale);
// dual quaternion: rotation part and dual part
mat4 &composeTransform(mat4 &ret,const quat &rotation,const quat &dual);

void decomposeTransform(const mat4 &m,vec3 &position,quat &rotation,vec3 &scale);
void decomposeTransform(const mat4 &m,vec4 &position,quat &rotation);
void decomposeTransform(const mat4 &m,quat &rotation,quat &dual);

#endif /* __VELMORA_MAT4_H__ */
