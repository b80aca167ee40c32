/* vec3: three floats in a 16-byte, 16-byte aligned value.
 *
 * The fourth word is part of the type so that a vec3 loads and stores as four
 * lanes; constructors set it to 0 and nothing reads it as a value. Operations
 * on x, y, z return it as 0 and leave it alone in out-parameters.
 */

#ifndef __VELMORA_VEC3_H__
#define __VELMORA_VEC3_H__

#include "math/Vec2.h"

struct vec4;
struct dvec3;

struct alignas(16) vec3 {
	constexpr vec3() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) { }
	constexpr vec3(float x,float y,float z) : x(x), y(y), z(z), w(0.0f) { }
	explicit constexpr vec3(float v) : x(v), y(v), z(v), w(0.0f) { }
	constexpr vec3(const vec2 &v,float z) : x(v.x), y(v.y), z(z), w(0.0f) { }
	explicit vec3(const float *v) : x(v[0]), y(v[1]), z(v[2]), w(0.0f) { }
	inline explicit vec3(const vec4 &v);
	inline explicit vec3(const dvec3 &v);
	#ifdef VELMORA_SSE
		explicit vec3(__m128 v) : vec(v) { }
	#endif
	
	void set(float X,float Y,float Z) { x = X; y = Y; z = Z; }
	void set(const float *v) { x = v[0]; y = v[1]; z = v[2]; }
	
	float &operator[](int i) { return v[i]; }
	float operator[](int i) const { return v[i]; }
	float *get() { return v; }
	const float *get() const { return v; }
	
	vec3 operator-() const { return vec3(-x,-y,-z); }
	vec3 &operator*=(float k) { x *= k; y *= k; z *= k; return *this; }
	vec3 &operator*=(const vec3 &b) { x *= b.x; y *= b.y; z *= b.z; return *this; }
	vec3 &operator+=(const vec3 &b) { x += b.x; y += b.y; z += b.z; return *this; }
	vec3 &operator-=(const vec3 &b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
	
	float length() const { return sqrtf(x * x + y * y + z * z); }
	float length2() const { return x * x + y * y + z * z; }
	vec3 &normalize() {
		float k = Math::rsqrtf(x * x + y * y + z * z);
		x *= k; y *= k; z *= k;
		return *this;
	}
	
	union {
		struct {
			float x,y,z,w;
		};
		float v[4];
		#ifdef VELMORA_SSE
			__m128 vec;
		#endif
	};
};

static_assert(sizeof(vec3) == 16 && alignof(vec3) == 16,"vec3 is four aligned lanes");

extern const vec3 vec3_zero;
extern const vec3 vec3_one;
extern const vec3 vec3_eps;
extern const vec3 vec3_inf;

inline vec2::vec2(const vec3 &v) : x(v.x), y(v.y) { }

/* Equality looks at x, y, z only.
 */
inline int compare(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < MATH_EPSILON && fabsf(a.y - b.y) < MATH_EPSILON && fabsf(a.z - b.z) < MATH_EPSILON);
}

inline int compare(const vec3 &a,const vec3 &b,float epsilon) {
	return (fabsf(a.x - b.x) < epsilon * (fabsf(a.x) + fabsf(b.x) + 1.0f) &&
		fabsf(a.y - b.y) < epsilon * (fabsf(a.y) + fabsf(b.y) + 1.0f) &&
		fabsf(a.z - b.z) < epsilon * (fabsf(a.z) + fabsf(b.z) + 1.0f));
}

inline int operator==(const vec3 &a,const vec3 &b) { return compare(a,b); }
inline int operator!=(const vec3 &a,const vec3 &b) { return !compare(a,b); }

/*
 */
inline vec3 &mul(vec3 &ret,const vec3 &a,float k) { ret.x = a.x * k; ret.y = a.y * k; ret.z = a.z * k; return ret; }
inline vec3 &mul(vec3 &ret,const vec3 &a,const vec3 &b) { ret.x = a.x * b.x; ret.y = a.y * b.y; ret.z = a.z * b.z; return ret; }
inline vec3 &mad(vec3 &ret,const vec3 &a,float k,const vec3 &b) { ret.x = a.x * k + b.x; ret.y = a.y * k + b.y; ret.z = a.z * k + b.z; return ret; }
inline vec3 &add(vec3 &ret,const vec3 &a,const vec3 &b) { ret.x = a.x + b.x; ret.y = a.y + b.y; ret.z = a.z + b.z; return ret; }
inline vec3 &sub(vec3 &ret,const vec3 &a,const vec3 &b) { ret.x = a.x - b.x; ret.y = a.y - b.y; ret.z = a.z - b.z; return ret; }

