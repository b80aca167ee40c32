/* Sphere colliders: sphere against sphere and against one triangle, resting
 * (overlap now) and swept (first touch within the step).
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeSphere.h"
#include "math/Geometry.h"

/*
 */
void sphereSphereCollider(const vec3 &center0,float radius0,const vec3 &center1,float radius1,int id,Vector<Shape::Contact> &contacts) {
	vec3 d = center0 - center1;
	float l2 = length2(d);
	if(l2 < 1e-6f) {
		addShapeContact(id,center0,vec3(0.0f,0.0f,1.0f),0.0f,radius0,contacts);
		return;
	}
	float sum = radius0 + radius1;
	if(l2 < sum * sum) {
		float l = sqrtf(l2);
		addShapeContact(id,center1 + d * 0.5f,d * (1.0f / l),0.0f,sum - l,contacts);
	}
}

// Adds at most one contact: an overlap at the start of the step is reported at time 0, and only
// separated spheres reach the sweep.
void sphereSphereCollider(const vec3 &center0,const vec3 &velocity0,float radius0,const vec3 &center1,const vec3 &velocity1,float radius1,int id,Vector<Shape::Contact> &contacts,float ifps) {
	vec3 d = center0 - center1;
	float l2 = length2(d);
	// Centres closer than 1e-3 give no usable direction, so +z stands in, and the division by l
	// below never meets a length near zero.
	if(l2 < 1e-6f) {
		addShapeContact(id,center0,vec3(0.0f,0.0f,1.0f),0.0f,(radius0 < radius1) ? radius0 : radius1,contacts);
		return;
	}
	float sum = radius0 + radius1;
	if(l2 < sum * sum) {
		float l = sqrtf(l2);
		addShapeContact(id,center1 + d * 0.5f,d * (1.0f / l),0.0f,sum - l,contacts);
		return;
	}
	// In the frame of sphere 1 the pair becomes a point moving along w against a still sphere of
	// radius sum.
	vec3 w = velocity0 - velocity1;
	float w2 = length2(w);
	if(w2 < 1e-6f) return;
	float b = dot(d,w);
	if(b >= 0.0f) return;
	// With d = (5,0,0), w = (-2,0,0) and sum = 3, b is -10 and D is 100 + 4 * (9 - 25) = 36, so t
	// = -(-10 + 6) / 4 = 1, when the centres are 3 apart. A negative D is a miss; a bare graze is
	// dropped too.
	float D = b * b + w2 * (sum * sum - l2);
	if(D < 1e-6f) return;
	float t = -(b + sqrtf(D)) / w2;
	// Written as a negation so that a NaN time is rejected as well.
	if(!(t < ifps)) return;
	vec3 c0 = center0 + velocity0 * t;
	vec3 c1 = center1 + velocity1 * t;
	vec3 e = c0 - c1;
	vec3 normal;
	// a swept contact's normal spans the radii at the touch: tiny spheres
	// need the exact unit length
	if(unitVectorFloat(normal,e) == 0) return;
	addShapeContact(id,c1 + e * 0.5f,normal,t,0.0f,contacts);
}

/* The face when the projected centre lies on it, else the nearest flagged
 * edge within the radius; 0 when nothing is taken.
 */
static int sphere_triangle_feature(const vec3 &center,float radius,float dist,const vec3 **vertices,const char *flags,const vec4 &plane,vec3 &normal,float &distance) {
	vec3 n = vec3(plane);
	vec3 q = center - n * dist;
	if(Collider::triangleInside(q,vertices,n)) {
		normal = n;
		distance = dist;
		return 1;
	}
	float best = 1e8f;
	vec3 e_best;
	int found = 0;
	int on_edge = 0;
	for(int i = 0; i < 3; i++) {
		// Flag i governs the edge opposite vertex i: flag 0 is for the edge from vertex 1 to
		// vertex 2.
		if(flags[i] == 0) continue;
		vec3 x;
		getClosestPointOnLine(center,*vertices[(i + 1) % 3],*vertices[(i + 2) % 3],x);
		vec3 e = center - x;
		float s = length2(e);
		if(s < 1e-6f) on_edge = 1;
		if(s <= best && s >= 1e-6f && s <= radius * radius) {
			best = s;
			e_best = e;
			// Callers tell the results apart: 1 means the face's normal was used, 2 an edge
			// direction.
			found = 2;
		}
	}
	// a centre within 1e-3 of an edge has no direction from it: the face's
	// normal pushes it out, rather than a farther edge or nothing
	if(on_edge) {
		normal = n;
		distance = dist;
		return 1;
	}
	if(found) {
		distance = sqrtf(best);
		normal = e_best * (1.0f / distance);
	}
	return found;
}

