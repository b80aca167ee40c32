/* mat4: operations.
 *
 * Sections: members; comparison and determinants; element-wise forms;
 * transposes and the affine parts; general inverse; orthonormalisation;
 * double-precision products; composition and decomposition.
 */

#include "math/Mat4.h"
#include "math/MatKernels.h"

/******************************************************************************\
*
* Members
*
\******************************************************************************/

/*
 */
void mat4::set(const mat2 &m) {
	setIdentity();
	m00 = m.m00; m10 = m.m10;
	m01 = m.m01; m11 = m.m11;
}

void mat4::set(const mat3 &m) {
	m00 = m.m00; m01 = m.m01; m02 = m.m02; m03 = 0.0f;
	m10 = m.m10; m11 = m.m11; m12 = m.m12; m13 = 0.0f;
	m20 = m.m20; m21 = m.m21; m22 = m.m22; m23 = 0.0f;
	m30 = 0.0f; m31 = 0.0f; m32 = 0.0f; m33 = 1.0f;
}

void mat4::set(const mat3 &m,const vec3 &v) {
	set(m);
	m03 = v.x; m13 = v.y; m23 = v.z;
}

void mat4::set(const quat &q) {
	set(q.getMat3());
}

void mat4::set(const quat &q,const vec3 &v) {
	set(q.getMat3(),v);
}

void mat4::set(const float *m) {
	for(int i = 0; i < 16; i++) mat[i] = m[i];
}

mat4 mat4::operator-() const {
	mat4 ret;
	for(int i = 0; i < 16; i++) ret.mat[i] = -mat[i];
	return ret;
}

mat4 &mat4::operator*=(float k) {
	return mul(*this,*this,k);
}

// the product reads its left operand again after writing: copy it first
mat4 &mat4::operator*=(const mat4 &m) {
	mat4 old = *this;
	return mul(*this,old,m);
}

mat4 &mat4::operator+=(const mat4 &m) {
	return add(*this,*this,m);
}

mat4 &mat4::operator-=(const mat4 &m) {
	return sub(*this,*this,m);
}

void mat4::setZero() {
	for(int i = 0; i < 16; i++) mat[i] = 0.0f;
}

void mat4::setIdentity() {
	for(int i = 0; i < 16; i++) mat[i] = 0.0f;
	m00 = 1.0f; m11 = 1.0f; m22 = 1.0f; m33 = 1.0f;
}

/******************************************************************************\
*
* Comparison and determinants
*
\******************************************************************************/

/*
 */
int compare(const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) {
		if(!(fabsf(a.mat[i] - b.mat[i]) < MATH_EPSILON)) return 0;
	}
	return 1;
}

int compare(const mat4 &a,const mat4 &b,float epsilon) {
	for(int i = 0; i < 16; i++) {
		if(!(fabsf(a.mat[i] - b.mat[i]) < epsilon * (fabsf(a.mat[i]) + fabsf(b.mat[i]) + 1.0f))) return 0;
	}
	return 1;
}

/* Expansion by the 2x2 minors of the first two and the last two rows.
 */
float determinant(const mat4 &m) {
	float s0 = m.m00 * m.m11 - m.m10 * m.m01;
	float s1 = m.m00 * m.m12 - m.m10 * m.m02;
	float s2 = m.m00 * m.m13 - m.m10 * m.m03;
	float s3 = m.m01 * m.m12 - m.m11 * m.m02;
	float s4 = m.m01 * m.m13 - m.m11 * m.m03;
	float s5 = m.m02 * m.m13 - m.m12 * m.m03;
	float c5 = m.m22 * m.m33 - m.m32 * m.m23;
	float c4 = m.m21 * m.m33 - m.m31 * m.m23;
	float c3 = m.m21 * m.m32 - m.m31 * m.m22;
	float c2 = m.m20 * m.m33 - m.m30 * m.m23;
	float c1 = m.m20 * m.m32 - m.m30 * m.m22;
	float c0 = m.m20 * m.m31 - m.m30 * m.m21;
	return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

float determinant3(const mat4 &m) {
	float det = m.m00 * (m.m11 * m.m22 - m.m12 * m.m21);
	det += m.m01 * (m.m12 * m.m20 - m.m10 * m.m22);
	det += m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
	return det;
}

/******************************************************************************\
*
* Element-wise forms
*
\******************************************************************************/

/*
 */
mat4 &add_generic(mat4 &ret,const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) ret.mat[i] = a.mat[i] + b.mat[i];
	return ret;
}

