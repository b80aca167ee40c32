/* Cylinder colliders against flat shapes (boxes, convex shapes, triangles)
 * and against another cylinder: a separating-plane stage keeping the best
 * plane of the cylinder and the best face of the other shape, then a contact
 * stage of corners against the cylinder, rim points against the face, and
 * the face's edges cut against the cylinder's caps and side. The candidate
 * planes miss the axes between a rim and an edge, so a simplex search on the
 * support mappings has the last word on whether the shapes meet, and an
 * overlap search gives the contact the features could not.
 *
 * Sections:
 *   Shared stages
 *   Box, convex and triangle
 *   Cylinder
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "base/VectorStack.h"
#include "math/Geometry.h"
#include "math/Math.h"

/******************************************************************************\
*
* Shared stages
*
\******************************************************************************/

/*
 */
static inline float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

static inline vec3 normalize_guarded(const vec3 &v) {
	return v * Math::rsqrtf(length2(v));
}

/* The edge contacts' normal: between the second shape's best plane normal and
 * the reverse of the cylinder's. Planes that face the same way within
 * rounding leave no direction: 0.
 */
static inline int normal_between(const vec3 &N,const vec3 &n,vec3 &ret) {
	vec3 v = N - n;
	if(!(length2(v) >= 1e-12f)) return 0;
	return unitVectorFloat(ret,v);
}

/* How deep the cylinder reaches below a plane.
 */
static float cylinder_depth(const ShapeCylinder *cylinder,const vec3 &m,float e) {
	const vec3 &a = cylinder->axis;
	float ret = dot(m,cylinder->center) + e - cylinder->half_height * fabsf(dot(m,a));
	vec3 k = cross(cross(m,a),a);
	float k2 = length2(k);
	if(k2 > 1e-6f) ret -= cylinder->world_radius * fabsf(dot(k,m)) / sqrtf(k2);
	return ret;
}

/* The cylinder's support plane in the direction opposite to m's part across
 * the axis; 0 when that part is too short.
 */
static int side_plane(const ShapeCylinder *cylinder,const vec3 &m,int strict,vec4 &plane) {
	vec3 v = cross(cross(m,cylinder->axis),cylinder->axis);
	float l2 = length2(v);
	if(strict ? !(l2 > 1e-6f) : !(l2 >= 1e-6f)) return 0;
	vec3 n = normalize_guarded(v);
	plane = vec4(n,-dot(n,cylinder->center) - cylinder->world_radius);
	return 1;
}

/* Eight points on the rims: across and along the face normal's direction.
 */
static void rim_points(const ShapeCylinder *cylinder,const vec3 &N,vec3 *R) {
	const vec3 &a = cylinder->axis;
	float r = cylinder->world_radius;
	vec3 na = cross(N,a);
	vec3 naa = cross(na,a);
	vec3 u,w;
	if(length2(naa) <= 1e-6f) {
		float b1[3],b2[3];
		orthoBasis(a.v,b1,b2);
		u = vec3(b1) * r;
		w = vec3(b2) * r;
	} else {
		u = normalize_guarded(na) * r;
		w = normalize_guarded(naa) * r;
	}
	const vec3 &p0 = cylinder->point0;
	const vec3 &p1 = cylinder->point1;
	R[0] = p0 - u; R[1] = p0 + u; R[2] = p0 - w; R[3] = p0 + w;
	R[4] = p1 - u; R[5] = p1 + u; R[6] = p1 - w; R[7] = p1 + w;
}

/* The candidate planes leave out the axes between a rim and an edge or
 * another rim, so the best planes can pick features that meet nothing while
 * the shapes still overlap. Then the overlap of the two shapes' extents along
 * a direction is minimised over the directions, from the best planes' normals:
 * a negative overlap is a gap, a positive one the push-out depth.
 */
