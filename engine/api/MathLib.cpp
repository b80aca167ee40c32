/* The public math types: conversions to the engine's math and back.
 *
 * Operations with a meaning in the engine's math go through it, so a host
 * gets the very matrices the engine builds; the small vector operations are
 * computed here.
 */

#include <math.h>
#include <string.h>

#include "math/MathLib.h"
#include "api/MathLib.h"

namespace Velmora {

/******************************************************************************\
*
* Conversions
*
\******************************************************************************/

/*
 */
static inline ::vec3 to_engine(const vec3 &v) { return ::vec3(v.x,v.y,v.z); }
static inline ::vec4 to_engine(const vec4 &v) { return ::vec4(v.x,v.y,v.z,v.w); }
static inline ::quat to_engine(const quat &q) { return ::quat::fromComponents(q.x,q.y,q.z,q.w); }
static inline ::mat4 to_engine(const mat4 &m) { return ::mat4(m.mat); }

static inline vec4 to_public(const ::vec4 &v) { return vec4(v.x,v.y,v.z,v.w); }
static inline quat to_public(const ::quat &q) { return quat(q.x,q.y,q.z,q.w); }
static inline mat4 to_public(const ::mat4 &m) { return mat4(m.mat,0); }

/******************************************************************************\
*
* quat and mat4 members
*
\******************************************************************************/

/*
 */
quat::quat(const mat4 &m) {
	::quat q(to_engine(m));
	x = q.x; y = q.y; z = q.z; w = q.w;
}

quat::quat(const vec3 &axis,float angle) {
	::quat q(to_engine(axis),angle);
	x = q.x; y = q.y; z = q.z; w = q.w;
}

/*
 */
mat4::mat4() {
	setIdentity();
}

mat4::mat4(const float *m,int transpose) {
	set(m,transpose);
}

mat4::mat4(const quat &q) {
	::mat4 m(to_engine(q));
	memcpy(mat,m.mat,sizeof(mat));
}

void mat4::set(const float *m,int transpose) {
	if(transpose == 0) {
		memcpy(mat,m,sizeof(mat));
		return;
	}
	for(int i = 0; i < 16; i++) mat[i] = m[(i & 3) * 4 + (i >> 2)];
}

void mat4::setIdentity() {
	for(int i = 0; i < 16; i++) mat[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void mat4::setTranslate(const vec3 &t) {
	setIdentity();
	mat[12] = t.x;
	mat[13] = t.y;
	mat[14] = t.z;
}

void mat4::setScale(const vec3 &s) {
	for(int i = 0; i < 16; i++) mat[i] = 0.0f;
	mat[0] = s.x;
	mat[5] = s.y;
	mat[10] = s.z;
	mat[15] = 1.0f;
}

void mat4::setRotate(const vec3 &axis,float angle) {
	::mat4 m;
	m.setRotate(to_engine(axis),angle);
	memcpy(mat,m.mat,sizeof(mat));
}

mat4 &mat4::operator*=(const mat4 &m) {
	::mat4 ret;
	::mul(ret,to_engine(*this),to_engine(m));
	memcpy(mat,ret.mat,sizeof(mat));
	return *this;
}

/******************************************************************************\
*
* Matrix operations
*
\******************************************************************************/

/*
 */
mat4 operator*(const mat4 &m,float k) {
	mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = m.mat[i] * k;
	return ret;
}

vec3 operator*(const mat4 &m,const vec3 &v) {
	const float *a = m.mat;
	return vec3(a[0] * v.x + a[4] * v.y + a[8] * v.z + a[12],
		a[1] * v.x + a[5] * v.y + a[9] * v.z + a[13],
		a[2] * v.x + a[6] * v.y + a[10] * v.z + a[14]);
}

vec4 operator*(const mat4 &m,const vec4 &v) {
	return to_public(to_engine(m) * to_engine(v));
}

mat4 operator+(const mat4 &a,const mat4 &b) {
	mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = a.mat[i] + b.mat[i];
	return ret;
}

mat4 operator-(const mat4 &a,const mat4 &b) {
	mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = a.mat[i] - b.mat[i];
	return ret;
}

mat4 operator*(const mat4 &a,const mat4 &b) {
	::mat4 ret;
	::mul(ret,to_engine(a),to_engine(b));
	return to_public(ret);
}

mat4 rotation(const mat4 &m) {
	return to_public(::rotation(to_engine(m)));
}

mat4 transpose(const mat4 &m) {
	return to_public(::transpose(to_engine(m)));
}

mat4 transpose3(const mat4 &m) {
	return to_public(::transpose3(to_engine(m)));
}

mat4 translate(const vec3 &t) {
	mat4 ret;
	ret.setTranslate(t);
	return ret;
}

mat4 scale(const vec3 &s) {
	mat4 ret;
	ret.setScale(s);
	return ret;
}

mat4 rotate(const vec3 &axis,float angle) {
	mat4 ret;
	ret.setRotate(axis,angle);
	return ret;
}

mat4 lookAt(const vec3 &eye,const vec3 &target,const vec3 &up) {
	return to_public(::lookAt(to_engine(eye),to_engine(target),to_engine(up)));
}

mat4 setTo(const vec3 &eye,const vec3 &target,const vec3 &up) {
	return to_public(::setTo(to_engine(eye),to_engine(target),to_engine(up)));
}

mat4 perspective(float fov,float aspect,float znear,float zfar) {
	return to_public(::perspective(fov,aspect,znear,zfar));
}

mat4 frustum(float left,float right,float bottom,float top,float znear,float zfar) {
	return to_public(::frustum(left,right,bottom,top,znear,zfar));
}

mat4 ortho(float left,float right,float bottom,float top,float znear,float zfar) {
	return to_public(::ortho(left,right,bottom,top,znear,zfar));
}

mat4 inverse(const mat4 &m) {
	return to_public(::inverse(to_engine(m)));
}

mat4 inverse3(const mat4 &m) {
	return to_public(::inverse3(to_engine(m)));
}

/******************************************************************************\
*
* Quaternion operations
*
\******************************************************************************/

/*
 */
quat operator*(const quat &a,const quat &b) {
	return quat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
		a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
		a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
		a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

quat slerp(const quat &q0,const quat &q1,float t) {
	return to_public(::slerp(to_engine(q0),to_engine(q1),t));
}

/******************************************************************************\
*
* Vector operations
*
\******************************************************************************/

/* A vanishing vector is scaled up rather than divided by almost nothing.
 */
static inline float normalize_factor(float length2) {
	if(length2 < 1e-8f) return 1e8f;
	return 1.0f / sqrtf(length2);
}

vec3 normalize(const vec3 &v) {
	float k = normalize_factor(v.x * v.x + v.y * v.y + v.z * v.z);
	return vec3(v.x * k,v.y * k,v.z * k);
}

vec4 normalize(const vec4 &v) {
	float k = normalize_factor(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
	return vec4(v.x * k,v.y * k,v.z * k,v.w * k);
}

quat normalize(const quat &q) {
	float k = normalize_factor(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
	return quat(q.x * k,q.y * k,q.z * k,q.w * k);
}

float length(const vec3 &v) {
	return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

float length(const vec4 &v) {
	return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

float dot(const vec3 &a,const vec3 &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

float dot(const vec4 &a,const vec4 &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float dot(const vec3 &a,const vec4 &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z + b.w;
}

float dot(const vec4 &a,const vec3 &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z + a.w;
}

vec3 cross(const vec3 &a,const vec3 &b) {
	return vec3(a.y * b.z - a.z * b.y,a.z * b.x - a.x * b.z,a.x * b.y - a.y * b.x);
}

} /* namespace Velmora */
