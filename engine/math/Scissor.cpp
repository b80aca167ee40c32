/* Scissor: screen bounds of light volumes.
 *
 * Sections: state; box volumes and portals; spheres; ellipsoids.
 */

#include <string.h>

#include "math/Scissor.h"

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
Scissor::Scissor() : near_distance(0.0f), far_distance(0.0f) {
	clear();
}

void Scissor::clear() {
	x0 = 0.0f;
	x1 = 1.0f;
	y0 = 0.0f;
	y1 = 1.0f;
	znear = 0.0f;
	zfar = 1.0f;
}

void Scissor::set(float X0,float X1,float Y0,float Y1) {
	x0 = X0;
	x1 = X1;
	y0 = Y0;
	y1 = Y1;
}

/* For a perspective projection the distances are n (f + n) / (f - n) and
 * f (f + n) / (f - n); a depth row that leaves them undefined gives 1e8.
 */
void Scissor::set(const mat4 &p,const mat4 &m) {
	clear();
	projection = p;
	modelview = m;
	mul(modelviewprojection,projection,modelview);
	float c = projection.m22;
	float d = projection.m23;
	if(fabsf(c + 1.0f) < MATH_EPSILON || fabsf(c - 1.0f) < MATH_EPSILON) {
		near_distance = -MATH_INF;
		far_distance = MATH_INF;
	} else {
		near_distance = c * d / (1.0f - c);
		far_distance = -c * d / (c + 1.0f);
	}
}

int Scissor::set(const vec3 &min,const vec3 &max) {
	if(min.x > 1.0f || max.x < -1.0f) return 0;
	if(min.y > 1.0f || max.y < -1.0f) return 0;
	if(min.z > 1.0f || max.z < -1.0f) return 0;
	float X0 = fmaxf((min.x + 1.0f) * 0.5f,0.0f);
	float X1 = fminf((max.x + 1.0f) * 0.5f,1.0f);
	float Y0 = fmaxf((min.y + 1.0f) * 0.5f,0.0f);
	float Y1 = fminf((max.y + 1.0f) * 0.5f,1.0f);
	float Z0 = fmaxf((min.z + 1.0f) * 0.5f,0.0f);
	float Z1 = fminf((max.z + 1.0f) * 0.5f,1.0f);
	if(X0 > x1 || x0 > X1) return 0;
	if(Y0 > y1 || y0 > Y1) return 0;
	if(Z0 > zfar || znear > Z1) return 0;
	x0 = fmaxf(x0,X0);
	x1 = fminf(x1,X1);
	y0 = fmaxf(y0,Y0);
	y1 = fminf(y1,Y1);
	znear = fmaxf(znear,Z0);
	zfar = fminf(zfar,Z1);
	return 1;
}

/******************************************************************************\
*
* Box volumes and portals
*
\******************************************************************************/

/* Portal points are not clipped by the near plane: dividing by |w| keeps a
 * point behind the camera on its own side of the screen.
 */
int Scissor::addPortal(const vec3 *points,int count) {
	vec2 min = vec2_inf;
	vec2 max = -vec2_inf;
	for(int i = 0; i < count; i++) {
		vec4 q;
		mul(q,modelviewprojection,vec4(points[i],1.0f));
		float iw = 1.0f / fabsf(q.w);
		float x = q.x * iw;
		float y = q.y * iw;
		if(min.x > x) min.x = x;
		if(max.x < x) max.x = x;
		if(min.y > y) min.y = y;
		if(max.y < y) max.y = y;
	}
	return set(vec3(min.x,min.y,-1.0f),vec3(max.x,max.y,1.0f));
}

/* The cube's corners in view space, clipped by the near plane: corners in
 * front of it and the crossings of the edges that pass through it are
 * projected.
 */