struct Support {
	const ShapeCylinder *cylinder;	// or a point set
	const vec3 *points;
	int num_points;
	// the farthest point along d and its projection
	float extent(const vec3 &d,vec3 &point) const {
		if(cylinder) {
			const vec3 &a = cylinder->axis;
			float ad = dot(a,d);
			point = cylinder->center + a * ((ad >= 0.0f) ? cylinder->half_height : -cylinder->half_height);
			vec3 across = d - a * ad;
			float l2 = length2(across);
			// the search's directions are not unit length: a short one across
			// the axis still picks its rim point
			if(l2 > 1e-12f * length2(d)) point += across * (cylinder->world_radius / sqrtf(l2));
			// the rim's reach is r |across|; the dot of a rim point with d loses
			// it to cancellation when d runs along the axis
			return dot(cylinder->center,d) + cylinder->half_height * fabsf(ad) + cylinder->world_radius * sqrtf(l2);
		}
		float ret = -1e30f;
		for(int i = 0; i < num_points; i++) {
			float u = dot(points[i],d);
			if(u > ret) {
				ret = u;
				point = points[i];
			}
		}
		return ret;
	}
	// how far A must move along d to leave B
	static float overlap(const Support &A,const Support &B,const vec3 &d) {
		vec3 p;
		return B.extent(d,p) + A.extent(-d,p);
	}
};

/* Whether two support-mapped shapes share a point: the simplex search for
 * the origin in their difference (A - B). Touching within float noise or an
 * undecided search counts as sharing; so does a direction the search takes
 * for separating that the shapes' extents along it do not confirm (in float
 * a flat difference, such as two coaxial cylinders', can look apart).
 */
static vec3 difference_support(const Support &A,const Support &B,const vec3 &d) {
	vec3 pa,pb;
	A.extent(d,pa);
	B.extent(-d,pb);
	return pa - pb;
}

// the simplex's feature nearest the origin; 1 when it holds the origin
static int simplex_line(vec3 *s,int &num,vec3 &d) {
	const vec3 &a = s[num - 1];
	vec3 ab = s[num - 2] - a,ao = -a;
	if(dot(ab,ao) > 0.0f) {
		s[0] = s[num - 2];
		s[1] = a;
		num = 2;
		d = cross(cross(ab,ao),ab);
		return (length2(d) < 1e-20f);
	}
	s[0] = a;
	num = 1;
	d = ao;
	return 0;
}

static int simplex_triangle(vec3 *s,int &num,vec3 &d) {
	vec3 a = s[2],b = s[1],c = s[0];
	vec3 ab = b - a,ac = c - a,ao = -a;
	vec3 abc = cross(ab,ac);
	if(dot(cross(abc,ac),ao) > 0.0f) {
		if(dot(ac,ao) > 0.0f) {
			s[0] = c;
			s[1] = a;
			num = 2;
			d = cross(cross(ac,ao),ac);
			return (length2(d) < 1e-20f);
		}
		s[0] = b;
		s[1] = a;
		num = 2;
		return simplex_line(s,num,d);
	}
	if(dot(cross(ab,abc),ao) > 0.0f) {
		s[0] = b;
		s[1] = a;
		num = 2;
		return simplex_line(s,num,d);
	}
	float side = dot(abc,ao);
	if(fabsf(side) < 1e-12f) return 1;
	if(side > 0.0f) {
		s[0] = c; s[1] = b; s[2] = a;
		d = abc;
	} else {
		s[0] = b; s[1] = c; s[2] = a;
		d = -abc;
	}
	num = 3;
	return 0;
}

static int simplex_tetrahedron(vec3 *s,int &num,vec3 &d) {
	vec3 a = s[3],b = s[2],c = s[1],e = s[0];
	vec3 ao = -a;
	vec3 ab = b - a,ac = c - a,ae = e - a;
	if(dot(cross(ab,ac),ao) > 0.0f) {
		s[0] = c; s[1] = b; s[2] = a;
		num = 3;
		return simplex_triangle(s,num,d);
	}
	if(dot(cross(ac,ae),ao) > 0.0f) {
		s[0] = e; s[1] = c; s[2] = a;
		num = 3;
		return simplex_triangle(s,num,d);
	}
	if(dot(cross(ae,ab),ao) > 0.0f) {
		s[0] = b; s[1] = e; s[2] = a;
		num = 3;
		return simplex_triangle(s,num,d);
	}
	return 1;
}

