/* Vector types: defaults, normalisation, limits and the fourth word of vec3.
 */

#include "MathTestUtil.h"

// Pins down what the vector types promise beyond plain arithmetic: default values, memory layout,
// tolerance, and the handling of tiny, crossed, signed-zero and NaN input. The recurring theme is
// the padding word of vec3, which tests load with an odd value to see whether an operation clears
// it, keeps it or lets it leak into a result. Float, double, half and integer types appear side by
// side because their forms do not agree in all corner cases. The tests share no state.
TEST(MathVector, Defaults) {
	EXPECT_TRUE(sameBits(vec3(),vec3(0.0f,0.0f,0.0f)));
	EXPECT_EQ(vec3().w,0.0f);
	EXPECT_TRUE(sameBits(vec4(),vec4(0.0f,0.0f,0.0f,1.0f)));
	EXPECT_EQ(dvec4().w,1.0);
	EXPECT_EQ(dvec3().z,0.0);
	EXPECT_EQ(vec2().y,0.0f);
	EXPECT_EQ(ivec3(1,2,3).w,0);
	EXPECT_EQ(hvec3(2.0f).w.h,0);
	// 2.0 as a half has a biased exponent of 16 and an empty mantissa, and 16 << 10 is 0x4000.
	EXPECT_EQ(hvec3(2.0f).x.h,0x4000);
	EXPECT_EQ(vec3(vec4(1.0f,2.0f,3.0f,4.0f)).w,0.0f);
}

// A stride of 16 means that once the first element is aligned, the rest of the array is too.
// Shrinking vec3 to 12 bytes would break this.
TEST(MathVector, ArraysKeepSixteenByteStride) {
	vec3 a[3];
	vec4 b[3];
	mat3 c[2];
	mat4 d[2];
	EXPECT_EQ((uintptr_t)&a[1] - (uintptr_t)&a[0],16u);
	EXPECT_EQ((uintptr_t)&a[0] % 16,0u);
	EXPECT_EQ((uintptr_t)&b[1] % 16,0u);
	EXPECT_EQ((uintptr_t)&c[1] % 16,0u);
	EXPECT_EQ((uintptr_t)&d[1] % 16,0u);
	EXPECT_EQ(offsetof(vec3,w),12u);
	EXPECT_EQ(offsetof(quat,w),12u);
	// Byte 48 is float 12, the start of the fourth column; mat3 also pads its columns to four
	// floats, so its second one starts at 16.
	EXPECT_EQ(offsetof(mat4,m03),48u);
	EXPECT_EQ(offsetof(mat3,m01),16u);
}

// The inverse length is 1e8 when the squared length is below 1e-8, which keeps a zero vector at
// zero instead of NaN. A length of 1e-5 squares to 1e-10 and grows to 1000, while 2e-4 squares to
// 4e-8, is above the limit and becomes a unit vector. Callers cannot assume unit length for tiny
// input.
TEST(MathVector, NormalizeUsesTheRsqrtRule) {
	struct Case { vec3 v; vec3 expected; };
	const Case cases[] = {
		{ vec3(0.0f,0.0f,0.0f), vec3(0.0f,0.0f,0.0f) },
		{ vec3(1e-5f,0.0f,0.0f), vec3(1000.0f,0.0f,0.0f) },	// squared length below 1e-8: times 1e8
		{ vec3(2e-4f,0.0f,0.0f), vec3(1.0f,0.0f,0.0f) },
		{ vec3(3.0f,0.0f,4.0f), vec3(0.6f,0.0f,0.8f) },
		{ vec3(0.0f,-5.0f,0.0f), vec3(0.0f,-1.0f,0.0f) },
	};
	for(const Case &c : cases) {
		EXPECT_TRUE(near(normalize(c.v),c.expected,1e-4f));
		vec3 v = c.v;
		// If the fourth word took part in the length, a 7 here would spoil the result.
		v.w = 7.0f;
		v.normalize();
		EXPECT_TRUE(near(v,c.expected,1e-4f));
		EXPECT_EQ(v.w,7.0f);	// in place: the fourth word is left alone
		EXPECT_EQ(normalize(v).w,0.0f);
		
		// The two-component form gets x and z, so the last case becomes a zero vector and takes
		// the tiny-length path again.
		vec2 n = normalize(vec2(c.v.x,c.v.z));
		EXPECT_NEAR(n.x,c.expected.x,1e-4f);
		EXPECT_NEAR(n.y,c.expected.z,1e-4f);
	}
}

