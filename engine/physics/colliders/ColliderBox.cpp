/* Box colliders: against a sphere (resting and sampled), a capsule, one
 * triangle (separating axes) and another box (separating axes, then a
 * reference face clipped against an incident face).
 *
 * Sections:
 *   Face tables
 *   Sphere and capsule
 *   Triangle
 *   Box
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "base/VectorStack.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeSphere.h"
#include "math/Geometry.h"
#include "math/Math.h"

/******************************************************************************\
*
* Face tables
*
\******************************************************************************/

const int box_face_corners[6][4] = {
	{ 1, 3, 7, 5 },
	{ 2, 0, 4, 6 },
	{ 3, 2, 6, 7 },
	{ 0, 1, 5, 4 },
	{ 4, 5, 7, 6 },
	{ 0, 2, 3, 1 },
};

const int box_face_side_planes[6][4] = {
	{ 2, 4, 3, 5 },
	{ 2, 4, 3, 5 },
	{ 0, 4, 1, 5 },
	{ 0, 4, 1, 5 },
	{ 0, 2, 1, 3 },
	{ 0, 2, 1, 3 },
};

const int box_face_side_axes[6][4] = {
	{ 1, 2, 1, 2 },
	{ 1, 2, 1, 2 },
	{ 0, 2, 0, 2 },
	{ 0, 2, 0, 2 },
	{ 0, 1, 0, 1 },
	{ 0, 1, 0, 1 },
};

/*
 */
static inline float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

static inline int same_point(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f);
}

/* A separation measured along an unnormalised edge axis L, over L's length,
 * and L as a unit normal. Near-parallel edges make L very short: the guarded
 * reciprocal square root (1e8 below 1e-8) would scale both wrongly there, and
 * a wrong axis could win with a normal far from unit length. Longer axes keep
 * the float steps, so that simulations replay as before. 0 for a zero L.
 */
static inline int unit_edge_axis(const vec3 &L,float &s,vec3 &normal) {
	float l2 = length2(L);
	if(l2 >= 1e-8f) {
		float r = Math::rsqrtf(l2);
		s *= r;
		normal = L * r;
		return 1;
	}
	if(unitVector(normal,L) == 0) return 0;
	s = (float)(s / sqrt((double)L.x * L.x + (double)L.y * L.y + (double)L.z * L.z));
	return 1;
}

// the axis of least penetration: X, then Y when smaller, then Z when below both
static inline int least_axis(const float *p) {
	int axis = (p[1] < p[0]) ? 1 : 0;
	float m = (p[0] < p[1]) ? p[0] : p[1];
	if(p[2] < m) axis = 2;
	return axis;
}

static inline const vec3 &box_axis(const ShapeBox *box,int k) {
	return (k == 0) ? box->axis_x : ((k == 1) ? box->axis_y : box->axis_z);
}

// a direction of the box's frame in world space, and a point: through the
// placement where it is unscaled (the bits an unscaled box always gave),
// along the unit axes where a scale stretches the placement
static inline vec3 box_direction(const ShapeBox *box,const vec3 &v) {
	vec3 ret;
	if(box->scale.x == 1.0f && box->scale.y == 1.0f && box->scale.z == 1.0f) return mul3(ret,box->getTransform(),v);
	return box->axis_x * v.x + box->axis_y * v.y + box->axis_z * v.z;
}
static inline vec3 box_point(const ShapeBox *box,const vec3 &v) {
	vec3 ret;
	if(box->scale.x == 1.0f && box->scale.y == 1.0f && box->scale.z == 1.0f) return mul(ret,box->getTransform(),v);
	return box->center + box_direction(box,v);
}

// between the box's two planes of every axis
static inline int inside_box(const ShapeBox *box,const vec3 &p) {
	for(int m = 0; m < 3; m++) {
		float v = plane_value(box->planes[2 * m],p);
		if(!(v <= 0.0f && v >= -box->world_size.v[m])) return 0;
	}
	return 1;
}

// within the two slabs of a face's side planes
static inline int inside_sides(const ShapeBox *box,int face,const vec3 &p) {
	for(int r = 0; r < 4; r++) {
		int side = box_face_side_planes[face][r];
		float v = plane_value(box->planes[side],p);
		if(!(v <= 0.0f && v >= -box->world_size.v[box_face_side_axes[face][r]])) return 0;
	}
	return 1;
}