// along d, A ends before B begins
static int apart_along(const Support &A,const Support &B,const vec3 &d) {
	vec3 u;
	if(unitVector(u,d) == 0) return 0;
	return (Support::overlap(B,A,u) < 0.0f);
}

static int shapes_overlap(const Support &A,const Support &B,const vec3 &start) {
	vec3 d = (length2(start) > 1e-12f) ? start : vec3(1.0f,0.0f,0.0f);
	vec3 s[4];
	s[0] = difference_support(A,B,d);
	int num = 1;
	d = -s[0];
	for(int iteration = 0; iteration < 64; iteration++) {
		if(length2(d) < 1e-20f) return 1;
		vec3 p = difference_support(A,B,d);
		if(dot(p,d) < 0.0f) return !apart_along(A,B,d);
		s[num++] = p;
		int inside = 0;
		if(num == 2) inside = simplex_line(s,num,d);
		else if(num == 3) inside = simplex_triangle(s,num,d);
		else inside = simplex_tetrahedron(s,num,d);
		if(inside) return 1;
	}
	return 1;
}

/* Pattern search on the sphere of directions from each start; returns the
 * least overlap found (negative: the shapes are apart) and its direction.
 */
static float overlap_search(const Support &A,const Support &B,const vec3 *starts,int num_starts,const vec3 *front,vec3 &direction) {
	float best = 1e30f;
	for(int i = 0; i < num_starts; i++) {
		float l2 = length2(starts[i]);
		if(!(l2 > 1e-12f) || !(l2 < 1e30f)) continue;
		vec3 d = starts[i] * (1.0f / sqrtf(l2));
		float f = Support::overlap(A,B,d);
		float step = 0.5f;
		for(int iteration = 0; iteration < 256 && step > 1e-5f && f >= 0.0f; iteration++) {
			float b1[3],b2[3];
			orthoBasis(d.v,b1,b2);
			vec3 t1(b1),t2(b2);
			vec3 next = d;
			float next_f = f;
			for(int k = 0; k < 8; k++) {
				static const float dirs[8][2] = { { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, 1.0f }, { 0.0f, -1.0f },
					{ 0.7071068f, 0.7071068f }, { -0.7071068f, 0.7071068f }, { 0.7071068f, -0.7071068f }, { -0.7071068f, -0.7071068f } };
				vec3 c = normalize(d + (t1 * dirs[k][0] + t2 * dirs[k][1]) * step);
				float u = Support::overlap(A,B,c);
				if(u < next_f) {
					next_f = u;
					next = c;
				}
			}
			if(next_f < f) {
				d = next;
				f = next_f;
			} else {
				step *= 0.5f;
			}
		}
		if(front && !(dot(d,*front) > 0.0f)) continue;
		if(f < best) {
			best = f;
			direction = d;
		}
	}
	return best;
}

/* One contact of the overlap search: normal along the push-out of A, at the
 * middle of the two shapes' deepest points. 0 when the shapes are apart.
 */
static int overlap_contact(const Support &A,const Support &B,const vec3 *starts,int num_starts,const vec3 *front,vec3 &point,vec3 &normal,float &depth) {
	if(shapes_overlap(A,B,starts[0]) == 0) return 0;
	float f = overlap_search(A,B,starts,num_starts,front,normal);
	if(!(f > 1e-6f) || !(f < 1e30f)) return 0;
	vec3 pa,pb;
	A.extent(-normal,pa);
	B.extent(normal,pb);
	point = (pa + pb) * 0.5f;
	depth = f;
	return 1;
}

