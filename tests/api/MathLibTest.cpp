// The host's math types: their own small operations, and the results of the
// operations that go through the engine's math, compared with the engine's.

#include <gtest/gtest.h>

#include <string.h>

#include "api/MathLib.h"
#include "api/Memory.h"
#include "base/Memory.h"
#include "math/MathLib.h"

namespace {

namespace V = Velmora;

::mat4 mathLibEngine(const V::mat4 &m) { return ::mat4(m.mat); }
::vec3 mathLibEngine(const V::vec3 &v) { return ::vec3(v.x,v.y,v.z); }

void expect_matrix(const V::mat4 &m,const ::mat4 &expected,float epsilon = 0.0f) {
	for(int i = 0; i < 16; i++) {
		SCOPED_TRACE(i);
		if(epsilon == 0.0f) EXPECT_EQ(m.mat[i],expected.mat[i]);
		else EXPECT_NEAR(m.mat[i],expected.mat[i],epsilon);
	}
}

// a matrix with distinct elements and an inverse
V::mat4 sample() {
	V::mat4 m = V::rotate(V::vec3(1.0f,2.0f,3.0f),30.0f) * V::scale(V::vec3(2.0f,3.0f,4.0f));
	m.mat[12] = 5.0f;
	m.mat[13] = 6.0f;
	m.mat[14] = 7.0f;
	return m;
}

} // namespace

/******************************************************************************\
*
* Vectors and quaternions
*
\******************************************************************************/

TEST(ApiMath, NormalizeLengthDotCross) {
	V::vec3 n = V::normalize(V::vec3(3.0f,0.0f,4.0f));
	EXPECT_FLOAT_EQ(n.x,0.6f);
	EXPECT_FLOAT_EQ(n.y,0.0f);
	EXPECT_FLOAT_EQ(n.z,0.8f);
	EXPECT_FLOAT_EQ(V::length(V::vec3(3.0f,0.0f,4.0f)),5.0f);
	EXPECT_FLOAT_EQ(V::length(V::vec4(1.0f,1.0f,1.0f,1.0f)),2.0f);
	
	// below a squared length of 1e-8 the factor is 1e8
	V::vec3 tiny = V::normalize(V::vec3(0.0f,0.0f,1e-5f));
	EXPECT_EQ(tiny.x,0.0f);
	EXPECT_NEAR(tiny.z,1000.0f,1e-3f);
	V::vec4 zero = V::normalize(V::vec4());
	EXPECT_EQ(zero.x,0.0f);
	EXPECT_EQ(zero.w,0.0f);
	V::quat q = V::normalize(V::quat(0.0f,0.0f,2.0f,0.0f));
	EXPECT_FLOAT_EQ(q.z,1.0f);
	V::vec4 n4 = V::normalize(V::vec4(0.0f,3.0f,0.0f,4.0f));
	EXPECT_FLOAT_EQ(n4.w,0.8f);
	
	EXPECT_EQ(V::dot(V::vec3(1.0f,2.0f,3.0f),V::vec4(0.0f,0.0f,1.0f,-3.0f)),0.0f);
	EXPECT_EQ(V::dot(V::vec4(0.0f,0.0f,1.0f,-3.0f),V::vec3(1.0f,2.0f,5.0f)),2.0f);
	EXPECT_EQ(V::dot(V::vec3(1.0f,2.0f,3.0f),V::vec3(4.0f,5.0f,6.0f)),32.0f);
	EXPECT_EQ(V::dot(V::vec4(1.0f,2.0f,3.0f,4.0f),V::vec4(4.0f,5.0f,6.0f,7.0f)),60.0f);
	
	V::vec3 c = V::cross(V::vec3(1.0f,0.0f,0.0f),V::vec3(0.0f,1.0f,0.0f));
	EXPECT_EQ(c.x,0.0f);
	EXPECT_EQ(c.y,0.0f);
	EXPECT_EQ(c.z,1.0f);
	c = V::cross(V::vec3(1.0f,2.0f,3.0f),V::vec3(4.0f,5.0f,6.0f));
	EXPECT_EQ(c.x,-3.0f);
	EXPECT_EQ(c.y,6.0f);
	EXPECT_EQ(c.z,-3.0f);
}

