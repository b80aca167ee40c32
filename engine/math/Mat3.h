/* mat3: 3x3 float matrix, column-major, acting on column vectors.
 *
 * Three columns of four floats, 16-byte aligned: element (r, c) is at index
 * 4c + r and each column reads as a vec3. The fourth word of a column is not
 * an element; constructors set it to 0, setters leave it alone. Default:
 * identity.
 */

#ifndef __VELMORA_MAT3_H__
#define __VELMORA_MAT3_H__

#include "math/Mat2.h"
#include "math/Vec3.h"

struct dvec3;
struct mat4;
struct quat;

struct alignas(16) mat3 {
	constexpr mat3() : m00(1.0f), m10(0.0f), m20(0.0f), m30(0.0f),
		m01(0.0f), m11(1.0f), m21(0.0f), m31(0.0f),
		m02(0.0f), m12(0.0f), m22(1.0f), m32(0.0f) { }
	explicit constexpr mat3(float v) : m00(v), m10(v), m20(v), m30(0.0f),
		m01(v), m11(v), m21(v), m31(0.0f),
		m02(v), m12(v), m22(v), m32(0.0f) { }
	explicit mat3(const mat2 &m);
	explicit mat3(const float *m);
	inline explicit mat3(const mat4 &m);
	inline explicit mat3(const quat &q);
	
	void set(const mat2 &m);
	void set(const mat3 &m) { *this = m; }
	void set(const float *m);
	inline void set(const mat4 &m);
	inline void set(const quat &q);
	inline quat getQuat() const;
	
	float &operator[](int i) { return mat[i]; }
	float operator[](int i) const { return mat[i]; }
	float *get() { return mat; }
	const float *get() const { return mat; }
	
	mat3 operator-() const;
	mat3 &operator*=(float k);
	mat3 &operator*=(const mat3 &m);
	mat3 &operator+=(const mat3 &m);
	mat3 &operator-=(const mat3 &m);
	
	void setRow(int row,const vec3 &v) { mat[row] = v.x; mat[row + 4] = v.y; mat[row + 8] = v.z; }
	vec3 getRow(int row) const { return vec3(mat[row],mat[row + 4],mat[row + 8]); }
	void setColumn(int column,const vec3 &v) { mat[column * 4] = v.x; mat[column * 4 + 1] = v.y; mat[column * 4 + 2] = v.z; }
	vec3 getColumn(int column) const { return vec3(mat[column * 4],mat[column * 4 + 1],mat[column * 4 + 2]); }
	void setDiagonal(const vec3 &v) { m00 = v.x; m11 = v.y; m22 = v.z; }
	vec3 getDiagonal() const { return vec3(m00,m11,m22); }
	
	void setZero();
	void setIdentity();
	void setSkewSymmetric(const vec3 &v);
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
		};
		float mat[12];
		#ifdef VELMORA_SSE
			__m128 col[3];
		#endif
	};
};

static_assert(sizeof(mat3) == 48 && alignof(mat3) == 16,"mat3 is three aligned columns");

extern const mat3 mat3_zero;
extern const mat3 mat3_one;
extern const mat3 mat3_identity;

inline mat2::mat2(const mat3 &m) : m00(m.m00), m10(m.m10), m01(m.m01), m11(m.m11) { }
inline void mat2::set(const mat3 &m) { m00 = m.m00; m10 = m.m10; m01 = m.m01; m11 = m.m11; }

/*
 */
int compare(const mat3 &a,const mat3 &b);
int compare(const mat3 &a,const mat3 &b,float epsilon);
inline int operator==(const mat3 &a,const mat3 &b) { return compare(a,b); }
inline int operator!=(const mat3 &a,const mat3 &b) { return !compare(a,b); }

inline float trace(const mat3 &m) { return m.m00 + m.m11 + m.m22; }
float determinant(const mat3 &m);

/* Out-parameter forms write their first argument and return it; it must not
 * be an operand except in the element-wise forms (mul by a float, add, sub).
 */
mat3 &mul(mat3 &ret,const mat3 &m,float k);
vec3 &mul(vec3 &ret,const mat3 &m,const vec3 &v);
vec3 &mul(vec3 &ret,const vec3 &v,const mat3 &m);
dvec3 &mul(dvec3 &ret,const mat3 &m,const dvec3 &v);
dvec3 &mul(dvec3 &ret,const dvec3 &v,const mat3 &m);
float *mul(float *ret,const mat3 &m,const float *v);
float *mul(float *ret,const float *v,const mat3 &m);
mat3 &mul(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &mul(mat3 &ret,const mat3 &a,const vec3 &v);		// a x skew(v)
mat3 &mul(mat3 &ret,const vec3 &v,const mat3 &a);		// skew(v) x a
mat3 &add(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &sub(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &transpose(mat3 &ret,const mat3 &m);
mat3 &inverse(mat3 &ret,const mat3 &m);
mat3 &inverse(mat3 &ret,const mat3 &m,float det);
mat3 &orthonormalize(mat3 &ret,const mat3 &m);

// eigenvalues on the diagonal of the result, eigenvectors in the columns of v
mat3 jacobi(const mat3 &m,mat3 &v);

// plain twins of the four-lane kernels, compared against them by the tests
mat3 &mul_generic(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &add_generic(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &sub_generic(mat3 &ret,const mat3 &a,const mat3 &b);
mat3 &orthonormalize_generic(mat3 &ret,const mat3 &m);
#ifdef VELMORA_SSE
	mat3 &mul_sse(mat3 &ret,const mat3 &a,const mat3 &b);
	mat3 &add_sse(mat3 &ret,const mat3 &a,const mat3 &b);
	mat3 &sub_sse(mat3 &ret,const mat3 &a,const mat3 &b);
	mat3 &orthonormalize_sse(mat3 &ret,const mat3 &m);
#endif

inline mat3 operator*(const mat3 &m,float k) { mat3 ret; return mul(ret,m,k); }
inline vec3 operator*(const mat3 &m,const vec3 &v) { vec3 ret; return mul(ret,m,v); }
inline vec3 operator*(const vec3 &v,const mat3 &m) { vec3 ret; return mul(ret,v,m); }
dvec3 operator*(const mat3 &m,const dvec3 &v);
dvec3 operator*(const dvec3 &v,const mat3 &m);
inline mat3 operator*(const mat3 &a,const mat3 &b) { mat3 ret; return mul(ret,a,b); }
inline mat3 operator+(const mat3 &a,const mat3 &b) { mat3 ret; return add(ret,a,b); }
inline mat3 operator-(const mat3 &a,const mat3 &b) { mat3 ret; return sub(ret,a,b); }
inline mat3 transpose(const mat3 &m) { mat3 ret; return transpose(ret,m); }
inline mat3 inverse(const mat3 &m) { mat3 ret; return inverse(ret,m); }
inline mat3 inverse(const mat3 &m,float det) { mat3 ret; return inverse(ret,m,det); }
inline mat3 orthonormalize(const mat3 &m) { mat3 ret; return orthonormalize(ret,m); }

/* Builders; angles in degrees.
 */
mat3 rotateX3(float angle);
mat3 rotateY3(float angle);
mat3 rotateZ3(float angle);
mat3 rotate3(const vec3 &axis,float angle);
mat3 rotate3(float x,float y,float z,float angle);
mat3 scale3(const vec3 &v);
mat3 scale3(float x,float y,float z);

#endif /* __VELMORA_MAT3_H__ */
