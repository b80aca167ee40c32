/* BoundFrustum: the volume, its portals and the tests.
 *
 * Sections: construction; portals; plane tests; portal tests; composite
 * tests; shadows.
 *
 * The four side planes are kept transposed as well, so that one point meets
 * all four with three multiplies and adds per lane; a side distance counts as
 * inside when its sign bit is clear. Near, far and portal planes are taken in
 * double precision.
 */

#include <cmath>
#include <algorithm>
#include <utility>

#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/BoundBox.h"
#include "math/Geometry.h"
#include "math/Simd.h"

/* Bit i set when side distance i of the point is inside (sign bit clear).
 */
static inline int side_mask(const vec4 *tplanes,const vec3 &p,float radius) {
	int mask = 0;
	for(int i = 0; i < 4; i++) {
		float d = (p.x * tplanes[0].v[i] + p.y * tplanes[1].v[i]) + (p.z * tplanes[2].v[i] + tplanes[3].v[i]);
		d = d + radius;
		if(signbit(d) == 0) mask |= 1 << i;
	}
	return mask;
}

static inline int side_mask(const vec4 *tplanes,const vec3 &p) {
	int mask = 0;
	for(int i = 0; i < 4; i++) {
		float d = (p.x * tplanes[0].v[i] + p.y * tplanes[1].v[i]) + (p.z * tplanes[2].v[i] + tplanes[3].v[i]);
		if(signbit(d) == 0) mask |= 1 << i;
	}
	return mask;
}

static inline double plane_distance(const vec4 &plane,const vec3 &p) {
	return (double)plane.x * p.x + (double)plane.y * p.y + (double)plane.z * p.z + (double)plane.w;
}

static inline void transpose_planes(vec4 *tplanes,const vec4 *planes) {
	for(int i = 0; i < 4; i++) {
		tplanes[i] = vec4(planes[0].v[i],planes[1].v[i],planes[2].v[i],planes[3].v[i]);
	}
}

static inline vec3 box_corner(const vec3 &min,const vec3 &max,int i) {
	return vec3((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z);
}

/* Column-major 4x4 matrices in double: m x (x, y, z, w) and the inverse by
 * Gauss-Jordan elimination (a singular matrix gives non-finite elements, as
 * in float).
 */
static void frustum_mul_point(double *ret,const double *m,const double *v) {
	for(int r = 0; r < 4; r++) ret[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

static void frustum_inverse(double *ret,const double *m) {
	// Gauss-Jordan on the rows of [m | identity], largest pivot first
	double a[4][8];
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++) {
			a[r][c] = m[c * 4 + r];
			a[r][4 + c] = (r == c) ? 1.0 : 0.0;
		}
	}
	for(int c = 0; c < 4; c++) {
		int pivot = c;
		for(int r = c + 1; r < 4; r++) {
			if(fabs(a[r][c]) > fabs(a[pivot][c])) pivot = r;
		}
		for(int k = 0; k < 8; k++) std::swap(a[c][k],a[pivot][k]);
		double ip = 1.0 / a[c][c];
		for(int k = 0; k < 8; k++) a[c][k] *= ip;
		for(int r = 0; r < 4; r++) {
			if(r == c) continue;
			double f = a[r][c];
			if(f == 0.0) continue;
			for(int k = 0; k < 8; k++) a[r][k] -= f * a[c][k];
		}
	}
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++) ret[c * 4 + r] = a[r][4 + c];
	}
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

BoundFrustum::BoundFrustum() : valid(0) {
	
}

BoundFrustum::BoundFrustum(const mat4 &projection,const mat4 &modelview) : valid(0) {
	set(projection,modelview);
}

BoundFrustum::BoundFrustum(const BoundFrustum &frustum) : valid(0) {
	set(frustum);
}

BoundFrustum::~BoundFrustum() {
	
}

/* The volume is built in double precision from the float elements. A
 * camera far from the origin puts its translation into the product, where
 * the near and far planes come from nearly equal rows: in single precision
 * they moved by about ulp(offset) x far / (2 near).
 */