TEST(ApiMath, QuaternionsAgreeWithTheEngine) {
	V::quat a(V::vec3(1.0f,2.0f,3.0f),40.0f);
	V::quat b(V::vec3(-1.0f,0.5f,0.0f),75.0f);
	::quat ea(::vec3(1.0f,2.0f,3.0f),40.0f);
	::quat eb(::vec3(-1.0f,0.5f,0.0f),75.0f);
	EXPECT_EQ(a.x,ea.x);
	EXPECT_EQ(a.w,ea.w);
	
	V::quat p = a * b;
	::quat ep = ea * eb;
	for(int i = 0; i < 4; i++) EXPECT_NEAR(p[i],ep[i],1e-6f) << i;
	
	V::quat s = V::slerp(a,b,0.3f);
	::quat es = ::slerp(ea,eb,0.3f);
	for(int i = 0; i < 4; i++) EXPECT_EQ(s[i],es[i]) << i;
	
	// the matrix of a rotation and back
	V::mat4 m(a);
	expect_matrix(m,::mat4(ea));
	EXPECT_EQ(m.mat[12],0.0f);
	EXPECT_EQ(m.mat[15],1.0f);
	EXPECT_EQ(m.mat[3],0.0f);
	V::quat back(m);
	::quat eback = ::quat(::mat4(ea));
	for(int i = 0; i < 4; i++) EXPECT_EQ(back[i],eback[i]) << i;
	
	// the identity is the default
	V::quat identity;
	EXPECT_EQ(identity.w,1.0f);
	EXPECT_EQ(identity.x,0.0f);
}

/******************************************************************************\
*
* Matrices
*
\******************************************************************************/

TEST(ApiMath, MatrixConstructionAndTransposedInput) {
	V::mat4 identity;
	expect_matrix(identity,::mat4());
	
	float column_major[16];
	float row_major[16];
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++) {
			float value = (float)(r * 10 + c);
			column_major[c * 4 + r] = value;
			row_major[r * 4 + c] = value;
		}
	}
	V::mat4 a(column_major,0);
	V::mat4 b(row_major,1);
	EXPECT_EQ(memcmp(a.mat,b.mat,sizeof(a.mat)),0);
	EXPECT_EQ(a.mat[12],3.0f);
	b.set(column_major,1);
	EXPECT_EQ(b.mat[12],30.0f);
	
	V::mat4 t;
	t.setTranslate(V::vec3(5.0f,6.0f,7.0f));
	EXPECT_EQ(t.mat[12],5.0f);
	EXPECT_EQ(t.mat[14],7.0f);
	EXPECT_EQ(t.mat[0],1.0f);
	t.setIdentity();
	expect_matrix(t,::mat4());
	V::mat4 s = V::scale(V::vec3(2.0f,3.0f,4.0f));
	for(int i = 0; i < 16; i++) {
		float expected = (i == 0) ? 2.0f : (i == 5) ? 3.0f : (i == 10) ? 4.0f : (i == 15) ? 1.0f : 0.0f;
		EXPECT_EQ(s.mat[i],expected) << i;
	}
}

TEST(ApiMath, MatrixSumsProductsAndScaling) {
	V::mat4 ones;
	for(int i = 0; i < 16; i++) ones.mat[i] = 1.0f;
	V::mat4 sum = V::mat4() + ones;
	for(int i = 0; i < 16; i++) EXPECT_EQ(sum.mat[i],(i % 5 == 0) ? 2.0f : 1.0f) << i;
	V::mat4 difference = sum - sum;
	for(int i = 0; i < 16; i++) EXPECT_EQ(difference.mat[i],0.0f) << i;
	V::mat4 scaled = sum * 3.0f;
	EXPECT_EQ(scaled.mat[0],6.0f);
	EXPECT_EQ(scaled.mat[1],3.0f);
	
	V::mat4 a = sample();
	V::mat4 b = V::rotate(V::vec3(0.0f,1.0f,0.0f),20.0f);
	expect_matrix(a * b,mathLibEngine(a) * mathLibEngine(b));
	V::mat4 c = a;
	c *= b;
	expect_matrix(c,mathLibEngine(a) * mathLibEngine(b));
	
	// points take the translation, vectors take w
	V::vec3 p = a * V::vec3(1.0f,2.0f,3.0f);
	::vec3 ep = mathLibEngine(a) * ::vec3(1.0f,2.0f,3.0f);
	EXPECT_NEAR(p.x,ep.x,1e-5f);
	EXPECT_NEAR(p.y,ep.y,1e-5f);
	EXPECT_NEAR(p.z,ep.z,1e-5f);
	V::vec3 moved = V::translate(V::vec3(5.0f,6.0f,7.0f)) * V::vec3(1.0f,1.0f,1.0f);
	EXPECT_EQ(moved.x,6.0f);
	EXPECT_EQ(moved.z,8.0f);
	V::vec4 v = a * V::vec4(1.0f,2.0f,3.0f,0.0f);
	::vec4 ev = mathLibEngine(a) * ::vec4(1.0f,2.0f,3.0f,0.0f);
	EXPECT_EQ(v.x,ev.x);
	EXPECT_EQ(v.w,ev.w);
}

