/* mat4: layout, comparison, inverses, products with vectors, composition.
 */

#include "MathTestUtil.h"

// Largest magnitude among the elements, used to scale tolerances. A NaN element is passed over,
// because ret < NaN is false and std::max then keeps ret.
static float maxAbs(const mat4 &m) {
	float ret = 0.0f;
	for(int i = 0; i < 16; i++) ret = std::max(ret,std::fabs(m.mat[i]));
	return ret;
}

TEST(MathMat4, ConstructionAndAccess) {
	mat4 identity;
	for(int i = 0; i < 16; i++) EXPECT_EQ(identity.mat[i],(i % 5 == 0) ? 1.0f : 0.0f);
	mat4 two(2.0f);
	for(int i = 0; i < 16; i++) EXPECT_EQ(two.mat[i],2.0f);
	
	mat4 m;
	// Each element holds its own index, so an expected value below tells directly which word was
	// read: m21 is 4 * 1 + 2 = 6.
	for(int i = 0; i < 16; i++) m.mat[i] = (float)i;
	// element (r, c) at 4c + r
	EXPECT_EQ(m.m21,6.0f);
	EXPECT_EQ(m.m03,12.0f);
	EXPECT_TRUE(sameBits(m.getRow(1),vec4(1.0f,5.0f,9.0f,13.0f)));
	EXPECT_TRUE(sameBits(m.getColumn(2),vec4(8.0f,9.0f,10.0f,11.0f)));
	EXPECT_TRUE(sameBits(m.getRow3(3),vec3(3.0f,7.0f,11.0f)));
	EXPECT_EQ(m.getRow3(3).w,0.0f);
	EXPECT_EQ(m.getColumn3(3).w,0.0f);
	EXPECT_TRUE(sameBits(m.getDiagonal(),vec4(0.0f,5.0f,10.0f,15.0f)));
	// Writes words 2, 6 and 10 only. Likewise setColumn3(1) below writes 4, 5 and 6 and leaves
	// word 7.
	m.setRow3(2,vec3(-1.0f));
	EXPECT_EQ(m.mat[14],14.0f);	// the translation element of the row is untouched
	EXPECT_EQ(m.mat[10],-1.0f);
	m.setColumn3(1,vec3(-2.0f));
	EXPECT_EQ(m.mat[7],7.0f);
	m.setRow(0,vec4(1.0f,2.0f,3.0f,4.0f));
	EXPECT_EQ(m.mat[12],4.0f);
	m.setColumn(0,vec4(9.0f));
	EXPECT_EQ(m.mat[3],9.0f);
	m.setDiagonal(vec4(0.5f));
	EXPECT_EQ(m.mat[15],0.5f);
	EXPECT_FLOAT_EQ(trace(m),2.0f);
}

