/* LU decomposition and substitution under every kernel, the unrolled solvers
 * against the general one, and polynomial roots.
 */

#include <vector>

#include "MathTestUtil.h"
#include "math/Simd.h"
#include "math/Solve.h"

/* Runs the body once with each kernel current: the decomposition and the
 * general solver use the batch kernels for their inner loops.
 */
class SolveKernels : public ::testing::TestWithParam<int> {
	protected:
		void SetUp() override {
			testing::internal::CaptureStdout();
			if(GetParam() == 1) Simd::setSSE();
			else if(GetParam() == 2) Simd::setSSE3();
			testing::internal::GetCapturedStdout();
		}
		void TearDown() override {
			Simd::shutdown();
		}
};

// column-major, diagonally dominant enough to be well conditioned
static std::vector<float> random_matrix(MathRandom &random,int n) {
	std::vector<float> m(n * n);
	for(int c = 0; c < n; c++) {
		for(int r = 0; r < n; r++) m[c * n + r] = random.uniform(-1.0f,1.0f) + ((r == c) ? (float)n * 0.5f : 0.0f);
	}
	return m;
}

static std::vector<double> product(const std::vector<float> &column_major,const float *x,int n) {
	std::vector<double> ret(n,0.0);
	for(int r = 0; r < n; r++) {
		for(int c = 0; c < n; c++) ret[r] += (double)column_major[c * n + r] * x[c];
	}
	return ret;
}

TEST_P(SolveKernels, GeneralSolverSatisfiesTheSystem) {
	MathRandom random(100 + GetParam());
	for(int n = 1; n <= 19; n++) {
		std::vector<float> a = random_matrix(random,n);
		// rows in shuffled order make the pivot search exchange rows
		for(int c = 0; c < n; c++) std::swap(a[c * n + 0],a[c * n + n - 1]);
		std::vector<float> b(n),x(n),lu = a;
		std::vector<int> index(n);
		for(int i = 0; i < n; i++) b[i] = random.uniform(-5.0f,5.0f);
		ASSERT_NE(luDecompose(lu.data(),n,index.data()),0) << "n " << n;
		luSolve(x.data(),lu.data(),b.data(),n,index.data());
		std::vector<double> ax = product(a,x.data(),n);
		for(int i = 0; i < n; i++) EXPECT_NEAR(ax[i],b[i],1e-4) << "n " << n << " row " << i;
	}
}

TEST_P(SolveKernels, UnrolledSolversAgreeWithTheGeneralOne) {
	typedef void (*Solver)(float*,const float*,const float*,const int*);
	const Solver solvers[] = { luSolve3, luSolve4, luSolve5, luSolve6 };
	MathRandom random(200 + GetParam());
	for(int round = 0; round < 20; round++) {
		for(int n = 3; n <= 6; n++) {
			std::vector<float> a = random_matrix(random,n);
			std::vector<float> b(n),x(n),y(n),lu = a;
			std::vector<int> index(n);
			for(int i = 0; i < n; i++) b[i] = random.uniform(-5.0f,5.0f);
			ASSERT_NE(luDecompose(lu.data(),n,index.data()),0);
			luSolve(x.data(),lu.data(),b.data(),n,index.data());
			solvers[n - 3](y.data(),lu.data(),b.data(),index.data());
			std::vector<double> ay = product(a,y.data(),n);
			for(int i = 0; i < n; i++) {
				EXPECT_NEAR(x[i],y[i],1e-5f * std::max(1.0f,std::fabs(x[i]))) << "n " << n;
				EXPECT_NEAR(ay[i],b[i],1e-4) << "n " << n;
			}
		}
	}
}

