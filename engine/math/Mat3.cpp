/* mat3: operations.
 *
 * Sections: members; comparison and determinant; products; sum, difference,
 * transpose and inverse; orthonormalisation; Jacobi eigenvalues; builders.
 */

#include "math/Mat3.h"
#include "math/DVec.h"
#include "math/MatKernels.h"

/******************************************************************************\
*
* Members
*
\******************************************************************************/

/*
 */
mat3::mat3(const mat2 &m) : mat3() {
	set(m);
	m30 = 0.0f; m31 = 0.0f; m32 = 0.0f;
}

mat3::mat3(const float *m) : mat3() {
	set(m);
}

void mat3::set(const mat2 &m) {
	m00 = m.m00; m01 = m.m01; m02 = 0.0f;
	m10 = m.m10; m11 = m.m11; m12 = 0.0f;
	m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

void mat3::set(const float *m) {
	m00 = m[0]; m10 = m[1]; m20 = m[2];
	m01 = m[4]; m11 = m[5]; m21 = m[6];
	m02 = m[8]; m12 = m[9]; m22 = m[10];
}

mat3 mat3::operator-() const {
	mat3 ret;
	ret.m00 = -m00; ret.m01 = -m01; ret.m02 = -m02;
	ret.m10 = -m10; ret.m11 = -m11; ret.m12 = -m12;
	ret.m20 = -m20; ret.m21 = -m21; ret.m22 = -m22;
	return ret;
}

mat3 &mat3::operator*=(float k) {
	return mul(*this,*this,k);
}

mat3 &mat3::operator*=(const mat3 &m) {
	mat3 old = *this;
	return mul(*this,old,m);
}

mat3 &mat3::operator+=(const mat3 &m) {
	return add(*this,*this,m);
}

mat3 &mat3::operator-=(const mat3 &m) {
	return sub(*this,*this,m);
}

/*
 */
void mat3::setZero() {
	m00 = 0.0f; m01 = 0.0f; m02 = 0.0f;
	m10 = 0.0f; m11 = 0.0f; m12 = 0.0f;
	m20 = 0.0f; m21 = 0.0f; m22 = 0.0f;
}

void mat3::setIdentity() {
	m00 = 1.0f; m01 = 0.0f; m02 = 0.0f;
	m10 = 0.0f; m11 = 1.0f; m12 = 0.0f;
	m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

void mat3::setSkewSymmetric(const vec3 &v) {
	m00 = 0.0f; m01 = -v.z; m02 = v.y;
	m10 = v.z; m11 = 0.0f; m12 = -v.x;
	m20 = -v.y; m21 = v.x; m22 = 0.0f;
}

void mat3::setRotateX(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	m00 = 1.0f; m01 = 0.0f; m02 = 0.0f;
	m10 = 0.0f; m11 = c; m12 = -s;
	m20 = 0.0f; m21 = s; m22 = c;
}

void mat3::setRotateY(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	m00 = c; m01 = 0.0f; m02 = s;
	m10 = 0.0f; m11 = 1.0f; m12 = 0.0f;
	m20 = -s; m21 = 0.0f; m22 = c;
}

void mat3::setRotateZ(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	m00 = c; m01 = -s; m02 = 0.0f;
	m10 = s; m11 = c; m12 = 0.0f;
	m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

// a zero axis stays zero and leaves c on the diagonal
void mat3::setRotate(const vec3 &axis,float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	float k = Math::rsqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
	float x = axis.x * k;
	float y = axis.y * k;
	float z = axis.z * k;
	float c1 = 1.0f - c;
	float xx = x * x * c1;
	float yy = y * y * c1;
	float zz = z * z * c1;
	float xy = x * y * c1;
	float yz = y * z * c1;
	float zx = z * x * c1;
	float xs = x * s;
	float ys = y * s;
	float zs = z * s;
	m00 = c + xx; m01 = xy - zs; m02 = zx + ys;
	m10 = xy + zs; m11 = c + yy; m12 = yz - xs;
	m20 = zx - ys; m21 = yz + xs; m22 = c + zz;
}

void mat3::setScale(const vec3 &v) {
	m00 = v.x; m01 = 0.0f; m02 = 0.0f;
	m10 = 0.0f; m11 = v.y; m12 = 0.0f;
	m20 = 0.0f; m21 = 0.0f; m22 = v.z;
}

/******************************************************************************\
*
* Comparison and determinant
*
\******************************************************************************/

/* Only the nine elements are compared, never the fourth words.
 */
static const int mat3_elements[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };

int compare(const mat3 &a,const mat3 &b) {
	for(int i = 0; i < 9; i++) {
		int j = mat3_elements[i];
		if(!(fabsf(a.mat[j] - b.mat[j]) < MATH_EPSILON)) return 0;
	}
	return 1;
}

int compare(const mat3 &a,const mat3 &b,float epsilon) {
	for(int i = 0; i < 9; i++) {
		int j = mat3_elements[i];
		if(!(fabsf(a.mat[j] - b.mat[j]) < epsilon * (fabsf(a.mat[j]) + fabsf(b.mat[j]) + 1.0f))) return 0;
	}
	return 1;
}

float determinant(const mat3 &m) {
	float det = m.m00 * (m.m11 * m.m22 - m.m12 * m.m21);
	det += m.m01 * (m.m12 * m.m20 - m.m10 * m.m22);
	det += m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
	return det;
}

/******************************************************************************\
*
* Products
*
\******************************************************************************/

/*
 */
mat3 &mul(mat3 &ret,const mat3 &m,float k) {
	for(int i = 0; i < 12; i++) ret.mat[i] = m.mat[i] * k;
	return ret;
}

vec3 &mul(vec3 &ret,const mat3 &m,const vec3 &v) {
	float x = v.x,y = v.y,z = v.z;
	ret.x = m.m00 * x + m.m01 * y + m.m02 * z;
	ret.y = m.m10 * x + m.m11 * y + m.m12 * z;
	ret.z = m.m20 * x + m.m21 * y + m.m22 * z;
	return ret;
}

vec3 &mul(vec3 &ret,const vec3 &v,const mat3 &m) {
	float x = v.x,y = v.y,z = v.z;
	ret.x = m.m00 * x + m.m10 * y + m.m20 * z;
	ret.y = m.m01 * x + m.m11 * y + m.m21 * z;
	ret.z = m.m02 * x + m.m12 * y + m.m22 * z;
	return ret;
}

dvec3 &mul(dvec3 &ret,const mat3 &m,const dvec3 &v) {
	double x = v.x,y = v.y,z = v.z;
	ret.x = m.m00 * x + m.m01 * y + m.m02 * z;
	ret.y = m.m10 * x + m.m11 * y + m.m12 * z;
	ret.z = m.m20 * x + m.m21 * y + m.m22 * z;
	return ret;
}

dvec3 &mul(dvec3 &ret,const dvec3 &v,const mat3 &m) {
	double x = v.x,y = v.y,z = v.z;
	ret.x = m.m00 * x + m.m10 * y + m.m20 * z;
	ret.y = m.m01 * x + m.m11 * y + m.m21 * z;
	ret.z = m.m02 * x + m.m12 * y + m.m22 * z;
	return ret;
}

dvec3 operator*(const mat3 &m,const dvec3 &v) {
	dvec3 ret;
	return mul(ret,m,v);
}

dvec3 operator*(const dvec3 &v,const mat3 &m) {
	dvec3 ret;
	return mul(ret,v,m);
}

float *mul(float *ret,const mat3 &m,const float *v) {
	float x = v[0],y = v[1],z = v[2];
	ret[0] = m.m00 * x + m.m01 * y + m.m02 * z;
	ret[1] = m.m10 * x + m.m11 * y + m.m12 * z;
	ret[2] = m.m20 * x + m.m21 * y + m.m22 * z;
	return ret;
}

float *mul(float *ret,const float *v,const mat3 &m) {
	float x = v[0],y = v[1],z = v[2];
	ret[0] = m.m00 * x + m.m10 * y + m.m20 * z;
	ret[1] = m.m01 * x + m.m11 * y + m.m21 * z;
	ret[2] = m.m02 * x + m.m12 * y + m.m22 * z;
	return ret;
}

/* Column j of the product is the columns of a weighted by column j of b,
 * computed on all four lanes.
 */
mat3 &mul_generic(mat3 &ret,const mat3 &a,const mat3 &b) {
	for(int j = 0; j < 3; j++) {
		float b0 = b.mat[j * 4 + 0];
		float b1 = b.mat[j * 4 + 1];
		float b2 = b.mat[j * 4 + 2];
		for(int i = 0; i < 4; i++) {
			ret.mat[j * 4 + i] = a.mat[i] * b0 + a.mat[4 + i] * b1 + a.mat[8 + i] * b2;
		}
	}
	return ret;
}

#ifdef VELMORA_SSE
	mat3 &mul_sse(mat3 &ret,const mat3 &a,const mat3 &b) {
		for(int j = 0; j < 3; j++) {
			__m128 c = b.col[j];
			__m128 r = _mm_mul_ps(a.col[0],_mm_shuffle_ps(c,c,_MM_SHUFFLE(0,0,0,0)));
			r = _mm_add_ps(r,_mm_mul_ps(a.col[1],_mm_shuffle_ps(c,c,_MM_SHUFFLE(1,1,1,1))));
			r = _mm_add_ps(r,_mm_mul_ps(a.col[2],_mm_shuffle_ps(c,c,_MM_SHUFFLE(2,2,2,2))));
			ret.col[j] = r;
		}
		return ret;
	}
#endif

mat3 &mul(mat3 &ret,const mat3 &a,const mat3 &b) {
	#ifdef VELMORA_SSE
		return mul_sse(ret,a,b);
	#else
		return mul_generic(ret,a,b);
	#endif
}

// row r of the result is row r of a crossed with v
mat3 &mul(mat3 &ret,const mat3 &a,const vec3 &v) {
	for(int r = 0; r < 3; r++) {
		float x = a.mat[r],y = a.mat[r + 4],z = a.mat[r + 8];
		ret.mat[r] = y * v.z - z * v.y;
		ret.mat[r + 4] = z * v.x - x * v.z;
		ret.mat[r + 8] = x * v.y - y * v.x;
	}
	return ret;
}

// column c of the result is v crossed with column c of a
mat3 &mul(mat3 &ret,const vec3 &v,const mat3 &a) {
	for(int c = 0; c < 3; c++) {
		float x = a.mat[c * 4],y = a.mat[c * 4 + 1],z = a.mat[c * 4 + 2];
		ret.mat[c * 4 + 0] = v.y * z - v.z * y;
		ret.mat[c * 4 + 1] = v.z * x - v.x * z;
		ret.mat[c * 4 + 2] = v.x * y - v.y * x;
	}
	return ret;
}

/******************************************************************************\
*
* Sum, difference, transpose and inverse
*
\******************************************************************************/

/* The fourth lanes are summed and subtracted like the elements.
 */
mat3 &add_generic(mat3 &ret,const mat3 &a,const mat3 &b) {
	for(int i = 0; i < 12; i++) ret.mat[i] = a.mat[i] + b.mat[i];
	return ret;
}

mat3 &sub_generic(mat3 &ret,const mat3 &a,const mat3 &b) {
	for(int i = 0; i < 12; i++) ret.mat[i] = a.mat[i] - b.mat[i];
	return ret;
}

#ifdef VELMORA_SSE
	mat3 &add_sse(mat3 &ret,const mat3 &a,const mat3 &b) {
		ret.col[0] = _mm_add_ps(a.col[0],b.col[0]);
		ret.col[1] = _mm_add_ps(a.col[1],b.col[1]);
		ret.col[2] = _mm_add_ps(a.col[2],b.col[2]);
		return ret;
	}
	
	mat3 &sub_sse(mat3 &ret,const mat3 &a,const mat3 &b) {
		ret.col[0] = _mm_sub_ps(a.col[0],b.col[0]);
		ret.col[1] = _mm_sub_ps(a.col[1],b.col[1]);
		ret.col[2] = _mm_sub_ps(a.col[2],b.col[2]);
		return ret;
	}
#endif

mat3 &add(mat3 &ret,const mat3 &a,const mat3 &b) {
	#ifdef VELMORA_SSE
		return add_sse(ret,a,b);
	#else
		return add_generic(ret,a,b);
	#endif
}

mat3 &sub(mat3 &ret,const mat3 &a,const mat3 &b) {
	#ifdef VELMORA_SSE
		return sub_sse(ret,a,b);
	#else
		return sub_generic(ret,a,b);
	#endif
}

// everything is read before anything is written, so ret may be m
mat3 &transpose(mat3 &ret,const mat3 &m) {
	float m01 = m.m01,m02 = m.m02,m12 = m.m12;
	ret.m00 = m.m00; ret.m01 = m.m10; ret.m02 = m.m20;
	ret.m10 = m01; ret.m11 = m.m11; ret.m12 = m.m21;
	ret.m20 = m02; ret.m21 = m12; ret.m22 = m.m22;
	return ret;
}

/* No test of the determinant: callers that may meet a singular matrix test
 * it themselves and pass it to the three-argument form.
 */
mat3 &inverse(mat3 &ret,const mat3 &m) {
	return inverse(ret,m,determinant(m));
}

mat3 &inverse(mat3 &ret,const mat3 &a,float det) {
	// a copy, so that ret may be the argument
	mat3 m = a;
	float idet = 1.0f / det;
	ret.m00 = (m.m11 * m.m22 - m.m12 * m.m21) * idet;
	ret.m10 = (m.m12 * m.m20 - m.m10 * m.m22) * idet;
	ret.m20 = (m.m10 * m.m21 - m.m11 * m.m20) * idet;
	ret.m01 = (m.m02 * m.m21 - m.m01 * m.m22) * idet;
	ret.m11 = (m.m00 * m.m22 - m.m02 * m.m20) * idet;
	ret.m21 = (m.m01 * m.m20 - m.m00 * m.m21) * idet;
	ret.m02 = (m.m01 * m.m12 - m.m02 * m.m11) * idet;
	ret.m12 = (m.m02 * m.m10 - m.m00 * m.m12) * idet;
	ret.m22 = (m.m00 * m.m11 - m.m01 * m.m10) * idet;
	return ret;
}

/******************************************************************************\
*
* Orthonormalisation
*
\******************************************************************************/

// the kernels' description is in MatKernels.h
mat3 &orthonormalize_generic(mat3 &ret,const mat3 &m) {
	mat_kernels::orthonormalize_generic(ret.mat,m.mat,m.mat + 4);
	return ret;
}

#ifdef VELMORA_SSE
	mat3 &orthonormalize_sse(mat3 &ret,const mat3 &m) {
		mat_kernels::orthonormalize_sse(ret.col,m.col[0],m.col[1]);
		return ret;
	}
#endif

mat3 &orthonormalize(mat3 &ret,const mat3 &m) {
	#ifdef VELMORA_SSE
		return orthonormalize_sse(ret,m);
	#else
		return orthonormalize_generic(ret,m);
	#endif
}

/******************************************************************************\
*
* Jacobi eigenvalues
*
\******************************************************************************/

/* Cyclic Jacobi on a symmetric matrix: each step zeroes the largest
 * off-diagonal element; it stops as soon as a rotation no longer reduces the
 * off-diagonal mass, or after 50 rotations.
 */
mat3 jacobi(const mat3 &m,mat3 &v) {
	mat3 D = m;
	v.setIdentity();
	float previous = MATH_INF;
	int count = 0;
	for(;;) {
		int e = 0,f = 1;
		for(int i = 0; i < 3; i++) {
			for(int j = 0; j < 3; j++) {
				if(j == i) continue;
				if(fabsf(D.mat[j * 4 + i]) > fabsf(D.mat[f * 4 + e])) {
					e = i;
					f = j;
				}
			}
		}
		float g = D.mat[f * 4 + e];
		float c = 1.0f,s = 0.0f;
		if(fabsf(g) > MATH_EPSILON) {
			float theta = (D.mat[f * 4 + f] - D.mat[e * 4 + e]) / (2.0f * g);
			float t;
			if(theta >= 0.0f) t = 1.0f / (theta + sqrtf(theta * theta + 1.0f));
			else t = -1.0f / (sqrtf(theta * theta + 1.0f) - theta);
			c = Math::rsqrtf(t * t + 1.0f);
			s = t * c;
		}
		mat3 R;
		R.mat[e * 4 + e] = c;
		R.mat[f * 4 + f] = c;
		R.mat[f * 4 + e] = s;
		R.mat[e * 4 + f] = -s;
		mat3 temp;
		mul(temp,v,R);
		v = temp;
		mat3 RT,DR;
		mul(DR,D,R);
		mul(D,transpose(RT,R),DR);
		float sum = D.m01 * D.m01 + D.m02 * D.m02 + D.m10 * D.m10 + D.m12 * D.m12 + D.m20 * D.m20 + D.m21 * D.m21;
		if(!(sum < previous)) break;
		count++;
		previous = sum;
		if(count >= 50) break;
	}
	return D;
}

/******************************************************************************\
*
* Builders
*
\******************************************************************************/

mat3 rotateX3(float angle) {
	mat3 ret;
	ret.setRotateX(angle);
	return ret;
}

mat3 rotateY3(float angle) {
	mat3 ret;
	ret.setRotateY(angle);
	return ret;
}

mat3 rotateZ3(float angle) {
	mat3 ret;
	ret.setRotateZ(angle);
	return ret;
}

mat3 rotate3(const vec3 &axis,float angle) {
	mat3 ret;
	ret.setRotate(axis,angle);
	return ret;
}

mat3 rotate3(float x,float y,float z,float angle) {
	mat3 ret;
	ret.setRotate(vec3(x,y,z),angle);
	return ret;
}

mat3 scale3(const vec3 &v) {
	mat3 ret;
	ret.setScale(v);
	return ret;
}

mat3 scale3(float x,float y,float z) {
	mat3 ret;
	ret.setScale(vec3(x,y,z));
	return ret;
}
