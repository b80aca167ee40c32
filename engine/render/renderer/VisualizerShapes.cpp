/* Visualizer: the composite shapes and the two editor handlers.
 *
 * Every shape is built in a local frame, moved by its transform and added one
 * line, triangle or quad at a time through the locking adders, so shapes may
 * come from any thread; the handlers also append a record and stay on the
 * main thread.
 */

#include <math.h>

#include "math/Geometry.h"
#include "math/Math.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"
#include "objects/Object.h"
#include "world/Node.h"
#include "render/RenderScene.h"

/*
 */
namespace {
	
	// a direction too short to divide by is scaled up instead
	inline vec3 safe_normalize(const vec3 &v) {
		float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
		if(length2 < 1e-8f) return v * 1e8f;
		return v * (1.0f / sqrtf(length2));
	}
	
	// corners b0..b7 of the box of half extents h
	inline void get_box_points(vec3 *points,const mat4 &transform,const vec3 &h) {
		points[0] = vec3(-h.x,-h.y,-h.z);
		points[1] = vec3( h.x,-h.y,-h.z);
		points[2] = vec3( h.x, h.y,-h.z);
		points[3] = vec3(-h.x, h.y,-h.z);
		points[4] = vec3(-h.x,-h.y, h.z);
		points[5] = vec3( h.x,-h.y, h.z);
		points[6] = vec3( h.x, h.y, h.z);
		points[7] = vec3(-h.x, h.y, h.z);
		for(int i = 0; i < 8; i++) points[i] = transform * points[i];
	}
	
