/* Convex colliders: against a sphere (resting and sampled), a capsule, a box,
 * another convex shape and one triangle. The box and convex pairs share one
 * method: face axes of both shapes, edge pairs of the two best faces, then a
 * face stage. A convex shape without faces or vertices (left empty by bad
 * input, or never built) gives no contacts.
 *
 * Sections:
 *   Sphere and capsule
 *   Box and convex
 *   Triangle
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeSphere.h"
#include "base/VectorStack.h"
#include "math/Geometry.h"
#include "math/Math.h"

/*
 */
static inline float plane_value(const vec4 &plane,const vec3 &p) {
	return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

static inline int same_point(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f);
}

static inline vec3 normalize_safe(const vec3 &v) {
	float l2 = length2(v);
	return (l2 < 1e-8f) ? v * 1e8f : v * (1.0f / sqrtf(l2));
}

/* The crossing contacts' normal: between B's face normal and the reverse of
 * A's. Faces that face the same way within rounding leave no direction: 0.
 */
static inline int normal_between(const vec3 &nB,const vec3 &nA,vec3 &ret) {
	vec3 v = nB - nA;
	if(!(length2(v) >= 1e-12f)) return 0;
	return unitVectorFloat(ret,v);
}

static inline int convex_empty(const ShapeConvex *convex) {
	return (convex->getNumFaces() == 0 || convex->getNumVertex() == 0 || convex->getWorldVertex() == nullptr);
}

/******************************************************************************\
*
* Sphere and capsule
*
\******************************************************************************/

// the largest face plane value: convex along any line, exact inside
static float convex_distance(const ShapeConvex *convex,const vec3 &p) {
	float ret = -1e8f;
	for(int i = 0; i < convex->getNumFaces(); i++) {
		float u = plane_value(convex->getWorldPlane(i),p);
		if(u > ret) ret = u;
	}
	return ret;
}

/*
 */
void convexSphereCollider(const ShapeConvex *convex,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts) {
	if(convex_empty(convex)) return;
	int num_faces = convex->getNumFaces();
	const vec3 *vertex = convex->getWorldVertex();
	int outside = 0;
	int candidate = -1;
	float candidate_u = -1e8f;
	int deepest = -1;
	float deepest_u = -1e8f;
	for(int f = 0; f < num_faces; f++) {
		const vec4 &plane = convex->getWorldPlane(f);
		float u = plane_value(plane,center);
		if(u > radius) return;
		if(u >= 0.0f) {
			outside = 1;
			const ShapeConvex::Face &face = convex->getFace(f);
			if(u >= candidate_u && Collider::pointPolygonInside(center,vertex,face.vertex,face.num_vertex,vec3(plane))) {
				candidate_u = u;
				candidate = f;
			}
		}
		if(u > deepest_u) {
			deepest_u = u;
			deepest = f;
		}
	}
	if(outside == 0) {
		vec3 n = vec3(convex->getWorldPlane(deepest));
		addShapeContact(collider_id(id,8,deepest & 255),center,-n,0.0f,radius - deepest_u,contacts);
		return;
	}
	if(candidate != -1) {
		vec3 n = vec3(convex->getWorldPlane(candidate));
		addShapeContact(collider_id(id,8,candidate & 255),center - n * radius,-n,0.0f,radius - candidate_u,contacts);
		return;
	}
	float best = 1e8f;
	int best_face = -1;
	vec3 best_point;
	for(int f = 0; f < num_faces; f++) {
		if(plane_value(convex->getWorldPlane(f),center) < 0.0f) continue;
		const ShapeConvex::Face &face = convex->getFace(f);
		for(int k = 0; k < face.num_vertex; k++) {
			vec3 q;
			getClosestPointOnLine(center,vertex[face.vertex[k]],vertex[face.vertex[(k + 1 == face.num_vertex) ? 0 : k + 1]],q);
			float s = length2(q - center);
			if(s <= best && s >= 1e-6f && s <= radius * radius) {
				best = s;
				best_face = f;
				best_point = q;
			}
		}
	}
	if(best_face == -1) return;
	float dist = sqrtf(best);
	vec3 dir = (best_point - center) * (1.0f / dist);
	addShapeContact(collider_id(id,8,best_face & 255),center + dir * radius,dir,0.0f,radius - dist,contacts);
}

