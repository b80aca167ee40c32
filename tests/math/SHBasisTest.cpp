/*
 * Checks a spherical harmonics basis from its parts up to the whole: factorials, Legendre
 * polynomials, then the values for a band l and order m. The values are taken either from an
 * azimuth and a polar angle or from a direction, and the two forms are compared with each other.
 * The last test integrates products of the functions over the sphere, so a wrong scale or sign
 * pattern that slips past single values shows there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/SHBasis.h"

namespace {

const double SH_BASIS_PI = 3.14159265358979323846;

}

TEST(SHBasis,Factorials) {
	SHBasis sh;
	EXPECT_EQ(sh.factorial(0),1.0);
	EXPECT_EQ(sh.factorial(1),1.0);
	EXPECT_EQ(sh.factorial(6),720.0);
	// Exact comparison holds up to 20!, since its many factors of two let it fit a double without
	// rounding.
	EXPECT_EQ(sh.factorial(15),1307674368000.0);
	EXPECT_EQ(sh.factorial(16),20922789888000.0);
	EXPECT_EQ(sh.factorial(20),2432902008176640000.0);
}

// The polynomials with the Condon-Shortley phase, against the standard
// library's, which leaves the phase out.
TEST(SHBasis,LegendrePolynomials) {
	SHBasis sh;
	for(int l = 0; l <= 8; l++) {
		for(int m = 0; m <= l; m++) {
			for(double x = -0.95; x < 1.0; x += 0.15) {
				double expected = std::assoc_legendre(l,m,x) * ((m & 1) ? -1.0 : 1.0);
				EXPECT_NEAR(sh.P(l,m,x),expected,1e-9 * (1.0 + std::fabs(expected))) << l << " " << m << " " << x;
			}
		}
	}
	// An order above the band has no polynomial and must give 0.
	EXPECT_EQ(sh.P(1,2,0.3),0.0);
	EXPECT_EQ(sh.P(2,5,-0.7),0.0);
}

TEST(SHBasis,KnownValues) {
	SHBasis sh;
	const double y00 = 1.0 / (2.0 * std::sqrt(SH_BASIS_PI));
	for(double a = -3.0; a < 3.0; a += 0.7) {
		for(double p = 0.0; p < 3.1; p += 0.5) {
			EXPECT_NEAR(sh.get(0,0,a,p),y00,1e-12);
			// the first band: sqrt(3 / 4 pi) times -x, z and -y of the direction
			double k = std::sqrt(3.0 / (4.0 * SH_BASIS_PI));
			EXPECT_NEAR(sh.get(1,1,a,p),-k * std::sin(p) * std::cos(a),1e-12);
			EXPECT_NEAR(sh.get(1,0,a,p),k * std::cos(p),1e-12);
			EXPECT_NEAR(sh.get(1,-1,a,p),-k * std::sin(p) * std::sin(a),1e-12);
		}
	}
	EXPECT_NEAR(y00,0.2820948,1e-7);
	const float up[3] = { 0.0f, 0.0f, 1.0f };
	// Straight up the polar angle is 0 and its cosine 1, which leaves the bare factor.
	EXPECT_NEAR(sh.get(1,0,up),sh.K(1,0),1e-12);
	EXPECT_NEAR(sh.K(1,0),0.4886025,1e-7);
}

// The direction form uses the azimuth of the opposite horizontal direction;
// the length of the direction does not matter.
TEST(SHBasis,DirectionForm) {
	SHBasis sh;
	const float directions[][3] = {
		{ 1.0f, 0.0f, 0.0f }, { 0.0f, -2.0f, 0.0f }, { 3.0f, 4.0f, 5.0f }, { -0.2f, 0.1f, -0.9f }, { 0.0f, 0.0f, -7.0f },
	};
	for(const auto &d : directions) {
		double x = d[0],y = d[1],z = d[2];
		double len = std::sqrt(x * x + y * y + z * z);
		double azimuth = std::atan2(-y,-x);
		double polar = std::acos(z / len);
		for(int l = 0; l <= 4; l++) {
			for(int m = -l; m <= l; m++) {
				EXPECT_NEAR(sh.get(l,m,d),sh.get(l,m,azimuth,polar),1e-12) << l << " " << m;
			}
		}
		const float scaled[3] = { d[0] * 10.0f, d[1] * 10.0f, d[2] * 10.0f };
		// Scaling by 10 rounds the floats, so the direction shifts slightly and the tolerance is
		// wider than above.
		EXPECT_NEAR(sh.get(3,-2,scaled),sh.get(3,-2,d),1e-7);
	}
}

// The basis is orthonormal over the sphere (midpoint rule in both angles).
TEST(SHBasis,Orthonormal) {
	SHBasis sh;
	const int bands = 4;
	const int count = bands * bands;
	std::vector<double> gram(count * count,0.0);
	const int np = 180,na = 360;
	const double dp = SH_BASIS_PI / np,da = 2.0 * SH_BASIS_PI / na;
	std::vector<double> y(count);
	for(int i = 0; i < np; i++) {
		double p = (i + 0.5) * dp;
		// Area of a patch on the unit sphere: sin(p) shrinks it towards the poles.
		double w = std::sin(p) * dp * da;
		for(int j = 0; j < na; j++) {
			double a = (j + 0.5) * da;
			// k runs on across bands, so function l, m lands at l * l + l + m; four bands fill 16
			// places.
			for(int l = 0,k = 0; l < bands; l++) {
				for(int m = -l; m <= l; m++,k++) y[k] = sh.get(l,m,a,p);
			}
			for(int r = 0; r < count; r++) {
				// The products are symmetric, so the upper triangle is enough.
				for(int c = r; c < count; c++) gram[r * count + c] += y[r] * y[c] * w;
			}
		}
	}
	for(int r = 0; r < count; r++) {
		for(int c = r; c < count; c++) {
			EXPECT_NEAR(gram[r * count + c],(r == c) ? 1.0 : 0.0,2e-4) << r << " " << c;
		}
	}
}