TEST(ApiMath, MatrixOperationsAgreeWithTheEngine) {
	V::mat4 a = sample();
	expect_matrix(V::rotation(a),::rotation(mathLibEngine(a)));
	EXPECT_EQ(V::rotation(a).mat[12],0.0f);
	expect_matrix(V::transpose(a),::transpose(mathLibEngine(a)));
	expect_matrix(V::inverse(a),::inverse(mathLibEngine(a)));
	expect_matrix(V::inverse3(a),::inverse3(mathLibEngine(a)));
	expect_matrix(V::rotate(V::vec3(1.0f,1.0f,0.0f),33.0f),::rotate(::vec3(1.0f,1.0f,0.0f),33.0f));
	
	V::vec3 eye(1.0f,2.0f,3.0f);
	V::vec3 target(0.0f,0.0f,0.0f);
	V::vec3 up(0.0f,0.0f,1.0f);
	expect_matrix(V::lookAt(eye,target,up),::lookAt(mathLibEngine(eye),mathLibEngine(target),mathLibEngine(up)));
	expect_matrix(V::setTo(eye,target,up),::setTo(mathLibEngine(eye),mathLibEngine(target),mathLibEngine(up)));
	expect_matrix(V::perspective(60.0f,1.5f,0.1f,100.0f),::perspective(60.0f,1.5f,0.1f,100.0f));
	expect_matrix(V::frustum(-1.0f,2.0f,-3.0f,4.0f,0.5f,50.0f),::frustum(-1.0f,2.0f,-3.0f,4.0f,0.5f,50.0f));
	expect_matrix(V::ortho(-1.0f,2.0f,-3.0f,4.0f,0.5f,50.0f),::ortho(-1.0f,2.0f,-3.0f,4.0f,0.5f,50.0f));
	
	// inverse times the matrix is the identity
	V::mat4 product = V::inverse(a) * a;
	expect_matrix(product,::mat4(),1e-5f);
}

TEST(ApiMath, Transpose3KeepsTheTranslation) {
	V::mat4 a = sample();
	a.mat[3] = 0.25f;
	V::mat4 t = V::transpose3(a);
	EXPECT_EQ(t.mat[12],5.0f);
	EXPECT_EQ(t.mat[13],6.0f);
	EXPECT_EQ(t.mat[14],7.0f);
	EXPECT_EQ(t.mat[3],0.25f);
	EXPECT_EQ(t.mat[1],a.mat[4]);
	EXPECT_EQ(t.mat[8],a.mat[2]);
	expect_matrix(t,::transpose3(mathLibEngine(a)));
}

/******************************************************************************\
*
* Memory
*
\******************************************************************************/

TEST(ApiMemory, BlocksComeFromAndGoBackToTheEngine) {
	EXPECT_EQ(Velmora::Memory::allocate(0),nullptr);
	char *a = (char*)Velmora::Memory::allocate(24);
	ASSERT_NE(a,nullptr);
	memset(a,0x5a,24);
	Velmora::Memory::deallocate(a,24);
	char *b = (char*)Velmora::Memory::allocate(100000);
	ASSERT_NE(b,nullptr);
	b[99999] = 1;
	// a block the engine's allocator made is freed by it too
	::Memory::deallocate(b);
	Velmora::Memory::deallocate(nullptr);
}
