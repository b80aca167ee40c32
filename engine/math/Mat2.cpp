/* mat2: operations.
 */

#include "math/Mat2.h"
#include "math/DVec.h"

/*
 */
mat2 mat2::operator-() const {
	mat2 ret;
	// The default constructor made ret an identity, but the loop replaces all four elements.
	for(int i = 0; i < 4; i++) ret.mat[i] = -mat[i];
	return ret;
}

mat2 &mat2::operator*=(float k) {
	return mul(*this,*this,k);
}

mat2 &mat2::operator*=(const mat2 &m) {
	mat2 old = *this;
	return mul(*this,old,m);
}

mat2 &mat2::operator+=(const mat2 &m) {
	return add(*this,*this,m);
}

mat2 &mat2::operator-=(const mat2 &m) {
	return sub(*this,*this,m);
}

void mat2::setRotate(float angle) {
	float s,c;
	// The angle is in degrees, and a positive one turns the x axis toward the y axis: at 90, s is
	// 1 and c about 0, so (1, 0) maps to about (0, 1).
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	m00 = c; m01 = -s;
	m10 = s; m11 = c;
}

/*
 */
int compare(const mat2 &a,const mat2 &b) {
	for(int i = 0; i < 4; i++) {
		// Written as a negated less-than so that a NaN difference counts as unequal.
		if(!(fabsf(a.mat[i] - b.mat[i]) < MATH_EPSILON)) return 0;
	}
	return 1;
}

int compare(const mat2 &a,const mat2 &b,float epsilon) {
	for(int i = 0; i < 4; i++) {
		// The tolerance grows with the elements: with epsilon 0.01, 100 and 101 may differ by
		// 2.02. The added 1 keeps it from vanishing near zero. An epsilon of 0 rejects even
		// identical matrices.
		if(!(fabsf(a.mat[i] - b.mat[i]) < epsilon * (fabsf(a.mat[i]) + fabsf(b.mat[i]) + 1.0f))) return 0;
	}
	return 1;
}

/*
 */
mat2 &mul(mat2 &ret,const mat2 &m,float k) {
	for(int i = 0; i < 4; i++) ret.mat[i] = m.mat[i] * k;
	return ret;
}

vec2 &mul(vec2 &ret,const mat2 &m,const vec2 &v) {
	// The copies let ret be v itself.
	float x = v.x,y = v.y;
	ret.x = m.m00 * x + m.m01 * y;
	ret.y = m.m10 * x + m.m11 * y;
	return ret;
}

vec2 &mul(vec2 &ret,const vec2 &v,const mat2 &m) {
	float x = v.x,y = v.y;
	// Treats v as a row, which equals multiplying by the transpose of m.
	ret.x = m.m00 * x + m.m10 * y;
	ret.y = m.m01 * x + m.m11 * y;
	return ret;
}

dvec2 &mul(dvec2 &ret,const mat2 &m,const dvec2 &v) {
	double x = v.x,y = v.y;
	ret.x = m.m00 * x + m.m01 * y;
	ret.y = m.m10 * x + m.m11 * y;
	return ret;
}

dvec2 &mul(dvec2 &ret,const dvec2 &v,const mat2 &m) {
	double x = v.x,y = v.y;
	ret.x = m.m00 * x + m.m10 * y;
	ret.y = m.m01 * x + m.m11 * y;
	return ret;
}

mat2 &mul(mat2 &ret,const mat2 &a,const mat2 &b) {
	// ret must be neither a nor b, since m00 is overwritten here and read again for the later
	// elements.
	ret.m00 = a.m00 * b.m00 + a.m01 * b.m10;
	ret.m10 = a.m10 * b.m00 + a.m11 * b.m10;
	ret.m01 = a.m00 * b.m01 + a.m01 * b.m11;
	ret.m11 = a.m10 * b.m01 + a.m11 * b.m11;
	return ret;
}

mat2 &add(mat2 &ret,const mat2 &a,const mat2 &b) {
	for(int i = 0; i < 4; i++) ret.mat[i] = a.mat[i] + b.mat[i];
	return ret;
}

mat2 &sub(mat2 &ret,const mat2 &a,const mat2 &b) {
	for(int i = 0; i < 4; i++) ret.mat[i] = a.mat[i] - b.mat[i];
	return ret;
}

mat2 &transpose(mat2 &ret,const mat2 &m) {
	// With ret equal to m, m01 is the one element overwritten before it is needed.
	float m01 = m.m01;
	ret.m00 = m.m00; ret.m01 = m.m10;
	ret.m10 = m01; ret.m11 = m.m11;
	return ret;
}

mat2 &inverse(mat2 &ret,const mat2 &m) {
	return inverse(ret,m,determinant(m));
}

mat2 &inverse(mat2 &ret,const mat2 &m,float det) {
	// det must be nonzero. For rows (4, 7) and (2, 6) it is 10, giving rows (0.6, -0.7) and (-0.2,
	// 0.4).
	float idet = 1.0f / det;
	float m00 = m.m00,m10 = m.m10,m01 = m.m01,m11 = m.m11;
	ret.m00 = m11 * idet;
	ret.m10 = -m10 * idet;
	ret.m01 = -m01 * idet;
	ret.m11 = m00 * idet;
	return ret;
}

// Not inline in the header, because returning a dvec2 needs its full definition and the header
// only declares the name.
dvec2 operator*(const mat2 &m,const dvec2 &v) {
	dvec2 ret;
	return mul(ret,m,v);
}

dvec2 operator*(const dvec2 &v,const mat2 &m) {
	dvec2 ret;
	return mul(ret,v,m);
}