TEST(MathVector, LengthAndCross) {
	EXPECT_FLOAT_EQ(length(vec3(2.0f,3.0f,6.0f)),7.0f);
	EXPECT_FLOAT_EQ(vec3(2.0f,3.0f,6.0f).length(),7.0f);
	EXPECT_FLOAT_EQ(length2(vec3(2.0f,3.0f,6.0f)),49.0f);
	vec3 a(1.0f,0.0f,0.0f),b(0.0f,1.0f,0.0f);
	// Different fourth words in both operands, so a cross product that mixed them in would show
	// it.
	a.w = 3.0f;
	b.w = 5.0f;
	EXPECT_TRUE(sameBits(cross(a,b),vec3(0.0f,0.0f,1.0f)));
	EXPECT_TRUE(sameBits(cross(b,a),vec3(0.0f,0.0f,-1.0f)));
	EXPECT_DOUBLE_EQ(cross(dvec3(0,1,0),dvec3(0,0,1)).x,1.0);
}

/* Value forms give a fourth word of 0, out-parameter forms leave it alone,
 * and equality ignores it.
 */
TEST(MathVector, FourthWordOfVec3) {
	vec3 a(1.0f,2.0f,3.0f),b(4.0f,5.0f,6.0f);
	a.w = 9.0f;
	b.w = 9.0f;
	EXPECT_EQ((a + b).w,0.0f);
	EXPECT_EQ((a - b).w,0.0f);
	EXPECT_EQ((a * 2.0f).w,0.0f);
	EXPECT_EQ((-a).w,0.0f);
	EXPECT_EQ(lerp(a,b,0.5f).w,0.0f);
	vec3 ret;
	// The marker is set once and checked once after the whole chain; the values written to x, y
	// and z in between do not matter. To find which call broke it, move the check up.
	ret.w = 42.0f;
	add(ret,a,b);
	sub(ret,a,b);
	mul(ret,a,2.0f);
	mul(ret,a,b);
	mad(ret,a,2.0f,b);
	cross(ret,a,b);
	lerp(ret,a,b,0.5f);
	EXPECT_EQ(ret.w,42.0f);
	vec3 c = a;
	c.w = -1.0f;
	// The fourth words are 9 and -1 here, yet the vectors count as equal.
	EXPECT_TRUE(a == c);
}

// Equality allows a difference of about 1e-6 per component, so it is not transitive and does not
// suit keys. The fourth component of a vec4 counts like the others, and integer vectors compare
// exactly.
TEST(MathVector, Compare) {
	EXPECT_TRUE(vec3(1.0f) == vec3(1.0f + 5e-7f));
	EXPECT_FALSE(vec3(1.0f) == vec3(1.0f,1.0f,1.0f + 2e-6f));
	EXPECT_TRUE(vec2(1.0f) != vec2(1.0f,1.1f));
	EXPECT_TRUE(vec4(0.0f) == vec4(0.0f,0.0f,0.0f,9e-7f));
	EXPECT_FALSE(vec4(0.0f) == vec4(0.0f,0.0f,0.0f,1.1e-6f));
	// With an explicit tolerance the difference is weighed against the size of the values: 0.5 in
	// 1000 is 5e-4 and passes, 3 in 1000 is 3e-3 and fails.
	EXPECT_TRUE(compare(vec3(1000.0f),vec3(1000.5f),1e-3f));
	EXPECT_FALSE(compare(vec3(1000.0f),vec3(1003.0f),1e-3f));
	EXPECT_TRUE(dvec3(1.0) == dvec3(1.0 + 5e-7));
	EXPECT_FALSE(dvec3(1.0) == dvec3(1.0 + 2e-6));
	EXPECT_TRUE(ivec3(1,2,3) == ivec3(1,2,3));
	EXPECT_FALSE(ivec4(1,2,3,4) == ivec4(1,2,3,5));
}

