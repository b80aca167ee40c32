/* Capsule colliders: spheres of the capsule's radius placed on its segment
 * and handed to the sphere colliders.
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "base/VectorStack.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeSphere.h"
#include "math/Geometry.h"

/*
 */
static inline int same_point(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f);
}

/*
 */
void capsule_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(shape0);
	ShapeSphere *sphere = static_cast<ShapeSphere*>(shape1);
	vec3 q;
	getClosestPointOnLine(sphere->getCenter(),capsule->point0,capsule->point1,q);
	sphereSphereCollider(q,capsule->getVelocity(),capsule->world_radius,sphere->getCenter(),sphere->getVelocity(),sphere->getWorldRadius(),0,contacts,ifps);
}

/* Near-parallel axes get four spheres, one over each end of either
 * segment, so that capsules lying side by side rest on their overlap.
 */
void capsule_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCapsule *a = static_cast<ShapeCapsule*>(shape0);
	ShapeCapsule *b = static_cast<ShapeCapsule*>(shape1);
	const vec3 &va = a->getVelocity();
	const vec3 &vb = b->getVelocity();
	float c = fabsf(dot(a->axis,b->axis));
	if(c <= 0.9999f) {
		vec3 pa,pb;
		getClosestPointsOnLineAndLine(a->point0,a->point1,b->point0,b->point1,pa,pb);
		sphereSphereCollider(pa,va,a->world_radius,pb,vb,b->world_radius,-1,contacts,ifps);
		return;
	}
	vec3 x;
	getClosestPointOnLine(a->point0,b->point0,b->point1,x);
	sphereSphereCollider(a->point0,va,a->world_radius,x,vb,b->world_radius,0,contacts,ifps);
	getClosestPointOnLine(a->point1,b->point0,b->point1,x);
	sphereSphereCollider(a->point1,va,a->world_radius,x,vb,b->world_radius,1,contacts,ifps);
	getClosestPointOnLine(b->point0,a->point0,a->point1,x);
	sphereSphereCollider(x,va,a->world_radius,b->point0,vb,b->world_radius,2,contacts,ifps);
	getClosestPointOnLine(b->point1,a->point0,a->point1,x);
	sphereSphereCollider(x,va,a->world_radius,b->point1,vb,b->world_radius,3,contacts,ifps);
}

/* A swept sphere at the segment's point nearest the part over the
 * triangle, and resting spheres over that part's two ends.
 */
static void capsule_triangle(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(shape);
	const vec3 &p0 = capsule->point0;
	const vec3 &p1 = capsule->point1;
	float radius = capsule->world_radius;
	int n = contacts.size();
	vec3 a,b;
	getClosestLineOnTriangle(p0,p1,vertices,plane,a,b);
	vec3 c,unused;
	getClosestPointsOnLineAndLine(p0,p1,a,b,c,unused);
	sphereTriangleCollider(c,capsule->getVelocity(),radius,vertices,flags,plane,collider_id(key,4,0),first,contacts,ifps);
	vec3 e;
	getClosestPointOnLine(a,p0,p1,e);
	if(same_point(e,c) == 0) sphereTriangleCollider(e,radius,vertices,flags,plane,collider_id(key,4,1),first,contacts);
	vec3 f;
	getClosestPointOnLine(b,p0,p1,f);
	if(same_point(f,c) == 0) sphereTriangleCollider(f,radius,vertices,flags,plane,collider_id(key,4,2),first,contacts);
	
	// a segment through the triangle puts every sphere centre on or behind the
	// plane, where the sphere tests see nothing: the deeper end of the part
	// over the triangle pushes the capsule out along the normal (a capsule
	// wholly behind the plane stays untouched, as a sphere does)
	if(contacts.size() == n) {
		vec3 normal = vec3(plane);
		float de = dot(normal,e) + plane.w;
		float df = dot(normal,f) + plane.w;
		const vec3 &deep = (de < df) ? e : f;
		float d = (de < df) ? de : df;
		if(d < radius && (de >= 0.0f || df >= 0.0f) && Collider::triangleInside(deep - normal * d,vertices,normal)) {
			addTriangleContact(collider_id(key,8,79),deep - normal * radius,normal,0.0f,radius - d,first,contacts);
		}
	}
	
	// the spheres above sit over the part of the segment over the face; a
	// capsule that touches only an edge is nearest it elsewhere on its axis
	if(contacts.size() == n) {
		float best = 1e8f;
		vec3 nearest;
		for(int i = 0; i < 3; i++) {
			vec3 x,y;
			getClosestPointsOnLineAndLine(p0,p1,*vertices[(i + 1) % 3],*vertices[(i + 2) % 3],x,y);
			float dist = length2(x - y);
			if(dist < best) {
				best = dist;
				nearest = x;
			}
		}
		if(best < radius * radius) sphereTriangleCollider(nearest,radius,vertices,flags,plane,collider_id(key,4,3),first,contacts);
	}
}

/* The contacts of one triangle are gathered apart first, so that whether a
 * stage found anything does not depend on what other triangles added; then
 * they join the vector through its duplicate search.
 */
void capsule_triangle_collider_func(Shape *shape,const vec3 **vertices,const char *flags,const vec4 &plane,int key,int first,Vector<Shape::Contact> &contacts,float ifps) {
	VectorStack<Shape::Contact,16> local;
	capsule_triangle(shape,vertices,flags,plane,key,0,local,ifps);
	for(int i = 0; i < local.size(); i++) {
		const Shape::Contact &c = local[i];
		addTriangleContact(c.id,c.point,c.normal,c.time,c.depth,first,contacts);
	}
}
