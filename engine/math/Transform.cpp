/* Transform and projection builders.
 */

#include "math/Transform.h"

/******************************************************************************\
*
* mat4 setters
*
\******************************************************************************/

/*
 */
void mat4::setTranslate(const vec3 &v) {
	setIdentity();
	m03 = v.x; m13 = v.y; m23 = v.z;
}

void mat4::setScale(const vec3 &v) {
	setZero();
	m00 = v.x; m11 = v.y; m22 = v.z; m33 = 1.0f;
}

void mat4::setRotateX(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	setIdentity();
	m11 = c; m12 = -s;
	m21 = s; m22 = c;
}

void mat4::setRotateY(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	setIdentity();
	m00 = c; m02 = s;
	m20 = -s; m22 = c;
}

void mat4::setRotateZ(float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	setIdentity();
	m00 = c; m01 = -s;
	m10 = s; m11 = c;
}

// a zero axis stays zero and gives the diagonal c, c, c, 1
void mat4::setRotate(const vec3 &axis,float angle) {
	float s,c;
	Math::sincosf(angle * MATH_DEG2RAD,s,c);
	vec3 v = normalize(axis);
	float x = v.x,y = v.y,z = v.z;
	float k = 1.0f - c;
	float xy = x * y * k,yz = y * z * k,zx = z * x * k;
	float xs = x * s,ys = y * s,zs = z * s;
	m00 = c + x * x * k; m01 = xy - zs; m02 = zx + ys; m03 = 0.0f;
	m10 = xy + zs; m11 = c + y * y * k; m12 = yz - xs; m13 = 0.0f;
	m20 = zx - ys; m21 = yz + xs; m22 = c + z * z * k; m23 = 0.0f;
	m30 = 0.0f; m31 = 0.0f; m32 = 0.0f; m33 = 1.0f;
}

/******************************************************************************\
*
* Builders
*
\******************************************************************************/

/*
 */
mat4 translate(const vec3 &v) {
	mat4 ret;
	ret.setTranslate(v);
	return ret;
}

mat4 translate(float x,float y,float z) {
	return translate(vec3(x,y,z));
}

mat4 scale(const vec3 &v) {
	mat4 ret;
	ret.setScale(v);
	return ret;
}

mat4 scale(float x,float y,float z) {
	return scale(vec3(x,y,z));
}

mat4 rotateX(float angle) {
	mat4 ret;
	ret.setRotateX(angle);
	return ret;
}

mat4 rotateY(float angle) {
	mat4 ret;
	ret.setRotateY(angle);
	return ret;
}

mat4 rotateZ(float angle) {
	mat4 ret;
	ret.setRotateZ(angle);
	return ret;
}

mat4 rotate(const vec3 &axis,float angle) {
	mat4 ret;
	ret.setRotate(axis,angle);
	return ret;
}

mat4 rotate(float x,float y,float z,float angle) {
	return rotate(vec3(x,y,z),angle);
}

mat4 rotate(const quat &q) {
	return mat4(q.getMat3());
}

mat4 reflect(const vec4 &plane) {
	float x = plane.x,y = plane.y,z = plane.z,d = plane.w;
	mat4 ret;
	ret.m00 = 1.0f - 2.0f * x * x; ret.m01 = -2.0f * x * y; ret.m02 = -2.0f * x * z; ret.m03 = -2.0f * d * x;
	ret.m10 = -2.0f * y * x; ret.m11 = 1.0f - 2.0f * y * y; ret.m12 = -2.0f * y * z; ret.m13 = -2.0f * d * y;
	ret.m20 = -2.0f * z * x; ret.m21 = -2.0f * z * y; ret.m22 = 1.0f - 2.0f * z * z; ret.m23 = -2.0f * d * z;
	ret.m30 = 0.0f; ret.m31 = 0.0f; ret.m32 = 0.0f; ret.m33 = 1.0f;
	return ret;
}

/******************************************************************************\
*
* Projections
*
\******************************************************************************/

/* No argument is validated: equal planes divide by zero.
 */
mat4 ortho(float left,float right,float bottom,float top,float znear,float zfar) {
	mat4 ret;
	ret.setZero();
	ret.m00 = 2.0f / (right - left);
	ret.m11 = 2.0f / (top - bottom);
	ret.m22 = -2.0f / (zfar - znear);
	ret.m03 = -(right + left) / (right - left);
	ret.m13 = -(top + bottom) / (top - bottom);
	ret.m23 = -(zfar + znear) / (zfar - znear);
	ret.m33 = 1.0f;
	return ret;
}

mat4 frustum(float left,float right,float bottom,float top,float znear,float zfar) {
	mat4 ret;
	ret.setZero();
	ret.m00 = 2.0f * znear / (right - left);
	ret.m11 = 2.0f * znear / (top - bottom);
	ret.m02 = (right + left) / (right - left);
	ret.m12 = (top + bottom) / (top - bottom);
	ret.m22 = -(zfar + znear) / (zfar - znear);
	ret.m32 = -1.0f;
	ret.m23 = -2.0f * zfar * znear / (zfar - znear);
	ret.m33 = 0.0f;
	return ret;
}