// signed distance of a point to the box, negative inside: convex along any line
static float box_distance(const ShapeBox *box,const vec3 &p) {
	vec3 w = p - box->center;
	float outside = 0.0f,inside = -1e8f;
	for(int k = 0; k < 3; k++) {
		float d = fabsf(dot(w,box_axis(box,k))) - box->half_size.v[k];
		if(d > 0.0f) outside += d * d;
		if(d > inside) inside = d;
	}
	return (outside > 0.0f) ? sqrtf(outside) : inside;
}

/******************************************************************************\
*
* Sphere and capsule
*
\******************************************************************************/

/*
 */
void boxSphereCollider(const ShapeBox *box,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts) {
	vec3 w = center - box->center;
	float l[3],q[3];
	int inside = 1;
	for(int k = 0; k < 3; k++) {
		float h = box->half_size.v[k];
		l[k] = dot(w,box_axis(box,k));
		if(l[k] < -h) {
			q[k] = -h;
			inside = 0;
		} else if(!(l[k] <= h)) {
			q[k] = h;
			inside = 0;
		} else {
			q[k] = l[k];
		}
	}
	if(inside) {
		float p[3];
		for(int k = 0; k < 3; k++) p[k] = box->half_size.v[k] - fabsf(l[k]);
		int k = least_axis(p);
		const vec3 &axis = box_axis(box,k);
		addShapeContact(id,center,(l[k] < 0.0f) ? axis : -axis,0.0f,radius + p[k],contacts);
		return;
	}
	vec3 qw = box_point(box,vec3(q[0],q[1],q[2]));
	vec3 delta = qw - center;
	float s = length2(delta);
	if(s < 1e-6f) return;
	float l2 = sqrtf(s);
	if(radius < l2) return;
	addShapeContact(id,qw,delta * (1.0f / l2),0.0f,radius - l2,contacts);
}

/* Resting tests along the path, half a radius apart; the first that touches
 * gives its sample's time.
 */
void boxSphereCollider(const ShapeBox *box,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps) {
	int samples = Collider::getSweptSamples(velocity,radius,ifps);
	float interval = ifps / samples;
	float time = 0.0f;
	for(int i = 0; i < samples; i++) {
		int n = contacts.size();
		boxSphereCollider(box,center + velocity * time,radius,0,contacts);
		if(contacts.size() > n) {
			for(int j = n; j < contacts.size(); j++) contacts[j].time = time;
			return;
		}
		time += interval;
	}
}

void box_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeBox *box = static_cast<ShapeBox*>(shape0);
	ShapeSphere *sphere = static_cast<ShapeSphere*>(shape1);
	boxSphereCollider(box,sphere->getCenter(),sphere->getVelocity(),sphere->getWorldRadius(),0,contacts,ifps);
}

/* Spheres on the capsule's axis over the box face nearest its centre.
 */
void box_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeBox *box = static_cast<ShapeBox*>(shape0);
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(shape1);
	const vec3 &p0 = capsule->point0;
	const vec3 &p1 = capsule->point1;
	float radius = capsule->world_radius;
	int n = contacts.size();
	vec3 w = capsule->center - box->center;
	float l[3],p[3];
	for(int k = 0; k < 3; k++) {
		l[k] = dot(w,box_axis(box,k));
		p[k] = box->half_size.v[k] - fabsf(l[k]);
	}
	int axis = least_axis(p);
	int f = (l[axis] < 0.0f) ? 2 * axis + 1 : 2 * axis;
	const vec3 *corners[4];
	const vec4 *sides[4];
	for(int i = 0; i < 4; i++) {
		corners[i] = &box->corners[box_face_corners[f][i]];
		sides[i] = &box->planes[box_face_side_planes[f][i]];
	}
	vec3 q0,q1;
	getClosestLineOnQuad(p0,p1,corners,sides,box->planes[f],q0,q1);
	vec3 a,unused;
	getClosestPointsOnLineAndLine(p0,p1,q0,q1,a,unused);
	boxSphereCollider(box,a,capsule->getVelocity(),radius,0,contacts,ifps);
	vec3 a1;
	getClosestPointOnLine(q0,p0,p1,a1);
	if(same_point(a1,a) == 0) boxSphereCollider(box,a1,radius,16 * f + 1,contacts);
	vec3 a2;
	getClosestPointOnLine(q1,p0,p1,a2);
	if(same_point(a2,a) == 0) boxSphereCollider(box,a2,radius,16 * f + 2,contacts);
	
	// the face picked by the centre can miss a long capsule crossing a thin box:
	// then the deepest point of the axis, by the box's distance along it
	if(contacts.size() == n) {
		float t0 = 0.0f,t1 = 1.0f;
		vec3 d = p1 - p0;
		for(int i = 0; i < 32; i++) {
			float ta = t0 + (t1 - t0) * 0.381966f;
			float tb = t1 - (t1 - t0) * 0.381966f;
			if(box_distance(box,p0 + d * ta) < box_distance(box,p0 + d * tb)) t1 = tb;
			else t0 = ta;
		}
		vec3 deepest = p0 + d * ((t0 + t1) * 0.5f);
		boxSphereCollider(box,deepest,radius,16 * f + 3,contacts);
	}
}

