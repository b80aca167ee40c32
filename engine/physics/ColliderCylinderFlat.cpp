/* Cylinder colliders against flat shapes (boxes, convex shapes, triangles)
 * and against another cylinder: a separating-plane stage keeping the best
 * plane of the cylinder and the best face of the other shape, then a contact
 * stage of corners against the cylinder, rim points against the face, and
 * the face's edges cut against the cylinder's caps and side.
 *
 * Sections:
 *   Shared stages
 *   Box, convex and triangle
 *   Cylinder
 */

#include <math.h>

#include "physics/Collider.h"
#include "physics/ShapeBox.h"
#include "physics/ShapeConvex.h"
#include "physics/ShapeCylinder.h"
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

/* How deep the cylinder reaches below a plane.
 */
static float cylinder_depth(const ShapeCylinder *cylinder,const vec3 &m,float e) {
	const vec3 &a = cylinder->axis;
	float ret = dot(m,cylinder->center) + e - cylinder->half_height * fabsf(dot(m,a));
	vec3 k = cross(cross(m,a),a);
	float k2 = length2(k);
	if(k2 > 1e-6f) ret -= cylinder->radius * fabsf(dot(k,m)) / sqrtf(k2);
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
	plane = vec4(n,-dot(n,cylinder->center) - cylinder->radius);
	return 1;
}

/* Eight points on the rims: across and along the face normal's direction.
 */
