/* SHBasis: the real spherical-harmonic basis functions y(l, m).
 *
 * Bands l >= 0 and orders -l <= m <= l; callers keep to these bounds. All
 * values are computed in double precision; the class holds no state.
 */

#ifndef __VELMORA_SH_BASIS_H__
#define __VELMORA_SH_BASIS_H__

class SHBasis {
	public:
		SHBasis() { }
		~SHBasis() { }
		
		double factorial(int n) const;
		// associated Legendre polynomial P(l, m) at x
		double P(int l,int m,double x) const;
		// normalisation factor of y(l, m)
		double K(int l,int m) const;
		
		// polar is the angle from +z; both in radians
		double get(int l,int m,double azimuth,double polar) const;
		// direction as x, y, z of any nonzero length
		double get(int l,int m,const float *direction) const;
};

#endif /* __VELMORA_SH_BASIS_H__ */