mat4 &sub_generic(mat4 &ret,const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) ret.mat[i] = a.mat[i] - b.mat[i];
	return ret;
}

mat4 &mul_generic(mat4 &ret,const mat4 &m,float k) {
	for(int i = 0; i < 16; i++) ret.mat[i] = m.mat[i] * k;
	return ret;
}

#ifdef VELMORA_SSE
	mat4 &add_sse(mat4 &ret,const mat4 &a,const mat4 &b) {
		for(int i = 0; i < 4; i++) ret.col[i] = _mm_add_ps(a.col[i],b.col[i]);
		return ret;
	}
	
	mat4 &sub_sse(mat4 &ret,const mat4 &a,const mat4 &b) {
		for(int i = 0; i < 4; i++) ret.col[i] = _mm_sub_ps(a.col[i],b.col[i]);
		return ret;
	}
	
	mat4 &mul_sse(mat4 &ret,const mat4 &m,float k) {
		__m128 s = _mm_set1_ps(k);
		for(int i = 0; i < 4; i++) ret.col[i] = _mm_mul_ps(m.col[i],s);
		return ret;
	}
#endif

mat4 &add(mat4 &ret,const mat4 &a,const mat4 &b) {
	#ifdef VELMORA_SSE
		return add_sse(ret,a,b);
	#else
		return add_generic(ret,a,b);
	#endif
}

mat4 &sub(mat4 &ret,const mat4 &a,const mat4 &b) {
	#ifdef VELMORA_SSE
		return sub_sse(ret,a,b);
	#else
		return sub_generic(ret,a,b);
	#endif
}

mat4 &mul(mat4 &ret,const mat4 &m,float k) {
	#ifdef VELMORA_SSE
		return mul_sse(ret,m,k);
	#else
		return mul_generic(ret,m,k);
	#endif
}

// only the upper 3x3 of ret is written
mat4 &mul3(mat4 &ret,const mat4 &a,const mat4 &b) {
	float r[9];
	for(int j = 0; j < 3; j++) {
		for(int i = 0; i < 3; i++) {
			r[j * 3 + i] = a.mat[i] * b.mat[j * 4] + a.mat[4 + i] * b.mat[j * 4 + 1] + a.mat[8 + i] * b.mat[j * 4 + 2];
		}
	}
	for(int j = 0; j < 3; j++) {
		for(int i = 0; i < 3; i++) ret.mat[j * 4 + i] = r[j * 3 + i];
	}
	return ret;
}

/******************************************************************************\
*
* Transposes and the affine parts
*
\******************************************************************************/

/*
 */
mat4 &rotation(mat4 &ret,const mat4 &m) {
	float r[9] = { m.m00, m.m10, m.m20, m.m01, m.m11, m.m21, m.m02, m.m12, m.m22 };
	ret.m00 = r[0]; ret.m10 = r[1]; ret.m20 = r[2]; ret.m30 = 0.0f;
	ret.m01 = r[3]; ret.m11 = r[4]; ret.m21 = r[5]; ret.m31 = 0.0f;
	ret.m02 = r[6]; ret.m12 = r[7]; ret.m22 = r[8]; ret.m32 = 0.0f;
	ret.m03 = 0.0f; ret.m13 = 0.0f; ret.m23 = 0.0f; ret.m33 = 1.0f;
	return ret;
}

mat4 &transpose_generic(mat4 &ret,const mat4 &m) {
	float r[16];
	for(int c = 0; c < 4; c++) {
		for(int i = 0; i < 4; i++) r[i * 4 + c] = m.mat[c * 4 + i];
	}
	for(int i = 0; i < 16; i++) ret.mat[i] = r[i];
	return ret;
}