/* Where contacts go: straight to the vector, or through the triangle
 * appender with the triangle's ids.
 */
struct CylinderContacts {
	Vector<Shape::Contact> *contacts;
	int triangle;		// 1: triangle ids and the duplicate search
	int key;
	int best_index;
	int first;
	void add(int id,const vec3 &point,const vec3 &normal,float depth) const {
		if(triangle) addTriangleContact(collider_id(key,12,(best_index << 4) | (id & 15)),point,normal,0.0f,depth,first,*contacts);
		else addShapeContact(id,point,normal,0.0f,depth,*contacts);
	}
};

/* One edge of the best face from P to Q against the cylinder: crossings of
 * the caps inside their circles, then of the side.
 */
static void cylinder_edge_contacts(const ShapeCylinder *cylinder,const vec4 &best,const vec3 &P,const vec3 &Q,const vec3 &m,const vec3 &N,int shift,int k,const CylinderContacts &out) {
	const vec3 &a = cylinder->axis;
	vec3 nb = vec3(best);
	vec3 e = Q - P;
	for(int i = 0; i < 2; i++) {
		const vec4 &cap = (i == 0) ? cylinder->plane0 : cylinder->plane1;
		float sigma = dot(e,vec3(cap));
		if(fabsf(sigma) < 1e-6f) continue;
		float tau = -plane_value(cap,P) / sigma;
		if(!(tau >= 0.0f && tau <= 1.0f)) continue;
		vec3 X = P + e * tau;
		float depth = -(dot(nb,X) + best.w);
		if(!(depth >= 1e-6f)) continue;
		if(pointCircleInside(X,(i == 0) ? cylinder->point0 : cylinder->point1,a,cylinder->world_radius) == 0) continue;
		out.add(128 + 8 * k + i,(shift) ? X - N * (0.5f * depth) : X,m,depth);
	}
	vec3 x = P - cylinder->center;
	float alpha = dot(e,a);
	float A = length2(e) - alpha * alpha;
	if(!(fabsf(A) > 1e-6f)) return;
	float beta = dot(x,a);
	float B = dot(x,e) - beta * alpha;
	float disc = B * B - A * (length2(x) - cylinder->world_radius * cylinder->world_radius - beta * beta);
	if(!(disc > 1e-6f)) return;
	float s = sqrtf(disc);
	float tau0 = -(B + s) / A;
	float tau1 = (s - B) / A;
	int c0 = (tau0 >= 0.0f && tau0 <= 1.0f && fabsf(beta + alpha * tau0) < cylinder->half_height);
	int c1 = (tau1 >= 0.0f && tau1 <= 1.0f && fabsf(beta + alpha * tau1) < cylinder->half_height);
	float taus[3];
	int ids[3];
	int num = 0;
	if(c0 && c1) {
		taus[num] = (tau0 + tau1) * 0.5f; ids[num++] = 130 + 8 * k;
	}
	if(c0) {
		taus[num] = tau0; ids[num++] = 131 + 8 * k;
	}
	if(c1) {
		taus[num] = tau1; ids[num++] = 132 + 8 * k;
	}
	for(int i = 0; i < num; i++) {
		vec3 X = P + e * taus[i];
		float depth = -(dot(nb,X) + best.w);
		if(!(depth >= 0.0f)) continue;
		out.add(ids[i],(shift) ? X - N * (0.5f * depth) : X,m,depth);
	}
}

/******************************************************************************\
*
* Box, convex and triangle
*
\******************************************************************************/

/* The flat shape: corners, faces as corner loops with planes.
 */