int Scissor::addLight(const mat4 &transform) {
	static const float corners[8][3] = {
		{ -1.0f, -1.0f, -1.0f }, { 1.0f, -1.0f, -1.0f }, { 1.0f, 1.0f, -1.0f }, { -1.0f, 1.0f, -1.0f },
		{ -1.0f, -1.0f, 1.0f }, { 1.0f, -1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f }, { -1.0f, 1.0f, 1.0f },
	};
	static const int edges[12][2] = {
		{ 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 },
		{ 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 4 },
		{ 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 },
	};
	
	mat4 itransform,m;
	inverse(itransform,transform);
	mul(m,modelview,itransform);
	
	vec4 points[8];
	for(int i = 0; i < 8; i++) {
		mul(points[i],m,vec4(corners[i][0],corners[i][1],corners[i][2],1.0f));
		points[i] *= 1.0f / fabsf(points[i].w);
	}
	
	vec3 min = vec3_inf;
	vec3 max = -vec3_inf;
	auto fold = [&](const vec4 &p) {
		vec4 q;
		mul(q,projection,p);
		float iw = 1.0f / fabsf(q.w);
		vec3 v(q.x * iw,q.y * iw,q.z * iw);
		min = ::min(min,v);
		max = ::max(max,v);
	};
	
	float plane = -near_distance;
	for(int i = 0; i < 8; i++) {
		if(points[i].z <= plane) fold(points[i]);
	}
	for(int i = 0; i < 12; i++) {
		const vec4 &a = points[edges[i][0]];
		const vec4 &b = points[edges[i][1]];
		if((a.z > plane) == (b.z > plane)) continue;
		float t = (plane - a.z) / (b.z - a.z);
		fold(a + (b - a) * t);
	}
	
	return set(min,max);
}

/******************************************************************************\
*
* Spheres
*
\******************************************************************************/

/* Window depth of a view-space point; w is kept away from 0.
 */
void Scissor::fold_depth(const vec3 &point,vec3 &min,vec3 &max) const {
	vec4 q;
	mul(q,projection,vec4(point,1.0f));
	float z = q.z / fmaxf(fabsf(q.w),1e-6f);
	min.z = fminf(min.z,z);
	max.z = fmaxf(max.z,z);
}

/* A plane through the eye with normal (nx, 0, nz) projects to a vertical line
 * of the screen; the volume lies on the side the normal points to.
 */
void Scissor::plane_bound_x(float nx,float nz,vec3 &min,vec3 &max) const {
	if(nx == 0.0f) return;
	vec4 q;
	mul(q,projection,vec4(nz * near_distance / nx,0.0f,-near_distance,1.0f));
	float x = q.x / fabsf(q.w);
	if(nx > 0.0f) min.x = fmaxf(min.x,x);
	else max.x = fminf(max.x,x);
}

void Scissor::plane_bound_y(float ny,float nz,vec3 &min,vec3 &max) const {
	if(ny == 0.0f) return;
	vec4 q;
	mul(q,projection,vec4(0.0f,nz * near_distance / ny,-near_distance,1.0f));
	float y = q.y / fabsf(q.w);
	if(ny > 0.0f) min.y = fmaxf(min.y,y);
	else max.y = fminf(max.y,y);
}

/* The two planes through the eye that contain the view's y axis and touch
 * the sphere: unit normals n with n . center = radius. With the eye inside
 * the sphere's outline or level with its centre the axis keeps its range.
 */
void Scissor::sphere_bounds_x(const vec3 &L,float r,vec3 &min,vec3 &max) const {
	float C = L.x * L.x + L.z * L.z;
	float D = r * r - L.z * L.z;
	float w = -r * L.x;
	float E = w * w - C * D;
	if(E > 0.0f && fabsf(L.z) > r * 0.0001f) {
		float s = sqrtf(E);
		float nx1 = (s - w) / C;
		float nx2 = (-w - s) / C;
		plane_bound_x(nx1,(r - nx1 * L.x) / L.z,min,max);
		plane_bound_x(nx2,(r - nx2 * L.x) / L.z,min,max);
	}
}