#ifdef VELMORA_SSE
	mat4 &transpose_sse(mat4 &ret,const mat4 &m) {
		__m128 c0 = m.col[0],c1 = m.col[1],c2 = m.col[2],c3 = m.col[3];
		_MM_TRANSPOSE4_PS(c0,c1,c2,c3);
		ret.col[0] = c0;
		ret.col[1] = c1;
		ret.col[2] = c2;
		ret.col[3] = c3;
		return ret;
	}
#endif

mat4 &transpose(mat4 &ret,const mat4 &m) {
	#ifdef VELMORA_SSE
		return transpose_sse(ret,m);
	#else
		return transpose_generic(ret,m);
	#endif
}

mat4 &transpose3(mat4 &ret,const mat4 &m) {
	mat4 r = m;
	r.m01 = m.m10; r.m02 = m.m20;
	r.m10 = m.m01; r.m12 = m.m21;
	r.m20 = m.m02; r.m21 = m.m12;
	ret = r;
	return ret;
}

/* Affine inverse: row 3 of the argument is ignored; no test of the
 * determinant, a singular rotation part gives non-finite elements.
 */
mat4 &inverse3(mat4 &ret,const mat4 &m) {
	float idet = 1.0f / determinant3(m);
	mat4 r;
	r.m00 = (m.m11 * m.m22 - m.m12 * m.m21) * idet;
	r.m10 = (m.m12 * m.m20 - m.m10 * m.m22) * idet;
	r.m20 = (m.m10 * m.m21 - m.m11 * m.m20) * idet;
	r.m01 = (m.m02 * m.m21 - m.m01 * m.m22) * idet;
	r.m11 = (m.m00 * m.m22 - m.m02 * m.m20) * idet;
	r.m21 = (m.m01 * m.m20 - m.m00 * m.m21) * idet;
	r.m02 = (m.m01 * m.m12 - m.m02 * m.m11) * idet;
	r.m12 = (m.m02 * m.m10 - m.m00 * m.m12) * idet;
	r.m22 = (m.m00 * m.m11 - m.m01 * m.m10) * idet;
	r.m03 = -(r.m00 * m.m03 + r.m01 * m.m13 + r.m02 * m.m23);
	r.m13 = -(r.m10 * m.m03 + r.m11 * m.m13 + r.m12 * m.m23);
	r.m23 = -(r.m20 * m.m03 + r.m21 * m.m13 + r.m22 * m.m23);
	r.m30 = 0.0f; r.m31 = 0.0f; r.m32 = 0.0f; r.m33 = 1.0f;
	ret = r;
	return ret;
}

/******************************************************************************\
*
* General inverse
*
\******************************************************************************/

/* Cramer's rule on the columns C0..C3 of the matrix. The 2x2 minors of the
 * column pairs (C0, C1) and (C2, C3) over the six row pairs are formed four
 * lanes at a time: K[p] holds the (C2, C3) minor in lanes 0 and 1 and the
 * (C0, C1) minor in lanes 2 and 3, so that with V[k] = (C1[k], C0[k], C3[k],
 * C2[k]) each column of the adjugate is three products of V and K with the
 * signs (+, -, +, -). The determinant is the first column of the adjugate
 * dotted with the first row of the matrix. Its reciprocal gets one
 * Newton-Raphson step, 2r - det r^2; a zero determinant makes every element
 * NaN.
 */
static const int inverse_pairs[6][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 }, { 1, 3 }, { 2, 3 } };