/* The float vec2 and the double forms test v < lo first, so with lo above
 * hi they give lo below lo and hi elsewhere; the four-lane vec3 and vec4 forms
 * take the maximum with lo first, so they give hi everywhere.
 */
TEST(MathVector, ClampWithCrossedLimits) {
	const float values[] = { -1.0f, 0.5f, 2.0f };
	for(float v : values) {
		// -1 and 0.5 are below the lower limit 1 and return it; 2 is not, then exceeds the upper
		// limit 0 and returns that. The four-lane forms first raise -1 to 1 and then cut it to 0.
		float lane = (v < 1.0f) ? 1.0f : 0.0f;
		EXPECT_EQ(clamp(vec2(v),vec2(1.0f),vec2(0.0f)).x,lane) << v;
		EXPECT_EQ(clamp(dvec2(v),dvec2(1.0),dvec2(0.0)).y,lane) << v;
		EXPECT_EQ(clamp(dvec3(v),dvec3(1.0),dvec3(0.0)).z,lane) << v;
		EXPECT_EQ(clamp(dvec4(v),dvec4(1.0),dvec4(0.0)).w,lane) << v;
		EXPECT_TRUE(sameBits(clamp(vec3(v),vec3(1.0f),vec3(0.0f)),vec3(0.0f)));
		EXPECT_TRUE(sameBits(clamp(vec4(v),vec4(1.0f),vec4(0.0f)),vec4(0.0f)));
	}
}

TEST(MathVector, ClampAndSaturate) {
	vec3 v(-1.0f,0.5f,2.0f);
	// Clamping the padding word would turn this 3 into 1, so the 0 expected below shows that it is
	// cleared instead. In a vec4 the same 3 is real data and does become 1.
	v.w = 3.0f;
	vec3 s = saturate(v);
	EXPECT_TRUE(sameBits(s,vec3(0.0f,0.5f,1.0f)));
	EXPECT_EQ(s.w,0.0f);
	EXPECT_TRUE(sameBits(saturate(vec4(-1.0f,0.5f,2.0f,3.0f)),vec4(0.0f,0.5f,1.0f,1.0f)));
	vec2 s2 = saturate(vec2(-1.0f,2.0f));
	EXPECT_EQ(s2.x,0.0f);
	EXPECT_EQ(s2.y,1.0f);
	dvec3 d = saturate(dvec3(-1.0,0.25,7.0));
	EXPECT_EQ(d.x,0.0);
	EXPECT_EQ(d.y,0.25);
	EXPECT_EQ(d.z,1.0);
	vec3 c = clamp(vec3(-5.0f,5.0f,0.0f),vec3(-1.0f),vec3(1.0f));
	EXPECT_TRUE(sameBits(c,vec3(-1.0f,1.0f,0.0f)));
}

/* Equal lanes (+0 and -0) and NaN lanes show which operand a form returns:
 * vec2 and the doubles the first, the four-lane forms the second.
 */
TEST(MathVector, MinMaxOperandOrder) {
	// +0 and -0 compare equal, so the sign bit is the sole way to tell which operand came back.
	EXPECT_FALSE(std::signbit(min(vec2(0.0f),vec2(-0.0f)).x));
	EXPECT_FALSE(std::signbit(max(vec2(0.0f),vec2(-0.0f)).x));
	EXPECT_FALSE(std::signbit(min(dvec3(0.0),dvec3(-0.0)).x));
	EXPECT_FALSE(std::signbit(max(dvec4(0.0),dvec4(-0.0)).w));
	EXPECT_TRUE(std::signbit(min(vec3(0.0f),vec3(-0.0f)).x));
	EXPECT_TRUE(std::signbit(max(vec3(0.0f),vec3(-0.0f)).y));
	EXPECT_TRUE(std::signbit(min(vec4(0.0f),vec4(-0.0f)).w));
	// A NaN in the first operand disappears and one in the second survives, so argument order
	// decides whether bad input spreads.
	EXPECT_EQ(min(vec3(NAN),vec3(1.0f)).x,1.0f);
	EXPECT_TRUE(std::isnan(min(vec3(1.0f),vec3(NAN)).x));
	EXPECT_EQ(max(vec4(NAN),vec4(1.0f)).z,1.0f);
	
	EXPECT_TRUE(sameBits(min(vec3(1.0f,5.0f,-2.0f),vec3(2.0f,-5.0f,0.0f)),vec3(1.0f,-5.0f,-2.0f)));
	EXPECT_TRUE(sameBits(max(vec4(1.0f,5.0f,-2.0f,0.0f),vec4(2.0f,-5.0f,0.0f,-1.0f)),vec4(2.0f,5.0f,0.0f,0.0f)));
	EXPECT_EQ(min(ivec2(3,-1),ivec2(1,2)).x,1);
	EXPECT_EQ(max(ivec3(3,-1,0),ivec3(1,2,0)).y,2);
}