void Scissor::sphere_bounds_y(const vec3 &L,float r,vec3 &min,vec3 &max) const {
	float C = L.y * L.y + L.z * L.z;
	float D = r * r - L.z * L.z;
	float w = -r * L.y;
	float E = w * w - C * D;
	if(E > 0.0f && fabsf(L.z) > r * 0.0001f) {
		float s = sqrtf(E);
		float ny1 = (s - w) / C;
		float ny2 = (-w - s) / C;
		plane_bound_y(ny1,(r - ny1 * L.y) / L.z,min,max);
		plane_bound_y(ny2,(r - ny2 * L.y) / L.z,min,max);
	}
}

int Scissor::addLight(const mat4 &transform,float radius) {
	mat4 m;
	mul(m,modelview,transform);
	vec3 L = m.getColumn3(3);
	
	vec3 min(-1.0f,-1.0f,MATH_INF);
	vec3 max(1.0f,1.0f,-MATH_INF);
	
	fold_depth(vec3(L.x,L.y,L.z - radius),min,max);
	fold_depth(vec3(L.x,L.y,L.z + radius),min,max);
	if(min.z > 1.0f || max.z < -1.0f) return 0;
	
	sphere_bounds_x(L,radius,min,max);
	sphere_bounds_y(L,radius,min,max);
	
	return set(min,max);
}

/******************************************************************************\
*
* Ellipsoids
*
\******************************************************************************/

/* One Newton step from the well-known bit-level first guess: the outline's
 * axes need no more precision than the scissor rectangle.
 */
static inline float scissor_rsqrt(float x) {
	unsigned int bits;
	memcpy(&bits,&x,sizeof(bits));
	bits = 0x5f3759dfu - (bits >> 1);
	float y;
	memcpy(&y,&bits,sizeof(y));
	return y * (1.5f - 0.5f * x * y * y);
}

/* Signed distance of the outline ellipse's centre from a candidate plane
 * through the eye, less the ellipse's support distance along the plane's
 * unit normal n: zero where the plane touches the outline.
 */
static inline float scissor_plane_distance(const vec3 &n,const vec3 &m,float a,float b,const vec3 &center) {
	float g = dot(n,m);
	float h = sqrtf((1.0f - g * g) * b + g * g * a);
	return dot(n,center) - h;
}

static inline float scissor_root(float t) {
	return sqrtf(fmaxf(1.0f - t * t,0.0f));
}

static float plane_distance_yz_neg(const vec3 &m,float a,float b,const vec3 &center,float t) {
	return scissor_plane_distance(vec3(0.0f,t,-scissor_root(t)),m,a,b,center);
}

static float plane_distance_yz_pos(const vec3 &m,float a,float b,const vec3 &center,float t) {
	return scissor_plane_distance(vec3(0.0f,t,scissor_root(t)),m,a,b,center);
}

static float plane_distance_xz_neg(const vec3 &m,float a,float b,const vec3 &center,float t) {
	return scissor_plane_distance(vec3(t,0.0f,-scissor_root(t)),m,a,b,center);
}

static float plane_distance_xz_pos(const vec3 &m,float a,float b,const vec3 &center,float t) {
	return scissor_plane_distance(vec3(t,0.0f,scissor_root(t)),m,a,b,center);
}

typedef float (*ScissorPlaneFunc)(const vec3 &m,float a,float b,const vec3 &center,float t);

/* Sign changes over eleven samples of t in -1 .. 1, each refined by at most
 * ten false-position steps. At most max_roots roots are written.
 */