TEST(MathMat4, Conversions) {
	MathRandom random;
	mat4 m = random.matrix4();
	mat3 m3(m);
	EXPECT_EQ(m3.m12,m.m12);
	EXPECT_EQ(m3.m32,0.0f);
	// The constructor used for m3 zeroes the fourth words, while set() keeps them. The 5 stored
	// here tells the two apart.
	mat3 keep;
	keep.m30 = 5.0f;
	keep.set(m);
	EXPECT_EQ(keep.m30,5.0f);	// set leaves the fourth words
	EXPECT_EQ(keep.m21,m.m21);
	mat2 m2(m);
	EXPECT_EQ(m2.m01,m.m01);
	mat2 s2;
	s2.set(m);
	EXPECT_EQ(s2.m10,m.m10);
	
	mat4 from2(m2);
	EXPECT_EQ(from2.m01,m.m01);
	EXPECT_EQ(from2.m22,1.0f);
	EXPECT_EQ(from2.m02,0.0f);
	mat4 from3(m3,vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(from3.m21,m.m21);
	EXPECT_EQ(from3.m13,2.0f);
	EXPECT_EQ(from3.m31,0.0f);
	EXPECT_EQ(from3.m33,1.0f);
	EXPECT_TRUE(sameBits(mat4(m.mat),m));
	
	quat q = random.rotation();
	mat4 r(q,vec3(4.0f,5.0f,6.0f));
	EXPECT_TRUE(near(mat3(r),q.getMat3(),0.0f));
	EXPECT_EQ(r.m23,6.0f);
	// A rotation read back from a matrix may come out as -q, which turns vectors the same way, so
	// the components are not compared directly.
	EXPECT_TRUE(sameRotation(quat(r),q,2e-6f));
	quat back;
	back.set(r);
	EXPECT_TRUE(sameRotation(back,q,2e-6f));
	EXPECT_TRUE(near(mat4(q),rotate(q),0.0f));
}

TEST(MathMat4, CompareIsStrict) {
	mat4 a(0.0f),b(0.0f);
	b.mat[0] = 1e-6f;
	EXPECT_EQ(compare(a,b),0);
	b.mat[0] = 9.9e-7f;
	EXPECT_EQ(compare(a,b),1);
	EXPECT_TRUE(a == b);
	b.mat[15] = 1.0f;
	EXPECT_TRUE(a != b);
	EXPECT_EQ(compare(a,a,0.0f),0);	// 0 < 0 fails
	EXPECT_EQ(compare(mat4(1000.0f),mat4(1000.5f),1e-3f),1);
	EXPECT_EQ(compare(mat4(1000.0f),mat4(1003.0f),1e-3f),0);
}

/* The acceptance run: inverse(m) * m is the identity on 10,000 random
 * invertible matrices, half of them affine transforms.
 */
TEST(MathMat4, InverseOfRandomMatrices) {
	MathRandom random(2024);
	int tested = 0;
	float worst = 0.0f;
	// Even counts draw a general matrix and odd ones an affine one. A rejected draw does not
	// advance the count, so the same kind is drawn again and each half stays at exactly 5000.
	while(tested < 10000) {
		mat4 m = (tested & 1) ? random.affine() : random.matrix4();
		if(std::fabs(determinant(m)) < 0.05f) continue;
		mat4 inv = inverse(m);
		mat4 check = inv * m;
		// float rounding grows with the size of the inverse's elements
		float tolerance = 1e-6f * (1.0f + maxAbs(inv) * maxAbs(m));
		// With largest elements 10 in the inverse and 1 in m, the tolerance is 1e-6 * (1 + 10) =
		// 1.1e-5. The run stops at the first failure here, with the matrix printed.
		ASSERT_TRUE(near(check,mat4(),tolerance)) << "matrix " << describe(m);
		EXPECT_TRUE(near(m * inv,mat4(),tolerance));
		worst = std::max(worst,maxAbs(check - mat4()) / tolerance);
		tested++;
	}
	RecordProperty("worst_error_over_tolerance",std::to_string(worst));
}

TEST(MathMat4, InverseOfSingularMatricesIsNan) {
	MathRandom random;
	for(int column = 0; column < 4; column++) {
		mat4 m = random.matrix4();
		// A zero column makes the determinant 0; each column takes its turn, so the outcome cannot
		// hinge on its place. All 16 elements must be NaN, where the mat3 inverse is only held to
		// being not finite.
		m.setColumn(column,vec4(0.0f,0.0f,0.0f,0.0f));
		mat4 inv = inverse(m);
		for(int i = 0; i < 16; i++) EXPECT_TRUE(std::isnan(inv.mat[i])) << "zero column " << column << " element " << i;
	}
	EXPECT_TRUE(std::isnan(inverse(mat4(1.0f)).m12));
}

TEST(MathMat4, InPlaceAndAliasedForms) {
	MathRandom random;
	mat4 a = random.matrix4(),b = random.matrix4();
	mat4 ab = a * b;
	mat4 ret = b;
	mul(ret,a,ret);	// ret may be the right operand
	EXPECT_TRUE(sameBits(ret,ab));
	mat4 c = a;
	c *= b;
	EXPECT_TRUE(sameBits(c,ab));
	
	mat4 t = a;
	transpose(t,t);
	EXPECT_TRUE(sameBits(t,transpose(a)));
	EXPECT_EQ(t.m12,a.m21);
	// Result and source are the same object in this and the following calls. Bit equality with the
	// returning form shows that no element was overwritten before its last use.
	mat4 i = a;
	inverse(i,i);
	EXPECT_TRUE(sameBits(i,inverse(a)));
	mat4 o = a;
	orthonormalize(o,o);
	EXPECT_TRUE(sameBits(o,orthonormalize(a)));
	mat4 r = a;
	rotation(r,r);
	EXPECT_TRUE(sameBits(r,rotation(a)));
	mat4 s = a;
	add(s,s,b);
	sub(s,s,b);
	mul(s,s,2.0f);
	EXPECT_TRUE(near(s,a * 2.0f,1e-6f));
	EXPECT_TRUE(near(-a + a,mat4(0.0f),0.0f));
	mat4 e = a;
	e += b;
	e -= a;
	EXPECT_TRUE(near(e,b,1e-6f));
	e *= 0.5f;
	EXPECT_TRUE(near(e,b * 0.5f,1e-6f));
}

TEST(MathMat4, PartialForms) {
	MathRandom random;
	mat4 a = random.matrix4(),b = random.matrix4();
	// The 7 marks words that mul3() must not write: the fourth word of each column and the whole
	// translation column.
	mat4 ret(7.0f);
	mul3(ret,a,b);
	mat3 expected = mat3(a) * mat3(b);
	EXPECT_TRUE(near(mat3(ret),expected,1e-6f));
	for(int i : { 3, 7, 11, 12, 13, 14, 15 }) EXPECT_EQ(ret.mat[i],7.0f) << i;
	
	mat4 t3 = transpose3(a);
	EXPECT_EQ(t3.m01,a.m10);
	EXPECT_EQ(t3.m03,a.m03);
	EXPECT_EQ(t3.m30,a.m30);
	EXPECT_EQ(t3.m33,a.m33);
	
	mat4 r = rotation(a);
	EXPECT_EQ(r.m12,a.m12);
	EXPECT_EQ(r.m03,0.0f);
	EXPECT_EQ(r.m31,0.0f);
	EXPECT_EQ(r.m33,1.0f);
	
	EXPECT_NEAR(determinant3(a),determinant(mat3(a)),1e-6f);
	EXPECT_NEAR(determinant(a * b),determinant(a) * determinant(b),1e-5f);
	EXPECT_FLOAT_EQ(determinant(scale(2.0f,3.0f,4.0f)),24.0f);
}

TEST(MathMat4, AffineInverseIgnoresRowThree) {
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		mat4 m = random.affine();
		mat4 inv = inverse3(m);
		EXPECT_TRUE(near(inv * m,mat4(),2e-5f * (1.0f + maxAbs(inv) * maxAbs(m))));
		mat4 skewed = m;
		// inverse3() takes row three as (0, 0, 0, 1) whatever is stored there, so this arbitrary
		// row must not change a single bit of the result.
		skewed.setRow(3,vec4(0.5f,-2.0f,3.0f,9.0f));
		mat4 inv2 = inverse3(skewed);
		EXPECT_TRUE(sameBits(inv2,inv));
		EXPECT_TRUE(sameBits(inv2.getRow(3),vec4(0.0f,0.0f,0.0f,1.0f)));
	}
}