struct FlatShape {
	const ShapeBox *box;
	const ShapeConvex *convex;
	const vec3 **triangle;
	vec4 triangle_plane;
	int getNumCorners() const { return (box) ? 8 : ((convex) ? convex->getNumVertex() : 3); }
	const vec3 &getCorner(int i) const { return (box) ? box->corners[i] : ((convex) ? convex->getWorldVertex()[i] : *triangle[i]); }
	int getNumFaces() const { return (box) ? 6 : ((convex) ? convex->getNumFaces() : 1); }
	const vec4 &getPlane(int j) const { return (box) ? box->planes[j] : ((convex) ? convex->getWorldPlane(j) : triangle_plane); }
	int getFaceCount(int j) const { return (box) ? 4 : ((convex) ? convex->getFace(j).num_vertex : 3); }
	int getFaceCorner(int j,int k) const { return (box) ? box_face_corners[j][k] : ((convex) ? convex->getFace(j).vertex[k] : k); }
	// how deep the shape reaches below a plane; 1e8 when a box is beyond its bounding radius
	float depth(const vec4 &plane) const {
		if(box) {
			float u = plane_value(plane,box->center);
			if(u > box->half_diagonal) return 1e8f;
			vec3 n = vec3(plane);
			return u - (box->half_size.x * fabsf(dot(n,box->axis_x)) + box->half_size.y * fabsf(dot(n,box->axis_y)) + box->half_size.z * fabsf(dot(n,box->axis_z)));
		}
		float ret = 1e8f;
		for(int i = 0; i < getNumCorners(); i++) {
			float u = plane_value(plane,getCorner(i));
			if(u < ret) ret = u;
		}
		return ret;
	}
};

/* The cylinder and the flat shape as support mappings; the triangle's
 * vertices are copied into the caller's three points.
 */
static void flat_supports(const ShapeCylinder *cylinder,const FlatShape &flat,vec3 *triangle,Support &A,Support &B) {
	A.cylinder = cylinder;
	A.points = nullptr;
	A.num_points = 0;
	B.cylinder = nullptr;
	B.num_points = flat.getNumCorners();
	if(flat.box) B.points = flat.box->corners;
	else if(flat.convex) B.points = flat.convex->getWorldVertex();
	else {
		for(int i = 0; i < 3; i++) triangle[i] = *flat.triangle[i];
		B.points = triangle;
	}
}

/* The one contact of the overlap search; a triangle takes it only when the
 * push-out leaves it by its front.
 */
static void flat_overlap_contact(const ShapeCylinder *cylinder,const FlatShape &flat,const vec3 &n,const vec3 &N,const CylinderContacts &out) {
	vec3 triangle[3];
	Support A,B;
	flat_supports(cylinder,flat,triangle,A,B);
	vec3 starts[3] = { -n, N, cylinder->center - flat.getCorner(0) };
	vec3 point,normal;
	float depth;
	if(overlap_contact(A,B,starts,3,(flat.triangle) ? &N : nullptr,point,normal,depth) == 0) return;
	out.add(247,point,normal,depth);
}