mat4 &inverse_generic(mat4 &ret,const mat4 &m) {
	const float *C[4] = { m.mat, m.mat + 4, m.mat + 8, m.mat + 12 };
	float K[6][4];
	for(int p = 0; p < 6; p++) {
		int i = inverse_pairs[p][0];
		int j = inverse_pairs[p][1];
		float X_i[4] = { C[2][i], C[2][i], C[0][i], C[0][i] };
		float Y_i[4] = { C[3][i], C[3][i], C[1][i], C[1][i] };
		float X_j[4] = { C[2][j], C[2][j], C[0][j], C[0][j] };
		float Y_j[4] = { C[3][j], C[3][j], C[1][j], C[1][j] };
		for(int l = 0; l < 4; l++) K[p][l] = X_i[l] * Y_j[l] - X_j[l] * Y_i[l];
	}
	float V[4][4];
	for(int k = 0; k < 4; k++) {
		V[k][0] = C[1][k];
		V[k][1] = C[0][k];
		V[k][2] = C[3][k];
		V[k][3] = C[2][k];
	}
	float R[4][4];
	for(int l = 0; l < 4; l++) {
		float sign = (l & 1) ? -1.0f : 1.0f;
		R[0][l] = sign * ((V[1][l] * K[5][l] - V[2][l] * K[4][l]) + V[3][l] * K[3][l]);
		R[1][l] = sign * ((V[2][l] * K[2][l] - V[0][l] * K[5][l]) - V[3][l] * K[1][l]);
		R[2][l] = sign * ((V[0][l] * K[4][l] - V[1][l] * K[2][l]) + V[3][l] * K[0][l]);
		R[3][l] = sign * ((V[1][l] * K[1][l] - V[0][l] * K[3][l]) - V[2][l] * K[0][l]);
	}
	float t[4];
	for(int l = 0; l < 4; l++) t[l] = R[0][l] * C[l][0];
	float det = (t[0] + t[1]) + (t[2] + t[3]);
	float r = 1.0f / det;
	r = (r + r) - (det * r) * r;
	for(int c = 0; c < 4; c++) {
		for(int l = 0; l < 4; l++) ret.mat[c * 4 + l] = R[c][l] * r;
	}
	return ret;
}

#ifdef VELMORA_SSE
	mat4 &inverse_sse(mat4 &ret,const mat4 &m) {
		__m128 C0 = m.col[0],C1 = m.col[1],C2 = m.col[2],C3 = m.col[3];
		
		// (C2[i], C2[i], C0[i], C0[i]) and (C3[i], C3[i], C1[i], C1[i])
		__m128 X0 = _mm_shuffle_ps(C2,C0,_MM_SHUFFLE(0,0,0,0));
		__m128 X1 = _mm_shuffle_ps(C2,C0,_MM_SHUFFLE(1,1,1,1));
		__m128 X2 = _mm_shuffle_ps(C2,C0,_MM_SHUFFLE(2,2,2,2));
		__m128 X3 = _mm_shuffle_ps(C2,C0,_MM_SHUFFLE(3,3,3,3));
		__m128 Y0 = _mm_shuffle_ps(C3,C1,_MM_SHUFFLE(0,0,0,0));
		__m128 Y1 = _mm_shuffle_ps(C3,C1,_MM_SHUFFLE(1,1,1,1));
		__m128 Y2 = _mm_shuffle_ps(C3,C1,_MM_SHUFFLE(2,2,2,2));
		__m128 Y3 = _mm_shuffle_ps(C3,C1,_MM_SHUFFLE(3,3,3,3));
		__m128 K0 = _mm_sub_ps(_mm_mul_ps(X0,Y1),_mm_mul_ps(X1,Y0));
		__m128 K1 = _mm_sub_ps(_mm_mul_ps(X0,Y2),_mm_mul_ps(X2,Y0));
		__m128 K2 = _mm_sub_ps(_mm_mul_ps(X0,Y3),_mm_mul_ps(X3,Y0));
		__m128 K3 = _mm_sub_ps(_mm_mul_ps(X1,Y2),_mm_mul_ps(X2,Y1));
		__m128 K4 = _mm_sub_ps(_mm_mul_ps(X1,Y3),_mm_mul_ps(X3,Y1));
		__m128 K5 = _mm_sub_ps(_mm_mul_ps(X2,Y3),_mm_mul_ps(X3,Y2));
		
		// V[k] = (C1[k], C0[k], C3[k], C2[k])
		__m128 lo10 = _mm_unpacklo_ps(C1,C0);
		__m128 lo32 = _mm_unpacklo_ps(C3,C2);
		__m128 hi10 = _mm_unpackhi_ps(C1,C0);
		__m128 hi32 = _mm_unpackhi_ps(C3,C2);
		__m128 V0 = _mm_movelh_ps(lo10,lo32);
		__m128 V1 = _mm_movehl_ps(lo32,lo10);
		__m128 V2 = _mm_movelh_ps(hi10,hi32);
		__m128 V3 = _mm_movehl_ps(hi32,hi10);
		
		__m128 sign = _mm_castsi128_ps(_mm_set_epi32((int)0x80000000,0,(int)0x80000000,0));
		__m128 R0 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(V1,K5),_mm_mul_ps(V2,K4)),_mm_mul_ps(V3,K3));
		__m128 R1 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(V2,K2),_mm_mul_ps(V0,K5)),_mm_mul_ps(V3,K1));
		__m128 R2 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(V0,K4),_mm_mul_ps(V1,K2)),_mm_mul_ps(V3,K0));
		__m128 R3 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(V1,K1),_mm_mul_ps(V0,K3)),_mm_mul_ps(V2,K0));
		R0 = _mm_xor_ps(R0,sign);
		R1 = _mm_xor_ps(R1,sign);
		R2 = _mm_xor_ps(R2,sign);
		R3 = _mm_xor_ps(R3,sign);
		
		// first row of the matrix (C0[0], C1[0], C2[0], C3[0]) is V0 with its pairs swapped
		__m128 t = _mm_mul_ps(R0,_mm_shuffle_ps(V0,V0,_MM_SHUFFLE(2,3,0,1)));
		t = _mm_add_ps(t,_mm_shuffle_ps(t,t,_MM_SHUFFLE(2,3,0,1)));
		__m128 det = _mm_add_ps(t,_mm_shuffle_ps(t,t,_MM_SHUFFLE(1,0,3,2)));
		__m128 r = _mm_rcp_ps(det);
		r = _mm_sub_ps(_mm_add_ps(r,r),_mm_mul_ps(_mm_mul_ps(det,r),r));
		
		ret.col[0] = _mm_mul_ps(R0,r);
		ret.col[1] = _mm_mul_ps(R1,r);
		ret.col[2] = _mm_mul_ps(R2,r);
		ret.col[3] = _mm_mul_ps(R3,r);
		return ret;
	}