/* Matrix first: the vec3 forms add the translation and compute a fourth word
 * from row 3; the vec4 mul3 form keeps the input w. Vector first: the product
 * with the transpose, which leaves ret's fourth word alone.
 */
TEST(MathMat4, ProductsWithVectors) {
	MathRandom random;
	for(int n = 0; n < 100; n++) {
		mat4 m = random.matrix4();
		vec4 v4 = random.vector4();
		vec3 v(v4.x,v4.y,v4.z);
		v.w = 2.0f;
		
		vec4 full = m * vec4(v,1.0f);
		vec3 p = m * v;
		EXPECT_TRUE(near(p,vec3(full.x,full.y,full.z),1e-6f));
		// The fourth word multiplies m30, m31 and m32 by v.w, here 2, and not by x, y and z. With
		// a row three of (0, 0, 0, 1) it is 1 for any finite w, and 0 in the mul3() form below,
		// which leaves out m33.
		EXPECT_NEAR(p.w,m.m33 + 2.0f * (m.m30 + m.m31 + m.m32),1e-5f);
		vec3 d;
		mul3(d,m,v);
		vec4 dir = m * vec4(v,0.0f);
		EXPECT_TRUE(near(d,vec3(dir.x,dir.y,dir.z),1e-6f));
		EXPECT_NEAR(d.w,2.0f * (m.m30 + m.m31 + m.m32),1e-5f);
		vec4 d4;
		mul3(d4,m,v4);
		EXPECT_EQ(d4.w,v4.w);
		EXPECT_NEAR(d4.y,dir.y,1e-6f);
		
		mat4 t = transpose(m);
		EXPECT_TRUE(near(v4 * m,t * v4,1e-6f));
		vec3 row;
		// A marker value: the vector-first forms must leave this word as they found it.
		row.w = 42.0f;
		mul(row,v,m);
		vec4 expected = t * vec4(v,1.0f);
		EXPECT_TRUE(near(row,vec3(expected.x,expected.y,expected.z),1e-6f));
		EXPECT_EQ(row.w,42.0f);
		mul3(row,v,m);
		expected = t * vec4(v,0.0f);
		EXPECT_TRUE(near(row,vec3(expected.x,expected.y,expected.z),1e-6f));
		EXPECT_EQ(row.w,42.0f);
		vec4 row4(0.0f,0.0f,0.0f,42.0f);
		mul3(row4,v4,m);
		EXPECT_EQ(row4.w,42.0f);
		EXPECT_NEAR(row4.x,expected.x,1e-6f);
		
		// in place with the matrix first
		vec4 in = v4;
		mul(in,m,in);
		EXPECT_TRUE(sameBits(in,m * v4));
		vec3 in3 = v;
		mul(in3,m,in3);
		EXPECT_TRUE(sameBits(in3,p));
		
		// the double forms agree with the float ones
		dvec3 dv(v.x,v.y,v.z);
		dvec4 dv4(v4);
		EXPECT_NEAR((m * dv).y,p.y,1e-5);
		EXPECT_NEAR((dv * m).z,(v * m).z,1e-5);
		EXPECT_NEAR((m * dv4).w,(m * v4).w,1e-5);
		EXPECT_NEAR((dv4 * m).x,(v4 * m).x,1e-5);
		dvec3 d3;
		EXPECT_NEAR(mul3(d3,m,dv).x,d.x,1e-5);
		// At this point expected still holds the product with w = 0 from the vector-first mul3()
		// check, so the translation plays no part.
		EXPECT_NEAR(mul3(d3,dv,m).z,expected.z,1e-5);
		dvec4 d4d;
		mul3(d4d,m,dvec4(v4.x,v4.y,v4.z,100.0));	// w is ignored, row 3 gives component 3
		EXPECT_NEAR(d4d.w,m.m30 * v4.x + m.m31 * v4.y + m.m32 * v4.z,1e-5);
		mul3(d4d,dvec4(v4.x,v4.y,v4.z,100.0),m);	// component 3 uses the translation column
		EXPECT_NEAR(d4d.w,m.m03 * v4.x + m.m13 * v4.y + m.m23 * v4.z,1e-5);
	}
}