/* Resting tests along the path with the bounded sampler; the first that
 * touches gives its sample's time.
 */
void convexSphereCollider(const ShapeConvex *convex,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps) {
	int samples = Collider::getSweptSamples(velocity,radius,ifps);
	float interval = ifps / samples;
	float time = 0.0f;
	for(int i = 0; i < samples; i++) {
		int n = contacts.size();
		convexSphereCollider(convex,center + velocity * time,radius,0,contacts);
		if(contacts.size() > n) {
			for(int j = n; j < contacts.size(); j++) contacts[j].time = time;
			return;
		}
		time += interval;
	}
}

void convex_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeConvex *convex = static_cast<ShapeConvex*>(shape0);
	ShapeSphere *sphere = static_cast<ShapeSphere*>(shape1);
	convexSphereCollider(convex,sphere->getCenter(),sphere->getVelocity(),sphere->getWorldRadius(),0,contacts,ifps);
}

/* Spheres on the capsule's axis over the face nearest its centre.
 */
void convex_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeConvex *convex = static_cast<ShapeConvex*>(shape0);
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(shape1);
	if(convex_empty(convex)) return;
	const vec3 &p0 = capsule->point0;
	const vec3 &p1 = capsule->point1;
	float radius = capsule->world_radius;
	int num = contacts.size();
	int f = -1;
	float best = -1e8f;
	for(int i = 0; i < convex->getNumFaces(); i++) {
		float u = plane_value(convex->getWorldPlane(i),capsule->center);
		if(u > best) {
			best = u;
			f = i;
		}
	}
	if(f == -1) return;
	const ShapeConvex::Face &face = convex->getFace(f);
	vec3 q0,q1;
	getClosestLineOnPolygon(p0,p1,convex->getWorldVertex(),face.vertex,face.num_vertex,convex->getWorldPlane(f),q0,q1);
	vec3 a,unused;
	getClosestPointsOnLineAndLine(p0,p1,q0,q1,a,unused);
	convexSphereCollider(convex,a,capsule->getVelocity(),radius,0,contacts,ifps);
	vec3 a1;
	getClosestPointOnLine(q0,p0,p1,a1);
	if(same_point(a1,a) == 0) convexSphereCollider(convex,a1,radius,16 * f + 1,contacts);
	vec3 a2;
	getClosestPointOnLine(q1,p0,p1,a2);
	if(same_point(a2,a) == 0) convexSphereCollider(convex,a2,radius,16 * f + 2,contacts);
	
	// the face picked by the centre can miss a long capsule crossing a thin
	// hull: then the deepest point of the axis by the largest plane value
	if(contacts.size() == num) {
		vec3 d = p1 - p0;
		float t0 = 0.0f,t1 = 1.0f;
		for(int i = 0; i < 32; i++) {
			float ta = t0 + (t1 - t0) * 0.381966f;
			float tb = t1 - (t1 - t0) * 0.381966f;
			if(convex_distance(convex,p0 + d * ta) < convex_distance(convex,p0 + d * tb)) t1 = tb;
			else t0 = ta;
		}
		convexSphereCollider(convex,p0 + d * ((t0 + t1) * 0.5f),radius,16 * f + 3,contacts);
		// outside the hull the plane values only bound the distance: spheres a
		// quarter radius apart along the axis, up to 256, until one touches
		int samples = (radius > 0.0f) ? (int)fminf(4.0f * length(d) / radius,255.0f) + 1 : 1;
		for(int i = 0; i <= samples && contacts.size() == num; i++) {
			convexSphereCollider(convex,p0 + d * ((float)i / samples),radius,16 * f + 3,contacts);
		}
	}
}

/******************************************************************************\
*
* Box and convex
*
\******************************************************************************/

/* The second shape of the family seen as vertices, faces and face loops.
 */