void sphereTriangleCollider(const vec3 &center,float radius,const vec3 **vertices,const char *flags,const vec4 &plane,int triangle,int first,Vector<Shape::Contact> &contacts) {
	float dist = dot(vec3(plane),center) + plane.w;
	// One-sided: a centre behind the plane gives no contact, nor does an overlap shallower than
	// 1e-6.
	if(!(dist >= 0.0f && dist <= radius - 1e-6f)) return;
	vec3 normal;
	float distance;
	if(sphere_triangle_feature(center,radius,dist,vertices,flags,plane,normal,distance) == 0) return;
	addTriangleContact(collider_id(triangle,4,15),center - normal * radius,normal,0.0f,radius - distance,first,contacts);
}

// Tries the overlap at the start first, then the touch with the face, then the flagged edges.
void sphereTriangleCollider(const vec3 &center,const vec3 &velocity,float radius,const vec3 **vertices,const char *flags,const vec4 &plane,int triangle,int first,Vector<Shape::Contact> &contacts,float ifps) {
	vec3 n = vec3(plane);
	int id = collider_id(triangle,4,15);
	float dist = dot(n,center) + plane.w;
	if(!(dist >= 0.0f)) return;
	float limit = radius - 1e-6f;
	if(dist < limit) {
		vec3 normal;
		float distance;
		int feature = sphere_triangle_feature(center,radius,dist,vertices,flags,plane,normal,distance);
		if(feature == 0) return;
		addTriangleContact(id,center - normal * radius,normal,0.0f,radius - distance,first,contacts);
		// A face contact settles the step. An edge contact goes on to the sweep, which may add a
		// second contact under the same id.
		if(feature == 1) return;
		dist = distance;
	}
	float vn = dot(n,velocity);
	// Past this point vn is negative, so the division by it below is sound; a sphere sliding along
	// the plane or leaving it stops here.
	if(vn > -1e-6f) return;
	if(dist + vn * ifps > limit) return;
	// A sphere of radius 1 starting 3 above the plane with vn = -4 touches at (1 - 3) / -4 = 0.5.
	float t = (radius - dist) / vn;
	vec3 c = center + velocity * t;
	if(Collider::triangleInside(c,vertices,n)) {
		addTriangleContact(id,c - n * radius,n,t,0.0f,first,contacts);
		return;
	}
	// The centre's whole path over the step is measured against each flagged edge, and x keeps the
	// edge point the path passes closest to, if within the radius.
	vec3 end = center + velocity * ifps;
	float best = 1e8f;
	vec3 x;
	int found = 0;
	for(int i = 0; i < 3; i++) {
		if(flags[i] == 0) continue;
		vec3 a,b;
		getClosestPointsOnLineAndLine(center,end,*vertices[(i + 1) % 3],*vertices[(i + 2) % 3],a,b);
		float s = length2(a - b);
		if(s <= best && s <= radius * radius) {
			best = s;
			x = b;
			found = 1;
		}
	}
	if(found == 0) return;
	// From here the edge is reduced to the point x, and the time comes from the same quadratic as
	// for two spheres, with x at rest.
	vec3 r = center - x;
	float vv = length2(velocity);
	if(vv < 1e-6f) return;
	float b = dot(velocity,r);
	if(b >= 0.0f) return;
	float D = b * b + vv * (radius * radius - length2(r));
	if(D < 1e-6f) return;
	t = -(b + sqrtf(D)) / vv;
	if(!(t < ifps)) return;
	c = center + velocity * t;
	vec3 normal;
	if(unitVectorFloat(normal,c - x) == 0) return;
	addTriangleContact(id,c - normal * radius,normal,t,0.0f,first,contacts);
}

/*
 */
void sphere_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeSphere *s0 = static_cast<ShapeSphere*>(shape0);
	ShapeSphere *s1 = static_cast<ShapeSphere*>(shape1);
	// A pair of spheres yields at most one contact, so the constant id 0 is enough.
	sphereSphereCollider(s0->getCenter(),s0->getVelocity(),s0->getWorldRadius(),s1->getCenter(),s1->getVelocity(),s1->getWorldRadius(),0,contacts,ifps);
}

void sphere_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeSphere *sphere = static_cast<ShapeSphere*>(shape);
	sphereTriangleCollider(sphere->getCenter(),sphere->getVelocity(),sphere->getWorldRadius(),vertices,flags,plane,key,first,contacts,ifps);
}
