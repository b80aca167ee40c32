/* dvec2, dvec3, dvec4: vectors of doubles for the convex hull and other
 * computations that need the extra precision.
 *
 * dvec3 has no fourth word (24 bytes); the default dvec4 is (0, 0, 0, 1).
 */

#ifndef __VELMORA_DVEC_H__
#define __VELMORA_DVEC_H__

#include "math/Vec4.h"

/* The tolerance stays the single-precision 1e-6 widened to double, so that
 * float and double values agree on what counts as equal.
 */
constexpr double MATH_DEPSILON = (double)MATH_EPSILON;

/* The named lanes and v share storage, so the members work by name while the loops of the shared
   functions below run over v. */
struct dvec2 {
	constexpr dvec2() : x(0.0), y(0.0) { }
	constexpr dvec2(double x,double y) : x(x), y(y) { }
	explicit constexpr dvec2(double v) : x(v), y(v) { }
	explicit constexpr dvec2(const vec2 &v) : x(v.x), y(v.y) { }
	/* Reads two doubles, so the pointer can't be null. A literal 0 fits both this constructor and
	   the one taking a double and doesn't compile; the fill has to be written dvec2(0.0). */
	explicit dvec2(const double *v) : x(v[0]), y(v[1]) { }
	
	double &operator[](int i) { return v[i]; }
	double operator[](int i) const { return v[i]; }
	
	dvec2 operator-() const { return dvec2(-x,-y); }
	dvec2 &operator*=(double k) { x *= k; y *= k; return *this; }
	dvec2 &operator+=(const dvec2 &b) { x += b.x; y += b.y; return *this; }
	dvec2 &operator-=(const dvec2 &b) { x -= b.x; y -= b.y; return *this; }
	
	/* The squares overflow to infinity once a component passes about 1.3e154, though the length
	   itself would still fit. Where lengths are only compared, length2 gives the same order
	   without the root. */
	double length() const { return sqrt(x * x + y * y); }
	double length2() const { return x * x + y * y; }
	
	union {
		struct {
			double x,y;
		};
		double v[2];
	};
};

struct dvec3 {
	constexpr dvec3() : x(0.0), y(0.0), z(0.0) { }
	constexpr dvec3(double x,double y,double z) : x(x), y(y), z(z) { }
	explicit constexpr dvec3(double v) : x(v), y(v), z(v) { }
	explicit constexpr dvec3(const vec3 &v) : x(v.x), y(v.y), z(v.z) { }
	explicit dvec3(const double *v) : x(v[0]), y(v[1]), z(v[2]) { }
	
	double &operator[](int i) { return v[i]; }
	double operator[](int i) const { return v[i]; }
	
	dvec3 operator-() const { return dvec3(-x,-y,-z); }
	dvec3 &operator*=(double k) { x *= k; y *= k; z *= k; return *this; }
	dvec3 &operator+=(const dvec3 &b) { x += b.x; y += b.y; z += b.z; return *this; }
	dvec3 &operator-=(const dvec3 &b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
	
	double length() const { return sqrt(x * x + y * y + z * z); }
	double length2() const { return x * x + y * y + z * z; }
	
	union {
		struct {
			double x,y,z;
		};
		double v[3];
	};
};

struct dvec4 {
	/* With w at 1, a sum started from a default dvec4 ends one too high in w; dvec4(0.0) clears
	   all four lanes. */
	constexpr dvec4() : x(0.0), y(0.0), z(0.0), w(1.0) { }
	constexpr dvec4(double x,double y,double z,double w) : x(x), y(y), z(z), w(w) { }
	explicit constexpr dvec4(double v) : x(v), y(v), z(v), w(v) { }
	/* Decompose builds its face planes this way: for the normal (0, 0, 1) and a face at z = 2, w
	   is -2, and a point at z = 5 gives 5 - 2 = 3, its height above the face. */
	constexpr dvec4(const dvec3 &v,double w) : x(v.x), y(v.y), z(v.z), w(w) { }
	explicit constexpr dvec4(const vec4 &v) : x(v.x), y(v.y), z(v.z), w(v.w) { }
	explicit dvec4(const double *v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) { }
	
	double &operator[](int i) { return v[i]; }
	double operator[](int i) const { return v[i]; }
	
