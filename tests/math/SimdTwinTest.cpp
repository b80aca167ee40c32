/* The four-lane kernels against their plain twins, on random and on special
 * inputs. Sums, products with the same association, transposes and limits
 * must match bit for bit; the forms built on reciprocal estimates within
 * float rounding.
 */

#include "MathTestUtil.h"

#ifdef VELMORA_SSE

// Each test feeds the same operands to the _sse and the _generic form of a kernel and compares the
// two results; only the singular cases also check expected values. Matrix kernels write into their
// first argument and return the result, so s and g keep the two outputs apart within one
// expectation. Without VELMORA_SSE none of the tests are compiled.
static const int twin_rounds = 2000;

TEST(MathSimdTwins, Vec3AndVec4Limits) {
	MathRandom random;
	for(int i = 0; i < twin_rounds; i++) {
		vec3 a = random.vector3(),b = random.vector3(),c = random.vector3();
		a.w = random.uniform(-1.0f,1.0f);
		b.w = random.uniform(-1.0f,1.0f);
		EXPECT_TRUE(sameBits(min_sse(a,b),min_generic(a,b)));
		EXPECT_TRUE(sameBits(max_sse(a,b),max_generic(a,b)));
		// a and b are drawn independently, so the first limit can lie above the second; the twins
		// then agree only if they apply the two limits in the same order.
		EXPECT_TRUE(sameBits(clamp_sse(c,a,b),clamp_generic(c,a,b)));
		vec4 d = random.vector4(),e = random.vector4(),f = random.vector4();
		EXPECT_TRUE(sameBits(min_sse(d,e),min_generic(d,e)));
		EXPECT_TRUE(sameBits(max_sse(d,e),max_generic(d,e)));
		EXPECT_TRUE(sameBits(clamp_sse(f,d,e),clamp_generic(f,d,e)));
	}
	// equal and unordered lanes
	const vec4 special(0.0f,-0.0f,NAN,1.0f);
	// Opposite zeros compare equal and NaN compares false with everything, so the result bits show
	// which operand a kernel returns.
	const vec4 other(-0.0f,0.0f,1.0f,NAN);
	EXPECT_TRUE(sameBits(min_sse(special,other),min_generic(special,other)));
	EXPECT_TRUE(sameBits(max_sse(special,other),max_generic(special,other)));
	EXPECT_TRUE(sameBits(min_sse(other,special),min_generic(other,special)));
	EXPECT_TRUE(sameBits(clamp_sse(special,other,vec4(0.5f)),clamp_generic(special,other,vec4(0.5f))));
}

TEST(MathSimdTwins, Mat3Kernels) {
	MathRandom random;
	for(int i = 0; i < twin_rounds; i++) {
		mat3 a = random.matrix3(-10.0f,10.0f),b = random.matrix3(-10.0f,10.0f);
		a.m30 = random.uniform(-1.0f,1.0f);
		b.m31 = random.uniform(-1.0f,1.0f);
		mat3 s,g;
		EXPECT_TRUE(sameBits(mul_sse(s,a,b),mul_generic(g,a,b)));
		EXPECT_TRUE(sameBits(add_sse(s,a,b),add_generic(g,a,b)));
		EXPECT_TRUE(sameBits(sub_sse(s,a,b),sub_generic(g,a,b)));
		orthonormalize_sse(s,a);
		orthonormalize_generic(g,a);
		// Nearly parallel columns leave a tiny remainder after projection, and normalizing it
		// magnifies rounding differences beyond the tolerance.
		if(length(cross(a.getColumn(0),a.getColumn(1))) > 1e-2f) {
			for(int k = 0; k < 12; k++) EXPECT_NEAR(s.mat[k],g.mat[k],2e-6f * (1.0f + std::fabs(g.mat[k]))) << k;
		}
	}
}