struct ConvexSolid {
	const ShapeBox *box;
	const ShapeConvex *convex;
	int getNumVertex() const { return (box) ? 8 : convex->getNumVertex(); }
	const vec3 &getVertex(int i) const { return (box) ? box->corners[i] : convex->getWorldVertex()[i]; }
	int getNumFaces() const { return (box) ? 6 : convex->getNumFaces(); }
	const vec4 &getPlane(int j) const { return (box) ? box->planes[j] : convex->getWorldPlane(j); }
	int getFaceCount(int j) const { return (box) ? 4 : convex->getFace(j).num_vertex; }
	int getFaceVertex(int j,int k) const { return (box) ? box_face_corners[j][k] : convex->getFace(j).vertex[k]; }
};

/* A point of one shape taken as a contact must lie inside the other: over
 * the face's polygon alone it may be beyond the far side of a hull that an
 * unchecked edge axis separates.
 */
static int convex_inside(const ShapeConvex *convex,const vec3 &p) {
	for(int i = 0; i < convex->getNumFaces(); i++) {
		if(plane_value(convex->getWorldPlane(i),p) > 1e-6f) return 0;
	}
	return 1;
}

/* Every pair of edges as a separating axis: the face axes are checked by the
 * caller. Only the fallback below asks, when nothing else was found.
 */