// a field of view of 90 degrees gives exact unit elements, without the tangent
mat4 perspective(float fov,float aspect,float znear,float zfar) {
	mat4 ret;
	ret.setZero();
	if(fabsf(fov - 90.0f) < MATH_EPSILON) {
		ret.m00 = 1.0f / aspect;
		ret.m11 = 1.0f;
	} else {
		float e = tanf(fov * MATH_DEG2RAD_HALF);
		ret.m00 = 1.0f / (aspect * e);
		ret.m11 = 1.0f / e;
	}
	ret.m22 = -(zfar + znear) / (zfar - znear);
	ret.m32 = -1.0f;
	ret.m23 = -2.0f * zfar * znear / (zfar - znear);
	ret.m33 = 0.0f;
	return ret;
}

/* The plane is taken to clip space, scaled to a unit z and moved so that the
 * new near plane (depth -1) is the plane itself; row 2 of the projection is
 * replaced by the combination of its rows that this plane gives.
 */
mat4 obliqueProjection(const mat4 &projection,const mat4 &modelview,const vec4 &plane) {
	mat4 mvp,imvp,timvp;
	mul(mvp,projection,modelview);
	inverse(imvp,mvp);
	transpose(timvp,imvp);
	vec4 c;
	mul(c,timvp,plane);
	float a = fabsf(c.z);
	if(a != 0.0f) c *= 1.0f / a;
	c.w -= 1.0f;
	if(c.z < 0.0f) c = -c;
	mat4 ret = projection;
	for(int i = 0; i < 4; i++) {
		const float *column = projection.mat + i * 4;
		ret.mat[i * 4 + 2] = c.x * column[0] + c.y * column[1] + c.z * column[2] + c.w * column[3];
	}
	return ret;
}

/******************************************************************************\
*
* View matrices
*
\******************************************************************************/

/* An up vector parallel to the view direction gives a zero x axis and a
 * degenerate matrix; callers keep them apart.
 */
static void view_axes(const vec3 &eye,const vec3 &target,const vec3 &up,vec3 &x,vec3 &y,vec3 &z) {
	z = normalize(eye - target);
	x = normalize(cross(up,z));
	y = normalize(cross(z,x));
}

mat4 lookAt(const vec3 &eye,const vec3 &target,const vec3 &up) {
	vec3 x,y,z;
	view_axes(eye,target,up,x,y,z);
	mat4 ret;
	ret.setRow3(0,x);
	ret.setRow3(1,y);
	ret.setRow3(2,z);
	ret.m03 = -dot(x,eye);
	ret.m13 = -dot(y,eye);
	ret.m23 = -dot(z,eye);
	ret.m30 = 0.0f; ret.m31 = 0.0f; ret.m32 = 0.0f; ret.m33 = 1.0f;
	return ret;
}

mat4 setTo(const vec3 &eye,const vec3 &target,const vec3 &up) {
	vec3 x,y,z;
	view_axes(eye,target,up,x,y,z);
	mat4 ret;
	ret.setColumn(0,vec4(x,0.0f));
	ret.setColumn(1,vec4(y,0.0f));
	ret.setColumn(2,vec4(z,0.0f));
	ret.setColumn(3,vec4(eye,1.0f));
	return ret;
}

/* Face i turns +X, -X, +Y, -Y, +Z, -Z into the view direction -Z. Built once
 * under the thread-safe initialisation of function statics, then only read.
 */
struct CubeTransforms {
	CubeTransforms() {
		face[0] = rotateY(90.0f) * rotateX(180.0f);
		face[1] = rotateY(-90.0f) * rotateX(180.0f);
		face[2] = rotateX(-90.0f);
		face[3] = rotateX(90.0f);
		face[4] = rotateX(180.0f);
		face[5] = rotateZ(180.0f);
	}
	mat4 face[6];
};

mat4 cubeTransform(int face) {
	static const CubeTransforms transforms;
	return transforms.face[face];
}

/******************************************************************************\
*
* Hardware projection
*
\******************************************************************************/

/*
 */
const mat4 &hardwareProjectionGL(const mat4 &projection,int width,int height) {
	return projection;
}

HardwareProjectionFunc hardwareProjection = hardwareProjectionGL;

void Math::setGL() {
	hardwareProjection = hardwareProjectionGL;
}

/* Forms for graphics interfaces whose clip depth runs 0..1; nothing here
 * selects them. Each result is a static overwritten by the next call of the
 * same function.
 */
static const mat4 &depth_range() {
	static const mat4 d = translate(0.0f,0.0f,0.5f) * scale(1.0f,1.0f,0.5f);
	return d;
}

const mat4 &hardwareProjectionPS3(const mat4 &projection,int width,int height) {
	return projection;
}

const mat4 &hardwareProjectionD3D9(const mat4 &projection,int width,int height) {
	static mat4 ret;
	// a half-pixel shift as well; a zero size leaves the shift out
	float x = (width != 0) ? -1.0f / width : 0.0f;
	float y = (height != 0) ? 1.0f / height : 0.0f;
	ret = translate(x,y,0.0f) * depth_range() * projection;
	return ret;
}

const mat4 &hardwareProjectionD3D10(const mat4 &projection,int width,int height) {
	static mat4 ret;
	ret = depth_range() * projection;
	return ret;
}

const mat4 &hardwareProjectionD3D11(const mat4 &projection,int width,int height) {
	static mat4 ret;
	ret = depth_range() * projection;
	return ret;
}

void Math::setPS3() {
	hardwareProjection = hardwareProjectionPS3;
}

void Math::setD3D9() {
	hardwareProjection = hardwareProjectionD3D9;
}

void Math::setD3D10() {
	hardwareProjection = hardwareProjectionD3D10;
}

void Math::setD3D11() {
	hardwareProjection = hardwareProjectionD3D11;
}