static int find_tangent_planes(const vec3 &m,const vec3 &l,const vec3 &center,ScissorPlaneFunc func,float *roots,int max_roots) {
	float a = length2(m);
	float b = length2(l);
	vec3 mn = normalize(m);
	int num_roots = 0;
	float t0 = -1.0f;
	float f0 = func(mn,a,b,center,t0);
	for(int i = 1; i <= 10; i++) {
		float t1 = -1.0f + 0.2f * (float)i;
		float f1 = func(mn,a,b,center,t1);
		if((f0 > 0.0f) != (f1 > 0.0f)) {
			float u = t0;
			for(int j = 0; j < 10; j++) {
				u = t0 - f0 * (t1 - t0) / (f1 - f0);
				if(u - t0 < 1e-5f || t1 - u < 1e-5f) break;
				float fu = func(mn,a,b,center,u);
				if((fu > 0.0f) == (f0 > 0.0f)) {
					t0 = u;
					f0 = fu;
				} else {
					t1 = u;
					f1 = fu;
				}
			}
			if(num_roots < max_roots) roots[num_roots++] = u;
		}
		t0 = t1;
		f0 = f1;
	}
	return num_roots;
}

/* The outline of the ellipsoid (unit axes a[i], radii r[i]) projected along
 * the unit direction dir, as two semi-axis vectors perpendicular to dir.
 */
static void get_silhouette_ellipse(const vec3 *a,const float *r,const vec3 &dir,vec3 &m,vec3 &l) {
	vec3 d[3];
	float s[3];
	for(int i = 0; i < 3; i++) {
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;
		vec3 c = cross(a[i],dir);
		if(length2(c) < 1e-6f) {
			// an axis along dir: the other two span the outline
			m = a[j] * r[j];
			l = a[k] * r[k];
			return;
		}
		d[i] = normalize(cross(c,dir));
		vec3 e = normalize(cross(c,a[i]));
		float p = dot(d[i],e);
		float ek = dot(e,a[k]);
		float ej = dot(e,a[j]);
		float rj2 = r[j] * r[j];
		float rk2 = r[k] * r[k];
		s[i] = sqrtf(p * p * rj2 * rk2 / (rj2 * ek * ek + rk2 * ej * ej) + (1.0f - p * p) * r[i] * r[i]);
	}
	
	if(fabsf(dot(d[0],d[1])) > 0.999999f) {
		m = d[0] * s[0];
		l = d[2] * s[2];
		return;
	}
	if(fabsf(dot(d[1],d[2])) > 0.999999f) {
		m = d[0] * s[0];
		l = d[1] * s[1];
		return;
	}
	if(fabsf(dot(d[0],d[2])) > 0.999999f) {
		m = d[1] * s[1];
		l = d[2] * s[2];
		return;
	}
	
	// the centred conic A u^2 + B u v + C v^2 = 1 through the three points
	vec3 e0 = d[0];
	vec3 e1 = normalize(cross(d[0],dir));
	mat3 rows;
	for(int i = 0; i < 3; i++) {
		float u = dot(d[i],e0) * s[i];
		float v = dot(d[i],e1) * s[i];
		rows.setRow(i,vec3(u * u,u * v,v * v));
	}
	vec3 conic = inverse(rows) * vec3(1.0f,1.0f,1.0f);
	float A = conic.x;
	float B = conic.y;
	float C = conic.z;
	
	// its principal axes
	float angle = (fabsf(A - C) > 1e-6f) ? -0.5f * atan2f(B,A - C) * MATH_RAD2DEG : -45.0f;
	mat3 rotation;
	if(dir.x == 1.0f) rotation.setRotateX(angle);
	else if(dir.y == 1.0f) rotation.setRotateY(angle);
	else rotation.setRotate(dir,angle);
	vec3 axes[2] = { rotation * e0, rotation * e1 };
	vec3 *out[2] = { &m, &l };
	for(int i = 0; i < 2; i++) {
		float u = dot(axes[i],e0);
		float v = dot(axes[i],e1);
		float k = scissor_rsqrt(fabsf(A * u * u + B * u * v + C * v * v));
		*out[i] = e0 * (u * k) + e1 * (v * k);
	}
}