static int convex_solid_separated(const ShapeConvex *A,const ConvexSolid &B) {
	static const int box_edges[12][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 0, 2 }, { 1, 3 }, { 4, 6 }, { 5, 7 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
	const vec3 *va = A->getWorldVertex();
	int NA = A->getNumVertex();
	int NB = B.getNumVertex();
	int EB = (B.box) ? 12 : B.convex->getNumEdges();
	for(int i = 0; i < A->getNumEdges(); i++) {
		const ShapeConvex::Edge &ea = A->getEdge(i);
		vec3 da = va[ea.v1] - va[ea.v0];
		for(int j = 0; j < EB; j++) {
			int b0 = (B.box) ? box_edges[j][0] : B.convex->getEdge(j).v0;
			int b1 = (B.box) ? box_edges[j][1] : B.convex->getEdge(j).v1;
			vec3 axis = cross(da,B.getVertex(b1) - B.getVertex(b0));
			if(length2(axis) < 1e-12f) continue;
			float a_min = 1e30f,a_max = -1e30f,b_min = 1e30f,b_max = -1e30f;
			for(int m = 0; m < NA; m++) {
				float u = dot(axis,va[m]);
				if(u < a_min) a_min = u;
				if(u > a_max) a_max = u;
			}
			for(int m = 0; m < NB; m++) {
				float u = dot(axis,B.getVertex(m));
				if(u < b_min) b_min = u;
				if(u > b_max) b_max = u;
			}
			if(a_max < b_min || b_max < a_min) return 1;
		}
	}
	return 0;
}

static void convex_solid_collider(const ShapeConvex *A,const ConvexSolid &B,Vector<Shape::Contact> &contacts) {
	if(convex_empty(A)) return;
	if(B.convex && convex_empty(B.convex)) return;
	int num = contacts.size();
	int FA = A->getNumFaces();
	int NA = A->getNumVertex();
	const vec3 *va = A->getWorldVertex();
	int NB = B.getNumVertex();
	
	// faces of A
	int fA = -1;
	float sA = -1e8f;
	for(int i = 0; i < FA; i++) {
		const vec4 &plane = A->getWorldPlane(i);
		float s;
		if(B.box) {
			float u = plane_value(plane,B.box->center);
			if(u > B.box->half_diagonal) return;
			vec3 n = vec3(plane);
			s = u - (B.box->half_size.x * fabsf(dot(n,B.box->axis_x)) + B.box->half_size.y * fabsf(dot(n,B.box->axis_y)) + B.box->half_size.z * fabsf(dot(n,B.box->axis_z)));
		} else {
			s = 1e8f;
			for(int k = 0; k < NB; k++) {
				float u = plane_value(plane,B.getVertex(k));
				if(u < s) s = u;
			}
		}
		if(s > 0.0f) return;
		if(s > sA) {
			sA = s;
			fA = i;
		}
	}
	
	// faces of B
	int fB = -1;
	float sB = -1e8f;
	for(int j = 0; j < B.getNumFaces(); j++) {
		const vec4 &plane = B.getPlane(j);
		float s = 1e8f;
		for(int k = 0; k < NA; k++) {
			float u = plane_value(plane,va[k]);
			if(u < s) s = u;
		}
		if(s > 0.0f) return;
		if(s > sB) {
			sB = s;
			fB = j;
		}
	}
	if(fA == -1 || fB == -1) return;
	float best = (sA > sB) ? sA : sB;
	
	// edge pairs of the two best faces
	const ShapeConvex::Face &faceA = A->getFace(fA);
	int countB = B.getFaceCount(fB);
	int edge_code = -1;
	vec3 edge_point,edge_normal;
	for(int k = 0; k < faceA.num_vertex; k++) {
		const vec3 &a0 = va[faceA.vertex[k]];
		const vec3 &a1 = va[faceA.vertex[(k + 1 == faceA.num_vertex) ? 0 : k + 1]];
		vec3 ea = a1 - a0;
		for(int q = 0; q < countB; q++) {
			const vec3 &b0 = B.getVertex(B.getFaceVertex(fB,q));
			const vec3 &b1 = B.getVertex(B.getFaceVertex(fB,(q + 1 == countB) ? 0 : q + 1));
			vec3 nx = cross(ea,b1 - b0);
			if(length2(nx) < 1e-6f) continue;
			float oa = dot(nx,a0);
			float ob = dot(nx,b0);
			int a_pos = 0,a_neg = 0,b_pos = 0,b_neg = 0;
			float a_min = 1e8f,a_max = -1e8f,b_min = 1e8f,b_max = -1e8f;
			for(int m = 0; m < NA; m++) {
				float g = dot(nx,va[m]) - oa;
				if(g > 1e-6f) a_pos = 1;
				if(g < -1e-6f) a_neg = 1;
				if(g < a_min) a_min = g;
				if(g > a_max) a_max = g;
			}
			if(a_pos && a_neg) continue;
			for(int m = 0; m < NB; m++) {
				const vec3 &w = B.getVertex(m);
				float g = dot(nx,w) - ob;
				if(g > 1e-6f) b_pos = 1;
				if(g < -1e-6f) b_neg = 1;
				float ga = dot(nx,w) - oa;
				if(ga < b_min) b_min = ga;
				if(ga > b_max) b_max = ga;
			}
			if(b_pos && b_neg) continue;
			if((a_pos && b_pos) || (a_neg && b_neg)) continue;
			if(b_max < a_min || a_max < b_min) return;
			vec3 pa,pb;
			getClosestPointsOnLineAndLine(a0,a1,b0,b1,pa,pb);
			float sep = -length(pa - pb);
			if(sep > best) {
				best = sep;
				edge_point = pa;
				edge_normal = (a_pos) ? nx : -nx;
				edge_code = k + 16 * q;
			}
		}
	}
	if(edge_code != -1 && best < 0.0f) {
		// the edge pairs come from the two best faces only and the distance of
		// two edges reads as a depth: crossing edges put A's point inside B,
		// edges of hulls that another axis separates do not
		int inside = 1;
		for(int j = 0; j < B.getNumFaces() && inside; j++) {
			if(plane_value(B.getPlane(j),edge_point) > 1e-5f) inside = 0;
		}
		if(inside) addShapeContact(-1 - (fB * FA + fA + edge_code),edge_point,normalize_safe(edge_normal),0.0f,-best,contacts);
	}
	
	// the face stage
	const vec4 &planeA = A->getWorldPlane(fA);
	const vec4 &planeB = B.getPlane(fB);
	vec3 nA = vec3(planeA);
	vec3 nB = vec3(planeB);
	vec3 navg;
	int has_navg = normal_between(nB,nA,navg);
	if(B.box) {
		for(int k = 0; k < 4; k++) {
			int corner = box_face_corners[fB][k];
			const vec3 &w = B.box->corners[corner];
			float d = -plane_value(planeA,w);
			if(d >= 1e-6f && Collider::pointPolygonInside(w,va,faceA.vertex,faceA.num_vertex,nA) && convex_inside(A,w)) addShapeContact(corner,w,-nA,0.0f,d,contacts);
		}
	} else {
		for(int m = 0; m < NB; m++) {
			const vec3 &w = B.getVertex(m);
			float d = -plane_value(planeA,w);
			if(d >= 1e-6f && Collider::pointPolygonInside(w,va,faceA.vertex,faceA.num_vertex,nA) && convex_inside(A,w)) addShapeContact(m,w,-nA,0.0f,d,contacts);
		}
	}
	for(int m = 0; m < NA; m++) {
		const vec3 &v = va[m];
		float d = -plane_value(planeB,v);
		if(!(d >= 1e-6f)) continue;
		if(B.box) {
			int inside = 1;
			for(int axis = 0; axis < 3 && inside; axis++) {
				float u = plane_value(B.box->planes[2 * axis],v);
				if(!(u <= 0.0f && u >= -B.box->world_size.v[axis])) inside = 0;
			}
			if(inside) addShapeContact(8 + m,v,nB,0.0f,d,contacts);
		} else {
			const ShapeConvex::Face &face = B.convex->getFace(fB);
			if(Collider::pointPolygonInside(v,B.convex->getWorldVertex(),face.vertex,face.num_vertex,nB) && convex_inside(B.convex,v)) addShapeContact(NB + m,v,nB,0.0f,d,contacts);
		}
	}
	for(int q = 0; q < countB && has_navg; q++) {
		const vec3 &start = B.getVertex(B.getFaceVertex(fB,q));
		const vec3 &end = B.getVertex(B.getFaceVertex(fB,(q + 1 == countB) ? 0 : q + 1));
		vec3 e = end - start;
		for(int j = 0; j < FA; j++) {
			if(j == fA) continue;
			const vec4 &plane = A->getWorldPlane(j);
			float den = dot(vec3(plane),e);
			if(fabsf(den) < 1e-6f) continue;
			float u = -plane_value(plane,start) / den;
			if(!(u >= 0.0f && u <= 1.0f)) continue;
			vec3 x = start + e * u;
			float d = -plane_value(planeA,x);
			if(!(d >= 1e-6f)) continue;
			const ShapeConvex::Face &face = A->getFace(j);
			if(Collider::pointPolygonInside(x,va,face.vertex,face.num_vertex,vec3(plane)) == 0) continue;
			addShapeContact(128 + q * FA + j,x - nB * (0.5f * d),navg,0.0f,d,contacts);
		}
	}
	
	// no axis separated them, yet no point lies over the other's face (a thin
	// hull through a larger one): the deepest vertex along the axis of least
	// penetration
	if(contacts.size() == num && convex_solid_separated(A,B) == 0) {
		if(sA >= sB) {
			int deepest = -1;
			float value = 1e8f;
			for(int m = 0; m < NB; m++) {
				float u = plane_value(planeA,B.getVertex(m));
				if(u < value) {
					value = u;
					deepest = m;
				}
			}
			if(deepest != -1 && -value >= 1e-6f) addShapeContact(256 + deepest,B.getVertex(deepest),-nA,0.0f,-value,contacts);
		} else {
			int deepest = -1;
			float value = 1e8f;
			for(int m = 0; m < NA; m++) {
				float u = plane_value(planeB,va[m]);
				if(u < value) {
					value = u;
					deepest = m;
				}
			}
			if(deepest != -1 && -value >= 1e-6f) addShapeContact(512 + deepest,va[deepest],nB,0.0f,-value,contacts);
		}
	}
}

void convex_box_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ConvexSolid solid = { static_cast<ShapeBox*>(shape1), nullptr };
	convex_solid_collider(static_cast<ShapeConvex*>(shape0),solid,contacts);
}