/******************************************************************************\
*
* Triangle
*
\******************************************************************************/

/* Sutherland-Hodgman clipping of a small convex polygon by a plane, keeping
 * the side where the plane's value is at most 0.
 */
static int clip_polygon(vec3 *points,int count,const vec3 &normal,float offset) {
	vec3 out[16];
	int num = 0;
	for(int i = 0; i < count && num < 14; i++) {
		const vec3 &p = points[i];
		const vec3 &q = points[(i + 1) % count];
		float dp = dot(normal,p) + offset;
		float dq = dot(normal,q) + offset;
		if(dp <= 0.0f) out[num++] = p;
		if((dp <= 0.0f) != (dq <= 0.0f)) out[num++] = p + (q - p) * (dp / (dp - dq));
	}
	for(int i = 0; i < num; i++) points[i] = out[i];
	return num;
}

/* When the box-face case finds no vertex inside the box and no face corner
 * over the triangle (a triangle through a thin box), the triangle clipped by
 * the face's four sides gives the points below the face.
 */
static void box_triangle_clip_triangle(const ShapeBox *box,int f,const vec3 **vertices,int key,int first,Vector<Shape::Contact> &contacts) {
	vec3 points[16] = { *vertices[0], *vertices[1], *vertices[2] };
	int count = 3;
	for(int r = 0; r < 4 && count; r++) {
		const vec4 &side = box->planes[box_face_side_planes[f][r]];
		count = clip_polygon(points,count,vec3(side),side.w);
	}
	const vec4 &face = box->planes[f];
	vec3 nf = vec3(face);
	for(int i = 0; i < count; i++) {
		float depth = -(dot(nf,points[i]) + face.w);
		if(depth >= 1e-6f) addTriangleContact(collider_id(key,12,512 | (f << 4) | (i & 15)),points[i],-nf,0.0f,depth,first,contacts);
	}
}

/* When the triangle-face case finds no corner over the triangle (a small
 * triangle against a large face), the box face turned most against the
 * triangle, clipped by the triangle's sides, gives the points below it.
 */
static void box_triangle_clip_box(const ShapeBox *box,const vec3 **vertices,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts) {
	vec3 n = vec3(plane);
	int g = 0;
	for(int i = 1; i < 6; i++) {
		if(dot(vec3(box->planes[i]),n) < dot(vec3(box->planes[g]),n)) g = i;
	}
	vec3 points[16];
	for(int i = 0; i < 4; i++) points[i] = box->corners[box_face_corners[g][i]];
	int count = 4;
	for(int j = 0; j < 3 && count; j++) {
		const vec3 &v0 = *vertices[j];
		const vec3 &v1 = *vertices[(j + 1) % 3];
		vec3 side = cross(v1 - v0,n);
		count = clip_polygon(points,count,side,-dot(side,v0));
	}
	for(int i = 0; i < count; i++) {
		float delta = dot(n,points[i]) + plane.w;
		if(delta <= -1e-6f) addTriangleContact(collider_id(key,12,768 | (g << 4) | (i & 15)),points[i],n,0.0f,-delta,first,contacts);
	}
}

/* The three contact cases of the separating-axis result.
 */
