/* quat: conversions, read-outs and interpolation.
 */

#include "math/Quat.h"
#include "math/Geometry.h"

/*
 */
void quat::set(const vec3 &axis,float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD_HALF,s,c);
	float k = Math::rsqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z) * s;
	x = axis.x * k;
	y = axis.y * k;
	z = axis.z * k;
	w = c;
}

void quat::set(float X,float Y,float Z,float angle) {
	set(vec3(X,Y,Z),angle);
}

/* The conjugate of qz(Z) * qy(Y) * qx(X): the three angles turn the opposite
 * way to the axis-angle form, which is what the callers of this form expect.
 */
void quat::set(float angle_x,float angle_y,float angle_z) {
	float sx,cx,sy,cy,sz,cz;
	Math::sincosf(angle_x * MATH_DEG2RAD_HALF,sx,cx);
	Math::sincosf(angle_y * MATH_DEG2RAD_HALF,sy,cy);
	Math::sincosf(angle_z * MATH_DEG2RAD_HALF,sz,cz);
	x = cx * sy * sz - sx * cy * cz;
	y = -cx * sy * cz - sx * cy * sz;
	z = sx * sy * cz - cx * cy * sz;
	w = cx * cy * cz + sx * sy * sz;
}

/* The largest of the four candidates is computed from the diagonal, the
 * others from the off-diagonal pairs; scale in the matrix is not removed.
 */
void quat::set(const mat3 &m) {
	x = 0.0f; y = 0.0f; z = 0.0f; w = 1.0f;
	float trace = m.m00 + m.m11 + m.m22;
	if(trace > 0.0f) {
		float r = sqrtf(trace + 1.0f);
		w = r * 0.5f;
		float h = 0.5f / r;
		x = (m.m21 - m.m12) * h;
		y = (m.m02 - m.m20) * h;
		z = (m.m10 - m.m01) * h;
	} else if(m.m22 > ((m.m00 >= m.m11) ? m.m00 : m.m11)) {
		float r = sqrtf(m.m22 - m.m00 - m.m11 + 1.0f);
		z = r * 0.5f;
		float h = 0.5f / r;
		x = (m.m02 + m.m20) * h;
		y = (m.m12 + m.m21) * h;
		w = (m.m10 - m.m01) * h;
	} else if(m.m00 >= m.m11) {
		float r = sqrtf(m.m00 - m.m11 - m.m22 + 1.0f);
		x = r * 0.5f;
		float h = 0.5f / r;
		y = (m.m01 + m.m10) * h;
		z = (m.m02 + m.m20) * h;
		w = (m.m21 - m.m12) * h;
	} else {
		float r = sqrtf(m.m11 - m.m00 - m.m22 + 1.0f);
		y = r * 0.5f;
		float h = 0.5f / r;
		z = (m.m12 + m.m21) * h;
		x = (m.m01 + m.m10) * h;
		w = (m.m02 - m.m20) * h;
	}
}

/*
 */
mat3 quat::getMat3() const {
	mat3 ret;
	float x2 = x + x,y2 = y + y,z2 = z + z;
	float xx = x * x2,yy = y * y2,zz = z * z2;
	float xy = x * y2,yz = y * z2,xz = x * z2;
	float wx = w * x2,wy = w * y2,wz = w * z2;
	ret.m00 = 1.0f - (yy + zz); ret.m01 = xy - wz; ret.m02 = xz + wy;
	ret.m10 = xy + wz; ret.m11 = 1.0f - (xx + zz); ret.m12 = yz - wx;
	ret.m20 = xz - wy; ret.m21 = yz + wx; ret.m22 = 1.0f - (xx + yy);
	return ret;
}

/* Twice the angle a in radians, in degrees within (-180, 180], wrapped as
 * rounded to float: a half turn stays 180.
 */
static float half_turns_wrapped(double a) {
	a *= 360.0 / M_PI;
	if((float)a > 180.0f) a -= 360.0;
	else if(!((float)a > -180.0f)) a += 360.0;
	return (float)a;
}

/* The angle lies in (-180, 180]; the identity gives a zero axis. The axis
 * keeps unit length however small the turn, and the angle comes from the
 * vector part, which keeps its digits where w rounds to 1.
 */
void quat::get(vec3 &axis,float &angle) const {
	vec3 v(x,y,z);
	axis = vec3_zero;
	unitVectorFloat(axis,v);
	double s = sqrt((double)x * x + (double)y * y + (double)z * z);
	angle = half_turns_wrapped(atan2(s,(double)w));
}

/* The twist about a unit axis: q is the swing that carries the axis to its
 * rotated place after a rotation about the axis. That rotation's angle is
 * read from q's vector part along the axis and w, as the swing adds nothing
 * along the axis and scales both alike; no product that would round the
 * swing into a twist.
 */
float quat::getAngle(const vec3 &axis) const {
	vec3 r;
	mul(r,*this,axis);
	vec3 m = axis + r;
	m *= Math::rsqrtf(length2(m));
	if(fabsf(dot(m,axis)) <= MATH_EPSILON) {
		// the axis is turned onto its opposite: the swing is a half turn
		// whose axis is not defined, the angle of q itself stands
		vec3 u;
		float angle;
		get(u,angle);
		if(dot(u,axis) < 0.0f) return -angle;
		return angle;
	}
	double along = (double)x * axis.x + (double)y * axis.y + (double)z * axis.z;
	return half_turns_wrapped(atan2(along,(double)w));
}

quat &quat::normalize() {
	float k = Math::rsqrtf(x * x + y * y + z * z + w * w);
	x *= k; y *= k; z *= k; w *= k;
	return *this;
}

/*
 */
vec3 &mul(vec3 &ret,const quat &q,const vec3 &v) {
	return mul(ret,q.getMat3(),v);
}

vec3 &mul(vec3 &ret,const vec3 &v,const quat &q) {
	return mul(ret,v,q.getMat3());
}

/* Along the shorter arc; near-equal rotations keep the linear weights, where
 * sin(theta) would be too small to divide by. Not renormalised.
 */
quat &slerp(quat &ret,const quat &a,const quat &b,float k) {
	if(k <= 0.0f) {
		ret = a;
		return ret;
	}
	if(!(k < 1.0f)) {
		ret = b;
		return ret;
	}
	float d = dot(a,b);
	float ad = fabsf(d);
	float wa = 1.0f - k;
	float wb = k;
	if(ad < 0.999999f) {
		float theta = atan2f(sqrtf(1.0f - d * d),ad);
		float s = sinf(theta);
		wa = sinf((1.0f - k) * theta) / s;
		wb = sinf(k * theta) / s;
	}
	if(d < 0.0f) wb = -wb;
	quat qa = a,qb = b;
	ret.x = qa.x * wa + qb.x * wb;
	ret.y = qa.y * wa + qb.y * wb;
	ret.z = qa.z * wa + qb.z * wb;
	ret.w = qa.w * wa + qb.w * wb;
	return ret;
}