#endif

mat4 &inverse(mat4 &ret,const mat4 &m) {
	#ifdef VELMORA_SSE
		return inverse_sse(ret,m);
	#else
		return inverse_generic(ret,m);
	#endif
}

/******************************************************************************\
*
* Orthonormalisation
*
\******************************************************************************/

/* The translation column is copied; the kernels' description is in
 * MatKernels.h.
 */
mat4 &orthonormalize_generic(mat4 &ret,const mat4 &m) {
	float t[4] = { m.m03, m.m13, m.m23, m.m33 };
	mat_kernels::orthonormalize_generic(ret.mat,m.mat,m.mat + 4);
	for(int i = 0; i < 4; i++) ret.mat[12 + i] = t[i];
	return ret;
}

#ifdef VELMORA_SSE
	mat4 &orthonormalize_sse(mat4 &ret,const mat4 &m) {
		__m128 t = m.col[3];
		mat_kernels::orthonormalize_sse(ret.col,m.col[0],m.col[1]);
		ret.col[3] = t;
		return ret;
	}
#endif

mat4 &orthonormalize(mat4 &ret,const mat4 &m) {
	#ifdef VELMORA_SSE
		return orthonormalize_sse(ret,m);
	#else
		return orthonormalize_generic(ret,m);
	#endif
}

/******************************************************************************\
*
* Double-precision products
*
\******************************************************************************/

/*
 */
dvec3 &mul(dvec3 &ret,const mat4 &m,const dvec3 &v) {
	double x = v.x,y = v.y,z = v.z;
	double r[3];
	for(int i = 0; i < 3; i++) r[i] = (double)m.mat[i] * x + (double)m.mat[4 + i] * y + (double)m.mat[8 + i] * z + (double)m.mat[12 + i];
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2];
	return ret;
}

