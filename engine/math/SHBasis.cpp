/* SHBasis: real spherical harmonics.
 */

#include <math.h>

#include "math/SHBasis.h"

// Evaluates a real spherical harmonic as a normalisation factor times a Legendre value, with a
// sine or cosine of the azimuth for nonzero orders. A direction is first reduced to two angles,
// and the angle form then picks the term by the sign of m, handing K and P an order that is not
// negative.
static const double sh_factorials[16] = {
	1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0,
	3628800.0, 39916800.0, 479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0,
};

static const double SH_PI4 = 12.566370614359172;
static const double SH_SQRT2 = 1.4142135623730951;

/*
 */
double SHBasis::factorial(int n) const {
	if(n <= 15) return sh_factorials[(n < 0) ? 0 : n];
	double ret = sh_factorials[15];
	for(int i = 16; i <= n; i++) ret *= (double)i;
	return ret;
}

/* The usual recurrence: P(m, m) in closed form, P(m + 1, m) from it, then
 * upwards in l.
 */
double SHBasis::P(int l,int m,double x) const {
	double pmm = 1.0;
	if(m > 0) {
		double s = sqrt((1.0 + x) * (1.0 - x));
		double f = 1.0;
		for(int i = 0; i < m; i++) {
			// f runs through 1, 3, 5, so m = 2 gives 3 s * s; the minus alternates the sign with
			// m.
			pmm *= -f * s;
			f += 2.0;
		}
	}
	if(l == m) return pmm;
	double pmm1 = x * (2.0 * m + 1.0) * pmm;
	if(l == m + 1) return pmm1;
	if(l < m) return 0.0;
	double p = 0.0;
	for(int L = m + 2; L <= l; L++) {
		// For l = 2, m = 0 this is (3 x * x - 1) / 2, or -0.125 at x = 0.5.
		p = ((2.0 * L - 1.0) * x * pmm1 - (double)(L + m - 1) * pmm) / (double)(L - m);
		pmm = pmm1;
		pmm1 = p;
	}
	return p;
}

double SHBasis::K(int l,int m) const {
	// K(1, 0) is sqrt(3 / (4 pi)), about 0.489.
	return sqrt((2.0 * l + 1.0) * factorial(l - m) / (SH_PI4 * factorial(l + m)));
}

/*
 */
double SHBasis::get(int l,int m,double azimuth,double polar) const {
	double c = cos(polar);
	if(m > 0) return SH_SQRT2 * K(l,m) * cos(m * azimuth) * P(l,m,c);
	if(m == 0) return K(l,0) * P(l,0,c);
	return SH_SQRT2 * K(l,-m) * sin(-m * azimuth) * P(l,-m,c);
}

/* The azimuth is that of the opposite horizontal direction.
 */
double SHBasis::get(int l,int m,const float *direction) const {
	double x = direction[0];
	double y = direction[1];
	double z = direction[2];
	double length = sqrt(x * x + y * y + z * z);
	double zn = z / length;
	double azimuth = atan2(-y,-x);
	double polar = atan2(sqrt(1.0 - zn * zn),zn);
	return get(l,m,azimuth,polar);
}
