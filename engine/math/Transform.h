/* Transform and projection builders.
 *
 * Column-major matrices acting on column vectors, right-handed, angles in
 * degrees; projections look down -Z and map depth to -1 (near) .. +1 (far).
 */

#ifndef __VELMORA_TRANSFORM_H__
#define __VELMORA_TRANSFORM_H__

#include "math/Mat4.h"

mat4 translate(const vec3 &v);
mat4 translate(float x,float y,float z);
mat4 scale(const vec3 &v);
mat4 scale(float x,float y,float z);
mat4 rotateX(float angle);
mat4 rotateY(float angle);
mat4 rotateZ(float angle);
mat4 rotate(const vec3 &axis,float angle);
mat4 rotate(float x,float y,float z,float angle);
mat4 rotate(const quat &q);

// mirror in the plane n.p + d = 0, the plane taken as it is (not normalised)
mat4 reflect(const vec4 &plane);

mat4 ortho(float left,float right,float bottom,float top,float znear,float zfar);
mat4 frustum(float left,float right,float bottom,float top,float znear,float zfar);
mat4 perspective(float fov,float aspect,float znear,float zfar);
// the near plane replaced by a plane given in the space the modelview transforms
mat4 obliqueProjection(const mat4 &projection,const mat4 &modelview,const vec4 &plane);

// view matrix of a camera at eye looking at target, and its inverse
mat4 lookAt(const vec3 &eye,const vec3 &target,const vec3 &up);
mat4 setTo(const vec3 &eye,const vec3 &target,const vec3 &up);

// view rotation of cube-map face 0 to 5 (+X, -X, +Y, -Y, +Z, -Z); not validated
mat4 cubeTransform(int face);

/* The renderer hands every projection through this hook before it reaches a
 * shader; OpenGL takes the projection unchanged.
 */
typedef const mat4 &(*HardwareProjectionFunc)(const mat4 &projection,int width,int height);
extern HardwareProjectionFunc hardwareProjection;
const mat4 &hardwareProjectionGL(const mat4 &projection,int width,int height);
const mat4 &hardwareProjectionPS3(const mat4 &projection,int width,int height);
const mat4 &hardwareProjectionD3D9(const mat4 &projection,int width,int height);
const mat4 &hardwareProjectionD3D10(const mat4 &projection,int width,int height);
const mat4 &hardwareProjectionD3D11(const mat4 &projection,int width,int height);

#endif /* __VELMORA_TRANSFORM_H__ */
