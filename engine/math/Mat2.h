/* mat2: 2x2 float matrix, column-major, acting on column vectors.
 *
 * Index 0 is (0,0), 1 is (1,0), 2 is (0,1), 3 is (1,1). Default: identity.
 */

#ifndef __VELMORA_MAT2_H__
#define __VELMORA_MAT2_H__

#include "math/Vec2.h"

/* Holds a 2x2 matrix in four consecutive floats and declares its algebra. The free functions write
   their result into the first argument and return it, and the operators wrap them with a local
   result. dvec2, mat3 and mat4 are only named here, so code that needs their layout has to be
   defined where they are complete. */
struct dvec2;
struct mat3;
struct mat4;

struct mat2 {
	constexpr mat2() : m00(1.0f), m10(0.0f), m01(0.0f), m11(1.0f) { }
	/* Puts v in all four elements, so mat2(2.0f) is not a scale by 2; setScale builds that. */
	explicit constexpr mat2(float v) : m00(v), m10(v), m01(v), m11(v) { }
	explicit mat2(const float *m) { set(m); }
	/* The body is in Mat3.h, after mat3 is complete, and keeps the upper-left 2x2 block. */
	inline explicit mat2(const mat3 &m);
	inline explicit mat2(const mat4 &m);
	
	void set(const mat2 &m) { *this = m; }
	inline void set(const mat3 &m);
	inline void set(const mat4 &m);
	/* Reads four floats column by column: 1, 2, 3, 4 gives the rows (1, 3) and (2, 4). */
	void set(const float *m) { m00 = m[0]; m10 = m[1]; m01 = m[2]; m11 = m[3]; }
	
	float &operator[](int i) { return mat[i]; }
	float operator[](int i) const { return mat[i]; }
	float *get() { return mat; }
	const float *get() const { return mat; }
	
	mat2 operator-() const;
	mat2 &operator*=(float k);
	mat2 &operator*=(const mat2 &m);
	mat2 &operator+=(const mat2 &m);
	mat2 &operator-=(const mat2 &m);
	
	/* Elements of one row lie two floats apart, so row 1 is mat[1] and mat[3]. row must be 0 or 1;
	   it is not checked. */
	void setRow(int row,const vec2 &v) { mat[row] = v.x; mat[row + 2] = v.y; }
	vec2 getRow(int row) const { return vec2(mat[row],mat[row + 2]); }
	void setColumn(int column,const vec2 &v) { mat[column * 2] = v.x; mat[column * 2 + 1] = v.y; }
	vec2 getColumn(int column) const { return vec2(mat[column * 2],mat[column * 2 + 1]); }
	
	void setZero() { m00 = 0.0f; m10 = 0.0f; m01 = 0.0f; m11 = 0.0f; }
	void setIdentity() { m00 = 1.0f; m10 = 0.0f; m01 = 0.0f; m11 = 1.0f; }
	void setRotate(float angle);
	void setScale(const vec2 &v) { m00 = v.x; m10 = 0.0f; m01 = 0.0f; m11 = v.y; }
	
	/* The names are declared in memory order, column after column. Changing that order would break
	   the index arithmetic of the row and column accessors. */
	union {
		struct {
			float m00,m10;
			float m01,m11;
		};
		float mat[4];
	};
};

static_assert(sizeof(mat2) == 16,"mat2 is four floats");

extern const mat2 mat2_zero;
extern const mat2 mat2_one;
extern const mat2 mat2_identity;

/*
 */
int compare(const mat2 &a,const mat2 &b);
int compare(const mat2 &a,const mat2 &b,float epsilon);
/* Equality here means within a fixed tolerance per element, so a == b and b == c do not imply a ==
   c. */
inline int operator==(const mat2 &a,const mat2 &b) { return compare(a,b); }
inline int operator!=(const mat2 &a,const mat2 &b) { return !compare(a,b); }

inline float trace(const mat2 &m) { return m.m00 + m.m11; }
/* Zero means the matrix has no inverse; inverse does not test for it. */
inline float determinant(const mat2 &m) { return m.m00 * m.m11 - m.m01 * m.m10; }

/* ret may be an operand in these functions, except in the product of two matrices, which still
   reads its operands after it starts writing. */
mat2 &mul(mat2 &ret,const mat2 &m,float k);
vec2 &mul(vec2 &ret,const mat2 &m,const vec2 &v);
vec2 &mul(vec2 &ret,const vec2 &v,const mat2 &m);
dvec2 &mul(dvec2 &ret,const mat2 &m,const dvec2 &v);
dvec2 &mul(dvec2 &ret,const dvec2 &v,const mat2 &m);
mat2 &mul(mat2 &ret,const mat2 &a,const mat2 &b);
mat2 &add(mat2 &ret,const mat2 &a,const mat2 &b);
mat2 &sub(mat2 &ret,const mat2 &a,const mat2 &b);
mat2 &transpose(mat2 &ret,const mat2 &m);
mat2 &inverse(mat2 &ret,const mat2 &m);
mat2 &inverse(mat2 &ret,const mat2 &m,float det);

/* The result is a separate local, so assigning it back to an operand, as in a = a * b, works. */
inline mat2 operator*(const mat2 &m,float k) { mat2 ret; return mul(ret,m,k); }
inline vec2 operator*(const mat2 &m,const vec2 &v) { vec2 ret; return mul(ret,m,v); }
inline vec2 operator*(const vec2 &v,const mat2 &m) { vec2 ret; return mul(ret,v,m); }
dvec2 operator*(const mat2 &m,const dvec2 &v);
dvec2 operator*(const dvec2 &v,const mat2 &m);
inline mat2 operator*(const mat2 &a,const mat2 &b) { mat2 ret; return mul(ret,a,b); }
inline mat2 operator+(const mat2 &a,const mat2 &b) { mat2 ret; return add(ret,a,b); }
inline mat2 operator-(const mat2 &a,const mat2 &b) { mat2 ret; return sub(ret,a,b); }
inline mat2 transpose(const mat2 &m) { mat2 ret; return transpose(ret,m); }
inline mat2 inverse(const mat2 &m) { mat2 ret; return inverse(ret,m); }
/* Lets a caller that has already computed and tested the determinant pass it on instead of
   computing it twice. */
inline mat2 inverse(const mat2 &m,float det) { mat2 ret; return inverse(ret,m,det); }

#endif /* __VELMORA_MAT2_H__ */