TEST(MathVector, Lerp) {
	vec3 a(1.0f,2.0f,3.0f),b(5.0f,-2.0f,0.0f);
	// The factor is not limited to 0..1: 2 runs past b to 2b - a = (9,-6,-3), and -1 below steps
	// back from 1 to -1.
	EXPECT_TRUE(near(lerp(a,b,2.0f),b * 2.0f - a));
	EXPECT_TRUE(sameBits(lerp(a,b,0.0f),a));
	EXPECT_TRUE(near(lerp(vec4(a,1.0f),vec4(b,3.0f),0.5f),vec4(3.0f,0.0f,1.5f,2.0f)));
	EXPECT_EQ(lerp(vec2(1.0f),vec2(3.0f),-1.0f).x,-1.0f);
	EXPECT_EQ(lerp(dvec3(1.0),dvec3(3.0),0.25).z,1.5);
}

TEST(MathVector, ArithmeticForms) {
	vec4 a(1.0f,2.0f,3.0f,4.0f),b(-1.0f,0.5f,2.0f,1.0f);
	vec4 r;
	// mad writes its first argument and also returns it, which allows it to be nested in an
	// expression.
	EXPECT_TRUE(sameBits(mad(r,a,2.0f,b),vec4(1.0f,4.5f,8.0f,9.0f)));
	EXPECT_TRUE(sameBits(a * b,vec4(-1.0f,1.0f,6.0f,4.0f)));
	EXPECT_FLOAT_EQ(dot(a,b),-1.0f + 1.0f + 6.0f + 4.0f);
	vec4 c = a;
	c += b;
	c -= b;
	c *= 2.0f;
	// The values are small binary fractions, so adding and subtracting b is exact and the bits can
	// be compared.
	EXPECT_TRUE(sameBits(c,a * 2.0f));
	dvec3 d(1.0,2.0,3.0);
	EXPECT_DOUBLE_EQ(dot(d,d),14.0);
	EXPECT_DOUBLE_EQ(length(dvec2(3.0,4.0)),5.0);
	ivec3 i(1,2,3);
	EXPECT_EQ(dot(i,ivec3(1)),6);
	EXPECT_EQ((i * 2).z,6);
	EXPECT_EQ((i + i).w,0);
}

TEST(MathVector, Conversions) {
	dvec3 d(vec3(1.5f,2.5f,3.5f));
	EXPECT_EQ(d.y,2.5);
	vec3 f(dvec3(1.0,2.0,3.0));
	EXPECT_EQ(f.z,3.0f);
	EXPECT_EQ(f.w,0.0f);
	// All four values are exact in half precision, 65504 being the largest finite one, so the
	// round trip loses nothing.
	hvec4 h(vec4(1.0f,-2.0f,0.5f,65504.0f));
	EXPECT_TRUE(sameBits(h.getVec4(),vec4(1.0f,-2.0f,0.5f,65504.0f)));
	// Conversion to integer cuts towards zero: 2.7 gives 2, not 3.
	EXPECT_EQ(ivec2(vec2(2.7f,-1.2f)).x,2);
	EXPECT_EQ(vec2(vec3(1.0f,2.0f,3.0f)).y,2.0f);
}
