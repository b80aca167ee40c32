/* LU decomposition with partial pivoting, substitution, and polynomial roots
 * by bisection between the roots of the derivative.
 *
 * Sections: decomposition; substitution; unrolled solvers; roots.
 */

#include <math.h>

#include "math/Solve.h"
#include "math/Simd.h"

/******************************************************************************\
*
* Decomposition
*
\******************************************************************************/

/* The pivot threshold is absolute, not scaled by the matrix. The rows below
 * the pivot are updated four at a time by the elimination kernel and the rest
 * one at a time.
 */
int luDecompose(float *m,int n,int *index) {
	if(n <= 0) return 1;
	
	for(int i = 0; i < n; i++) index[i] = i;
	int sign = 1;
	
	// column-major in, row-major from here on
	for(int r = 0; r < n; r++) {
		for(int c = r + 1; c < n; c++) {
			float t = m[r * n + c];
			m[r * n + c] = m[c * n + r];
			m[c * n + r] = t;
		}
	}
	
	for(int j = 0; j < n; j++) {
		
		// ties keep the upper row
		int d = j;
		float best = fabsf(m[j * n + j]);
		for(int k = j + 1; k < n; k++) {
			float v = fabsf(m[k * n + j]);
			if(v > best) {
				best = v;
				d = k;
			}
		}
		if(!(best >= 1e-6f)) return 0;
		
		if(d != j) {
			int t = index[j];
			index[j] = index[d];
			index[d] = t;
			float *a = m + j * n;
			float *b = m + d * n;
			for(int i = 0; i < n; i++) {
				float f = a[i];
				a[i] = b[i];
				b[i] = f;
			}
			sign = -sign;
		}
		
		float ipivot = 1.0f / m[j * n + j];
		for(int k = j + 1; k < n; k++) m[k * n + j] *= ipivot;
		
		int t = n - j - 1;
		if(t <= 0) continue;
		const float *row = m + j * n + j + 1;
		int k = j + 1;
		int blocks = t - (t % 4);
		for(int end = k + blocks; k < end; k += 4) {
			Simd::eliminate(m + k * n + j + 1,row,m + k * n + j,n,t);
		}
		for(; k < n; k++) {
			float *dest = m + k * n + j + 1;
			Simd::mad(dest,row,-m[k * n + j],dest,t);
		}
	}
	
	return sign;
}

/******************************************************************************\
*
* Substitution
*
\******************************************************************************/

void luSolve(float *x,const float *lu,const float *b,int n,const int *index) {
	for(int i = 0; i < n; i++) {
		float sum;
		Simd::dot(sum,lu + i * n,x,i);
		x[i] = b[index[i]] - sum;
	}
	for(int i = n - 1; i >= 0; i--) {
		float sum;
		Simd::dot(sum,lu + i * n + i + 1,x + i + 1,n - 1 - i);
		x[i] = (x[i] - sum) / lu[i * n + i];
	}
}

float luDeterminant(const float *lu,int n,int sign) {
	float ret = (float)sign;
	for(int i = 0; i < n; i++) ret *= lu[i * (n + 1)];
	return ret;
}

/******************************************************************************\
*
* Unrolled solvers
*
\******************************************************************************/

/* The same two passes as luSolve with every index written out, for the sizes
 * the joint solvers use every step.
 */
void luSolve3(float *x,const float *lu,const float *b,const int *index) {
	float x0 = b[index[0]];
	float x1 = b[index[1]] - lu[3] * x0;
	float x2 = b[index[2]] - lu[6] * x0 - lu[7] * x1;
	x2 = x2 / lu[8];
	x1 = (x1 - lu[5] * x2) / lu[4];
	x0 = (x0 - lu[1] * x1 - lu[2] * x2) / lu[0];
	x[0] = x0;
	x[1] = x1;
	x[2] = x2;
}

void luSolve4(float *x,const float *lu,const float *b,const int *index) {
	float x0 = b[index[0]];
	float x1 = b[index[1]] - lu[4] * x0;
	float x2 = b[index[2]] - lu[8] * x0 - lu[9] * x1;
	float x3 = b[index[3]] - lu[12] * x0 - lu[13] * x1 - lu[14] * x2;
	x3 = x3 / lu[15];
	x2 = (x2 - lu[11] * x3) / lu[10];
	x1 = (x1 - lu[6] * x2 - lu[7] * x3) / lu[5];
	x0 = (x0 - lu[1] * x1 - lu[2] * x2 - lu[3] * x3) / lu[0];
	x[0] = x0;
	x[1] = x1;
	x[2] = x2;
	x[3] = x3;
}

void luSolve5(float *x,const float *lu,const float *b,const int *index) {
	float x0 = b[index[0]];
	float x1 = b[index[1]] - lu[5] * x0;
	float x2 = b[index[2]] - lu[10] * x0 - lu[11] * x1;
	float x3 = b[index[3]] - lu[15] * x0 - lu[16] * x1 - lu[17] * x2;
	float x4 = b[index[4]] - lu[20] * x0 - lu[21] * x1 - lu[22] * x2 - lu[23] * x3;
	x4 = x4 / lu[24];
	x3 = (x3 - lu[19] * x4) / lu[18];
	x2 = (x2 - lu[13] * x3 - lu[14] * x4) / lu[12];
	x1 = (x1 - lu[7] * x2 - lu[8] * x3 - lu[9] * x4) / lu[6];
	x0 = (x0 - lu[1] * x1 - lu[2] * x2 - lu[3] * x3 - lu[4] * x4) / lu[0];
	x[0] = x0;
	x[1] = x1;
	x[2] = x2;
	x[3] = x3;
	x[4] = x4;
}

