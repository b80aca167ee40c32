/* vec4: four floats, 16-byte aligned; also a plane (unit normal, offset).
 *
 * The default value is (0, 0, 0, 1).
 */

#ifndef __VELMORA_VEC4_H__
#define __VELMORA_VEC4_H__

#include "math/Vec3.h"

/* Provides four-lane float arithmetic on a value that can be reached by name, by index or, in SSE
   builds, as one register. Member operators change the object in place, free operators return new
   values, and the named forms with a ret parameter write into the caller's storage and return it.
   Arithmetic, length, equality and limits treat w like the other lanes. The generic limits are
   compiled in both builds; VELMORA_SSE decides which set the plain min, max and clamp call. */
struct dvec4;

struct alignas(16) vec4 {
	constexpr vec4() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) { }
	constexpr vec4(float x,float y,float z,float w) : x(x), y(y), z(z), w(w) { }
	/* Fills w too: vec4(1.0f) is (1, 1, 1, 1), while vec3(1.0f) keeps a fourth word of 0. */
	explicit constexpr vec4(float v) : x(v), y(v), z(v), w(v) { }
	constexpr vec4(const vec3 &v,float w) : x(v.x), y(v.y), z(v.z), w(w) { }
	constexpr vec4(const vec2 &v,float z,float w) : x(v.x), y(v.y), z(z), w(w) { }
	explicit vec4(const float *v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) { }
	inline explicit vec4(const dvec4 &v);
	#ifdef VELMORA_SSE
		explicit vec4(__m128 v) : vec(v) { }
	#endif
	
	void set(float X,float Y,float Z,float W) { x = X; y = Y; z = Z; w = W; }
	void set(const vec3 &v,float W) { x = v.x; y = v.y; z = v.z; w = W; }
	/* The parameter hides the member array v. Four floats must be readable there; they are read
	   singly, so the pointer needs no 16-byte alignment. */
	void set(const float *v) { x = v[0]; y = v[1]; z = v[2]; w = v[3]; }
	
	/* The index is not checked and must be 0 to 3. */
	float &operator[](int i) { return v[i]; }
	float operator[](int i) const { return v[i]; }
	float *get() { return v; }
	const float *get() const { return v; }
	
	/* Negating a plane keeps its points and turns its normal: (0, 0, 1, -5) and (0, 0, -1, 5) both
	   describe z = 5. */
	vec4 operator-() const { return vec4(-x,-y,-z,-w); }
	/* k is a copy, so v *= v.x scales every lane by the old x. */
	vec4 &operator*=(float k) { x *= k; y *= k; z *= k; w *= k; return *this; }
	vec4 &operator*=(const vec4 &b) { x *= b.x; y *= b.y; z *= b.z; w *= b.w; return *this; }
	vec4 &operator+=(const vec4 &b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
	vec4 &operator-=(const vec4 &b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
	
	/* Counts w, so the plane (0, 0, 1, -5) measures sqrt(26), not 1. */
	float length() const { return sqrtf(x * x + y * y + z * z + w * w); }
	float length2() const { return x * x + y * y + z * z + w * w; }
	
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

static_assert(sizeof(vec4) == 16 && alignof(vec4) == 16,"vec4 is four aligned lanes");

extern const vec4 vec4_zero;
extern const vec4 vec4_one;
extern const vec4 vec4_eps;
extern const vec4 vec4_inf;

inline vec2::vec2(const vec4 &v) : x(v.x), y(v.y) { }
/* Defined here because Vec3.h only forward-declares vec4. It drops w without dividing by it. */
inline vec3::vec3(const vec4 &v) : x(v.x), y(v.y), z(v.z), w(0.0f) { }

/*
 */
inline int compare(const vec4 &a,const vec4 &b) {
	/* Returns 1 for equal, unlike MeshVectorCompare, where 0 means equal. A NaN in any lane makes
	   the result 0. */
	return (fabsf(a.x - b.x) < MATH_EPSILON && fabsf(a.y - b.y) < MATH_EPSILON &&
		fabsf(a.z - b.z) < MATH_EPSILON && fabsf(a.w - b.w) < MATH_EPSILON);
}

inline int compare(const vec4 &a,const vec4 &b,float epsilon) {
	for(int i = 0; i < 4; i++) {
		/* The tolerance grows with the values, and the 1 keeps it usable near zero: with epsilon
		   0.001, 1000 and 1001 match, as 1 < 2.001 + 0.001. The negated test also rejects NaN. */
		if(!(fabsf(a.v[i] - b.v[i]) < epsilon * (fabsf(a.v[i]) + fabsf(b.v[i]) + 1.0f))) return 0;
	}
	return 1;
}

inline int operator==(const vec4 &a,const vec4 &b) { return compare(a,b); }
inline int operator!=(const vec4 &a,const vec4 &b) { return !compare(a,b); }

/*
 */
inline vec4 &mul(vec4 &ret,const vec4 &a,float k) { ret.x = a.x * k; ret.y = a.y * k; ret.z = a.z * k; ret.w = a.w * k; return ret; }
/* Each lane reads only its own inputs before writing, so ret may be an operand. */
inline vec4 &mul(vec4 &ret,const vec4 &a,const vec4 &b) { ret.x = a.x * b.x; ret.y = a.y * b.y; ret.z = a.z * b.z; ret.w = a.w * b.w; return ret; }
inline vec4 &mad(vec4 &ret,const vec4 &a,float k,const vec4 &b) { ret.x = a.x * k + b.x; ret.y = a.y * k + b.y; ret.z = a.z * k + b.z; ret.w = a.w * k + b.w; return ret; }
inline vec4 &add(vec4 &ret,const vec4 &a,const vec4 &b) { ret.x = a.x + b.x; ret.y = a.y + b.y; ret.z = a.z + b.z; ret.w = a.w + b.w; return ret; }
inline vec4 &sub(vec4 &ret,const vec4 &a,const vec4 &b) { ret.x = a.x - b.x; ret.y = a.y - b.y; ret.z = a.z - b.z; ret.w = a.w - b.w; return ret; }

inline vec4 operator*(const vec4 &a,float k) { return vec4(a.x * k,a.y * k,a.z * k,a.w * k); }
inline vec4 operator*(float k,const vec4 &a) { return vec4(a.x * k,a.y * k,a.z * k,a.w * k); }
inline vec4 operator*(const vec4 &a,const vec4 &b) { return vec4(a.x * b.x,a.y * b.y,a.z * b.z,a.w * b.w); }
inline vec4 operator+(const vec4 &a,const vec4 &b) { return vec4(a.x + b.x,a.y + b.y,a.z + b.z,a.w + b.w); }
inline vec4 operator-(const vec4 &a,const vec4 &b) { return vec4(a.x - b.x,a.y - b.y,a.z - b.z,a.w - b.w); }

/* With a plane and vec4(point, 1) this is the signed distance: (0, 0, 1, -5) and (1, 2, 7, 1) give
   2. */
inline float dot(const vec4 &a,const vec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float length(const vec4 &v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }
inline float length2(const vec4 &v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }

inline vec4 &lerp(vec4 &ret,const vec4 &a,const vec4 &b,float k) {
	/* k is not limited to 0..1: from 2 to 10, 0.25 gives 4 and 1.5 gives 14. */
	ret.x = a.x + (b.x - a.x) * k;
	ret.y = a.y + (b.y - a.y) * k;
	ret.z = a.z + (b.z - a.z) * k;
	ret.w = a.w + (b.w - a.w) * k;
	return ret;
}

inline vec4 lerp(const vec4 &a,const vec4 &b,float k) {
	vec4 ret;
	return lerp(ret,a,b,k);
}

/* Four-lane limits, as for vec3.
 */
inline vec4 min_generic(const vec4 &a,const vec4 &b) {
	vec4 ret;
	for(int i = 0; i < 4; i++) ret.v[i] = (a.v[i] < b.v[i]) ? a.v[i] : b.v[i];
	return ret;
}

inline vec4 max_generic(const vec4 &a,const vec4 &b) {
	vec4 ret;
	for(int i = 0; i < 4; i++) ret.v[i] = (a.v[i] > b.v[i]) ? a.v[i] : b.v[i];
	return ret;
}

inline vec4 clamp_generic(const vec4 &v,const vec4 &lo,const vec4 &hi) {
	/* The operand order decides NaN: a NaN lane in v fails the > test and becomes lo. */
	return min_generic(max_generic(v,lo),hi);
}

#ifdef VELMORA_SSE
	inline vec4 min_sse(const vec4 &a,const vec4 &b) { return vec4(_mm_min_ps(a.vec,b.vec)); }
	inline vec4 max_sse(const vec4 &a,const vec4 &b) { return vec4(_mm_max_ps(a.vec,b.vec)); }
	/* Must keep the operand order of clamp_generic, or the two builds would differ on NaN. */
	inline vec4 clamp_sse(const vec4 &v,const vec4 &lo,const vec4 &hi) { return vec4(_mm_min_ps(_mm_max_ps(v.vec,lo.vec),hi.vec)); }
	inline vec4 min(const vec4 &a,const vec4 &b) { return min_sse(a,b); }
	inline vec4 max(const vec4 &a,const vec4 &b) { return max_sse(a,b); }
	inline vec4 clamp(const vec4 &v,const vec4 &lo,const vec4 &hi) { return clamp_sse(v,lo,hi); }
#else
	inline vec4 min(const vec4 &a,const vec4 &b) { return min_generic(a,b); }
	inline vec4 max(const vec4 &a,const vec4 &b) { return max_generic(a,b); }
	inline vec4 clamp(const vec4 &v,const vec4 &lo,const vec4 &hi) { return clamp_generic(v,lo,hi); }
#endif

inline vec4 saturate(const vec4 &v) {
	/* Limits w as well: (-0.5, 0.25, 3, 2) becomes (0, 0.25, 1, 1). */
	return clamp(v,vec4(0.0f),vec4(1.0f));
}

#endif /* __VELMORA_VEC4_H__ */