static void cylinder_flat_collider(const ShapeCylinder *cylinder,const FlatShape &flat,int key,int first,Vector<Shape::Contact> &contacts) {
	if(flat.convex && (flat.convex->getNumFaces() == 0 || flat.convex->getNumVertex() == 0 || flat.convex->getWorldVertex() == nullptr)) return;
	const vec3 &a = cylinder->axis;
	const vec3 &c = cylinder->center;
	float r = cylinder->world_radius;
	float h = cylinder->half_height;
	
	// planes of the cylinder
	vec4 best(0.0f,0.0f,0.0f,1.0f);
	float best_value = -1e8f;
	int best_index = -1;
	auto candidate = [&](const vec4 &plane,int index) -> int {
		float value = flat.depth(plane);
		if(value > 0.0f) return 1;
		if(value > best_value) {
			best_value = value;
			best = plane;
			best_index = index;
		}
		return 0;
	};
	if(candidate(cylinder->plane0,0) || candidate(cylinder->plane1,1)) return;
	if(flat.box) {
		vec3 q = flat.box->center - c;
		q = q - a * dot(q,a);
		vec3 qref = q;
		if(length2(q) > 1e-6f) {
			vec3 n = normalize_guarded(q);
			qref = n;
			if(candidate(vec4(n,-dot(n,c) - r),2)) return;
		}
		const vec3 *axes[3] = { &flat.box->axis_x, &flat.box->axis_y, &flat.box->axis_z };
		for(int i = 0; i < 3; i++) {
			vec4 plane;
			if(side_plane(cylinder,*axes[i],0,plane) == 0) continue;
			if(dot(vec3(plane),qref) < 0.0f) plane = vec4(-vec3(plane),dot(vec3(plane),c) - r);
			if(candidate(plane,2)) return;
		}
	} else if(flat.convex) {
		for(int j = 0; j < flat.getNumFaces(); j++) {
			vec4 plane;
			if(side_plane(cylinder,vec3(flat.getPlane(j)),0,plane) && candidate(plane,2)) return;
		}
	} else {
		vec4 plane;
		if(side_plane(cylinder,vec3(flat.triangle_plane),1,plane) && candidate(plane,2)) return;
	}
	
	// faces of the other shape
	int face = -1;
	float face_value = -1e8f;
	if(flat.triangle) {
		if(plane_value(flat.triangle_plane,c) < 0.0f) return;
		float value = cylinder_depth(cylinder,vec3(flat.triangle_plane),flat.triangle_plane.w);
		if(value > 0.0f) return;
		if(value > best_value) {
			best_value = value;
			best_index = 3;
		}
		face = 0;
	} else {
		for(int j = 0; j < flat.getNumFaces(); j++) {
			const vec4 &plane = flat.getPlane(j);
			float value = cylinder_depth(cylinder,vec3(plane),plane.w);
			if(value > 0.0f) return;
			if(value > face_value) {
				face_value = value;
				face = j;
			}
		}
	}
	if(face == -1 || best_index == -1) return;
	
	const vec4 &face_plane = flat.getPlane(face);
	vec3 N = vec3(face_plane);
	vec3 n = vec3(best);
	vec3 m = N;
	int has_m = (flat.triangle) ? 1 : normal_between(N,n,m);
	vec3 R[8];
	rim_points(cylinder,N,R);
	CylinderContacts out = { &contacts, flat.triangle != nullptr, key, best_index, first };
	// a triangle facing the way of the cylinder's best plane is met from the
	// side; the best plane may come from a missing rim-edge axis, so the
	// overlap search judges the push-out against the triangle's normal
	if(flat.triangle && best_index <= 2 && dot(N,n) > 0.0f) {
		flat_overlap_contact(cylinder,flat,n,N,out);
		return;
	}
	int num_contacts = contacts.size();
	
	// corners against the cylinder
	int num_corners = (flat.box) ? 4 : flat.getNumCorners();
	if(!(flat.triangle && best_index == 3)) {
		for(int i = 0; i < num_corners; i++) {
			int number = (flat.box) ? box_face_corners[face][i] : i;
			const vec3 &corner = flat.getCorner(number);
			if(best_index == 2) {
				vec3 x = corner - c;
				float beta = dot(x,a);
				if(fabsf(beta) > h) continue;
				float rho2 = length2(x - a * beta);
				if(rho2 >= 1e-6f && rho2 <= r * r) out.add(number,corner,-n,r - sqrtf(rho2));
			} else {
				const vec3 &cap = (best_index == 0) ? cylinder->point0 : cylinder->point1;
				float value = dot(n,corner) + best.w;
				if(flat.triangle) {
					if(value <= 0.0f && pointCircleInside(corner,cap,a,r)) out.add(number,corner,-n,-best_value);
				} else if(-value >= 1e-6f && pointCircleInside(corner,cap,a,r)) {
					out.add(number,corner,-n,-value);
				}
			}
		}
	}
	
	// rim points against the face
	int base = (flat.box) ? 8 : ((flat.convex) ? flat.getNumCorners() : 4);
	for(int j = 0; j < 8; j++) {
		float depth = -plane_value(face_plane,R[j]);
		int inside = 0;
		if(flat.box) {
			inside = (depth >= 1e-6f);
			for(int axis = 0; axis < 3 && inside; axis++) {
				float u = plane_value(flat.box->planes[2 * axis],R[j]);
				if(!(u <= 0.0f && u >= -flat.box->world_size.v[axis])) inside = 0;
			}
		} else if(flat.convex) {
			const ShapeConvex::Face &f = flat.convex->getFace(face);
			inside = (depth >= 1e-6f && Collider::pointPolygonInside(R[j],flat.convex->getWorldVertex(),f.vertex,f.num_vertex,N));
		} else {
			inside = (depth >= 0.0f && Collider::triangleInside(R[j],flat.triangle,N));
		}
		if(inside) out.add(base + j,R[j],N,depth);
	}
	
	// the face's edges against the caps and the side
	int count = flat.getFaceCount(face);
	for(int k = 0; k < count && has_m; k++) {
		const vec3 &P = flat.getCorner(flat.getFaceCorner(face,k));
		const vec3 &Q = flat.getCorner(flat.getFaceCorner(face,(k + 1 == count) ? 0 : k + 1));
		cylinder_edge_contacts(cylinder,best,P,Q,m,N,flat.triangle == nullptr,k,out);
	}
	
	// no plane separated them, yet the features of the two best planes met
	// nothing: the overlap search decides
	if(contacts.size() == num_contacts) {
		flat_overlap_contact(cylinder,flat,n,N,out);
		return;
	}
	// the planes cannot see a gap along a rim-edge axis: the features found
	// contacts, the simplex search drops them when the shapes are apart
	vec3 triangle[3];
	Support A,B;
	flat_supports(cylinder,flat,triangle,A,B);
	if(shapes_overlap(A,B,-n) == 0) contacts.resize(num_contacts);
}