static void box_triangle_contacts(const ShapeBox *box,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float sn,float best,int code,const vec3 &best_normal) {
	static const int edge_start[3] = { 1, 2, 0 };
	static const int edge_end[3] = { 2, 0, 1 };
	const vec3 &h = box->half_size;
	vec3 n = vec3(plane);
	if(sn > best) {
		for(int m = 0; m < 8; m++) {
			const vec3 &corner = box->corners[m];
			float delta = dot(n,corner) + plane.w;
			if(delta <= 0.0f && Collider::triangleInside(corner,vertices,n)) {
				addTriangleContact(collider_id(key,12,256 | m),corner,n,0.0f,-delta,first,contacts);
			}
		}
		return;
	}
	if(code == -1) return;
	if(code < 6) {
		int f = code;
		vec3 nf = vec3(box->planes[f]);
		if(dot(nf,n) > 0.0f) return;
		for(int j = 0; j < 3; j++) {
			if(inside_box(box,*vertices[j])) {
				addTriangleContact(collider_id(key,12,(f << 4) | j),*vertices[j],-nf,0.0f,-best,first,contacts);
			}
		}
		for(int i = 0; i < 4; i++) {
			const vec3 &corner = box->corners[box_face_corners[f][i]];
			float delta = dot(n,corner) + plane.w;
			if(delta <= 0.0f && Collider::triangleInside(corner,vertices,n)) {
				addTriangleContact(collider_id(key,12,(f << 4) | (3 + i)),corner,n,0.0f,-delta,first,contacts);
			}
		}
		return;
	}
	int j = (code - 6) / 3;
	int k = (code - 6) % 3;
	vec3 nc = box_direction(box,best_normal);
	if(dot(nc,n) > 0.0f) return;
	vec3 pa = box->center;
	float sigma[3];
	for(int m = 0; m < 3; m++) {
		sigma[m] = (dot(nc,box_axis(box,m)) < 0.0f) ? -1.0f : 1.0f;
		pa += box_axis(box,m) * (sigma[m] * h.v[m]);
	}
	vec3 pa2 = pa - box_axis(box,k) * (sigma[k] * box->world_size.v[k]);
	vec3 qa,qb;
	getClosestPointsOnLineAndLine(pa,pa2,*vertices[edge_start[j]],*vertices[edge_end[j]],qa,qb);
	addTriangleContact(collider_id(key,8,code),qa,-nc,0.0f,-best,first,contacts);
}


/* Separating axes: the box's three, the nine of the box's axes crossed with
 * the triangle's edges, and the triangle's normal. A separating edge axis
 * ends the test whatever its flag; only flagged edges give contacts.
 */