	const int box_edges[12][2] = {
		{ 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
		{ 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 },
		{ 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 },
	};
	
	// the bevelled box of the sphere handler: 24 points on the axis ends, a
	// and b picked per point (sign, 0 for a, 1 for b)
	const float bevel_points[24][3] = {
		{ -1.0f, -1.0f, -2.0f }, { -1.0f,  1.0f, -2.0f }, {  1.0f,  1.0f, -2.0f }, {  1.0f, -1.0f, -2.0f },
		{ -1.0f, -1.0f,  2.0f }, {  1.0f, -1.0f,  2.0f }, {  1.0f,  1.0f,  2.0f }, { -1.0f,  1.0f,  2.0f },
		{ -1.0f, -2.0f, -1.0f }, {  1.0f, -2.0f, -1.0f }, {  1.0f, -2.0f,  1.0f }, { -1.0f, -2.0f,  1.0f },
		{ -1.0f,  2.0f, -1.0f }, { -1.0f,  2.0f,  1.0f }, {  1.0f,  2.0f,  1.0f }, {  1.0f,  2.0f, -1.0f },
		{ -2.0f, -1.0f, -1.0f }, { -2.0f, -1.0f,  1.0f }, { -2.0f,  1.0f,  1.0f }, { -2.0f,  1.0f, -1.0f },
		{  2.0f, -1.0f, -1.0f }, {  2.0f,  1.0f, -1.0f }, {  2.0f,  1.0f,  1.0f }, {  2.0f, -1.0f,  1.0f },
	};
	
	// six end squares, twelve edge rectangles, eight corner triangles (-1 ends a triangle)
	const int bevel_faces[26][4] = {
		{ 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 8, 9, 10, 11 }, { 12, 13, 14, 15 }, { 16, 17, 18, 19 }, { 20, 21, 22, 23 },
		{ 1, 0, 16, 19 }, { 3, 2, 21, 20 }, { 0, 3, 9, 8 }, { 2, 1, 12, 15 },
		{ 4, 7, 18, 17 }, { 6, 5, 23, 22 }, { 5, 4, 11, 10 }, { 7, 6, 14, 13 },
		{ 8, 11, 17, 16 }, { 12, 19, 18, 13 }, { 14, 22, 21, 15 }, { 9, 20, 23, 10 },
		{ 0, 16, 8, -1 }, { 1, 19, 12, -1 }, { 2, 15, 21, -1 }, { 3, 20, 9, -1 },
		{ 4, 17, 11, -1 }, { 7, 13, 18, -1 }, { 6, 22, 14, -1 }, { 5, 10, 23, -1 },
	};
	
	inline vec3 bevel_point(int i,float a,float b) {
		vec3 ret;
		for(int j = 0; j < 3; j++) {
			float v = bevel_points[i][j];
			ret.v[j] = (fabsf(v) > 1.5f) ? ((v > 0.0f) ? b : -b) : ((v > 0.0f) ? a : -a);
		}
		ret.w = 0.0f;
		return ret;
	}
	
	// outward normal of a face: the axis signs of its centre, 1, 0.7 or 0.58 long
	inline vec3 bevel_normal(int face) {
		vec3 center = vec3_zero;
		int num = (bevel_faces[face][3] < 0) ? 3 : 4;
		for(int i = 0; i < num; i++) center += bevel_point(bevel_faces[face][i],0.4f,1.0f);
		vec3 ret;
		int axes = 0;
		for(int j = 0; j < 3; j++) {
			ret.v[j] = (center.v[j] > 1e-3f) ? 1.0f : ((center.v[j] < -1e-3f) ? -1.0f : 0.0f);
			if(ret.v[j] != 0.0f) axes++;
		}
		float k = (axes == 1) ? 1.0f : ((axes == 2) ? 0.7f : 0.58f);
		ret.w = 0.0f;
		return ret * k;
	}
}

/******************************************************************************\
*
* Lines and boxes
*
\******************************************************************************/

/* A line and, when it is long enough, a cone head of constant screen size.
 */
void Visualizer::renderVector(const vec3 &from,const vec3 &to,const vec4 &color) {
	if(isEnabled() == 0) return;
	vec3 d = to - from;
	float len = length(d);
	if(len < 1e-6f) return;
	renderLine3D(from,to,color);
	
	float s = getScale(to);
	if(!(len * 0.5f > s * 0.25f)) return;
	
	float l = s * 0.25f;
	float radius = l * 0.2f;
	vec3 u = d * (1.0f / len);
	u.w = 0.0f;
	vec3 x,y;
	orthoBasis(u.v,x.v,y.v);
	vec3 base = to - u * l;
	
	vec3 points[17];
	for(int i = 0; i <= 16; i++) {
		float sine,cosine;
		Math::sincosf(i * 0.3926991f,sine,cosine);
		points[i] = base + x * (radius * sine) + y * (radius * cosine);
	}
	for(int i = 0; i < 16; i++) {
		renderTriangle3D(points[i],points[i + 1],to,color);
		renderTriangle3D(points[i + 1],points[i],to,color);
	}
}

void Visualizer::renderDirection(const vec3 &point,const vec3 &direction,const vec4 &color) {
	if(isEnabled() == 0) return;
	renderVector(point,point + direction * getScale(point),color);
}

/*
 */
void Visualizer::renderBox(const mat4 &transform,const vec3 &s,const vec4 &color) {
	if(isEnabled() == 0) return;
	vec3 points[8];
	get_box_points(points,transform,s * 0.5f);
	for(int i = 0; i < 12; i++) {
		renderLine3D(points[box_edges[i][0]],points[box_edges[i][1]],color);
	}
}

void Visualizer::renderSolidBox(const mat4 &transform,const vec3 &s,const vec4 &color) {
	if(isEnabled() == 0) return;
	vec3 p[8];
	get_box_points(p,transform,s * 0.5f);
	for(int i = 0; i < 12; i++) {
		renderLine3D(p[box_edges[i][0]],p[box_edges[i][1]],color);
	}
	renderQuad3D(p[1],p[2],p[6],p[5],color);
	renderQuad3D(p[3],p[0],p[4],p[7],color);
	renderQuad3D(p[0],p[1],p[5],p[4],color);
	renderQuad3D(p[2],p[3],p[7],p[6],color);
	renderQuad3D(p[0],p[1],p[2],p[3],color);
	renderQuad3D(p[4],p[5],p[6],p[7],color);
}

void Visualizer::renderBoundBox(const BoundBox &box,const vec4 &color) {
	if(isEnabled() == 0) return;
	const vec3 &min = box.getMin();
	const vec3 &max = box.getMax();
	if(!(max.x >= min.x)) return;
	renderBox(translate((min + max) * 0.5f),max - min,color);
}

/* Scripts reach this: a null node draws nothing.
 */
void Visualizer::renderNodeBoundBox(const Node *node,const vec4 &color) {
	if(isEnabled() == 0 || node == nullptr) return;
	renderBoundBox(RenderScene::getWorldBoundBox(node),color);
}

/* The surface box in world space: an object-space box is taken through
 * the surface's sphere moved by the object's transform.
 */
void Visualizer::renderObjectSurfaceBoundBox(const Object *object,int surface,const vec4 &color) {
	if(isEnabled() == 0 || object == nullptr) return;
	BoundBox box(object->getBoundBox(surface));
	if(object->isWorldBounds() == 0) box.setTransform(object->getBoundSphere(surface),object->getWorldTransform());
	renderBoundBox(box,color);
}

/******************************************************************************\
*
* Round shapes
*
\******************************************************************************/

/*
 */
void Visualizer::render_circle(const mat4 &transform,const vec3 &x_axis,const vec3 &y_axis,const vec3 &center,const vec4 &color) {
	vec3 points[32];
	for(int i = 0; i < 32; i++) {
		points[i] = transform * (center + x_axis * sincos[i][0] + y_axis * sincos[i][1]);
	}
	for(int i = 0; i < 32; i++) {
		renderLine3D(points[i],points[(i + 1) & 31],color);
	}
}

void Visualizer::renderSphere(const mat4 &transform,float radius,const vec4 &color) {
	renderEllipsoid(transform,vec3(radius),color);
}

void Visualizer::renderEllipsoid(const mat4 &transform,const vec3 &radius,const vec4 &color) {
	if(isEnabled() == 0) return;
	render_circle(transform,vec3(0.0f,radius.y,0.0f),vec3(0.0f,0.0f,radius.z),vec3_zero,color);
	render_circle(transform,vec3(radius.x,0.0f,0.0f),vec3(0.0f,0.0f,radius.z),vec3_zero,color);
	render_circle(transform,vec3(radius.x,0.0f,0.0f),vec3(0.0f,radius.y,0.0f),vec3_zero,color);
}

void Visualizer::renderBoundSphere(const BoundSphere &sphere,const vec4 &color) {
	if(isEnabled() == 0) return;
	if(!(sphere.getRadius() > 0.0f)) return;
	renderSphere(translate(sphere.getCenter()),sphere.getRadius(),color);
}

void Visualizer::renderNodeBoundSphere(const Node *node,const vec4 &color) {
	if(isEnabled() == 0 || node == nullptr) return;
	renderBoundSphere(RenderScene::getWorldBoundSphere(node),color);
}

void Visualizer::renderObjectSurfaceBoundSphere(const Object *object,int surface,const vec4 &color) {
	if(isEnabled() == 0 || object == nullptr) return;
	BoundSphere sphere(object->getBoundSphere(surface));
	if(object->isWorldBounds() == 0) sphere.setTransform(object->getWorldTransform());
	renderBoundSphere(sphere,color);
}

/* 16 bands of 16 segments, the poles on local z; faces blended, edges not.
 */
void Visualizer::renderSolidSphere(const mat4 &transform,float radius,const vec4 &color) {
	if(isEnabled() == 0) return;
	// P(i, j) for the band boundary i and the segment boundary j / 2
	vec3 points[17][17];
	for(int i = 0; i <= 16; i++) {
		float si = sincos[i][0];
		float ci = sincos[i][1];
		for(int j = 0; j <= 16; j++) {
			int k = (j * 2) & 31;
			float sj = sincos[k][0];
			float cj = sincos[k][1];
			vec3 u(-si * cj,si * sj,ci);
			points[i][j] = transform * (u * radius);
		}
	}
	for(int i = 0; i < 16; i++) {
		for(int j = 1; j <= 16; j++) {
			const vec3 &t = points[i][j];
			const vec3 &b = points[i + 1][j];
			const vec3 &t0 = points[i][j - 1];
			const vec3 &b0 = points[i + 1][j - 1];
			if(i == 0) {
				renderLine3D(b,t,color);
				renderLine3D(t,b0,color);
				renderLine3D(b0,b,color);
				renderTriangle3D(b,t,b0,color);
			} else if(i == 15) {
				renderLine3D(t0,b0,color);
				renderLine3D(b0,t,color);
				renderLine3D(t,t0,color);
				renderTriangle3D(t0,b0,t,color);
			} else {
				renderLine3D(t0,b0,color);
				renderLine3D(b0,b,color);
				renderLine3D(b,t,color);
				renderLine3D(t,t0,color);
				renderQuad3D(t0,b0,b,t,color);
			}
		}
	}
}

/* Along local z from -height / 2 to height / 2, with a cross on each cap.
 */
void Visualizer::renderCylinder(const mat4 &transform,float radius,float height,const vec4 &color) {
	if(isEnabled() == 0) return;
	float r = radius;
	float h = height * 0.5f;
	vec3 top[32],bottom[32];
	for(int i = 0; i < 32; i++) {
		top[i] = transform * vec3(r * sincos[i][0],r * sincos[i][1],h);
		bottom[i] = transform * vec3(r * sincos[i][0],r * sincos[i][1],-h);
	}
	for(int i = 0; i < 32; i++) {
		renderLine3D(top[i],top[(i + 1) & 31],color);
		renderLine3D(bottom[i],bottom[(i + 1) & 31],color);
	}
	renderLine3D(transform * vec3(r,0.0f,-h),transform * vec3(-r,0.0f,-h),color);
	renderLine3D(transform * vec3(0.0f,r,-h),transform * vec3(0.0f,-r,-h),color);
	renderLine3D(transform * vec3(r,0.0f,h),transform * vec3(-r,0.0f,h),color);
	renderLine3D(transform * vec3(0.0f,r,h),transform * vec3(0.0f,-r,h),color);
	renderLine3D(transform * vec3(r,0.0f,h),transform * vec3(r,0.0f,-h),color);
	renderLine3D(transform * vec3(-r,0.0f,h),transform * vec3(-r,0.0f,-h),color);
	renderLine3D(transform * vec3(0.0f,r,h),transform * vec3(0.0f,r,-h),color);
	renderLine3D(transform * vec3(0.0f,-r,h),transform * vec3(0.0f,-r,-h),color);
}

/* The cylinder's rings and sides with half circles over both ends.
 */
void Visualizer::renderCapsule(const mat4 &transform,float radius,float height,const vec4 &color) {
	if(isEnabled() == 0) return;
	float r = radius;
	float h = height * 0.5f;
	vec3 top[32],bottom[32];
	for(int i = 0; i < 32; i++) {
		top[i] = transform * vec3(r * sincos[i][0],r * sincos[i][1],h);
		bottom[i] = transform * vec3(r * sincos[i][0],r * sincos[i][1],-h);
	}
	for(int i = 0; i < 32; i++) {
		renderLine3D(top[i],top[(i + 1) & 31],color);
		renderLine3D(bottom[i],bottom[(i + 1) & 31],color);
	}
	for(int i = 0; i < 16; i++) {
		float s0 = r * sincos[i][0],c0 = r * sincos[i][1];
		float s1 = r * sincos[i + 1][0],c1 = r * sincos[i + 1][1];
		renderLine3D(transform * vec3(c0,0.0f,h + s0),transform * vec3(c1,0.0f,h + s1),color);
		renderLine3D(transform * vec3(0.0f,c0,h + s0),transform * vec3(0.0f,c1,h + s1),color);
		renderLine3D(transform * vec3(c0,0.0f,-h - s0),transform * vec3(c1,0.0f,-h - s1),color);
		renderLine3D(transform * vec3(0.0f,c0,-h - s0),transform * vec3(0.0f,c1,-h - s1),color);
	}
	renderLine3D(transform * vec3(r,0.0f,h),transform * vec3(r,0.0f,-h),color);
	renderLine3D(transform * vec3(-r,0.0f,h),transform * vec3(-r,0.0f,-h),color);
	renderLine3D(transform * vec3(0.0f,r,h),transform * vec3(0.0f,r,-h),color);
	renderLine3D(transform * vec3(0.0f,-r,h),transform * vec3(0.0f,-r,-h),color);
}

/* Apex at the origin, axis +z, half opening angle in degrees, slant length
 * radius, a sphere cap for a base.
 */
void Visualizer::renderCone(const mat4 &transform,float radius,float angle,const vec4 &color) {
	if(isEnabled() == 0) return;
	if(angle == 180.0f) {
		renderSphere(transform,radius,color);
		return;
	}
	float r = radius;
	float step = angle * 0.0010908308f;
	float theta = (180.0f - angle) * 0.017453292f + 3.1415927f;
	vec3 yz[33],xz[33];
	for(int i = 0; i <= 32; i++) {
		float s,c;
		Math::sincosf(theta + i * step,s,c);
		yz[i] = transform * vec3(0.0f,r * s,r * c);
		xz[i] = transform * vec3(r * s,0.0f,r * c);
	}
	for(int i = 0; i < 32; i++) {
		renderLine3D(yz[i],yz[i + 1],color);
		renderLine3D(xz[i],xz[i + 1],color);
	}
	float s0,c0;
	Math::sincosf(theta,s0,c0);
	float rho = r * s0;
	float z0 = r * c0;
	render_circle(transform,vec3(rho,0.0f,0.0f),vec3(0.0f,rho,0.0f),vec3(0.0f,0.0f,z0),color);
	vec3 apex = transform * vec3_zero;
	renderLine3D(transform * vec3(rho,0.0f,z0),apex,color);
	renderLine3D(transform * vec3(-rho,0.0f,z0),apex,color);
	renderLine3D(transform * vec3(0.0f,rho,z0),apex,color);
	renderLine3D(transform * vec3(0.0f,-rho,z0),apex,color);
	if(angle > 90.0f) render_circle(transform,vec3(r,0.0f,0.0f),vec3(0.0f,r,0.0f),vec3_zero,color);
}

/* Flat in the local xy plane, centred on +y, opening angle in degrees.
 */
void Visualizer::renderSector(const mat4 &transform,float radius,float angle,const vec4 &color) {
	if(isEnabled() == 0) return;
	float r = radius;
	if(angle == 360.0f) {
		render_circle(transform,vec3(r,0.0f,0.0f),vec3(0.0f,r,0.0f),vec3_zero,color);
		return;
	}
	float step = angle * 0.0005454154f;
	float theta = (360.0f - angle) * 0.008726646f + 3.1415927f;
	vec3 points[33];
	for(int i = 0; i <= 32; i++) {
		float s,c;
		Math::sincosf(theta + i * step,s,c);
		points[i] = transform * vec3(r * s,r * c,0.0f);
	}
	for(int i = 0; i < 32; i++) {
		renderLine3D(points[i],points[i + 1],color);
	}
	float s0,c0;
	Math::sincosf(theta,s0,c0);
	vec3 origin = transform * vec3_zero;
	renderLine3D(transform * vec3(r * s0,r * c0,0.0f),origin,color);
	renderLine3D(transform * vec3(-r * s0,r * c0,0.0f),origin,color);
}

/* The view volume of the projection placed by the transform.
 */
void Visualizer::renderFrustum(const mat4 &transform,const mat4 &projection_matrix,const vec4 &color) {
	if(isEnabled() == 0) return;
	mat4 m = transform * inverse(projection_matrix);
	vec3 f[8];
	for(int i = 0; i < 8; i++) {
		vec4 p = m * vec4((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? 1.0f : -1.0f,1.0f);
		float iw = 1.0f / p.w;
		f[i] = vec3(p.x * iw,p.y * iw,p.z * iw);
	}
	static const int edges[12][2] = {
		{ 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 },
		{ 4, 5 }, { 5, 7 }, { 7, 6 }, { 6, 4 },
		{ 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 },
	};
	for(int i = 0; i < 12; i++) renderLine3D(f[edges[i][0]],f[edges[i][1]],color);
}

/******************************************************************************\
*
* Editor handlers
*
\******************************************************************************/

/* Faces turned towards the camera only, brighter the more they face it.
 */
void Visualizer::render_handler_face(const vec3 *points,int num,const vec3 &normal,const vec3 &direction,const vec4 &color) {
	float k = dot(normal,direction);
	if(!(k >= 1e-6f)) return;
	float k2 = k * k;
	float k4 = k2 * k2;
	float k8 = k4 * k4;
	float f = k + k8 * k8;
	vec4 c = saturate(vec4(color.x * f,color.y * f,color.z * f,color.w));
	if(num == 4) renderQuad3D(points[0],points[1],points[2],points[3],c);
	else renderTriangle3D(points[0],points[1],points[2],c);
}

/* A grip `size` times getSize() pixels across at the node; scripts reach it,
 * so a null node draws nothing.
 */
void Visualizer::renderBoxHandler(Node *node,const vec3 &s,const vec4 &color) {
	if(isEnabled() == 0 || node == nullptr) return;
	const mat4 &world = node->getWorldTransform();
	vec3 q = world.getColumn3(3);
	vec3 h = s * (getScale(q) * 0.5f);
	h.w = 0.0f;
	vec3 p[8];
	get_box_points(p,world,h);
	vec3 d;
	mul3(d,node->getIWorldTransform(),camera_position - q);
	d = safe_normalize(d);
	
	static const int faces[6][4] = {
		{ 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 3, 0, 4, 7 }, { 1, 2, 6, 5 },
	};
	static const vec3 normals[6] = {
		vec3(0.0f,0.0f,-1.0f), vec3(0.0f,0.0f,1.0f), vec3(0.0f,-1.0f,0.0f),
		vec3(0.0f,1.0f,0.0f), vec3(-1.0f,0.0f,0.0f), vec3(1.0f,0.0f,0.0f),
	};
	for(int i = 0; i < 6; i++) {
		vec3 face[4] = { p[faces[i][0]], p[faces[i][1]], p[faces[i][2]], p[faces[i][3]] };
		render_handler_face(face,4,normals[i],d,color);
	}
	
	Handler handler;
	handler.node = node;
	handler.size = h;
	handlers.append(handler);
}

/* A bevelled box picked as a box of half extent b.
 */
void Visualizer::renderSphereHandler(Node *node,float s,const vec4 &color) {
	if(isEnabled() == 0 || node == nullptr) return;
	const mat4 &world = node->getWorldTransform();
	vec3 q = world.getColumn3(3);
	float b = getScale(q) * s * 0.5f;
	float a = 0.4f * b;
	vec3 p[24];
	for(int i = 0; i < 24; i++) p[i] = world * bevel_point(i,a,b);
	vec3 d;
	mul3(d,node->getIWorldTransform(),camera_position - q);
	d = safe_normalize(d);
	
	for(int i = 0; i < 26; i++) {
		int num = (bevel_faces[i][3] < 0) ? 3 : 4;
		vec3 face[4];
		for(int j = 0; j < num; j++) face[j] = p[bevel_faces[i][j]];
		render_handler_face(face,num,bevel_normal(i),d,color);
	}
	
	Handler handler;
	handler.node = node;
	handler.size = vec3(b,b,b);
	handler.size.w = 0.0f;
	handlers.append(handler);
}
