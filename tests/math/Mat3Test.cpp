/* mat2 and mat3.
 */

#include "MathTestUtil.h"

// Matrix of the cross product with v, returned by value for use inside expressions: skew(v) * w is
// cross(v, w), so v = (0, 0, 1) takes w = (1, 0, 0) to (0, 1, 0).
static mat3 skew(const vec3 &v) {
	mat3 m;
	m.setSkewSymmetric(v);
	return m;
}

TEST(MathMat2, LayoutAndRotation) {
	mat2 m;
	m.setRotate(90.0f);
	// Elements run down the columns, (r, c) at 2c + r: column 0 is (cos, sin) = (0, 1), column 1
	// is (-sin, cos) = (-1, 0). Storing by rows would swap the two signs.
	const float expected[4] = { 0.0f, 1.0f, -1.0f, 0.0f };
	for(int i = 0; i < 4; i++) EXPECT_NEAR(m.mat[i],expected[i],1e-6f) << i;
	vec2 v = m * vec2(1.0f,0.0f);
	EXPECT_NEAR(v.x,0.0f,1e-6f);
	EXPECT_NEAR(v.y,1.0f,1e-6f);
	vec2 w = vec2(1.0f,0.0f) * m;	// row vector: the inverse rotation
	EXPECT_NEAR(w.y,-1.0f,1e-6f);
	EXPECT_EQ(m.getRow(0).y,m.mat[2]);
	EXPECT_EQ(m.getColumn(1).x,m.mat[2]);
}

TEST(MathMat2, InverseAndProducts) {
	// Read by columns, these give the rows (2, -1) and (1, 3): the determinant is 2 * 3 + 1 * 1 =
	// 7, and the product with (1, 1) further down is (1, 4).
	const float elements[4] = { 2.0f, 1.0f, -1.0f, 3.0f };
	mat2 a(elements);
	EXPECT_FLOAT_EQ(determinant(a),7.0f);
	EXPECT_FLOAT_EQ(trace(a),5.0f);
	EXPECT_TRUE(a * inverse(a) == mat2());
	EXPECT_TRUE(inverse(a,7.0f) == inverse(a));
	mat2 b = transpose(a);
	EXPECT_EQ(b.mat[1],-1.0f);
	mat2 in = a;
	// Source and result are one object, so an element must be read before it is overwritten;
	// otherwise the off-diagonal pair would end up equal.
	transpose(in,in);
	EXPECT_TRUE(in == b);
	in = a;
	inverse(in,in);
	EXPECT_TRUE(in == inverse(a));
	mat2 c = a;
	c *= b;
	EXPECT_TRUE(c == a * b);
	EXPECT_TRUE(a + a == a * 2.0f);
	EXPECT_TRUE(a - a == mat2(0.0f));
	EXPECT_TRUE(-a + a == mat2(0.0f));
	dvec2 d = a * dvec2(1.0,1.0);
	EXPECT_DOUBLE_EQ(d.x,1.0);
	EXPECT_DOUBLE_EQ(d.y,4.0);
	mat3 m3(a);
	EXPECT_EQ(m3.m22,1.0f);
	EXPECT_EQ(m3.m01,-1.0f);
	EXPECT_EQ(m3.m02,0.0f);
	EXPECT_TRUE(mat2(m3) == a);
}