TEST(MathMat4, DoubleProductsKeepPrecision) {
	// Floats near 1e7 are 1 apart, so adding 0.125 is lost in the vec3 product. The dvec3 product
	// must do its sums in double to keep it.
	mat4 m = translate(vec3(1e7f,0.0f,0.0f));
	dvec3 p = m * dvec3(0.125,0.0,0.0);
	EXPECT_EQ(p.x,10000000.125);
	vec3 f = m * vec3(0.125f,0.0f,0.0f);
	EXPECT_EQ(f.x,1e7f);	// what float precision makes of it
}

TEST(MathMat4, Orthonormalize) {
	mat4 m;
	m.setColumn(0,vec4(2.0f,0.0f,0.0f,0.5f));
	m.setColumn(1,vec4(1.0f,3.0f,0.0f,7.0f));
	m.setColumn(2,vec4(9.0f,9.0f,9.0f,9.0f));
	m.setColumn(3,vec4(4.0f,5.0f,6.0f,1.0f));
	// Column 0 is divided by its xyz length 2, its fourth element included: 0.5 becomes 0.25.
	// Column 1 loses its part along x, leaving (0, 3, 0), which scales to (0, 1, 0). Column 2 is
	// replaced by their cross product, so the nines vanish.
	mat4 o = orthonormalize(m);
	EXPECT_TRUE(near(o.getColumn(0),vec4(1.0f,0.0f,0.0f,0.25f),1e-6f));	// element 3 scaled with X
	EXPECT_TRUE(near(o.getColumn(1),vec4(0.0f,1.0f,0.0f,0.0f),1e-6f));
	EXPECT_TRUE(near(o.getColumn(2),vec4(0.0f,0.0f,1.0f,0.0f),1e-6f));
	EXPECT_TRUE(sameBits(o.getColumn(3),m.getColumn(3)));
	
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		mat4 a = random.matrix4();
		if(length(cross(a.getColumn3(0),a.getColumn3(1))) < 0.1f) continue;
		mat4 r = orthonormalize(a);
		mat3 r3(r);
		EXPECT_TRUE(near(transpose(r3) * r3,mat3(),1e-5f));
		EXPECT_NEAR(determinant3(r),1.0f,1e-5f);
		EXPECT_TRUE(near(r.getColumn3(0),normalize(a.getColumn3(0)),1e-5f));
	}
	
	mat4 zero = m;
	zero.setColumn(0,vec4(0.0f,0.0f,0.0f,0.0f));
	mat4 z = orthonormalize(zero);
	for(int i = 0; i < 12; i++) EXPECT_TRUE(std::isnan(z.mat[i])) << i;
	mat4 parallel = m;
	// Nothing is left of (4, 0, 0) once its part along column 0 is removed, so columns 1 and 2
	// become NaN while column 0 survives. A zero column 0, as above, spoils all three.
	parallel.setColumn(1,vec4(4.0f,0.0f,0.0f,0.0f));
	mat4 p = orthonormalize(parallel);
	for(int i = 4; i < 12; i++) EXPECT_TRUE(std::isnan(p.mat[i])) << i;
	EXPECT_FALSE(std::isnan(p.m00));
}

