/* The public math types: vectors, quaternions and matrices that a host program
 * exchanges with the engine without the engine's own math types.
 *
 * vec3 holds three floats, vec4 and quat four (x, y, z, w; w the quaternion's
 * scalar part), mat4 sixteen in column-major order: the element of row r and
 * column c at index 4c + r, the translation at 12, 13 and 14. Nothing else is
 * stored, so arrays of them can be handed around as plain floats.
 *
 * Angles are in degrees. The operations convert to the engine's math types and
 * use the engine's operation of the same meaning; the small ones compute here.
 */

#ifndef __VELMORA_API_MATH_LIB_H__
#define __VELMORA_API_MATH_LIB_H__

#include "base/Base.h"

namespace Velmora {

struct mat4;

/*
 */
struct VELMORA_API vec3 {
	vec3() : x(0.0f), y(0.0f), z(0.0f) { }
	vec3(float x,float y,float z) : x(x), y(y), z(z) { }
	explicit vec3(const float *v) : x(v[0]), y(v[1]), z(v[2]) { }
	
	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	
	float x,y,z;
};

/*
 */
struct VELMORA_API vec4 {
	vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) { }
	vec4(float x,float y,float z,float w) : x(x), y(y), z(z), w(w) { }
	vec4(const vec3 &v,float w) : x(v.x), y(v.y), z(v.z), w(w) { }
	explicit vec4(const float *v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) { }
	
	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	
	float x,y,z,w;
};

/* The default is the identity rotation (0, 0, 0, 1); the four-float
 * constructor takes the components themselves, not an axis and an angle.
 */
struct VELMORA_API quat {
	quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) { }
	quat(float x,float y,float z,float w) : x(x), y(y), z(z), w(w) { }
	// the rotation of the matrix's upper 3x3
	explicit quat(const mat4 &m);
	// a rotation about an axis by an angle in degrees
	quat(const vec3 &axis,float angle);
	
	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	
	float x,y,z,w;
};

/* The default is the identity.
 */
struct VELMORA_API mat4 {
	mat4();
	// the sixteen floats in column-major order, or transposed when transpose
	// is non-zero (so a row-major array gives the same matrix)
	explicit mat4(const float *m,int transpose = 0);
	// the rotation of the quaternion, no translation
	explicit mat4(const quat &q);
	
	void set(const float *m,int transpose = 0);
	
	float &operator[](int i) { return mat[i]; }
	float operator[](int i) const { return mat[i]; }
	
	void setIdentity();
	void setTranslate(const vec3 &t);
	void setScale(const vec3 &s);
	void setRotate(const vec3 &axis,float angle);
	
	// this = this x m
	mat4 &operator*=(const mat4 &m);
	
	float mat[16];
};

static_assert(sizeof(vec3) == 12,"vec3 is three floats");
static_assert(sizeof(vec4) == 16,"vec4 is four floats");
static_assert(sizeof(quat) == 16,"quat is four floats");
static_assert(sizeof(mat4) == 64,"mat4 is sixteen floats");

// matrices
VELMORA_API mat4 operator*(const mat4 &m,float k);
// the point v with w = 1; the result's w is dropped
VELMORA_API vec3 operator*(const mat4 &m,const vec3 &v);
VELMORA_API vec4 operator*(const mat4 &m,const vec4 &v);
VELMORA_API mat4 operator+(const mat4 &a,const mat4 &b);
VELMORA_API mat4 operator-(const mat4 &a,const mat4 &b);
// b applies first
VELMORA_API mat4 operator*(const mat4 &a,const mat4 &b);
// the upper 3x3 alone
VELMORA_API mat4 rotation(const mat4 &m);
VELMORA_API mat4 transpose(const mat4 &m);
// the upper 3x3 transposed; translation and bottom row kept
VELMORA_API mat4 transpose3(const mat4 &m);
VELMORA_API mat4 translate(const vec3 &t);
VELMORA_API mat4 scale(const vec3 &s);
VELMORA_API mat4 rotate(const vec3 &axis,float angle);
// the view matrix of a camera at eye looking at target, and its inverse
VELMORA_API mat4 lookAt(const vec3 &eye,const vec3 &target,const vec3 &up);
VELMORA_API mat4 setTo(const vec3 &eye,const vec3 &target,const vec3 &up);
// projections looking down -Z, depth mapped to -1 (near) .. 1 (far)
VELMORA_API mat4 perspective(float fov,float aspect,float znear,float zfar);
VELMORA_API mat4 frustum(float left,float right,float bottom,float top,float znear,float zfar);
VELMORA_API mat4 ortho(float left,float right,float bottom,float top,float znear,float zfar);
VELMORA_API mat4 inverse(const mat4 &m);
// the inverse of a rotation and scale with a translation
VELMORA_API mat4 inverse3(const mat4 &m);

// quaternions: the Hamilton product, b applies first
VELMORA_API quat operator*(const quat &a,const quat &b);
VELMORA_API quat slerp(const quat &q0,const quat &q1,float t);

// vectors; a squared length below 1e-8 scales by 1e8 instead of dividing by it
VELMORA_API vec3 normalize(const vec3 &v);
VELMORA_API vec4 normalize(const vec4 &v);
VELMORA_API quat normalize(const quat &q);
VELMORA_API float length(const vec3 &v);
VELMORA_API float length(const vec4 &v);
VELMORA_API float dot(const vec3 &a,const vec3 &b);
VELMORA_API float dot(const vec4 &a,const vec4 &b);
// the distance of the point a from the plane b, and of b from the plane a
VELMORA_API float dot(const vec3 &a,const vec4 &b);
VELMORA_API float dot(const vec4 &a,const vec3 &b);
VELMORA_API vec3 cross(const vec3 &a,const vec3 &b);

} /* namespace Velmora */

#endif /* __VELMORA_API_MATH_LIB_H__ */