TEST_P(SolveKernels, DeterminantOfTheInput) {
	MathRandom random(300 + GetParam());
	for(int round = 0; round < 10; round++) {
		mat4 m = random.matrix4(-2.0f,2.0f);
		float lu[16];
		int index[4];
		for(int i = 0; i < 16; i++) lu[i] = m.mat[i];
		int sign = luDecompose(lu,4,index);
		if(sign == 0) continue;
		float d = determinant(m);
		EXPECT_NEAR(luDeterminant(lu,4,sign),d,1e-4f * std::max(1.0f,std::fabs(d)));
	}
	// a known 3x3: rows (2 0 1) (1 3 2) (1 1 2), determinant 6
	float m3[9] = { 2, 1, 1,  0, 3, 1,  1, 2, 2 };
	int index[3];
	int sign = luDecompose(m3,3,index);
	EXPECT_NEAR(luDeterminant(m3,3,sign),6.0f,1e-5f);
}

static const char *const solve_kernel_names[] = { "Generic", "SSE", "SSE3" };

INSTANTIATE_TEST_SUITE_P(Kernels,SolveKernels,::testing::Values(0,1,2),
	[](const ::testing::TestParamInfo<int> &info) { return std::string(solve_kernel_names[info.param]); });

/******************************************************************************\
*
* Decomposition edge cases
*
\******************************************************************************/

TEST(MathSolve, IdentityKeepsTheOrder) {
	for(int n = 1; n <= 9; n++) {
		std::vector<float> m(n * n,0.0f);
		for(int i = 0; i < n; i++) m[i * n + i] = 1.0f;
		std::vector<int> index(n,-1);
		EXPECT_EQ(luDecompose(m.data(),n,index.data()),1);
		for(int i = 0; i < n; i++) EXPECT_EQ(index[i],i);
	}
}

TEST(MathSolve, SignFollowsTheRowExchanges) {
	// column-major: rows (0 1) (1 0) need one exchange
	float m[4] = { 0, 1, 1, 0 };
	int index[2];
	EXPECT_EQ(luDecompose(m,2,index),-1);
	EXPECT_EQ(index[0],1);
	EXPECT_EQ(index[1],0);
	EXPECT_FLOAT_EQ(luDeterminant(m,2,-1),-1.0f);
	
	// equal magnitudes keep the upper row: rows (2 1) (-2 3)
	float t[4] = { 2, -2, 1, 3 };
	EXPECT_EQ(luDecompose(t,2,index),1);
	EXPECT_EQ(index[0],0);
	EXPECT_FLOAT_EQ(t[0],2.0f);
	EXPECT_FLOAT_EQ(t[2],-1.0f);	// the multiplier of row 1
	EXPECT_FLOAT_EQ(t[3],4.0f);
	
	// the decomposition leaves row-major output: rows (1 2) (3 4) give pivot row (3 4)
	float r[4] = { 1, 3, 2, 4 };
	EXPECT_EQ(luDecompose(r,2,index),-1);
	EXPECT_FLOAT_EQ(r[0],3.0f);
	EXPECT_FLOAT_EQ(r[1],4.0f);
}

TEST(MathSolve, SingularMatricesReturnZero) {
	struct Case { const char *name; int n; std::vector<float> m; };
	const Case cases[] = {
		{ "zero column", 3, { 0, 0, 0,  1, 2, 3,  4, 5, 6 } },
		{ "zero matrix", 4, std::vector<float>(16,0.0f) },
		{ "equal rows", 3, { 1, 1, 7,  2, 2, 8,  3, 3, 9 } },
		{ "dependent columns", 3, { 1, 2, 3,  2, 4, 6,  0, 1, 5 } },
		{ "tiny pivot", 2, { 1e-7f, 0, 0, 1e-7f } },
		{ "rank 4 of 6", 6, { 1,0,0,0,0,0, 0,1,0,0,0,0, 0,0,1,0,0,0, 0,0,0,1,0,0, 1,1,0,0,0,0, 0,0,1,1,0,0 } },
	};
	for(const Case &c : cases) {
		std::vector<float> m = c.m;
		std::vector<int> index(c.n);
		EXPECT_EQ(luDecompose(m.data(),c.n,index.data()),0) << c.name;
	}
	// no size: nothing to do
	int index[1] = { 7 };
	EXPECT_EQ(luDecompose(nullptr,0,index),1);
	EXPECT_EQ(index[0],7);
}