TEST(MathSimdTwins, Mat4Kernels) {
	MathRandom random;
	for(int i = 0; i < twin_rounds; i++) {
		mat4 a = random.matrix4(-10.0f,10.0f),b = random.matrix4(-10.0f,10.0f);
		float k = random.uniform(-3.0f,3.0f);
		mat4 s,g;
		EXPECT_TRUE(sameBits(mul_sse(s,a,b),mul_generic(g,a,b)));
		EXPECT_TRUE(sameBits(add_sse(s,a,b),add_generic(g,a,b)));
		EXPECT_TRUE(sameBits(sub_sse(s,a,b),sub_generic(g,a,b)));
		EXPECT_TRUE(sameBits(mul_sse(s,a,k),mul_generic(g,a,k)));
		EXPECT_TRUE(sameBits(transpose_sse(s,a),transpose_generic(g,a)));
		
		// same cofactors, reciprocal estimate against a division
		inverse_sse(s,a);
		inverse_generic(g,a);
		// The tolerance is absolute near zero and relative for large elements: 1e-6 for 0, 1e-4
		// for 99.
		for(int j = 0; j < 16; j++) EXPECT_NEAR(s.mat[j],g.mat[j],1e-6f * (1.0f + std::fabs(g.mat[j]))) << describe(a);
		
		orthonormalize_sse(s,a);
		orthonormalize_generic(g,a);
		for(int j = 0; j < 16; j++) EXPECT_NEAR(s.mat[j],g.mat[j],2e-6f * (1.0f + std::fabs(g.mat[j])));
	}
}

TEST(MathSimdTwins, Mat4SingularCases) {
	MathRandom random;
	mat4 a = random.matrix4();
	a.setColumn(2,vec4(0.0f,0.0f,0.0f,0.0f));
	mat4 s,g;
	EXPECT_TRUE(sameBits(inverse_sse(s,a),inverse_generic(g,a)));	// all NaN in both
	EXPECT_TRUE(std::isnan(s.m00));
	a = random.matrix4();
	a.setColumn(0,vec4(0.0f,0.0f,0.0f,0.0f));
	orthonormalize_sse(s,a);
	orthonormalize_generic(g,a);
	// Normalizing the zero column divides by zero; only the places where NaN appears must agree,
	// not the other values.
	for(int i = 0; i < 16; i++) EXPECT_EQ(std::isnan(s.mat[i]),std::isnan(g.mat[i])) << i;
	mat3 b;
	// With column 1 equal to column 0, (1,0,0) by default, projection leaves a zero vector: m11
	// becomes NaN while m00 stays 1.
	b.setColumn(1,b.getColumn(0));
	mat3 s3,g3;
	orthonormalize_sse(s3,b);
	orthonormalize_generic(g3,b);
	for(int i = 0; i < 12; i++) EXPECT_EQ(std::isnan(s3.mat[i]),std::isnan(g3.mat[i])) << i;
	EXPECT_TRUE(std::isnan(s3.m11));
	EXPECT_NEAR(s3.m00,1.0f,1e-6f);
}

TEST(MathSimdTwins, Mat4VectorProducts) {
	MathRandom random;
	for(int i = 0; i < twin_rounds; i++) {
		mat4 m = random.matrix4(-10.0f,10.0f);
		vec4 v = random.vector4(-10.0f,10.0f);
		vec3 v3(v.x,v.y,v.z);
		// The fourth lane gets a real value, so a vec3 kernel that treats it differently from its
		// twin can show up.
		v3.w = v.w;
		vec4 s4,g4;
		vec3 s3,g3;
		EXPECT_TRUE(sameBits(mul_sse(s4,m,v),mul_generic(g4,m,v)));
		EXPECT_TRUE(sameBits(mul3_sse(s4,m,v),mul3_generic(g4,m,v)));
		EXPECT_TRUE(sameBits(mul_sse(s3,m,v3),mul_generic(g3,m,v3)));
		EXPECT_TRUE(sameBits(mul3_sse(s3,m,v3),mul3_generic(g3,m,v3)));
	}
}

#endif