	dvec4 operator-() const { return dvec4(-x,-y,-z,-w); }
	dvec4 &operator*=(double k) { x *= k; y *= k; z *= k; w *= k; return *this; }
	dvec4 &operator+=(const dvec4 &b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
	dvec4 &operator-=(const dvec4 &b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
	
	/* w counts too, so a plane is brought to a unit normal by the length of its x, y and z alone,
	   not by this. */
	double length() const { return sqrt(x * x + y * y + z * z + w * w); }
	double length2() const { return x * x + y * y + z * z + w * w; }
	
	union {
		struct {
			double x,y,z,w;
		};
		double v[4];
	};
};

static_assert(sizeof(dvec2) == 16 && sizeof(dvec3) == 24 && sizeof(dvec4) == 32,"double vectors are packed");

/* These declarations carry no values, so constexpr code can't read them and has to build its
   vectors itself. */
extern const dvec2 dvec2_zero;
extern const dvec2 dvec2_one;
extern const dvec2 dvec2_eps;
extern const dvec2 dvec2_inf;
extern const dvec3 dvec3_zero;
extern const dvec3 dvec3_one;
extern const dvec3 dvec3_eps;
extern const dvec3 dvec3_inf;
extern const dvec4 dvec4_zero;
extern const dvec4 dvec4_one;
extern const dvec4 dvec4_eps;
extern const dvec4 dvec4_inf;

/* These constructors of the float vectors need the complete double types, hence their place here.
   Narrowing rounds: 16777217.0 becomes 16777216. */
inline vec2::vec2(const dvec2 &v) : x((float)v.x), y((float)v.y) { }
inline vec3::vec3(const dvec3 &v) : x((float)v.x), y((float)v.y), z((float)v.z), w(0.0f) { }
inline vec4::vec4(const dvec4 &v) : x((float)v.x), y((float)v.y), z((float)v.z), w((float)v.w) { }

/* The same families for the three sizes; N is the number of components.
 */
#define VELMORA_DVEC_FUNCTIONS(T,N) \
inline int compare(const T &a,const T &b) { \
	for(int i = 0; i < N; i++) if(!(fabs(a.v[i] - b.v[i]) < MATH_DEPSILON)) return 0; \
	return 1; \
} \
inline int compare(const T &a,const T &b,double epsilon) { \
	for(int i = 0; i < N; i++) if(!(fabs(a.v[i] - b.v[i]) < epsilon * (fabs(a.v[i]) + fabs(b.v[i]) + 1.0))) return 0; \
	return 1; \
} \
inline int operator==(const T &a,const T &b) { return compare(a,b); } \
inline int operator!=(const T &a,const T &b) { return !compare(a,b); } \
inline T &mul(T &ret,const T &a,double k) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * k; return ret; } \
inline T &mul(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * b.v[i]; return ret; } \
inline T &mad(T &ret,const T &a,double k,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * k + b.v[i]; return ret; } \
inline T &add(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] + b.v[i]; return ret; } \
inline T &sub(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] - b.v[i]; return ret; } \
inline T operator*(const T &a,double k) { T ret; return mul(ret,a,k); } \
inline T operator*(double k,const T &a) { T ret; return mul(ret,a,k); } \
inline T operator*(const T &a,const T &b) { T ret; return mul(ret,a,b); } \
inline T operator+(const T &a,const T &b) { T ret; return add(ret,a,b); } \
inline T operator-(const T &a,const T &b) { T ret; return sub(ret,a,b); } \
inline double dot(const T &a,const T &b) { double ret = 0.0; for(int i = 0; i < N; i++) ret += a.v[i] * b.v[i]; return ret; } \
inline double length(const T &v) { return sqrt(dot(v,v)); } \
inline double length2(const T &v) { return dot(v,v); } \
/* equal lanes give the first operand; lo above hi gives hi for any v not below lo */ \
inline T min(const T &a,const T &b) { T ret; for(int i = 0; i < N; i++) ret.v[i] = (a.v[i] > b.v[i]) ? b.v[i] : a.v[i]; return ret; } \
inline T max(const T &a,const T &b) { T ret; for(int i = 0; i < N; i++) ret.v[i] = (a.v[i] >= b.v[i]) ? a.v[i] : b.v[i]; return ret; } \
inline T clamp(const T &v,const T &lo,const T &hi) { \
	T ret; \
	for(int i = 0; i < N; i++) ret.v[i] = (v.v[i] < lo.v[i]) ? lo.v[i] : ((v.v[i] > hi.v[i]) ? hi.v[i] : v.v[i]); \
	return ret; \
} \
inline T saturate(const T &v) { return clamp(v,T(0.0),T(1.0)); } \
inline T &lerp(T &ret,const T &a,const T &b,double k) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] + (b.v[i] - a.v[i]) * k; return ret; } \
inline T lerp(const T &a,const T &b,double k) { T ret; return lerp(ret,a,b,k); }

/* Equality is a tolerance, not an identity: 0 equals 0.8e-6 and that equals 1.6e-6, but 0 doesn't
   equal 1.6e-6, so it can't serve as a hash or sort key. NaN, and infinity against itself, compare
   unequal because the difference is NaN. The compare with an epsilon grows with the values: at
   1000 and 1e-6 it allows 1e-6 * 2001, about 0.002. Each lane is read before it is written, so ret
   may be one of the operands. The product of two vectors is per lane, and dot includes w for
   dvec4. */
VELMORA_DVEC_FUNCTIONS(dvec2,2)
VELMORA_DVEC_FUNCTIONS(dvec3,3)
VELMORA_DVEC_FUNCTIONS(dvec4,4)

#undef VELMORA_DVEC_FUNCTIONS

inline dvec3 &cross(dvec3 &ret,const dvec3 &a,const dvec3 &b) {
	/* ret must be neither a nor b, since x is overwritten before the next lines read it. With a =
	   (1, 0, 0) and b = (0, 1, 0), writing into a would give (0, 0, 0) instead of (0, 0, 1). */
	ret.x = a.y * b.z - a.z * b.y;
	ret.y = a.z * b.x - a.x * b.z;
	ret.z = a.x * b.y - a.y * b.x;
	return ret;
}

inline dvec3 cross(const dvec3 &a,const dvec3 &b) {
	/* All lanes are computed before the result is stored, so a = cross(a,b) works here. Swapping
	   the operands flips the sign. */
	return dvec3(a.y * b.z - a.z * b.y,a.z * b.x - a.x * b.z,a.x * b.y - a.y * b.x);
}

#endif /* __VELMORA_DVEC_H__ */