void BoundFrustum::set(const mat4 &projection,const mat4 &modelview) {
	valid = 1;
	double p[16],mv[16],imv[16],ip[16];
	for(int i = 0; i < 16; i++) {
		p[i] = projection.mat[i];
		mv[i] = modelview.mat[i];
	}
	frustum_inverse(imv,mv);
	frustum_inverse(ip,p);
	
	camera = vec3((float)imv[12],(float)imv[13],(float)imv[14]);
	
	// the corners of the clip cube taken back to camera space, then to world space
	for(int i = 0; i < 8; i++) {
		double c[4] = { (i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0, 1.0 };
		double e[4],w[4];
		frustum_mul_point(e,ip,c);
		frustum_mul_point(w,imv,e);
		double iw = 1.0 / w[3];
		points[i] = vec3((float)(w[0] * iw),(float)(w[1] * iw),(float)(w[2] * iw));
	}
	
	// planes in camera space from the projection's rows, then taken to world
	// space as row vectors: (a, b, c, d) x modelview
	for(int i = 0; i < 6; i++) {
		int row = i >> 1;
		double sign = (i & 1) ? -1.0 : 1.0;
		double e[4],w[4];
		for(int j = 0; j < 4; j++) e[j] = p[j * 4 + 3] + sign * p[j * 4 + row];
		for(int j = 0; j < 4; j++) w[j] = e[0] * mv[j * 4 + 0] + e[1] * mv[j * 4 + 1] + e[2] * mv[j * 4 + 2] + e[3] * mv[j * 4 + 3];
		double length2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
		// a plane the projection cannot hold (no finite far plane) holds
		// everything: the volume is culled by the other planes
		if(length2 > 0.0 && std::isfinite(length2) && std::isfinite(w[3])) {
			double ilength = 1.0 / sqrt(length2);
			planes[i] = vec4((float)(w[0] * ilength),(float)(w[1] * ilength),(float)(w[2] * ilength),(float)(w[3] * ilength));
		} else {
			planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
		}
	}
	
	transpose_planes(tplanes,planes);
	portals.clear();
}

void BoundFrustum::set(const BoundFrustum &frustum) {
	if(this == &frustum) return;
	valid = frustum.valid;
	camera = frustum.camera;
	for(int i = 0; i < 8; i++) points[i] = frustum.points[i];
	for(int i = 0; i < 6; i++) planes[i] = frustum.planes[i];
	for(int i = 0; i < 4; i++) tplanes[i] = frustum.tplanes[i];
	portals = frustum.portals;
}

void BoundFrustum::clear() {
	valid = 0;
	portals.clear();
}

/* Planes are row vectors: they move by the inverse.
 */
void BoundFrustum::setTransform(const mat4 &m) {
	mat4 im = inverse(m);
	
	vec3 c = m * camera;
	camera = vec3(c.x,c.y,c.z);
	
	Simd::mulMat4Vec3(points,sizeof(vec3),m,points,sizeof(vec3),8);
	for(int i = 0; i < 6; i++) planes[i] = planes[i] * im;
	transpose_planes(tplanes,planes);
	
	for(int i = 0; i < portals.size(); i++) {
		Portal &portal = portals[i];
		portal.plane = portal.plane * im;
		for(int j = 0; j < 4; j++) portal.planes[j] = portal.planes[j] * im;
		Simd::mulMat4Vec3(portal.points,sizeof(vec3),m,portal.points,sizeof(vec3),4);
		transpose_planes(portal.tplanes,portal.planes);
	}
}

BoundFrustum operator*(const mat4 &m,const BoundFrustum &frustum) {
	BoundFrustum ret(frustum);
	ret.setTransform(m);
	return ret;
}

/*
 */
int BoundFrustum::compare(const BoundFrustum &frustum) const {
	if(valid != frustum.valid) return 0;
	if(::compare(camera,frustum.camera) == 0) return 0;
	if(portals.size() != frustum.portals.size()) return 0;
	for(int i = 0; i < 6; i++) {
		if(::compare(planes[i],frustum.planes[i]) == 0) return 0;
	}
	for(int i = 0; i < portals.size(); i++) {
		const Portal &a = portals[i];
		const Portal &b = frustum.portals[i];
		if(::compare(a.plane,b.plane) == 0) return 0;
		for(int j = 0; j < 4; j++) {
			if(::compare(a.planes[j],b.planes[j]) == 0) return 0;
		}
	}
	return 1;
}

/******************************************************************************\
*
* Portals
*
\******************************************************************************/

int BoundFrustum::addPortal(const vec3 *p,int count) {
	
	// seen through the planes and the portals already on the stack
	if(inside(p,4) == 0) return 0;
	
	vec3 n = cross(p[1] - p[0],p[2] - p[0]);
	float l = length(n);
	if(l < 1e-6f) return 0;
	n *= 1.0f / l;
	
	// the camera ends on the negative side; the edges then run the other way
	int flipped = 0;
	if(dot(n,camera - p[0]) > 0.0f) {
		n = -n;
		flipped = 1;
	}
	
	Portal portal;
	portal.plane = vec4(n,-dot(n,p[0]));
	for(int j = 0; j < 4; j++) {
		int k = flipped ? ((j + 3) & 3) : ((j + 1) & 3);
		vec3 e = normalize(cross(p[j] - camera,p[k] - camera));
		portal.planes[j] = vec4(e,-dot(e,camera));
	}
	transpose_planes(portal.tplanes,portal.planes);
	for(int j = 0; j < 4; j++) portal.points[j] = p[j];
	
	portals.append(portal);
	return 1;
}

void BoundFrustum::removePortal() {
	if(portals.size() > 0) portals.remove(portals.size() - 1,1);
}

int BoundFrustum::getNumPortals() const {
	return portals.size();
}

const vec3 *BoundFrustum::getPortalPoints(int index) const {
	if(index < 0 || index >= portals.size()) return nullptr;
	return portals[index].points;
}

/******************************************************************************\
*
* Plane tests
*
\******************************************************************************/

/* Single points and spheres pass on the near and far planes with equality.
 */
int BoundFrustum::inside_planes(const vec3 &point) const {
	if(side_mask(tplanes,point) != 15) return 0;
	return (plane_distance(planes[4],point) >= 0.0 && plane_distance(planes[5],point) >= 0.0);
}

// a negative radius tests containment
int BoundFrustum::inside_planes(const vec3 &point,float radius) const {
	if(side_mask(tplanes,point,radius) != 15) return 0;
	return (plane_distance(planes[4],point) >= -radius && plane_distance(planes[5],point) >= -radius);
}

/* Point sets need a point strictly inside the near and the far plane.
 */
int BoundFrustum::inside_planes(const vec3 *p,int count) const {
	if(count < 1) return 0;
	int mask = 0;
	for(int i = 0; i < count && mask != 15; i++) mask |= side_mask(tplanes,p[i]);
	if(mask != 15) return 0;
	int near = 0;
	for(int i = 0; i < count && near == 0; i++) near = (plane_distance(planes[4],p[i]) > 0.0);
	if(near == 0) return 0;
	for(int i = 0; i < count; i++) {
		if(plane_distance(planes[5],p[i]) > 0.0) return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Portal tests
*
\******************************************************************************/

int BoundFrustum::inside_portal(const Portal &portal,const vec3 &point) const {
	if(plane_distance(portal.plane,point) < 0.0) return 0;
	return (side_mask(portal.tplanes,point) == 15);
}

int BoundFrustum::inside_portal(const Portal &portal,const vec3 &point,float radius) const {
	if(plane_distance(portal.plane,point) < -radius) return 0;
	return (side_mask(portal.tplanes,point,radius) == 15);
}

int BoundFrustum::inside_portal(const Portal &portal,const vec3 *p,int count) const {
	if(count < 1) return 0;
	int beyond = 0;
	for(int i = 0; i < count && beyond == 0; i++) beyond = (plane_distance(portal.plane,p[i]) > 0.0);
	if(beyond == 0) return 0;
	int mask = 0;
	for(int i = 0; i < count && mask != 15; i++) mask |= side_mask(portal.tplanes,p[i]);
	return (mask == 15);
}

/* Every portal on the stack, in order, up to the first that fails.
 */
int BoundFrustum::inside_portals(const vec3 &point) const {
	for(int i = 0; i < portals.size(); i++) {
		if(inside_portal(portals[i],point) == 0) return 0;
	}
	return 1;
}

int BoundFrustum::inside_portals(const vec3 &point,float radius) const {
	for(int i = 0; i < portals.size(); i++) {
		if(inside_portal(portals[i],point,radius) == 0) return 0;
	}
	return 1;
}

int BoundFrustum::inside_portals(const vec3 *p,int count) const {
	for(int i = 0; i < portals.size(); i++) {
		if(inside_portal(portals[i],p,count) == 0) return 0;
	}
	return 1;
}

/******************************************************************************\
*
* Composite tests
*
\******************************************************************************/

int BoundFrustum::inside(const vec3 &point) const {
	return (inside_portals(point) && inside_planes(point));
}

int BoundFrustum::insidePortals(const vec3 &point) const {
	return inside_portals(point);
}

int BoundFrustum::inside(const vec3 &point,float radius) const {
	return (inside_portals(point,radius) && inside_planes(point,radius));
}

int BoundFrustum::insidePortals(const vec3 &point,float radius) const {
	return inside_portals(point,radius);
}

/*
 */
int BoundFrustum::inside(const BoundSphere &sphere) const {
	if(sphere.isValid() == 0) return 0;
	return inside(sphere.getCenter(),sphere.getRadius());
}

int BoundFrustum::insideAll(const BoundSphere &sphere) const {
	if(sphere.isValid() == 0) return 0;
	return inside(sphere.getCenter(),-sphere.getRadius());
}

int BoundFrustum::insidePlanes(const BoundSphere &sphere) const {
	if(sphere.isValid() == 0) return 0;
	return inside_planes(sphere.getCenter(),sphere.getRadius());
}

int BoundFrustum::insidePortals(const BoundSphere &sphere) const {
	if(sphere.isValid() == 0) return 0;
	return inside_portals(sphere.getCenter(),sphere.getRadius());
}

/*
 */
int BoundFrustum::inside(const vec3 *p,int count) const {
	return (inside_portals(p,count) && inside_planes(p,count));
}

int BoundFrustum::insidePortals(const vec3 *p,int count) const {
	return inside_portals(p,count);
}

/*
 */
int BoundFrustum::inside(const vec3 &min,const vec3 &max) const {
	vec3 corners[8];
	for(int i = 0; i < 8; i++) corners[i] = box_corner(min,max,i);
	return inside(corners,8);
}

int BoundFrustum::insidePortals(const vec3 &min,const vec3 &max) const {
	if(portals.size() == 0) return 1;
	vec3 corners[8];
	for(int i = 0; i < 8; i++) corners[i] = box_corner(min,max,i);
	return inside_portals(corners,8);
}

/*
 */
int BoundFrustum::inside(const BoundBox &box) const {
	if(box.isValid() == 0) return 0;
	return inside(box.getMin(),box.getMax());
}

int BoundFrustum::insideAll(const BoundBox &box) const {
	if(box.isValid() == 0) return 0;
	for(int i = 0; i < 8; i++) {
		if(inside(box_corner(box.getMin(),box.getMax(),i)) == 0) return 0;
	}
	return 1;
}

int BoundFrustum::insidePlanes(const BoundBox &box) const {
	if(box.isValid() == 0) return 0;
	vec3 corners[8];
	for(int i = 0; i < 8; i++) corners[i] = box_corner(box.getMin(),box.getMax(),i);
	return inside_planes(corners,8);
}

int BoundFrustum::insidePortals(const BoundBox &box) const {
	if(box.isValid() == 0) return 0;
	return insidePortals(box.getMin(),box.getMax());
}

/*
 */
int BoundFrustum::inside(const BoundFrustum &frustum) const {
	if(frustum.valid == 0) return 0;
	return inside(frustum.points,8);
}

int BoundFrustum::insideAll(const BoundFrustum &frustum) const {
	if(frustum.valid == 0) return 0;
	for(int i = 0; i < 8; i++) {
		if(inside(frustum.points[i]) == 0) return 0;
	}
	return 1;
}

int BoundFrustum::insidePlanes(const BoundFrustum &frustum) const {
	if(frustum.valid == 0) return 0;
	return inside_planes(frustum.points,8);
}

int BoundFrustum::insidePortals(const BoundFrustum &frustum) const {
	if(frustum.valid == 0) return 0;
	return inside_portals(frustum.points,8);
}

/******************************************************************************\
*
* Shadows
*
\******************************************************************************/

/* The sphere slides along -direction, away from the light, without end. Its
 * path reaches the volume when the ray of its center has a stretch inside
 * every plane pushed out by the radius: clipped against each plane in turn.
 * Near an edge that passes a little more than the swept sphere itself, never
 * less.
 */
int BoundFrustum::insideShadow(const vec3 &direction,const BoundSphere &sphere) const {
	if(sphere.isValid() == 0) return 0;
	vec3 center = sphere.getCenter();
	float radius = sphere.getRadius();
	if(inside_planes(center,radius)) return 1;
	double from = 0.0;
	double to = INFINITY;
	for(int i = 0; i < 6; i++) {
		const vec4 &plane = planes[i];
		// distance at the start and its change per unit of travel
		double d = plane_distance(plane,center) + radius;
		double t = -((double)plane.x * direction.x + (double)plane.y * direction.y + (double)plane.z * direction.z);
		if(t > 0.0) from = std::max(from,-d / t);
		else if(t < 0.0) to = std::min(to,-d / t);
		else if(d < 0.0) return 0;
		if(from > to) return 0;
	}
	return 1;
}

/* A truncated square pyramid from the near side of the sphere to the end of
 * the light's range.
 */
int BoundFrustum::insideShadow(const BoundSphere &light,const vec3 &position,const BoundSphere &sphere) const {
	if(light.isValid() == 0 || sphere.isValid() == 0) return 0;
	if(light.inside(sphere) == 0) return 0;
	vec3 center = sphere.getCenter();
	float r = sphere.getRadius();
	if(inside_planes(center,r)) return 1;
	
	vec3 d = center - position;
	float a = length(d);
	if(a < r + 1e-6f) return 1;
	
	vec3 u = d * (1.0f / a);
	vec3 x,y;
	orthoBasis(u.v,x.v,y.v);
	
	vec3 c0 = position + u * (a - r);
	float m = light.getRadius() + dot(light.getCenter() - position,u);
	float s = r * m / (a - r);
	vec3 c1 = position + u * m;
	
	vec3 corners[8] = {
		c0 + x * r + y * r,
		c0 + x * r - y * r,
		c0 - x * r - y * r,
		c0 - x * r + y * r,
		c1 + x * s + y * s,
		c1 + x * s - y * s,
		c1 - x * s - y * s,
		c1 - x * s + y * s,
	};
	return inside_planes(corners,8);
}