/******************************************************************************\
*
* Roots
*
\******************************************************************************/

TEST(MathSolve, PolynomialRoots) {
	struct Case { const char *name; std::vector<float> c; std::vector<float> roots; };
	const Case cases[] = {
		{ "(x - 1)(x - 2)(x + 3)", { 6, -7, 0, 1 }, { -3, 1, 2 } },
		{ "negated", { -6, 7, 0, -1 }, { -3, 1, 2 } },
		{ "x^2 - 2", { -2, 0, 1 }, { -1.4142135f, 1.4142135f } },
		{ "x^2 + 1", { 1, 0, 1 }, { } },
		{ "double root at 0", { 0, 0, 1 }, { 0, 0 } },
		{ "constant", { 5 }, { } },
		{ "zero polynomial", { 0 }, { -1 } },
		{ "5 - x", { 5, -1 }, { 5 } },
		{ "(x^2 - 1)(x^2 - 4)", { 4, 0, -5, 0, 1 }, { -2, -1, 1, 2 } },
		{ "wide roots", { -1000, 1 }, { 1000 } },
		{ "(x - 0.5)(x + 0.25)(x - 3)(x + 7)(x - 11)", { -28.875f, -49.625f, 248.125f, -63.375f, -7.25f, 1.0f }, { -7, -0.25f, 0.5f, 3, 11 } },
		// zero leading coefficients lower the degree
		{ "2x - 4 with zero terms above", { -4, 2, 0, 0 }, { 2 } },
	};
	for(const Case &c : cases) {
		float roots[64];
		for(float &r : roots) r = NAN;
		int count = biSolve(roots,c.c.data(),(int)c.c.size(),1e6f);
		ASSERT_EQ(count,(int)c.roots.size()) << c.name;
		for(int i = 0; i < count; i++) EXPECT_NEAR(roots[i],c.roots[i],2e-6f * std::max(1.0f,std::fabs(c.roots[i]))) << c.name << " root " << i;
		EXPECT_TRUE(std::isnan(roots[count])) << c.name << ": nothing written past the roots";
	}
}

TEST(MathSolve, RootsOfRandomQuartics) {
	MathRandom random(17);
	for(int round = 0; round < 50; round++) {
		// four distinct roots in [-4, 4], at least 0.2 apart
		float r[4];
		for(;;) {
			for(float &v : r) v = random.uniform(-4.0f,4.0f);
			std::sort(r,r + 4);
			if(r[1] - r[0] > 0.2f && r[2] - r[1] > 0.2f && r[3] - r[2] > 0.2f) break;
		}
		double c[5] = { 1, 0, 0, 0, 0 };
		for(float root : r) {
			for(int i = 4; i >= 0; i--) c[i] = (i ? c[i - 1] : 0.0) - root * c[i];
		}
		float cf[5];
		for(int i = 0; i < 5; i++) cf[i] = (float)c[i];
		float roots[8];
		ASSERT_EQ(biSolve(roots,cf,5,1e6f),4) << round;
		for(int i = 0; i < 4; i++) EXPECT_NEAR(roots[i],r[i],1e-4f) << round;
	}
}

TEST(MathSolve, CountsOutsideTheLimitsFindNothing) {
	std::vector<float> c(40,0.0f);
	c[0] = -1.0f;
	c[39] = 1.0f;
	float roots[64];
	EXPECT_EQ(biSolve(roots,c.data(),40,1e6f),0);
	EXPECT_EQ(biSolve(roots,c.data(),0,1e6f),0);
	// the largest supported count still works: x^32 - 1
	std::vector<float> d(33,0.0f);
	d[0] = -1.0f;
	d[32] = 1.0f;
	ASSERT_EQ(biSolve(roots,d.data(),33,1e6f),2);
	EXPECT_NEAR(roots[0],-1.0f,1e-5f);
	EXPECT_NEAR(roots[1],1.0f,1e-5f);
}
