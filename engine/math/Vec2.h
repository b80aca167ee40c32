/* vec2: two floats.
 */

#ifndef __VELMORA_VEC2_H__
#define __VELMORA_VEC2_H__

#include "math/Math.h"

/* Two-component float arithmetic, done lane by lane and inline. The operators build new vectors,
   while the compound operators and the functions that take ret write into existing storage and
   return it for chaining. Lanes are reachable by name or by index over the same memory. Equality
   is approximate throughout, since the operators go through compare with its tolerance. */
struct vec3;
struct vec4;
struct dvec2;

struct vec2 {
	constexpr vec2() : x(0.0f), y(0.0f) { }
	constexpr vec2(float x,float y) : x(x), y(y) { }
	/* Explicit, so a bare float is not silently spread over both lanes in an expression or an
	   argument. */
	explicit constexpr vec2(float v) : x(v), y(v) { }
	explicit vec2(const float *v) : x(v[0]), y(v[1]) { }
	inline explicit vec2(const vec3 &v);
	inline explicit vec2(const vec4 &v);
	inline explicit vec2(const dvec2 &v);
	
	void set(float X,float Y) { x = X; y = Y; }
	void set(const float *v) { x = v[0]; y = v[1]; }
	
	/* The index is not checked; 0 and 1 are the valid values. */
	float &operator[](int i) { return v[i]; }
	float operator[](int i) const { return v[i]; }
	float *get() { return v; }
	const float *get() const { return v; }
	
	vec2 operator-() const { return vec2(-x,-y); }
	vec2 &operator*=(float k) { x *= k; y *= k; return *this; }
	vec2 &operator*=(const vec2 &b) { x *= b.x; y *= b.y; return *this; }
	vec2 &operator+=(const vec2 &b) { x += b.x; y += b.y; return *this; }
	vec2 &operator-=(const vec2 &b) { x -= b.x; y -= b.y; return *this; }
	
	float length() const { return sqrtf(x * x + y * y); }
	float length2() const { return x * x + y * y; }
	/* The factor is taken from both lanes before either is overwritten. */
	vec2 &normalize() { float k = Math::rsqrtf(x * x + y * y); x *= k; y *= k; return *this; }
	
	/* x, y and v share storage, so a write through the array or get() shows in the named lanes at
	   once. */
	union {
		struct {
			float x,y;
		};
		float v[2];
	};
};

static_assert(sizeof(vec2) == 8,"vec2 is two floats");

extern const vec2 vec2_zero;
extern const vec2 vec2_one;
extern const vec2 vec2_eps;
extern const vec2 vec2_inf;

/*
 */
inline int compare(const vec2 &a,const vec2 &b) {
	/* Returns 1 for equal and 0 otherwise, not a three-way order. A NaN lane, or the same infinity
	   on both sides, makes the difference NaN and so compares unequal. */
	return (fabsf(a.x - b.x) < MATH_EPSILON && fabsf(a.y - b.y) < MATH_EPSILON);
}

inline int compare(const vec2 &a,const vec2 &b,float epsilon) {
	/* The tolerance grows with the magnitudes: 100 against 100.1 with epsilon 0.001 allows about
	   0.2, so they match. The added 1 keeps it near epsilon around zero. */
	return (fabsf(a.x - b.x) < epsilon * (fabsf(a.x) + fabsf(b.x) + 1.0f) &&
		fabsf(a.y - b.y) < epsilon * (fabsf(a.y) + fabsf(b.y) + 1.0f));
}

inline int operator==(const vec2 &a,const vec2 &b) { return compare(a,b); }
inline int operator!=(const vec2 &a,const vec2 &b) { return !compare(a,b); }

/*
 */
inline vec2 &mul(vec2 &ret,const vec2 &a,float k) { ret.x = a.x * k; ret.y = a.y * k; return ret; }
inline vec2 &mul(vec2 &ret,const vec2 &a,const vec2 &b) { ret.x = a.x * b.x; ret.y = a.y * b.y; return ret; }
inline vec2 &mad(vec2 &ret,const vec2 &a,float k,const vec2 &b) { ret.x = a.x * k + b.x; ret.y = a.y * k + b.y; return ret; }
inline vec2 &add(vec2 &ret,const vec2 &a,const vec2 &b) { ret.x = a.x + b.x; ret.y = a.y + b.y; return ret; }
inline vec2 &sub(vec2 &ret,const vec2 &a,const vec2 &b) { ret.x = a.x - b.x; ret.y = a.y - b.y; return ret; }

inline vec2 operator*(const vec2 &a,float k) { return vec2(a.x * k,a.y * k); }
inline vec2 operator*(float k,const vec2 &a) { return vec2(a.x * k,a.y * k); }
inline vec2 operator*(const vec2 &a,const vec2 &b) { return vec2(a.x * b.x,a.y * b.y); }
inline vec2 operator+(const vec2 &a,const vec2 &b) { return vec2(a.x + b.x,a.y + b.y); }
inline vec2 operator-(const vec2 &a,const vec2 &b) { return vec2(a.x - b.x,a.y - b.y); }

inline float dot(const vec2 &a,const vec2 &b) { return a.x * b.x + a.y * b.y; }
inline float length(const vec2 &v) { return sqrtf(v.x * v.x + v.y * v.y); }
inline float length2(const vec2 &v) { return v.x * v.x + v.y * v.y; }

inline vec2 normalize(const vec2 &v) {
	float k = Math::rsqrtf(v.x * v.x + v.y * v.y);
	return vec2(v.x * k,v.y * k);
}

/* Lane by lane in this order: equal lanes give the first operand, and
 * with lo above hi any value not below lo gives hi.
 */
inline vec2 min(const vec2 &a,const vec2 &b) {
	return vec2(a.x > b.x ? b.x : a.x,a.y > b.y ? b.y : a.y);
}

inline vec2 max(const vec2 &a,const vec2 &b) {
	return vec2(a.x >= b.x ? a.x : b.x,a.y >= b.y ? a.y : b.y);
}

inline vec2 clamp(const vec2 &v,const vec2 &lo,const vec2 &hi) {
	/* A NaN lane fails both tests and passes through unchanged. */
	return vec2(v.x < lo.x ? lo.x : (v.x > hi.x ? hi.x : v.x),v.y < lo.y ? lo.y : (v.y > hi.y ? hi.y : v.y));
}

inline vec2 saturate(const vec2 &v) {
	return clamp(v,vec2(0.0f),vec2(1.0f));
}

inline vec2 &lerp(vec2 &ret,const vec2 &a,const vec2 &b,float k) {
	/* k is not clamped: from 2 to 6, 0.25 gives 3 and 1.5 gives 8. Each lane reads only itself, so
	   ret may be a or b. */
	ret.x = a.x + (b.x - a.x) * k;
	ret.y = a.y + (b.y - a.y) * k;
	return ret;
}

inline vec2 lerp(const vec2 &a,const vec2 &b,float k) {
	vec2 ret;
	return lerp(ret,a,b,k);
}

#endif /* __VELMORA_VEC2_H__ */