TEST(MathMat4, DecomposeTranslateRotateScale) {
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		vec3 t = random.vector3(-100.0f,100.0f);
		quat q = random.rotation();
		vec3 s = (i == 0) ? vec3(2.0f,3.0f,4.0f) : random.vector3(0.1f,10.0f);
		// Scale acts first, then the rotation, then the translation. Column 3 is thus exactly t,
		// and column k is a rotated axis of length s[k], from which size can be recovered.
		mat4 m = translate(t) * mat4(q) * scale(s);
		vec3 position,size;
		quat rotation;
		decomposeTransform(m,position,rotation,size);
		EXPECT_TRUE(sameBits(position,t));
		EXPECT_TRUE(sameRotation(rotation,q,1e-5f));
		EXPECT_TRUE(compare(size,s,1e-5f)) << describe(size) << " " << describe(s);
		mat4 back;
		composeTransform(back,position,rotation,size);
		EXPECT_TRUE(compare(back,m,1e-5f));
		
		vec4 uniform;
		decomposeTransform(m,uniform,rotation);
		// The vec4 form has room for one scale and stores the mean: (2 + 3 + 4) / 3 = 3 for the
		// fixed first case. An uneven scale cannot be rebuilt from it.
		EXPECT_NEAR(uniform.w,(s.x + s.y + s.z) / 3.0f,1e-4f * uniform.w);
		EXPECT_EQ(uniform.z,t.z);
	}
	vec4 uniform;
	quat rotation;
	decomposeTransform(scale(2.0f,3.0f,4.0f),uniform,rotation);
	EXPECT_FLOAT_EQ(uniform.w,3.0f);
}

TEST(MathMat4, ComposeUniformScale) {
	MathRandom random;
	quat q = random.rotation();
	mat4 m;
	composeTransform(m,vec4(1.0f,2.0f,3.0f,2.5f),q);
	EXPECT_TRUE(near(m,translate(1.0f,2.0f,3.0f) * mat4(q) * scale(2.5f,2.5f,2.5f),1e-5f));
	vec4 back;
	quat r;
	decomposeTransform(m,back,r);
	EXPECT_NEAR(back.w,2.5f,1e-5f);
	EXPECT_TRUE(sameRotation(r,q,1e-5f));
}

TEST(MathMat4, DualQuaternions) {
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		mat4 m = translate(random.vector3(-50.0f,50.0f)) * mat4(random.rotation());
		quat real,dual;
		decomposeTransform(m,real,dual);
		mat4 back;
		composeTransform(back,real,dual);
		EXPECT_TRUE(near(back,m,2e-5f * (1.0f + maxAbs(m))));
		
		// a uniform scale is dropped from the rotation and divides the translation
		float s = random.uniform(0.5f,4.0f);
		// Scaling from the right leaves the translation column of m unchanged. The real quaternion
		// then has length s instead of 1, and composing divides by it: with s = 2 a translation of
		// 10 comes back as 5.
		mat4 scaled = m * scale(s,s,s);
		decomposeTransform(scaled,real,dual);
		EXPECT_NEAR(length(vec4(real.x,real.y,real.z,real.w)),s,1e-4f);
		composeTransform(back,real,dual);
		EXPECT_TRUE(near(rotation(back),rotation(m),1e-5f));
		EXPECT_TRUE(near(back.getColumn3(3),m.getColumn3(3) * (1.0f / s),1e-4f));
	}
}