static void box_triangle(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	static const int edge_start[3] = { 1, 2, 0 };
	static const int edge_end[3] = { 2, 0, 1 };
	ShapeBox *box = static_cast<ShapeBox*>(shape);
	const vec3 &h = box->half_size;
	vec3 n = vec3(plane);
	float d = dot(n,box->center) + plane.w;
	if(!(d >= 0.0f && d <= box->half_diagonal)) return;
	vec3 l[3];
	for(int j = 0; j < 3; j++) {
		vec3 w = *vertices[j] - box->center;
		l[j] = vec3(dot(w,box->axis_x),dot(w,box->axis_y),dot(w,box->axis_z));
	}
	float best = -1e8f;
	int code = -1;
	vec3 best_normal;
	// the largest separation over every axis, flagged or not
	float gap = -1e8f;
	for(int k = 0; k < 3; k++) {
		float mn = l[0].v[k],mx = l[0].v[k];
		for(int j = 1; j < 3; j++) {
			if(mn > l[j].v[k]) mn = l[j].v[k];
			if(mx < l[j].v[k]) mx = l[j].v[k];
		}
		float s;
		int c;
		if(mn > 0.0f) {
			s = mn - h.v[k];
			c = 2 * k;
		} else if(mx < 0.0f) {
			s = -mx - h.v[k];
			c = 2 * k + 1;
		} else {
			continue;
		}
		if(s > 0.0f) return;
		if(s > gap) gap = s;
		if(s > best) {
			best = s;
			code = c;
		}
	}
	for(int j = 0; j < 3; j++) {
		vec3 e = l[edge_end[j]] - l[edge_start[j]];
		for(int k = 0; k < 3; k++) {
			vec3 L;
			if(k == 0) L = vec3(0.0f,-e.z,e.y);
			else if(k == 1) L = vec3(e.z,0.0f,-e.x);
			else L = vec3(-e.y,e.x,0.0f);
			float rho = h.x * fabsf(L.x) + h.y * fabsf(L.y) + h.z * fabsf(L.z);
			if(rho <= 1e-6f) continue;
			float pa = dot(L,l[edge_start[j]]);
			float pb = dot(L,l[j]);
			float mn = (pa < pb) ? pa : pb;
			float mx = (pa < pb) ? pb : pa;
			float s;
			vec3 normal;
			if(mn > 0.0f) {
				s = mn - rho;
				normal = L;
			} else if(mx < 0.0f) {
				s = -mx - rho;
				normal = -L;
			} else {
				continue;
			}
			if(s > 0.0f) return;
			vec3 unit;
			if(flags[j] == 0) {
				if(unit_edge_axis(normal,s,unit) && s > gap) gap = s;
				continue;
			}
			if(unit_edge_axis(normal,s,unit) == 0) continue;
			if(s > gap) gap = s;
			if(s > best) {
				best = s;
				code = 6 + 3 * j + k;
				best_normal = unit;
			}
		}
	}
	float sn = d - (h.x * fabsf(dot(n,box->axis_x)) + h.y * fabsf(dot(n,box->axis_y)) + h.z * fabsf(dot(n,box->axis_z)));
	if(sn > 0.0f) return;
	int num = contacts.size();
	box_triangle_contacts(box,vertices,flags,plane,key,first,contacts,sn,best,code,best_normal);
	
	// no separating axis, yet the case found nothing to push on (a triangle
	// through a thin box, a long box across a small triangle): the face turned
	// against the triangle clipped by its sides, else the triangle clipped by
	// the sides of the face turned towards it
	if(contacts.size() == num) box_triangle_clip_box(box,vertices,plane,key,first,contacts);
	// but a triangle that only touches the box (at a corner on its corner or
	// edge) overlaps it along some axis by no more than the rounding of their
	// positions: the triangle's clip would push the box through it
	const vec3 &c = box->center;
	float touch = -1e-6f * fmaxf(1.0f,fmaxf(fabsf(c.x),fmaxf(fabsf(c.y),fabsf(c.z))));
	if(contacts.size() == num && !(gap > touch)) {
		int g = 0;
		for(int i = 1; i < 6; i++) {
			if(dot(vec3(box->planes[i]),n) < dot(vec3(box->planes[g]),n)) g = i;
		}
		box_triangle_clip_triangle(box,g ^ 1,vertices,key,first,contacts);
	}
}

/* The contacts of one triangle are gathered apart first, so that whether a
 * stage found anything does not depend on what other triangles added; then
 * they join the vector through its duplicate search.
 */
void box_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	VectorStack<Shape::Contact,16> local;
	box_triangle(shape,vertices,flags,plane,key,0,local,ifps);
	for(int i = 0; i < local.size(); i++) {
		const Shape::Contact &c = local[i];
		addTriangleContact(c.id,c.point,c.normal,c.time,c.depth,first,contacts);
	}
}

/******************************************************************************\
*
* Box
*
\******************************************************************************/

/* A corner of box P's face that lies outside box Q but over the middle of
 * Q's face: moved along P's face normal onto Q's face, it is a point of the
 * overlap when it lies within P's slab. Without these, a thin plate pushed
 * through the middle of a block (no corner of either face inside the other
 * box, no face edge crossing the other face's sides) would have no contact.
 */
static void project_corners(const ShapeBox *P,int faceP,const ShapeBox *Q,int faceQ,int id,const vec3 &nB,const vec3 &navg,Vector<Shape::Contact> &contacts) {
	const vec4 &plane_p = P->planes[faceP];
	const vec4 &plane_q = Q->planes[faceQ];
	vec3 np = vec3(plane_p);
	float den = dot(vec3(plane_q),np);
	if(fabsf(den) < 1e-6f) return;
	int axis_p = faceP >> 1;
	for(int k = 0; k < 4; k++) {
		int corner = box_face_corners[faceP][k];
		const vec3 &u = P->corners[corner];
		if(inside_box(Q,u)) continue;
		vec3 x = u - np * (plane_value(plane_q,u) / den);
		float depth = -plane_value(plane_p,x);
		if(!(depth >= 1e-6f && depth <= P->world_size.v[axis_p])) continue;
		if(inside_sides(Q,faceQ,x) == 0) continue;
		addShapeContact(id + corner,x - nB * (0.5f * depth),navg,0.0f,depth,contacts);
	}
}