void luSolve6(float *x,const float *lu,const float *b,const int *index) {
	float x0 = b[index[0]];
	float x1 = b[index[1]] - lu[6] * x0;
	float x2 = b[index[2]] - lu[12] * x0 - lu[13] * x1;
	float x3 = b[index[3]] - lu[18] * x0 - lu[19] * x1 - lu[20] * x2;
	float x4 = b[index[4]] - lu[24] * x0 - lu[25] * x1 - lu[26] * x2 - lu[27] * x3;
	float x5 = b[index[5]] - lu[30] * x0 - lu[31] * x1 - lu[32] * x2 - lu[33] * x3 - lu[34] * x4;
	x5 = x5 / lu[35];
	x4 = (x4 - lu[29] * x5) / lu[28];
	x3 = (x3 - lu[22] * x4 - lu[23] * x5) / lu[21];
	x2 = (x2 - lu[15] * x3 - lu[16] * x4 - lu[17] * x5) / lu[14];
	x1 = (x1 - lu[8] * x2 - lu[9] * x3 - lu[10] * x4 - lu[11] * x5) / lu[7];
	x0 = (x0 - lu[1] * x1 - lu[2] * x2 - lu[3] * x3 - lu[4] * x4 - lu[5] * x5) / lu[0];
	x[0] = x0;
	x[1] = x1;
	x[2] = x2;
	x[3] = x3;
	x[4] = x4;
	x[5] = x5;
}

/******************************************************************************\
*
* Roots
*
\******************************************************************************/

enum {
	BISOLVE_SIZE = 32,
	BISOLVE_MAX_STEPS = 128,
};

static double bisolve_value(const float *c,int num,double x) {
	double ret = c[0];
	double power = 1.0;
	for(int i = 1; i < num; i++) {
		power *= x;
		ret += c[i] * power;
	}
	return ret;
}

/* One interval on which the polynomial is monotonic: 0 or 1 root. An end
 * within 1e-6 of zero is taken as the root.
 */
static int bisolve_interval(float &root,const float *c,int num,double lo,double hi,float precision) {
	double plo = bisolve_value(c,num,lo);
	double phi = bisolve_value(c,num,hi);
	if(fabs(plo) < 1e-6) {
		root = (float)lo;
		return 1;
	}
	if(fabs(phi) < 1e-6) {
		root = (float)hi;
		return 1;
	}
	// signs compared directly: a product of two tiny values could underflow to 0
	if((plo < 0.0) == (phi < 0.0)) return 0;
	
	double width = (hi - lo) * precision;
	int steps = 0;
	if(width > 1.0) {
		double s = log2(width) + 0.5;
		steps = (s < BISOLVE_MAX_STEPS) ? (int)s : BISOLVE_MAX_STEPS;
	}
	
	// an interval too narrow to split still holds its root
	root = (float)((lo + hi) * 0.5);
	for(int i = 0; i < steps; i++) {
		double mid = (lo + hi) * 0.5;
		root = (float)mid;
		double pmid = bisolve_value(c,num,mid);
		if(pmid == 0.0) return 1;
		if((plo < 0.0) == (pmid < 0.0)) {
			lo = mid;
			plo = pmid;
		} else {
			hi = mid;
		}
	}
	return 1;
}

/* The roots of the derivative split [lo, hi] into monotonic pieces.
 */
static int bisolve_roots(float *roots,const float *c,int num,double lo,double hi,float precision) {
	if(num == 1) return bisolve_interval(roots[0],c,num,lo,hi,precision);
	
	float derivative[BISOLVE_SIZE];
	float extrema[BISOLVE_SIZE];
	for(int i = 1; i < num; i++) derivative[i - 1] = c[i] * (float)i;
	int count = bisolve_roots(extrema,derivative,num - 1,lo,hi,precision);
	if(count == 0) return bisolve_interval(roots[0],c,num,lo,hi,precision);
	
	int ret = 0;
	double start = lo;
	for(int i = 0; i <= count; i++) {
		double end = (i < count) ? (double)extrema[i] : hi;
		ret += bisolve_interval(roots[ret],c,num,start,end,precision);
		start = end;
	}
	return ret;
}

int biSolve(float *roots,const float *c,int num,float precision) {
	if(num < 1 || num > BISOLVE_SIZE + 1) return 0;
	
	// zero leading coefficients would make the bound infinite: lower the degree
	while(num > 1 && c[num - 1] == 0.0f) num--;
	
	double bound = 1.0;
	if(num >= 2) {
		double a = c[num - 1];
		double b = 0.0;
		for(int i = 0; i < num - 1; i++) {
			double v = fabs(c[i] / a);
			if(v > b) b = v;
		}
		bound = b + 1.0;
	}
	return bisolve_roots(roots,c,num,-bound,bound,precision);
}
