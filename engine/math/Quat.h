/* quat: rotation quaternion (x, y, z, w), w the scalar part.
 *
 * The product is the Hamilton product; as with matrices the rotation of a * b
 * applies b first. Angles are in degrees. Default: identity (0, 0, 0, 1).
 */

#ifndef __VELMORA_QUAT_H__
#define __VELMORA_QUAT_H__

#include "math/Mat3.h"

// Keeps a rotation in four floats and does its arithmetic inline, while the conversions and slerp
// are called out of line. The free functions write into a reference and return it, and most
// operators wrap them around a local. Products, sums and scaling do not restore unit length, yet
// getMat3 and inverse rely on it, so normalize belongs between a run of such steps and those
// calls.
struct mat4;

struct quat {
	constexpr quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) { }
	quat(const vec3 &axis,float angle) { set(axis,angle); }
	// Four floats are an axis and an angle, not components: (0, 0, 1, 90) is a quarter turn about
	// z and stores z and w of about 0.707 each.
	quat(float x,float y,float z,float angle) { set(x,y,z,angle); }
	// Three floats are angles about x, y and z, turning against the axis form: (90, 0, 0) stores x
	// as about -0.707.
	quat(float x,float y,float z) { set(x,y,z); }
	explicit quat(const mat3 &m) { set(m); }
	inline explicit quat(const mat4 &m);
	
	// the components themselves, for code that builds a quaternion directly
	static constexpr quat fromComponents(float x,float y,float z,float w) { return quat(x,y,z,w,0); }
	
	void set(const vec3 &axis,float angle);
	void set(float x,float y,float z,float angle);
	void set(float angle_x,float angle_y,float angle_z);
	void set(const mat3 &m);
	inline void set(const mat4 &m);
	// Stores the vector with a zero scalar part; this is a rotation, a half turn, only when v has
	// unit length.
	void set(const vec3 &v) { x = v.x; y = v.y; z = v.z; w = 0.0f; }
	
	float &operator[](int i) { return q[i]; }
	float operator[](int i) const { return q[i]; }
	float *get() { return q; }
	const float *get() const { return q; }
	
	// Describes the same rotation, since getMat3 uses only products of two components and both
	// signs cancel.
	quat operator-() const { return fromComponents(-x,-y,-z,-w); }
	quat &operator*=(float k) { x *= k; y *= k; z *= k; w *= k; return *this; }
	quat &operator*=(const quat &b);
	quat &operator+=(const quat &b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
	quat &operator-=(const quat &b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
	
	mat3 getMat3() const;
	void get(vec3 &axis,float &angle) const;
	float getAngle(const vec3 &axis) const;
	quat &normalize();
	
	// The names and the array share storage, so q[0] to q[3] are x, y, z, w; indexing is not range
	// checked.
	union {
		struct {
			float x,y,z,w;
		};
		float q[4];
	};
	
	private:
		// The unnamed int only separates this from the axis and angle constructor; outside code
		// gets here through fromComponents.
		constexpr quat(float x,float y,float z,float w,int) : x(x), y(y), z(z), w(w) { }
};

static_assert(sizeof(quat) == 16,"quat is four floats");

extern const quat quat_identity;

inline mat3::mat3(const quat &q) : mat3(q.getMat3()) { }
inline void mat3::set(const quat &q) { mat3 m = q.getMat3(); m00 = m.m00; m10 = m.m10; m20 = m.m20; m01 = m.m01; m11 = m.m11; m21 = m.m21; m02 = m.m02; m12 = m.m12; m22 = m.m22; }
inline quat mat3::getQuat() const { return quat(*this); }
inline mat3 rotate3(const quat &q) { return q.getMat3(); }

/*
 */
inline int compare(const quat &a,const quat &b) {
	// Compares components, not rotations: q and -q come out different although they turn alike.
	return (fabsf(a.x - b.x) < MATH_EPSILON && fabsf(a.y - b.y) < MATH_EPSILON &&
		fabsf(a.z - b.z) < MATH_EPSILON && fabsf(a.w - b.w) < MATH_EPSILON);
}

inline int compare(const quat &a,const quat &b,float epsilon) {
	for(int i = 0; i < 4; i++) {
		// The tolerance grows with the values: epsilon near 0, three times epsilon where both are
		// 1. The negated test makes a NaN count as different.
		if(!(fabsf(a.q[i] - b.q[i]) < epsilon * (fabsf(a.q[i]) + fabsf(b.q[i]) + 1.0f))) return 0;
	}
	return 1;
}

inline int operator==(const quat &a,const quat &b) { return compare(a,b); }
inline int operator!=(const quat &a,const quat &b) { return !compare(a,b); }

/* Out-parameter forms: the result must not be an operand except in the
 * component-wise ones.
 */
inline quat &mul(quat &ret,const quat &a,float k) { ret.x = a.x * k; ret.y = a.y * k; ret.z = a.z * k; ret.w = a.w * k; return ret; }
inline quat &mad(quat &ret,const quat &a,float k,const quat &b) { ret.x = a.x * k + b.x; ret.y = a.y * k + b.y; ret.z = a.z * k + b.z; ret.w = a.w * k + b.w; return ret; }
inline quat &add(quat &ret,const quat &a,const quat &b) { ret.x = a.x + b.x; ret.y = a.y + b.y; ret.z = a.z + b.z; ret.w = a.w + b.w; return ret; }
inline quat &sub(quat &ret,const quat &a,const quat &b) { ret.x = a.x - b.x; ret.y = a.y - b.y; ret.z = a.z - b.z; ret.w = a.w - b.w; return ret; }

// Two quarter turns about z, each (0, 0, 0.707, 0.707), give z = 0.5 + 0.5 and w = 0.5 - 0.5, the
// half turn (0, 0, 1, 0).
inline quat &mul(quat &ret,const quat &a,const quat &b) {
	ret.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
	ret.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
	ret.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
	ret.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
	return ret;
}

// Builds the whole matrix on each call; to rotate many vectors by one quaternion, take getMat3
// once.
vec3 &mul(vec3 &ret,const quat &q,const vec3 &v);
vec3 &mul(vec3 &ret,const vec3 &v,const quat &q);

inline quat operator*(const quat &a,float k) { quat ret; return mul(ret,a,k); }
inline quat operator*(const quat &a,const quat &b) { quat ret; return mul(ret,a,b); }
inline quat operator+(const quat &a,const quat &b) { quat ret; return add(ret,a,b); }
inline quat operator-(const quat &a,const quat &b) { quat ret; return sub(ret,a,b); }
inline vec3 operator*(const quat &q,const vec3 &v) { vec3 ret; return mul(ret,q,v); }

inline quat &quat::operator*=(const quat &b) {
	quat a = *this;
	return mul(*this,a,b);
}

// For unit quaternions this is the cosine of half the angle between them; a negative value makes
// slerp flip b's weight.
inline float dot(const quat &a,const quat &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// the conjugate: the inverse of a unit quaternion only
inline quat &inverse(quat &ret,const quat &q) { ret.x = -q.x; ret.y = -q.y; ret.z = -q.z; ret.w = q.w; return ret; }
inline quat inverse(const quat &q) { quat ret; return inverse(ret,q); }

inline quat normalize(const quat &q) { quat ret = q; return ret.normalize(); }

// Here ret may be a or b, as both are copied before the blend is written; k outside 0 to 1 gives
// an end point.
quat &slerp(quat &ret,const quat &a,const quat &b,float k);
inline quat slerp(const quat &a,const quat &b,float k) { quat ret; return slerp(ret,a,b,k); }

#endif /* __VELMORA_QUAT_H__ */