/* Fifteen separating axes; an edge-edge winner adds one contact on the two
 * edges' closest points, and the best face axis always adds the corners of
 * each face inside the other box and the incident edges' crossings of the
 * reference face's sides.
 */
void box_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeBox *A = static_cast<ShapeBox*>(shape0);
	ShapeBox *B = static_cast<ShapeBox*>(shape1);
	const vec3 &hA = A->half_size;
	const vec3 &hB = B->half_size;
	vec3 t = B->center - A->center;
	vec3 a[3] = { A->axis_x, A->axis_y, A->axis_z };
	vec3 b[3] = { B->axis_x, B->axis_y, B->axis_z };
	float R[3][3];
	for(int m = 0; m < 3; m++) {
		for(int n = 0; n < 3; n++) R[m][n] = dot(a[m],b[n]);
	}
	vec3 tA(dot(t,a[0]),dot(t,a[1]),dot(t,a[2]));
	float best = -1e8f;
	int code = -1;
	int face_code = -1;
	vec3 edge_normal;
	for(int k = 0; k < 3; k++) {
		float s = fabsf(tA.v[k]) - hA.v[k] - (hB.x * fabsf(R[k][0]) + hB.y * fabsf(R[k][1]) + hB.z * fabsf(R[k][2]));
		if(s > 0.0f) return;
		if(s > best) {
			best = s;
			code = (tA.v[k] >= 0.0f) ? 2 * k : 2 * k + 1;
		}
	}
	for(int k = 0; k < 3; k++) {
		float tb = dot(t,b[k]);
		float s = fabsf(tb) - hB.v[k] - (hA.x * fabsf(R[0][k]) + hA.y * fabsf(R[1][k]) + hA.z * fabsf(R[2][k]));
		if(s > 0.0f) return;
		if(s > best) {
			best = s;
			code = (tb >= 0.0f) ? 6 + 2 * k + 1 : 6 + 2 * k;
		}
	}
	face_code = code;
	for(int j = 0; j < 3; j++) {
		vec3 bj(R[0][j],R[1][j],R[2][j]);
		for(int i = 0; i < 3; i++) {
			vec3 ei((i == 0) ? 1.0f : 0.0f,(i == 1) ? 1.0f : 0.0f,(i == 2) ? 1.0f : 0.0f);
			vec3 L = cross(ei,bj);
			float tl = dot(tA,L);
			if(fabsf(tl) <= 1e-6f) continue;
			float ra = hA.x * fabsf(L.x) + hA.y * fabsf(L.y) + hA.z * fabsf(L.z);
			float rb = 0.0f;
			for(int n = 0; n < 3; n++) rb += hB.v[n] * fabsf(R[0][n] * L.x + R[1][n] * L.y + R[2][n] * L.z);
			float s = fabsf(tl) - ra - rb;
			if(s > 0.0f) return;
			vec3 unit;
			if(unit_edge_axis(L,s,unit) == 0) continue;
			if(s > best) {
				best = s;
				code = 12 + i + 3 * j;
				edge_normal = (tl <= 0.0f) ? -unit : unit;
			}
		}
	}
	if(code == -1) return;
	
	// the edges' closest points
	if(code >= 12) {
		int i = (code - 12) % 3;
		int j = (code - 12) / 3;
		vec3 nw = box_direction(A,edge_normal);
		vec3 pa = A->center;
		float sigma[3];
		for(int m = 0; m < 3; m++) {
			sigma[m] = (dot(nw,a[m]) < 0.0f) ? -1.0f : 1.0f;
			pa += a[m] * (sigma[m] * hA.v[m]);
		}
		vec3 pa2 = pa - a[i] * (sigma[i] * A->world_size.v[i]);
		vec3 pb = B->center;
		float tau[3];
		for(int m = 0; m < 3; m++) {
			tau[m] = (dot(nw,b[m]) < 0.0f) ? 1.0f : -1.0f;
			pb += b[m] * (tau[m] * hB.v[m]);
		}
		vec3 pb2 = pb - b[j] * (tau[j] * B->world_size.v[j]);
		vec3 qa,qb;
		getClosestPointsOnLineAndLine(pa,pa2,pb,pb2,qa,qb);
		addShapeContact(-(1 + i + 3 * j),qa,-nw,0.0f,-best,contacts);
	}
	
	// no face axis beat the start: no reference face
	if(face_code == -1) return;
	
	// reference and incident faces
	int faceA,faceB;
	if(face_code < 6) {
		faceA = face_code;
		vec3 nref = vec3(A->planes[faceA]);
		float c[3] = { dot(nref,b[0]), dot(nref,b[1]), dot(nref,b[2]) };
		int axis = (fabsf(c[1]) > fabsf(c[0])) ? 1 : 0;
		float m = (fabsf(c[0]) > fabsf(c[1])) ? fabsf(c[0]) : fabsf(c[1]);
		if(fabsf(c[2]) >= m) axis = 2;
		faceB = (c[axis] > 0.0f) ? 2 * axis + 1 : 2 * axis;
	} else {
		faceB = face_code - 6;
		vec3 nref = vec3(B->planes[faceB]);
		float c[3] = { dot(nref,a[0]), dot(nref,a[1]), dot(nref,a[2]) };
		int axis = (fabsf(c[1]) > fabsf(c[0])) ? 1 : 0;
		float m = (fabsf(c[0]) > fabsf(c[1])) ? fabsf(c[0]) : fabsf(c[1]);
		if(fabsf(c[2]) >= m) axis = 2;
		faceA = (c[axis] > 0.0f) ? 2 * axis + 1 : 2 * axis;
	}
	vec3 nA = vec3(A->planes[faceA]);
	vec3 nB = vec3(B->planes[faceB]);
	vec3 navg = nB - nA;
	navg = navg * Math::rsqrtf(length2(navg));
	
	// corners of B's face below A's face and within its sides, and the other
	// way round; a corner that went through a thin box's far face still counts
	// (the box's body behind it crosses the whole slab)
	for(int k = 0; k < 4; k++) {
		int corner = box_face_corners[faceB][k];
		const vec3 &v = B->corners[corner];
		float depth = -plane_value(A->planes[faceA],v);
		if(depth >= 1e-6f && inside_sides(A,faceA,v)) addShapeContact(corner,v,-nA,0.0f,depth,contacts);
	}
	for(int k = 0; k < 4; k++) {
		int corner = box_face_corners[faceA][k];
		const vec3 &u = A->corners[corner];
		float depth = -plane_value(B->planes[faceB],u);
		if(depth >= 1e-6f && inside_sides(B,faceB,u)) addShapeContact(8 + corner,u,nB,0.0f,depth,contacts);
	}
	
	// a face corner over the middle of the other face: a plate through a block
	project_corners(A,faceA,B,faceB,16,nB,navg,contacts);
	project_corners(B,faceB,A,faceA,24,nB,navg,contacts);
	
	// B's face edges crossing the sides of A's face
	for(int k = 0; k < 4; k++) {
		const vec3 &start = B->corners[box_face_corners[faceB][k]];
		const vec3 &end = B->corners[box_face_corners[faceB][(k + 1) % 4]];
		vec3 e = end - start;
		for(int s = 0; s < 4; s++) {
			int P = box_face_side_planes[faceA][s];
			const vec4 &plane = A->planes[P];
			float den = dot(vec3(plane),e);
			if(fabsf(den) < 1e-6f) continue;
			float u = -plane_value(plane,start) / den;
			if(!(u >= 0.0f && u <= 1.0f)) continue;
			vec3 x = start + e * u;
			float depth = -plane_value(A->planes[faceA],x);
			if(!(depth >= 1e-6f)) continue;
			int inside = 1;
			for(int r = 0; r < 2 && inside; r++) {
				int Q = box_face_side_planes[P][r];
				int m = box_face_side_axes[P][r];
				float v = plane_value(A->planes[Q],x);
				if(!(v <= 0.0f && v >= -A->world_size.v[m])) inside = 0;
			}
			if(inside == 0) continue;
			addShapeContact(128 + 8 * k + P,x - nB * (0.5f * depth),navg,0.0f,depth,contacts);
		}
	}
}