dvec3 &mul(dvec3 &ret,const dvec3 &v,const mat4 &m) {
	double x = v.x,y = v.y,z = v.z;
	double r[3];
	for(int j = 0; j < 3; j++) r[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2] + (double)m.mat[j * 4 + 3];
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2];
	return ret;
}

dvec4 &mul(dvec4 &ret,const mat4 &m,const dvec4 &v) {
	double x = v.x,y = v.y,z = v.z,w = v.w;
	double r[4];
	for(int i = 0; i < 4; i++) r[i] = (double)m.mat[i] * x + (double)m.mat[4 + i] * y + (double)m.mat[8 + i] * z + (double)m.mat[12 + i] * w;
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2]; ret.w = r[3];
	return ret;
}

dvec4 &mul(dvec4 &ret,const dvec4 &v,const mat4 &m) {
	double x = v.x,y = v.y,z = v.z,w = v.w;
	double r[4];
	for(int j = 0; j < 4; j++) r[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2] + w * m.mat[j * 4 + 3];
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2]; ret.w = r[3];
	return ret;
}

dvec3 &mul3(dvec3 &ret,const mat4 &m,const dvec3 &v) {
	double x = v.x,y = v.y,z = v.z;
	double r[3];
	for(int i = 0; i < 3; i++) r[i] = (double)m.mat[i] * x + (double)m.mat[4 + i] * y + (double)m.mat[8 + i] * z;
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2];
	return ret;
}

dvec3 &mul3(dvec3 &ret,const dvec3 &v,const mat4 &m) {
	double x = v.x,y = v.y,z = v.z;
	double r[3];
	for(int j = 0; j < 3; j++) r[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2];
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2];
	return ret;
}

// all four rows, v.w ignored: component 3 uses row 3
dvec4 &mul3(dvec4 &ret,const mat4 &m,const dvec4 &v) {
	double x = v.x,y = v.y,z = v.z;
	double r[4];
	for(int i = 0; i < 4; i++) r[i] = (double)m.mat[i] * x + (double)m.mat[4 + i] * y + (double)m.mat[8 + i] * z;
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2]; ret.w = r[3];
	return ret;
}

// all four columns, v.w ignored: component 3 uses the translation column
dvec4 &mul3(dvec4 &ret,const dvec4 &v,const mat4 &m) {
	double x = v.x,y = v.y,z = v.z;
	double r[4];
	for(int j = 0; j < 4; j++) r[j] = x * m.mat[j * 4] + y * m.mat[j * 4 + 1] + z * m.mat[j * 4 + 2];
	ret.x = r[0]; ret.y = r[1]; ret.z = r[2]; ret.w = r[3];
	return ret;
}

/******************************************************************************\
*
* Composition and decomposition
*
\******************************************************************************/

/* The quaternion is used as it is: its matrix times the uniform scale.
 */
mat4 &composeTransform(mat4 &ret,const vec4 &position,const quat &rotation) {
	float x = rotation.x,y = rotation.y,z = rotation.z,w = rotation.w;
	float s = position.w;
	ret.m00 = s * (1.0f - 2.0f * (y * y + z * z));
	ret.m10 = s * (2.0f * (x * y + z * w));
	ret.m20 = s * (2.0f * (x * z - y * w));
	ret.m01 = s * (2.0f * (x * y - z * w));
	ret.m11 = s * (1.0f - 2.0f * (x * x + z * z));
	ret.m21 = s * (2.0f * (y * z + x * w));
	ret.m02 = s * (2.0f * (x * z + y * w));
	ret.m12 = s * (2.0f * (y * z - x * w));
	ret.m22 = s * (1.0f - 2.0f * (x * x + y * y));
	ret.m30 = 0.0f; ret.m31 = 0.0f; ret.m32 = 0.0f;
	ret.m03 = position.x; ret.m13 = position.y; ret.m23 = position.z; ret.m33 = 1.0f;
	return ret;
}