static void rim_points(const ShapeCylinder *cylinder,const vec3 &N,vec3 *R) {
	const vec3 &a = cylinder->axis;
	float r = cylinder->radius;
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

// signed distance of a point to the cylinder, negative inside
static float cylinder_distance(const ShapeCylinder *cylinder,const vec3 &p) {
	vec3 d = p - cylinder->center;
	float t = dot(d,cylinder->axis);
	float dx = length(d - cylinder->axis * t) - cylinder->radius;
	float dz = fabsf(t) - cylinder->half_height;
	float ox = (dx > 0.0f) ? dx : 0.0f;
	float oz = (dz > 0.0f) ? dz : 0.0f;
	float inside = (dx > dz) ? dx : dz;
	return sqrtf(ox * ox + oz * oz) + ((inside < 0.0f) ? inside : 0.0f);
}

enum {
	CYLINDER_RIM_SAMPLES = 48,
	CYLINDER_SAMPLES = 2 + 2 * CYLINDER_RIM_SAMPLES,
};

// points on the cylinder's two rims and its cap centres
static int cylinder_samples(const ShapeCylinder *cylinder,vec3 *points) {
	float b1[3],b2[3];
	orthoBasis(cylinder->axis.v,b1,b2);
	vec3 u = vec3(b1) * cylinder->radius;
	vec3 w = vec3(b2) * cylinder->radius;
	int num = 0;
	points[num++] = cylinder->point0;
	points[num++] = cylinder->point1;
	for(int i = 0; i < CYLINDER_RIM_SAMPLES; i++) {
		float s,c;
		Math::sincosf(6.2831853f * i / (float)CYLINDER_RIM_SAMPLES,s,c);
		vec3 r = u * c + w * s;
		points[num++] = cylinder->point0 + r;
		points[num++] = cylinder->point1 + r;
	}
	return num;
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
		if(pointCircleInside(X,(i == 0) ? cylinder->point0 : cylinder->point1,a,cylinder->radius) == 0) continue;
		out.add(128 + 8 * k + i,(shift) ? X - N * (0.5f * depth) : X,m,depth);
	}
	vec3 x = P - cylinder->center;
	float alpha = dot(e,a);
	float A = length2(e) - alpha * alpha;
	if(!(fabsf(A) > 1e-6f)) return;
	float beta = dot(x,a);
	float B = dot(x,e) - beta * alpha;
	float disc = B * B - A * (length2(x) - cylinder->radius * cylinder->radius - beta * beta);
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

static void cylinder_flat_collider(const ShapeCylinder *cylinder,const FlatShape &flat,int key,int first,Vector<Shape::Contact> &contacts) {
	if(flat.convex && (flat.convex->getNumFaces() == 0 || flat.convex->getNumVertex() == 0 || flat.convex->getWorldVertex() == 0)) return;
	const vec3 &a = cylinder->axis;
	const vec3 &c = cylinder->center;
	float r = cylinder->radius;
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
	vec3 m = (flat.triangle) ? N : normalize_guarded(N - n);
	vec3 R[8];
	rim_points(cylinder,N,R);
	if(flat.triangle && best_index <= 2 && dot(N,n) > 0.0f) return;
	CylinderContacts out = { &contacts, flat.triangle != 0, key, best_index, first };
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
				if(!(u <= 0.0f && u >= -flat.box->size.v[axis])) inside = 0;
			}
		} else if(flat.convex) {
			const ShapeConvex::Face &f = flat.convex->getFace(face);
			inside = (depth >= 1e-6f && Collider::pointPolygonInside(R[j],flat.convex->getWorldVertex(),f.vertex,f.num_vertex,N));
		} else {
			inside = (depth >= 0.0f && pointTriangleInside(R[j],*flat.triangle[0],*flat.triangle[1],*flat.triangle[2],N));
		}
		if(inside) out.add(base + j,R[j],N,depth);
	}
	
	// the face's edges against the caps and the side
	int count = flat.getFaceCount(face);
	for(int k = 0; k < count; k++) {
		const vec3 &P = flat.getCorner(flat.getFaceCorner(face,k));
		const vec3 &Q = flat.getCorner(flat.getFaceCorner(face,(k + 1 == count) ? 0 : k + 1));
		cylinder_edge_contacts(cylinder,best,P,Q,m,N,flat.triangle == 0,k,out);
	}
	
	// no plane separated them, yet the features of the two best planes found
	// nothing (a small or thin shape across the cylinder): the deepest corner
	// inside the cylinder, else the deepest sample of the cylinder inside the
	// shape (below the triangle over its face), each a point of the overlap
	if(contacts.size() == num_contacts) {
		int deepest = -1;
		float value = -1e-6f;
		for(int i = 0; i < flat.getNumCorners(); i++) {
			float u = cylinder_distance(cylinder,flat.getCorner(i));
			if(u < value) {
				value = u;
				deepest = i;
			}
		}
		if(deepest != -1) {
			out.add(240 + (deepest & 7),flat.getCorner(deepest),-n,-value);
			return;
		}
		// points along the edges of every face: an edge can pass through the
		// cylinder with both ends outside
		vec3 edge_point;
		for(int j = 0; j < flat.getNumFaces(); j++) {
			int count = flat.getFaceCount(j);
			for(int k = 0; k < count; k++) {
				const vec3 &P = flat.getCorner(flat.getFaceCorner(j,k));
				const vec3 &Q = flat.getCorner(flat.getFaceCorner(j,(k + 1 == count) ? 0 : k + 1));
				for(int i = 1; i < 16; i++) {
					vec3 x = P + (Q - P) * (i / 16.0f);
					float u = cylinder_distance(cylinder,x);
					if(u < value) {
						value = u;
						edge_point = x;
						deepest = 0;
					}
				}
			}
		}
		if(deepest != -1) {
			out.add(239,edge_point,-n,-value);
			return;
		}
		vec3 points[CYLINDER_SAMPLES];
		int num = cylinder_samples(cylinder,points);
		int best_point = -1;
		int best_face = -1;
		float best_depth = 1e-6f;
		for(int i = 0; i < num; i++) {
			float outside = -1e8f;
			int nearest = -1;
			for(int j = 0; j < flat.getNumFaces(); j++) {
				float u = plane_value(flat.getPlane(j),points[i]);
				if(u > outside) {
					outside = u;
					nearest = j;
				}
			}
			if(flat.triangle && pointTriangleInside(points[i],*flat.triangle[0],*flat.triangle[1],*flat.triangle[2],N) == 0) continue;
			if(-outside > best_depth) {
				best_depth = -outside;
				best_point = i;
				best_face = nearest;
			}
		}
		if(best_point != -1) {
			out.add(248 + (best_point & 7),points[best_point],vec3(flat.getPlane(best_face)),best_depth);
			return;
		}
		// a thin cylinder through the shape: the deepest point of its axis
		const vec3 &p0 = cylinder->point0;
		vec3 d = cylinder->point1 - p0;
		if(flat.triangle) {
			float d0 = plane_value(face_plane,p0);
			float d1 = plane_value(face_plane,cylinder->point1);
			if((d0 <= 0.0f) == (d1 <= 0.0f)) return;
			vec3 x = p0 + d * (d0 / (d0 - d1));
			if(pointTriangleInside(x,*flat.triangle[0],*flat.triangle[1],*flat.triangle[2],N) == 0) return;
			float deep = (d0 < d1) ? d0 : d1;
			out.add(247,x,N,r - deep);
			return;
		}
		auto outside = [&](const vec3 &x,int &nearest) -> float {
			float ret = -1e8f;
			for(int j = 0; j < flat.getNumFaces(); j++) {
				float u = plane_value(flat.getPlane(j),x);
				if(u > ret) {
					ret = u;
					nearest = j;
				}
			}
			return ret;
		};
		float t0 = 0.0f,t1 = 1.0f;
		int nearest = -1;
		for(int i = 0; i < 32; i++) {
			float ta = t0 + (t1 - t0) * 0.381966f;
			float tb = t1 - (t1 - t0) * 0.381966f;
			if(outside(p0 + d * ta,nearest) < outside(p0 + d * tb,nearest)) t1 = tb;
			else t0 = ta;
		}
		vec3 x = p0 + d * ((t0 + t1) * 0.5f);
		float u = outside(x,nearest);
		if(u < -1e-6f && nearest != -1) out.add(247,x,vec3(flat.getPlane(nearest)),r - u);
	}
}

