/* ivec2, ivec3, ivec4: vectors of ints (grid cells, pixel rectangles, indices).
 *
 * ivec3 keeps a fourth word at 0 like vec3. Integer vectors compare exactly.
 */

#ifndef __VELMORA_IVEC_H__
#define __VELMORA_IVEC_H__

#include "math/Vec4.h"

/* Stores small int vectors and gives the three sizes the same arithmetic. Each type overlays named
   components on an array, so the members work by name while the free functions at the end loop
   over v. A macro stamps out those functions per type: the out-parameter forms do the work, and
   the value operators call them on a fresh result. Nothing checks for int overflow or a bad index,
   so callers keep both in range. */
struct ivec2 {
	constexpr ivec2() : x(0), y(0) { }
	constexpr ivec2(int x,int y) : x(x), y(y) { }
	explicit constexpr ivec2(int v) : x(v), y(v) { }
	/* The casts drop the fraction toward zero: (-1.7, 1.7) becomes (-1, 1), not (-2, 1). To find
	   the grid cell of a negative coordinate, floor it first. NaN or a value outside the int range
	   has no defined result. */
	explicit ivec2(const vec2 &v) : x((int)v.x), y((int)v.y) { }
	explicit ivec2(const int *v) : x(v[0]), y(v[1]) { }
	
	int &operator[](int i) { return v[i]; }
	int operator[](int i) const { return v[i]; }
	
	ivec2 operator-() const { return ivec2(-x,-y); }
	ivec2 &operator*=(int k) { x *= k; y *= k; return *this; }
	ivec2 &operator+=(const ivec2 &b) { x += b.x; y += b.y; return *this; }
	ivec2 &operator-=(const ivec2 &b) { x -= b.x; y -= b.y; return *this; }
	
	/* Both views share the same words, so x must stay first and y second for v[0] and v[1] to
	   match them. */
	union {
		struct {
			int x,y;
		};
		int v[2];
	};
};

/* Takes 16 bytes although only three words are components. The constructors here clear w, while
   the compound operators leave it as it is. */
struct ivec3 {
	constexpr ivec3() : x(0), y(0), z(0), w(0) { }
	constexpr ivec3(int x,int y,int z) : x(x), y(y), z(z), w(0) { }
	explicit constexpr ivec3(int v) : x(v), y(v), z(v), w(0) { }
	explicit ivec3(const vec3 &v) : x((int)v.x), y((int)v.y), z((int)v.z), w(0) { }
	explicit ivec3(const int *v) : x(v[0]), y(v[1]), z(v[2]), w(0) { }
	
	/* Index 3 stays inside the array but reaches w, which comparison and dot ignore. */
	int &operator[](int i) { return v[i]; }
	int operator[](int i) const { return v[i]; }
	
	/* Going through the three-int constructor gives the result w = 0, whatever this object's w
	   holds. */
	ivec3 operator-() const { return ivec3(-x,-y,-z); }
	ivec3 &operator*=(int k) { x *= k; y *= k; z *= k; return *this; }
	ivec3 &operator+=(const ivec3 &b) { x += b.x; y += b.y; z += b.z; return *this; }
	ivec3 &operator-=(const ivec3 &b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
	
	union {
		struct {
			int x,y,z,w;
		};
		int v[4];
	};
};

struct ivec4 {
	constexpr ivec4() : x(0), y(0), z(0), w(0) { }
	constexpr ivec4(int x,int y,int z,int w) : x(x), y(y), z(z), w(w) { }
	/* Fills w as well, unlike ivec3(int): ivec4(5) is (5, 5, 5, 5). */
	explicit constexpr ivec4(int v) : x(v), y(v), z(v), w(v) { }
	explicit ivec4(const vec4 &v) : x((int)v.x), y((int)v.y), z((int)v.z), w((int)v.w) { }
	explicit ivec4(const int *v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) { }
	
	int &operator[](int i) { return v[i]; }
	int operator[](int i) const { return v[i]; }
	
	ivec4 operator-() const { return ivec4(-x,-y,-z,-w); }
	ivec4 &operator*=(int k) { x *= k; y *= k; z *= k; w *= k; return *this; }
	ivec4 &operator+=(const ivec4 &b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
	ivec4 &operator-=(const ivec4 &b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
	
	union {
		struct {
			int x,y,z,w;
		};
		int v[4];
	};
};

/* An array of ivec3 therefore steps by 16 bytes, not 12. */
static_assert(sizeof(ivec2) == 8 && sizeof(ivec3) == 16 && sizeof(ivec4) == 16,"int vectors are packed");

extern const ivec2 ivec2_zero;
extern const ivec2 ivec2_one;
extern const ivec3 ivec3_zero;
extern const ivec3 ivec3_one;
extern const ivec4 ivec4_zero;
extern const ivec4 ivec4_one;

/* N is the number of components; ivec3's fourth word is kept at 0 by
 * the value forms and left alone by the out-parameter forms.
 */
#define VELMORA_IVEC_FUNCTIONS(T,N) \
inline int compare(const T &a,const T &b) { \
	for(int i = 0; i < N; i++) if(a.v[i] != b.v[i]) return 0; \
	return 1; \
} \
inline int operator==(const T &a,const T &b) { return compare(a,b); } \
inline int operator!=(const T &a,const T &b) { return !compare(a,b); } \
inline T &mul(T &ret,const T &a,int k) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * k; return ret; } \
inline T &mul(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * b.v[i]; return ret; } \
inline T &mad(T &ret,const T &a,int k,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] * k + b.v[i]; return ret; } \
inline T &add(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] + b.v[i]; return ret; } \
inline T &sub(T &ret,const T &a,const T &b) { for(int i = 0; i < N; i++) ret.v[i] = a.v[i] - b.v[i]; return ret; } \
inline T operator*(const T &a,int k) { T ret; return mul(ret,a,k); } \
inline T operator*(int k,const T &a) { T ret; return mul(ret,a,k); } \
inline T operator*(const T &a,const T &b) { T ret; return mul(ret,a,b); } \
inline T operator+(const T &a,const T &b) { T ret; return add(ret,a,b); } \
inline T operator-(const T &a,const T &b) { T ret; return sub(ret,a,b); } \
inline int dot(const T &a,const T &b) { int ret = 0; for(int i = 0; i < N; i++) ret += a.v[i] * b.v[i]; return ret; } \
inline int length2(const T &v) { return dot(v,v); } \
inline T min(const T &a,const T &b) { T ret; for(int i = 0; i < N; i++) ret.v[i] = (a.v[i] > b.v[i]) ? b.v[i] : a.v[i]; return ret; } \
inline T max(const T &a,const T &b) { T ret; for(int i = 0; i < N; i++) ret.v[i] = (a.v[i] >= b.v[i]) ? a.v[i] : b.v[i]; return ret; }

/* Each component is read before the same one is written, so ret may be an operand in mul, mad, add
   and sub. dot and length2 add up in int: (30000, 30000) gives 1,800,000,000, which fits, but
   (40000, 40000) would need 3,200,000,000, which does not. */
VELMORA_IVEC_FUNCTIONS(ivec2,2)
VELMORA_IVEC_FUNCTIONS(ivec3,3)
VELMORA_IVEC_FUNCTIONS(ivec4,4)

#undef VELMORA_IVEC_FUNCTIONS

#endif /* __VELMORA_IVEC_H__ */