void cylinder_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { static_cast<ShapeBox*>(shape1), nullptr, nullptr, vec4() };
	cylinder_flat_collider(static_cast<ShapeCylinder*>(shape0),flat,0,0,contacts);
}

void cylinder_convex_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { nullptr, static_cast<ShapeConvex*>(shape1), nullptr, vec4() };
	cylinder_flat_collider(static_cast<ShapeCylinder*>(shape0),flat,0,0,contacts);
}

void cylinder_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { nullptr, nullptr, vertices, plane };
	VectorStack<Shape::Contact,32> local;
	cylinder_flat_collider(static_cast<ShapeCylinder*>(shape),flat,key,0,local);
	for(int i = 0; i < local.size(); i++) {
		const Shape::Contact &c = local[i];
		addTriangleContact(c.id,c.point,c.normal,c.time,c.depth,first,contacts);
	}
}

/******************************************************************************\
*
* Cylinder
*
\******************************************************************************/

/* The planes of one cylinder with the other measured against them.
 */
static int cylinder_planes(const ShapeCylinder *A,const ShapeCylinder *B,vec4 &best,float &best_value,int &best_index) {
	best = vec4(0.0f,0.0f,0.0f,1.0f);
	best_value = -1e8f;
	best_index = -1;
	auto candidate = [&](const vec4 &plane,int index) -> int {
		float value = cylinder_depth(B,vec3(plane),plane.w);
		if(value > 0.0f) return 1;
		if(value > best_value) {
			best_value = value;
			best = plane;
			best_index = index;
		}
		return 0;
	};
	const vec3 &a = A->axis;
	if(candidate(A->plane0,0) || candidate(A->plane1,1)) return 1;
	vec3 q = B->center - A->center;
	q = q - a * dot(q,a);
	vec3 qref = q;
	if(length2(q) > 1e-6f) {
		vec3 n = normalize_guarded(q);
		qref = n;
		if(candidate(vec4(n,-dot(n,A->center) - A->world_radius),2)) return 1;
	}
	// this cylinder's axis first: when the radial offset cannot pick a side
	// (each centre on the other's axis) the two cylinders' cross planes then
	// face each other instead of both facing one way
	vec3 k = cross(a,B->axis);
	if(dot(k,qref) < 0.0f) k = -k;
	k = k - a * dot(k,a);
	if(length2(k) > 1e-6f) {
		vec3 n = normalize_guarded(k);
		if(candidate(vec4(n,-dot(n,A->center) - A->world_radius),2)) return 1;
	}
	for(int i = 0; i < 2; i++) {
		vec4 plane;
		if(side_plane(A,vec3((i == 0) ? B->plane0 : B->plane1),0,plane) && candidate(plane,2)) return 1;
	}
	return 0;
}

