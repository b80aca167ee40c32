/* hvec2, hvec3, hvec4: vectors of half floats for compact vertex data.
 *
 * hvec3 keeps a fourth half at 0. Conversions go through half::setFloat and
 * half::getFloat; halves compare by their bits.
 */

#ifndef __VELMORA_HVEC_H__
#define __VELMORA_HVEC_H__

#include "math/Half.h"
#include "math/Vec4.h"

/* Packs float vectors into halves lane by lane and widens them again on request. There is no
   arithmetic on the packed types: callers compute with vec2, vec3 or vec4 and convert at the ends.
   The conversion from floats is explicit because it loses precision; a half has 11 significant
   bits, so 2049 doesn't come back as 2049. */
struct hvec2 {
	constexpr hvec2() : x(), y() { }
	constexpr hvec2(half x,half y) : x(x), y(y) { }
	explicit hvec2(float v) : x(v), y(v) { }
	explicit hvec2(const vec2 &v) : x(v.x), y(v.y) { }
	
	vec2 getVec2() const { return vec2(x.getFloat(),y.getFloat()); }
	
	half x,y;
};

struct hvec3 {
	constexpr hvec3() : x(), y(), z(), w() { }
	constexpr hvec3(half x,half y,half z) : x(x), y(y), z(z), w() { }
	explicit hvec3(float v) : x(v), y(v), z(v), w() { }
	explicit hvec3(const vec3 &v) : x(v.x), y(v.y), z(v.z), w() { }
	
	vec3 getVec3() const { return vec3(x.getFloat(),y.getFloat(),z.getFloat()); }
	
	half x,y,z,w;
};

/* The default w is 0 like the other lanes, unlike dvec4, where it is 1. */
struct hvec4 {
	constexpr hvec4() : x(), y(), z(), w() { }
	constexpr hvec4(half x,half y,half z,half w) : x(x), y(y), z(z), w(w) { }
	explicit hvec4(float v) : x(v), y(v), z(v), w(v) { }
	explicit hvec4(const vec4 &v) : x(v.x), y(v.y), z(v.z), w(v.w) { }
	
	vec4 getVec4() const { return vec4(x.getFloat(),y.getFloat(),z.getFloat(),w.getFloat()); }
	
	half x,y,z,w;
};

static_assert(sizeof(hvec2) == 4 && sizeof(hvec3) == 8 && sizeof(hvec4) == 8,"half vectors are packed");

extern const hvec2 hvec2_zero;
extern const hvec2 hvec2_one;
extern const hvec3 hvec3_zero;
extern const hvec3 hvec3_one;
extern const hvec4 hvec4_zero;
extern const hvec4 hvec4_one;

/* Comparing bits makes 0 and -0 different and a NaN equal to itself when the bits match, the
   reverse of a float comparison. */
inline int operator==(const hvec2 &a,const hvec2 &b) { return a.x.h == b.x.h && a.y.h == b.y.h; }
inline int operator!=(const hvec2 &a,const hvec2 &b) { return !(a == b); }
/* The fourth half is left out, so a value written to w doesn't affect equality. */
inline int operator==(const hvec3 &a,const hvec3 &b) { return a.x.h == b.x.h && a.y.h == b.y.h && a.z.h == b.z.h; }
inline int operator!=(const hvec3 &a,const hvec3 &b) { return !(a == b); }
inline int operator==(const hvec4 &a,const hvec4 &b) { return a.x.h == b.x.h && a.y.h == b.y.h && a.z.h == b.z.h && a.w.h == b.w.h; }
inline int operator!=(const hvec4 &a,const hvec4 &b) { return !(a == b); }

#endif /* __VELMORA_HVEC_H__ */