void cylinder_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { static_cast<ShapeBox*>(shape1), 0, 0, vec4() };
	cylinder_flat_collider(static_cast<ShapeCylinder*>(shape0),flat,0,0,contacts);
}

void cylinder_convex_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { 0, static_cast<ShapeConvex*>(shape1), 0, vec4() };
	cylinder_flat_collider(static_cast<ShapeCylinder*>(shape0),flat,0,0,contacts);
}

void cylinder_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	FlatShape flat = { 0, 0, vertices, plane };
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
		if(candidate(vec4(n,-dot(n,A->center) - A->radius),2)) return 1;
	}
	vec3 k = cross(a,B->axis);
	if(dot(k,qref) < 0.0f) k = -k;
	k = k - a * dot(k,a);
	if(length2(k) > 1e-6f) {
		vec3 n = normalize_guarded(k);
		if(candidate(vec4(n,-dot(n,A->center) - A->radius),2)) return 1;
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
			if(rho2 >= 1e-6f && rho2 <= A->radius * A->radius) addShapeContact(id + j,R[j],normal,0.0f,A->radius - sqrtf(rho2),contacts);
		} else {
			float depth = -(dot(n,R[j]) + best.w);
			const vec3 &cap = (best_index == 0) ? A->point0 : A->point1;
			if(depth >= 1e-6f && pointCircleInside(R[j],cap,a,A->radius)) addShapeContact(id + j,R[j],normal,0.0f,depth,contacts);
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
	vec3 m = normalize_guarded(nB - nA);
	vec3 RA[8],RB[8];
	rim_points(A,nB,RA);
	rim_points(B,-nA,RB);
	cylinder_rim_contacts(A,bestA,indexA,RB,0,-nA,contacts);
	cylinder_rim_contacts(B,bestB,indexB,RA,8,nB,contacts);
	static const int edges[3][2][2] = { { { 0, 1 }, { 2, 3 } }, { { 4, 5 }, { 6, 7 } }, { { 2, 6 }, { 3, 7 } } };
	CylinderContacts out = { &contacts, 0, 0, 0, 0 };
	for(int k = 0; k < 2; k++) {
		cylinder_edge_contacts(A,bestA,RB[edges[indexB][k][0]],RB[edges[indexB][k][1]],m,nB,1,k,out);
	}
	
	// nothing from the features of the best planes (crossing or thin
	// cylinders): the deepest sample of either cylinder inside the other
	if(contacts.size() == num) {
		vec3 points[CYLINDER_SAMPLES];
		float best_depth = 1e-6f;
		int best_id = -1;
		vec3 best_point,best_normal;
		for(int side = 0; side < 2; side++) {
			const ShapeCylinder *from = (side == 0) ? B : A;
			const ShapeCylinder *into = (side == 0) ? A : B;
			int count = cylinder_samples(from,points);
			for(int i = 0; i < count; i++) {
				float u = -cylinder_distance(into,points[i]);
				if(u > best_depth) {
					best_depth = u;
					best_id = 240 + side * 8 + (i & 7);
					best_point = points[i];
					best_normal = (side == 0) ? -nA : nB;
				}
			}
		}
		if(best_id != -1) {
			addShapeContact(best_id,best_point,best_normal,0.0f,best_depth,contacts);
			return;
		}
		// a thin cylinder through the other: the deepest point of its axis
		for(int side = 0; side < 2; side++) {
			const ShapeCylinder *from = (side == 0) ? B : A;
			const ShapeCylinder *into = (side == 0) ? A : B;
			const vec3 &p0 = from->point0;
			vec3 d = from->point1 - p0;
			float t0 = 0.0f,t1 = 1.0f;
			for(int i = 0; i < 32; i++) {
				float ta = t0 + (t1 - t0) * 0.381966f;
				float tb = t1 - (t1 - t0) * 0.381966f;
				if(cylinder_distance(into,p0 + d * ta) < cylinder_distance(into,p0 + d * tb)) t1 = tb;
				else t0 = ta;
			}
			vec3 x = p0 + d * ((t0 + t1) * 0.5f);
			float u = cylinder_distance(into,x);
			if(u < -1e-6f) {
				addShapeContact(238 + side,x,(side == 0) ? -nA : nB,0.0f,from->radius - u,contacts);
				return;
			}
		}
	}
}