void convex_convex_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ConvexSolid solid = { nullptr, static_cast<ShapeConvex*>(shape1) };
	convex_solid_collider(static_cast<ShapeConvex*>(shape0),solid,contacts);
}

/******************************************************************************\
*
* Triangle
*
\******************************************************************************/

/* Every edge of the hull against every edge of the triangle, and the
 * triangle's normal, as separating axes.
 */
static int convex_triangle_separated(const ShapeConvex *C,const vec3 **vertices,const vec3 &n) {
	const vec3 *vc = C->getWorldVertex();
	int N = C->getNumVertex();
	for(int i = -1; i < C->getNumEdges(); i++) {
		for(int j = 0; j < 3; j++) {
			vec3 axis = n;
			if(i >= 0) {
				const ShapeConvex::Edge &e = C->getEdge(i);
				axis = cross(vc[e.v1] - vc[e.v0],*vertices[(j + 1) % 3] - *vertices[j]);
				if(length2(axis) < 1e-12f) continue;
			} else if(j > 0) {
				break;
			}
			float c_min = 1e30f,c_max = -1e30f,t_min = 1e30f,t_max = -1e30f;
			for(int m = 0; m < N; m++) {
				float u = dot(axis,vc[m]);
				if(u < c_min) c_min = u;
				if(u > c_max) c_max = u;
			}
			for(int m = 0; m < 3; m++) {
				float u = dot(axis,*vertices[m]);
				if(u < t_min) t_min = u;
				if(u > t_max) t_max = u;
			}
			if(c_max < t_min || t_max < c_min) return 1;
		}
	}
	return 0;
}