/* Rim points of one cylinder against the other's best plane.
 */
static void cylinder_rim_contacts(const ShapeCylinder *A,const vec4 &best,int best_index,const vec3 *R,int id,const vec3 &normal,Vector<Shape::Contact> &contacts) {
	const vec3 &a = A->axis;
	vec3 n = vec3(best);
	for(int j = 0; j < 8; j++) {
		if(best_index == 2) {
			vec3 x = R[j] - A->center;
			float beta = dot(x,a);
			if(fabsf(beta) > A->half_height) continue;
			float rho2 = length2(x - a * beta);
			if(rho2 >= 1e-6f && rho2 <= A->world_radius * A->world_radius) addShapeContact(id + j,R[j],normal,0.0f,A->world_radius - sqrtf(rho2),contacts);
		} else {
			float depth = -(dot(n,R[j]) + best.w);
			const vec3 &cap = (best_index == 0) ? A->point0 : A->point1;
			if(depth >= 1e-6f && pointCircleInside(R[j],cap,a,A->world_radius)) addShapeContact(id + j,R[j],normal,0.0f,depth,contacts);
		}
	}
}

void cylinder_cylinder_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCylinder *A = static_cast<ShapeCylinder*>(shape0);
	ShapeCylinder *B = static_cast<ShapeCylinder*>(shape1);
	int num = contacts.size();
	vec4 bestA,bestB;
	float valueA,valueB;
	int indexA,indexB;
	if(cylinder_planes(A,B,bestA,valueA,indexA)) return;
	if(cylinder_planes(B,A,bestB,valueB,indexB)) return;
	if(indexA == -1 || indexB == -1) return;
	vec3 nA = vec3(bestA);
	vec3 nB = vec3(bestB);
	vec3 m;
	int has_m = normal_between(nB,nA,m);
	vec3 RA[8],RB[8];
	rim_points(A,nB,RA);
	rim_points(B,-nA,RB);
	cylinder_rim_contacts(A,bestA,indexA,RB,0,-nA,contacts);
	cylinder_rim_contacts(B,bestB,indexB,RA,8,nB,contacts);
	static const int edges[3][2][2] = { { { 0, 1 }, { 2, 3 } }, { { 4, 5 }, { 6, 7 } }, { { 2, 6 }, { 3, 7 } } };
	CylinderContacts out = { &contacts, 0, 0, 0, 0 };
	for(int k = 0; k < 2 && has_m; k++) {
		cylinder_edge_contacts(A,bestA,RB[edges[indexB][k][0]],RB[edges[indexB][k][1]],m,nB,1,k,out);
	}
	
	// nothing from the features of the best planes (crossing or thin
	// cylinders): the overlap search decides; contacts of shapes apart along
	// an axis the planes leave out are dropped
	Support SA = { A, nullptr, 0 };
	Support SB = { B, nullptr, 0 };
	if(contacts.size() > num && shapes_overlap(SA,SB,-nA) == 0) contacts.resize(num);
	else if(contacts.size() == num) {
		vec3 starts[3] = { -nA, nB, A->center - B->center };
		vec3 point,normal;
		float depth;
		if(overlap_contact(SA,SB,starts,3,nullptr,point,normal,depth)) addShapeContact(238,point,normal,0.0f,depth,contacts);
	}
}