inline vec3 operator*(const vec3 &a,float k) { return vec3(a.x * k,a.y * k,a.z * k); }
inline vec3 operator*(float k,const vec3 &a) { return vec3(a.x * k,a.y * k,a.z * k); }
inline vec3 operator*(const vec3 &a,const vec3 &b) { return vec3(a.x * b.x,a.y * b.y,a.z * b.z); }
inline vec3 operator+(const vec3 &a,const vec3 &b) { return vec3(a.x + b.x,a.y + b.y,a.z + b.z); }
inline vec3 operator-(const vec3 &a,const vec3 &b) { return vec3(a.x - b.x,a.y - b.y,a.z - b.z); }

inline float dot(const vec3 &a,const vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(const vec3 &v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float length2(const vec3 &v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// the result must not be one of the operands
inline vec3 &cross(vec3 &ret,const vec3 &a,const vec3 &b) {
	ret.x = a.y * b.z - a.z * b.y;
	ret.y = a.z * b.x - a.x * b.z;
	ret.z = a.x * b.y - a.y * b.x;
	return ret;
}

inline vec3 cross(const vec3 &a,const vec3 &b) {
	return vec3(a.y * b.z - a.z * b.y,a.z * b.x - a.x * b.z,a.x * b.y - a.y * b.x);
}

inline vec3 normalize(const vec3 &v) {
	float k = Math::rsqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
	return vec3(v.x * k,v.y * k,v.z * k);
}

inline vec3 &lerp(vec3 &ret,const vec3 &a,const vec3 &b,float k) {
	ret.x = a.x + (b.x - a.x) * k;
	ret.y = a.y + (b.y - a.y) * k;
	ret.z = a.z + (b.z - a.z) * k;
	return ret;
}

inline vec3 lerp(const vec3 &a,const vec3 &b,float k) {
	vec3 ret;
	return lerp(ret,a,b,k);
}

/* Four-lane limits. Like the processor's minimum and maximum, a lane that is
 * equal or unordered gives the second operand; clamp takes the maximum with
 * lo first, so lo above hi gives hi. The fourth lane is computed as well.
 */
inline vec3 min_generic(const vec3 &a,const vec3 &b) {
	vec3 ret;
	for(int i = 0; i < 4; i++) ret.v[i] = (a.v[i] < b.v[i]) ? a.v[i] : b.v[i];
	return ret;
}

inline vec3 max_generic(const vec3 &a,const vec3 &b) {
	vec3 ret;
	for(int i = 0; i < 4; i++) ret.v[i] = (a.v[i] > b.v[i]) ? a.v[i] : b.v[i];
	return ret;
}

inline vec3 clamp_generic(const vec3 &v,const vec3 &lo,const vec3 &hi) {
	return min_generic(max_generic(v,lo),hi);
}

#ifdef VELMORA_SSE
	inline vec3 min_sse(const vec3 &a,const vec3 &b) { return vec3(_mm_min_ps(a.vec,b.vec)); }
	inline vec3 max_sse(const vec3 &a,const vec3 &b) { return vec3(_mm_max_ps(a.vec,b.vec)); }
	inline vec3 clamp_sse(const vec3 &v,const vec3 &lo,const vec3 &hi) { return vec3(_mm_min_ps(_mm_max_ps(v.vec,lo.vec),hi.vec)); }
	inline vec3 min(const vec3 &a,const vec3 &b) { return min_sse(a,b); }
	inline vec3 max(const vec3 &a,const vec3 &b) { return max_sse(a,b); }
	inline vec3 clamp(const vec3 &v,const vec3 &lo,const vec3 &hi) { return clamp_sse(v,lo,hi); }
	
	// cross product of the xyz lanes; the fourth lane would be a.w * b.w - a.w * b.w,
	// so it is forced to an exact 0
	inline __m128 cross_sse(__m128 a,__m128 b) {
		__m128 a_yzx = _mm_shuffle_ps(a,a,_MM_SHUFFLE(3,0,2,1));
		__m128 b_yzx = _mm_shuffle_ps(b,b,_MM_SHUFFLE(3,0,2,1));
		__m128 r = _mm_sub_ps(_mm_mul_ps(a,b_yzx),_mm_mul_ps(a_yzx,b));
		r = _mm_shuffle_ps(r,r,_MM_SHUFFLE(3,0,2,1));
		return _mm_and_ps(r,_mm_castsi128_ps(_mm_set_epi32(0,-1,-1,-1)));
	}
#else
	inline vec3 min(const vec3 &a,const vec3 &b) { return min_generic(a,b); }
	inline vec3 max(const vec3 &a,const vec3 &b) { return max_generic(a,b); }
	inline vec3 clamp(const vec3 &v,const vec3 &lo,const vec3 &hi) { return clamp_generic(v,lo,hi); }
#endif

// the fourth words of zero and one are both 0, so the result's is 0
inline vec3 saturate(const vec3 &v) {
	return clamp(v,vec3(0.0f),vec3(1.0f));
}

#endif /* __VELMORA_VEC3_H__ */