/* The family's method with a triangle for the second shape; a separating
 * edge pair ends the test whatever its flag, and only flagged edges give
 * contacts.
 */
static void convex_triangle(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeConvex *C = static_cast<ShapeConvex*>(shape);
	if(convex_empty(C)) return;
	int F = C->getNumFaces();
	int N = C->getNumVertex();
	const vec3 *vc = C->getWorldVertex();
	vec3 n = vec3(plane);
	float best = -1e8f;
	int code = -1;
	for(int i = 0; i < F; i++) {
		const vec4 &p = C->getWorldPlane(i);
		float s = 1e8f;
		for(int j = 0; j < 3; j++) {
			float u = plane_value(p,*vertices[j]);
			if(u < s) s = u;
		}
		if(s > 0.0f) return;
		if(s > best) {
			best = s;
			code = i;
		}
	}
	float c_min = 1e8f,c_max = -1e8f;
	for(int m = 0; m < N; m++) {
		float u = dot(n,vc[m]) + plane.w;
		if(u < c_min) c_min = u;
		if(u > c_max) c_max = u;
	}
	if(!(c_min <= 0.0f && c_max >= 0.0f)) return;
	if(code == -1) return;
	vec3 edge_point,edge_normal;
	const ShapeConvex::Face &best_face = C->getFace(code);
	for(int e = 0; e < best_face.num_edges; e++) {
		const ShapeConvex::Edge &edge = C->getEdge(best_face.edges[e]);
		const vec3 &c0 = vc[edge.v0];
		const vec3 &c1 = vc[edge.v1];
		vec3 ec = c1 - c0;
		for(int j = 0; j < 3; j++) {
			const vec3 &t0 = *vertices[(j + 1) % 3];
			const vec3 &t1 = *vertices[(j + 2) % 3];
			vec3 nx = cross(ec,t1 - t0);
			if(length2(nx) < 1e-6f) continue;
			float oc = dot(nx,c0);
			float ot = dot(nx,t0);
			int c_pos = 0,c_neg = 0,t_pos = 0,t_neg = 0;
			float gc_min = 1e8f,gc_max = -1e8f,gt_min = 1e8f,gt_max = -1e8f;
			for(int m = 0; m < N; m++) {
				float g = dot(nx,vc[m]) - oc;
				if(g > 1e-6f) c_pos = 1;
				if(g < -1e-6f) c_neg = 1;
				if(g < gc_min) gc_min = g;
				if(g > gc_max) gc_max = g;
			}
			if(c_pos && c_neg) continue;
			for(int m = 0; m < 3; m++) {
				float g = dot(nx,*vertices[m]) - ot;
				if(g > 1e-6f) t_pos = 1;
				if(g < -1e-6f) t_neg = 1;
				float gcm = dot(nx,*vertices[m]) - oc;
				if(gcm < gt_min) gt_min = gcm;
				if(gcm > gt_max) gt_max = gcm;
			}
			if(t_pos && t_neg) continue;
			if((c_pos && t_pos) || (c_neg && t_neg)) continue;
			if(gt_max < gc_min || gc_max < gt_min) return;
			if(flags[j] == 0) continue;
			vec3 pc,pt;
			getClosestPointsOnLineAndLine(c0,c1,t0,t1,pc,pt);
			float sep = -length(pc - pt);
			if(sep > best) {
				best = sep;
				edge_point = pc;
				edge_normal = (c_pos) ? nx : -nx;
				code = F + e + 16 * j;
			}
		}
	}
	if(c_min > best) {
		best = c_min;
		code = F + 128;
	}
	int c8 = collider_id(key,8,code & 255);
	if(code < F) {
		const ShapeConvex::Face &face = C->getFace(code);
		const vec4 &p = C->getWorldPlane(code);
		vec3 nf = vec3(p);
		for(int j = 0; j < 3 && dot(nf,n) <= 0.0f; j++) {
			if(plane_value(p,*vertices[j]) <= 0.0f && Collider::pointPolygonInside(*vertices[j],vc,face.vertex,face.num_vertex,nf)) {
				addTriangleContact(collider_id(c8,4,j),*vertices[j],-nf,0.0f,-best,first,contacts);
			}
		}
		for(int m = 0; m < face.num_vertex && dot(nf,n) <= 0.0f; m++) {
			const vec3 &v = vc[face.vertex[m]];
			float delta = dot(n,v) + plane.w;
			if(delta <= 0.0f && Collider::triangleInside(v,vertices,n)) {
				addTriangleContact(collider_id(c8,4,(3 + m) & 15),v,n,0.0f,-delta,first,contacts);
			}
		}
	} else if(code == F + 128) {
		for(int m = 0; m < N; m++) {
			const vec3 &v = vc[m];
			float delta = dot(n,v) + plane.w;
			if(delta <= 0.0f && Collider::triangleInside(v,vertices,n)) {
				addTriangleContact(collider_id(c8,4,m & 15),v,n,0.0f,-delta,first,contacts);
			}
		}
	} else if(convex_triangle_separated(C,vertices,n) == 0) {
		// the edge pairs come from the best face only: another edge may separate
		addTriangleContact(c8,edge_point,normalize_safe(edge_normal),0.0f,-best,first,contacts);
	}
	
	// the triangle meets the hull (some of it is left after clipping by every
	// face plane), yet no vertex lies over the other: the hull's deepest
	// vertex below the triangle's plane pushes it out along the normal
	if(contacts.size() == 0 && c_min < -1e-6f && convex_triangle_separated(C,vertices,n) == 0) {
		vec3 points[64] = { *vertices[0], *vertices[1], *vertices[2] };
		int count = 3;
		for(int i = 0; i < F && count; i++) {
			const vec4 &p = C->getWorldPlane(i);
			vec3 out[64];
			int num = 0;
			for(int k = 0; k < count && num < 62; k++) {
				const vec3 &a = points[k];
				const vec3 &b = points[(k + 1) % count];
				float da = plane_value(p,a);
				float db = plane_value(p,b);
				if(da <= 0.0f) out[num++] = a;
				if((da <= 0.0f) != (db <= 0.0f)) out[num++] = a + (b - a) * (da / (da - db));
			}
			for(int k = 0; k < num; k++) points[k] = out[k];
			count = num;
		}
		if(count) {
			int deepest = 0;
			for(int m = 1; m < N; m++) {
				if(dot(n,vc[m]) < dot(n,vc[deepest])) deepest = m;
			}
			addTriangleContact(collider_id(key,8,255),vc[deepest],n,0.0f,-c_min,first,contacts);
		}
	}
}

void convex_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	VectorStack<Shape::Contact,16> local;
	convex_triangle(shape,vertices,flags,plane,key,0,local,ifps);
	for(int i = 0; i < local.size(); i++) {
		const Shape::Contact &c = local[i];
		addTriangleContact(c.id,c.point,c.normal,c.time,c.depth,first,contacts);
	}
}
