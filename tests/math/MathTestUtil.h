/* Shared helpers of the math tests: seeded random values and element-wise
 * comparisons that print the whole value on failure.
 */

#ifndef __VELMORA_MATH_TEST_UTIL_H__
#define __VELMORA_MATH_TEST_UTIL_H__

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "math/MathLib.h"

// Supplies math tests with repeatable random values and with checks that return a gtest
// AssertionResult. MathRandom draws every value from one engine, so the results depend on the seed
// and on the order of calls. The near overloads pass raw float arrays to near_elements, which
// stops at the first mismatch and prints both values through describe. sameBits instead compares
// whole objects word by word, using floatBits.
inline uint32_t floatBits(float f) {
	uint32_t u;
	// Copying the bytes keeps the exact bit pattern, where a pointer cast would break the aliasing
	// rules.
	std::memcpy(&u,&f,4);
	return u;
}

inline float bitsFloat(uint32_t u) {
	float f;
	std::memcpy(&f,&u,4);
	return f;
}

class MathRandom {
	public:
		explicit MathRandom(uint32_t seed = 12345) : engine(seed) { }
		
		float uniform(float lo,float hi) { return std::uniform_real_distribution<float>(lo,hi)(engine); }
		vec3 vector3(float lo = -1.0f,float hi = 1.0f) { return vec3(uniform(lo,hi),uniform(lo,hi),uniform(lo,hi)); }
		vec4 vector4(float lo = -1.0f,float hi = 1.0f) { return vec4(uniform(lo,hi),uniform(lo,hi),uniform(lo,hi),uniform(lo,hi)); }
		vec3 unit3() {
			for(;;) {
				vec3 v = vector3();
				float l = length(v);
				// Rejecting lengths above 1 drops the corners of the cube, which would otherwise
				// favour diagonal directions; the lower bound avoids dividing by a tiny length.
				// For example (0.9, 0.9, 0) has length 1.27 and is redrawn, while (0.3, 0, 0.4)
				// has length 0.5 and becomes (0.6, 0, 0.8).
				if(l > 0.1f && l <= 1.0f) return v * (1.0f / l);
			}
		}
		quat rotation() { return quat(unit3(),uniform(-180.0f,180.0f)); }
		mat3 matrix3(float lo = -1.0f,float hi = 1.0f) {
			mat3 m;
			for(int c = 0; c < 3; c++) m.setColumn(c,vector3(lo,hi));
			return m;
		}
		mat4 matrix4(float lo = -1.0f,float hi = 1.0f) {
			mat4 m;
			for(int i = 0; i < 16; i++) m.mat[i] = uniform(lo,hi);
			return m;
		}
		// translation, rotation and a positive scale of each axis
		mat4 affine() {
			// Scale factors of at least 0.5 keep the matrix invertible: its determinant lies
			// between about 0.125 and 27.
			return translate(vector3(-10.0f,10.0f)) * mat4(rotation()) * scale(vector3(0.5f,3.0f));
		}
		
		std::mt19937 engine;
};

template <class T> std::string describe(const T *values,int count) {
	std::ostringstream out;
	out << "(";
	for(int i = 0; i < count; i++) out << (i ? ", " : "") << values[i];
	out << ")";
	return out.str();
}

// Prints the fourth stored float too, although near compares just three.
inline std::string describe(const vec3 &v) { return describe(v.v,4); }
inline std::string describe(const vec4 &v) { return describe(v.v,4); }
inline std::string describe(const quat &q) { return describe(q.q,4); }
inline std::string describe(const mat3 &m) { return describe(m.mat,12); }
inline std::string describe(const mat4 &m) { return describe(m.mat,16); }

// every listed element within an absolute tolerance
template <class T> ::testing::AssertionResult near_elements(const T &a,const T &b,const float *ea,const float *eb,int count,float tolerance) {
	for(int i = 0; i < count; i++) {
		// The negated comparison makes NaN fail, since a plain > would let it pass. Two equal
		// infinities fail as well, because their difference is NaN.
		if(!(std::fabs(ea[i] - eb[i]) <= tolerance)) {
			return ::testing::AssertionFailure() << "element " << i << ": " << ea[i] << " vs " << eb[i] << "\n  " << describe(a) << "\n  " << describe(b);
		}
	}
	return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const vec3 &a,const vec3 &b,float tolerance = 1e-5f) { return near_elements(a,b,a.v,b.v,3,tolerance); }
inline ::testing::AssertionResult near(const vec4 &a,const vec4 &b,float tolerance = 1e-5f) { return near_elements(a,b,a.v,b.v,4,tolerance); }
inline ::testing::AssertionResult near(const quat &a,const quat &b,float tolerance = 1e-5f) { return near_elements(a,b,a.q,b.q,4,tolerance); }
inline ::testing::AssertionResult near(const mat4 &a,const mat4 &b,float tolerance = 1e-5f) { return near_elements(a,b,a.mat,b.mat,16,tolerance); }
inline ::testing::AssertionResult near(const mat3 &a,const mat3 &b,float tolerance = 1e-5f) {
	// The matrix stores 12 floats, so the nine named elements are gathered to keep the other three
	// out of the comparison.
	const float ea[9] = { a.m00, a.m10, a.m20, a.m01, a.m11, a.m21, a.m02, a.m12, a.m22 };
	const float eb[9] = { b.m00, b.m10, b.m20, b.m01, b.m11, b.m21, b.m02, b.m12, b.m22 };
	return near_elements(a,b,ea,eb,9,tolerance);
}

// the same rotation: q or -q
inline ::testing::AssertionResult sameRotation(const quat &a,const quat &b,float tolerance = 1e-5f) {
	if(near(a,b,tolerance)) return ::testing::AssertionSuccess();
	// When both signs fail, the message shows b negated.
	return near(a,-b,tolerance);
}

// the same bits, so that NaN equals NaN and -0 differs from +0
template <class T> ::testing::AssertionResult sameBits(const T &a,const T &b) {
	static_assert(sizeof(T) % 4 == 0,"whole float words");
	const float *fa = reinterpret_cast<const float*>(&a);
	const float *fb = reinterpret_cast<const float*>(&b);
	for(size_t i = 0; i < sizeof(T) / 4; i++) {
		uint32_t ua = floatBits(fa[i]),ub = floatBits(fb[i]);
		bool nans = std::isnan(fa[i]) && std::isnan(fb[i]);
		// NaNs match whatever their payload bits.
		if(ua != ub && !nans) {
			return ::testing::AssertionFailure() << "word " << i << ": " << fa[i] << " vs " << fb[i] << "\n  " << describe(fa,(int)(sizeof(T) / 4)) << "\n  " << describe(fb,(int)(sizeof(T) / 4));
		}
	}
	return ::testing::AssertionSuccess();
}

#endif /* __VELMORA_MATH_TEST_UTIL_H__ */