TEST(MathMat3, AxisRotations) {
	struct Case { mat3 m; vec3 v; vec3 expected; };
	// Turning 120 degrees about (1, 1, 1) cycles the axes, x to y to z. With the zero axis only
	// cos 90, about 0, is left to scale (1, 2, 3).
	const Case cases[] = {
		{ rotateZ3(90.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ rotateX3(90.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },
		{ rotateY3(90.0f), vec3(0.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f) },
		{ rotate3(vec3(0.0f,0.0f,2.0f),90.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ rotate3(1.0f,1.0f,1.0f,120.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ rotate3(vec3(0.0f),90.0f), vec3(1.0f,2.0f,3.0f), vec3(0.0f,0.0f,0.0f) },	// zero axis: c on the diagonal
		{ scale3(2.0f,3.0f,4.0f), vec3(1.0f), vec3(2.0f,3.0f,4.0f) },
	};
	for(const Case &c : cases) {
		EXPECT_TRUE(near(c.m * c.v,c.expected,1e-6f));
	}
	EXPECT_TRUE(near(rotate3(vec3(0.0f,0.0f,2.0f),90.0f),rotateZ3(90.0f),1e-7f));
	EXPECT_TRUE(near(rotate3(vec3(2.0f,0.0f,0.0f),33.0f),rotateX3(33.0f),1e-7f));
	EXPECT_TRUE(near(rotate3(vec3(0.0f,-1.0f,0.0f),33.0f),rotateY3(-33.0f),1e-7f));
}

TEST(MathMat3, Compare) {
	EXPECT_TRUE(compare(mat3(1.0f),mat3(1.0f + 5e-7f)));
	EXPECT_FALSE(compare(mat3(1.0f),mat3(1.0f + 2e-6f)));
	// The limit grows with the elements: 1e-3 * (1000 + 1000.5 + 1) is about 2, so a difference of
	// 0.5 passes and one of 3 fails.
	EXPECT_TRUE(compare(mat3(1000.0f),mat3(1000.5f),1e-3f));
	EXPECT_FALSE(compare(mat3(1000.0f),mat3(1003.0f),1e-3f));
	// exactly tolerance * (|a| + |b| + 1) is not accepted
	EXPECT_FALSE(compare(mat3(0.0f),mat3(1.0f),0.5f));
	// the fourth words are not elements
	mat3 a(2.0f),b(2.0f);
	b.m30 = 5.0f;
	b.m32 = -5.0f;
	EXPECT_TRUE(a == b);
	b.m12 = 2.1f;
	EXPECT_TRUE(a != b);
}

TEST(MathMat3, RowsAndColumnsReturnZeroFourthWord) {
	mat3 m;
	// The fourth words become 4, 8 and 12, so a getter that copied them into w would fail the
	// checks below.
	for(int i = 0; i < 12; i++) m.mat[i] = (float)(i + 1);
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ(m.getRow(i).w,0.0f);
		EXPECT_EQ(m.getColumn(i).w,0.0f);
		EXPECT_EQ(m.getRow(i).y,m.mat[i + 4]);
		EXPECT_EQ(m.getColumn(i).z,m.mat[i * 4 + 2]);
	}
	EXPECT_EQ(m.getDiagonal().y,6.0f);
	m.setDiagonal(vec3(0.0f));
	EXPECT_EQ(m.mat[1],2.0f);
	m.setRow(1,vec3(-1.0f));
	EXPECT_EQ(m.mat[9],-1.0f);
	EXPECT_EQ(m.mat[7],8.0f);	// setters leave the fourth words
}

TEST(MathMat3, Inverse) {
	// All elements are 2, so the determinant is 0 and no element of the result may be finite. The
	// index list steps over the fourth words 3, 7 and 11.
	mat3 s = inverse(mat3(2.0f));
	for(int i : { 0, 1, 2, 4, 5, 6, 8, 9, 10 }) EXPECT_FALSE(std::isfinite(s.mat[i])) << i;
	EXPECT_TRUE(near(inverse(scale3(2.0f,4.0f,8.0f)),scale3(0.5f,0.25f,0.125f),0.0f));
	MathRandom random;
	for(int i = 0; i < 1000; i++) {
		mat3 m = random.matrix3();
		float det = determinant(m);
		if(std::fabs(det) < 0.05f) continue;
		EXPECT_TRUE(near(inverse(m) * m,mat3(),2e-4f));
		EXPECT_TRUE(near(inverse(m,det),inverse(m),0.0f));
		mat3 in = m;
		inverse(in,in);
		EXPECT_TRUE(near(in,inverse(m),0.0f));
		in = m;
		transpose(in,in);
		EXPECT_TRUE(near(in,transpose(m),0.0f));
		mat3 b = random.matrix3();
		EXPECT_NEAR(determinant(m * b),det * determinant(b),1e-4f);
		EXPECT_TRUE(near(transpose(m * b),transpose(b) * transpose(m),1e-6f));
	}
}

TEST(MathMat3, ProductsWithVectors) {
	MathRandom random;
	for(int i = 0; i < 100; i++) {
		mat3 m = random.matrix3();
		vec3 v = random.vector3();
		EXPECT_TRUE(near(v * m,transpose(m) * v,1e-6f));
		dvec3 d = m * dvec3(v);
		vec3 f = m * v;
		EXPECT_NEAR(d.x,f.x,1e-6);
		EXPECT_NEAR(d.z,f.z,1e-6);
		dvec3 e = dvec3(v) * m;
		EXPECT_NEAR(e.y,(v * m).y,1e-6);
		float out[3],row[3];
		mul(out,m,v.v);
		mul(row,v.v,m);
		EXPECT_EQ(out[1],f.y);
		EXPECT_EQ(row[2],(v * m).z);
		// the skew forms are products with the cross-product matrix
		mat3 a;
		mul(a,m,v);
		EXPECT_TRUE(near(a,m * skew(v),1e-6f));
		mul(a,v,m);
		EXPECT_TRUE(near(a,skew(v) * m,1e-6f));
		vec3 w = random.vector3();
		EXPECT_TRUE(near(skew(v) * w,cross(v,w),1e-6f));
	}
	vec3 v(1.0f,2.0f,3.0f);
	mat3 a;
	EXPECT_TRUE(mul(a,mat3_identity,v) == skew(v));
	EXPECT_TRUE(mul(a,v,mat3_identity) == skew(v));
}

TEST(MathMat3, CompoundOperatorsCopyTheLeftOperand) {
	MathRandom random;
	mat3 a = random.matrix3(),b = random.matrix3();
	mat3 c = a;
	c *= b;
	EXPECT_TRUE(near(c,a * b,0.0f));
	c = a;
	c += b;
	EXPECT_TRUE(near(c,a + b,0.0f));
	c -= b;
	EXPECT_TRUE(near(c,a,1e-6f));
	c *= 2.0f;
	EXPECT_TRUE(near(c,a * 2.0f,1e-6f));
	EXPECT_TRUE(near(-a + a,mat3(0.0f),0.0f));
	mat3 from2(mat2(3.0f));
	EXPECT_EQ(from2.m20,0.0f);
	EXPECT_EQ(from2.m22,1.0f);
	EXPECT_EQ(from2.m30,0.0f);
}

TEST(MathMat3, Orthonormalize) {
	mat3 m;
	m.setColumn(0,vec3(2.0f,0.0f,0.0f));
	m.setColumn(1,vec3(1.0f,1.0f,0.0f));
	m.setColumn(2,vec3(0.0f,0.0f,5.0f));
	EXPECT_TRUE(near(orthonormalize(m),mat3(),1e-5f));
	
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		mat3 a = random.matrix3();
		if(length(cross(a.getColumn(0),a.getColumn(1))) < 0.1f) continue;
		mat3 o = orthonormalize(a);
		EXPECT_TRUE(near(transpose(o) * o,mat3(),1e-5f));
		// The determinant is +1 even where a mirrors space, so the third column has to follow from
		// the first two and not from a's own third column.
		EXPECT_NEAR(determinant(o),1.0f,1e-5f);
		EXPECT_TRUE(near(o.getColumn(0),normalize(a.getColumn(0)),1e-5f));
		EXPECT_GT(dot(o.getColumn(1),a.getColumn(1)),0.0f);
	}
	
	// no guard: parallel columns are not finite
	mat3 p;
	p.setColumn(0,vec3(1.0f,0.0f,0.0f));
	p.setColumn(1,vec3(2.0f,0.0f,0.0f));
	mat3 bad = orthonormalize(p);
	// Column 2 of p is still the identity's (0, 0, 1), yet m22 is lost as well: the failure of the
	// second column spreads to the third.
	EXPECT_FALSE(std::isfinite(bad.m01));
	EXPECT_FALSE(std::isfinite(bad.m22));
}

// Checks that the columns of v are orthonormal and that m only stretches column k, by diagonal
// element k of d (words 0, 5 and 10). Eigenvalues may come in any order and eigenvectors with
// either sign.
static void expectEigenDecomposition(const mat3 &m,const mat3 &d,const mat3 &v,float tolerance) {
	EXPECT_TRUE(near(transpose(v) * v,mat3(),tolerance));
	for(int k = 0; k < 3; k++) {
		vec3 column = v.getColumn(k);
		EXPECT_TRUE(near(m * column,column * d.mat[k * 5],tolerance)) << "eigenvector " << k;
	}
}

TEST(MathMat3, JacobiDiagonalizes) {
	mat3 v;
	mat3 diagonal = scale3(3.0f,-1.0f,2.0f);
	// Cleared first, so the identity found below must have been written by jacobi() and is not
	// left over from the constructor.
	v.setZero();
	mat3 d = jacobi(diagonal,v);
	EXPECT_TRUE(near(d,diagonal,0.0f));
	EXPECT_TRUE(near(v,mat3(),0.0f));
	
	mat3 m;
	m.setRow(0,vec3(2.0f,1.0f,0.0f));
	m.setRow(1,vec3(1.0f,2.0f,0.0f));
	m.setRow(2,vec3(0.0f,0.0f,3.0f));
	d = jacobi(m,v);
	float values[3] = { d.m00, d.m11, d.m22 };
	// The upper block gives 2 - 1 = 1 and 2 + 1 = 3, the last row another 3. Sorting makes the
	// check independent of the order on the diagonal.
	std::sort(values,values + 3);
	EXPECT_NEAR(values[0],1.0f,1e-5f);
	EXPECT_NEAR(values[1],3.0f,1e-5f);
	EXPECT_NEAR(values[2],3.0f,1e-5f);
	expectEigenDecomposition(m,d,v,1e-5f);
	
	MathRandom random;
	for(int i = 0; i < 100; i++) {
		mat3 a = random.matrix3();
		mat3 s = a + transpose(a);
		d = jacobi(s,v);
		expectEigenDecomposition(s,d,v,1e-4f);
	}
}

TEST(MathMat3, JacobiStopsWhenARotationDoesNotReduceTheOffDiagonal) {
	// after the first rotation the off-diagonal squares still sum to about 4e10
	mat3 m(1e5f);
	// With equal diagonal elements the first rotation is by 45 degrees: it clears m01 and merges
	// m02 and m12 into about 1.41e5 and 0. The result is therefore not diagonal, which the last
	// check relies on.
	m.setDiagonal(vec3(0.0f));
	mat3 v;
	mat3 d = jacobi(m,v);
	EXPECT_NEAR(d.m01,0.0f,1.0f);
	EXPECT_GT(std::fabs(d.m02) + std::fabs(d.m12),1e5f);
}