static inline float scissor_extent(const vec3 &m,const vec3 &l) {
	float m2 = length2(m);
	return sqrtf(m.z * m.z + (1.0f - m.z * m.z / m2) * length2(l));
}

static inline int scissor_circular(float F,float G) {
	return fabsf(F - G) < 0.01f * (1.0f + fabsf(F) + fabsf(G));
}

/* Uniform radii take the sphere's closed form; otherwise the outline along
 * each view axis is a general ellipse whose tangent planes through the eye
 * are searched for, unless it is nearly a circle.
 */
int Scissor::addLight(const mat4 &transform,const vec3 &radius) {
	mat4 M;
	mul(M,modelview,transform);
	vec3 L = M.getColumn3(3);
	int uniform = (fabsf(radius.x - radius.y) < MATH_EPSILON && fabsf(radius.x - radius.z) < MATH_EPSILON);
	
	vec3 axes[3];
	float radii[3] = { radius.x, radius.y, radius.z };
	if(uniform == 0) {
		for(int i = 0; i < 3; i++) axes[i] = normalize(M.getColumn3(i));
	}
	
	vec3 min(-1.0f,-1.0f,MATH_INF);
	vec3 max(1.0f,1.0f,-MATH_INF);
	
	// outline seen along the view's y axis: horizontal bounds
	vec3 m,l;
	float E1 = radius.y;
	if(uniform == 0) {
		get_silhouette_ellipse(axes,radii,vec3(0.0f,1.0f,0.0f),m,l);
		E1 = scissor_extent(m,l);
	}
	vec3 depth0(L.x,L.y,L.z - E1);
	vec3 depth1(L.x,L.y,L.z + E1);
	
	if(uniform) {
		sphere_bounds_x(L,radius.y,min,max);
	} else {
		float F = length2(m);
		float G = length2(l);
		if(scissor_circular(F,G)) {
			sphere_bounds_x(L,sqrtf(fmaxf(F,G)),min,max);
		} else {
			float roots[4];
			int num = find_tangent_planes(m,l,L,plane_distance_xz_pos,roots,4);
			int num_pos = num;
			num += find_tangent_planes(m,l,L,plane_distance_xz_neg,roots + num,4 - num);
			if(num == 2) {
				for(int i = 0; i < 2; i++) {
					float t = roots[i];
					float nz = scissor_root(t);
					plane_bound_x(t,(i < num_pos) ? nz : -nz,min,max);
				}
			}
		}
	}
	
	// outline seen along the view's x axis: vertical bounds
	float E2 = radius.x;
	if(uniform == 0) {
		get_silhouette_ellipse(axes,radii,vec3(1.0f,0.0f,0.0f),m,l);
		E2 = scissor_extent(m,l);
	}
	fold_depth(depth0,min,max);
	fold_depth(depth1,min,max);
	fold_depth(vec3(L.x,L.y,L.z - E2),min,max);
	fold_depth(vec3(L.x,L.y,L.z + E2),min,max);
	if(min.z > 1.0f || max.z < -1.0f) return 0;
	
	if(uniform) {
		sphere_bounds_y(L,radius.x,min,max);
	} else {
		float F = length2(m);
		float G = length2(l);
		if(scissor_circular(F,G)) {
			sphere_bounds_y(L,sqrtf(fmaxf(F,G)),min,max);
		} else {
			float roots[4];
			int num = find_tangent_planes(m,l,L,plane_distance_yz_pos,roots,4);
			int num_pos = num;
			num += find_tangent_planes(m,l,L,plane_distance_yz_neg,roots + num,4 - num);
			if(num == 2) {
				for(int i = 0; i < 2; i++) {
					float t = roots[i];
					float nz = scissor_root(t);
					plane_bound_y(t,(i < num_pos) ? nz : -nz,min,max);
				}
			}
		}
	}
	
	return set(min,max);
}