mat4 &composeTransform(mat4 &ret,const vec3 &position,const quat &rotation,const vec3 &scale) {
	mat3 r = rotation.getMat3();
	ret.m00 = r.m00 * scale.x; ret.m01 = r.m01 * scale.y; ret.m02 = r.m02 * scale.z; ret.m03 = position.x;
	ret.m10 = r.m10 * scale.x; ret.m11 = r.m11 * scale.y; ret.m12 = r.m12 * scale.z; ret.m13 = position.y;
	ret.m20 = r.m20 * scale.x; ret.m21 = r.m21 * scale.y; ret.m22 = r.m22 * scale.z; ret.m23 = position.z;
	ret.m30 = 0.0f; ret.m31 = 0.0f; ret.m32 = 0.0f; ret.m33 = 1.0f;
	return ret;
}

/* Every term is divided by the squared length of the rotation part, so any
 * nonzero rotation part gives a pure rotation.
 */
mat4 &composeTransform(mat4 &ret,const quat &rotation,const quat &dual) {
	float x = rotation.x,y = rotation.y,z = rotation.z,w = rotation.w;
	float n = x * x + y * y + z * z + w * w;
	float in = 1.0f / n;
	float in2 = 2.0f * in;
	ret.m00 = (w * w + x * x - y * y - z * z) * in;
	ret.m11 = (w * w - x * x + y * y - z * z) * in;
	ret.m22 = (w * w - x * x - y * y + z * z) * in;
	ret.m10 = (x * y + z * w) * in2;
	ret.m20 = (x * z - y * w) * in2;
	ret.m01 = (x * y - z * w) * in2;
	ret.m21 = (y * z + x * w) * in2;
	ret.m02 = (x * z + y * w) * in2;
	ret.m12 = (y * z - x * w) * in2;
	ret.m03 = (w * dual.x + dual.w * x + (y * dual.z - z * dual.y)) * in2;
	ret.m13 = (w * dual.y + dual.w * y + (z * dual.x - x * dual.z)) * in2;
	ret.m23 = (w * dual.z + dual.w * z + (x * dual.y - y * dual.x)) * in2;
	ret.m30 = 0.0f; ret.m31 = 0.0f; ret.m32 = 0.0f; ret.m33 = 1.0f;
	return ret;
}

/* The rotation is the orthonormalised upper 3x3, the scale (and any shear)
 * what is left once it is removed: S = transpose(R) * M3.
 */
static void decompose_rotation(const mat4 &m,mat3 &rotation,mat3 &rest) {
	mat3 m3(m);
	orthonormalize(rotation,m3);
	mat3 rt;
	transpose(rt,rotation);
	mul(rest,rt,m3);
}

void decomposeTransform(const mat4 &m,vec3 &position,quat &rotation,vec3 &scale) {
	mat3 r,s;
	decompose_rotation(m,r,s);
	position.set(m.m03,m.m13,m.m23);
	rotation.set(r);
	scale.set(s.m00,s.m11,s.m22);
}

void decomposeTransform(const mat4 &m,vec4 &position,quat &rotation) {
	mat3 r,s;
	decompose_rotation(m,r,s);
	position.set(m.m03,m.m13,m.m23,(s.m00 + s.m11 + s.m22) * 0.33333334f);
	rotation.set(r);
}

/* The dual part is computed from the unit rotation; the rotation part then
 * carries the length of the first row, which the skinning shaders use as
 * the bone's uniform scale.
 */
void decomposeTransform(const mat4 &m,quat &rotation,quat &dual) {
	mat3 r,s;
	decompose_rotation(m,r,s);
	quat q(r);
	float tx = m.m03,ty = m.m13,tz = m.m23;
	dual.x = 0.5f * (q.w * tx + q.z * ty - q.y * tz);
	dual.y = 0.5f * (q.w * ty + q.x * tz - q.z * tx);
	dual.z = 0.5f * (q.w * tz + q.y * tx - q.x * ty);
	dual.w = 0.5f * (q.x * tx + q.y * ty + q.z * tz);
	float l = sqrtf(m.m00 * m.m00 + m.m01 * m.m01 + m.m02 * m.m02);
	rotation.x = q.x * l;
	rotation.y = q.y * l;
	rotation.z = q.z * l;
	rotation.w = q.w * l;
}
