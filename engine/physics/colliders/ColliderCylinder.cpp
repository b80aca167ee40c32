/* Cylinder colliders against spheres and capsules: one exact test of a
 * sphere against the side, caps and rims, sampled along a moving sphere's
 * path, and spheres placed on a capsule's segment.
 */

#include <math.h>

#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "math/Geometry.h"

/*
 */
static inline int same_point(const vec3 &a,const vec3 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f);
}

/* A centre on the axis has no direction to the side, and one exactly on a
 * rim none from the rim: the first takes the nearer cap, the second the
 * direction from the rim towards the axis, so that no normal is undefined.
 */
void cylinderSphereCollider(const ShapeCylinder *cylinder,const vec3 &center,float radius,int id,Vector<Shape::Contact> &contacts) {
	const vec3 &a = cylinder->axis;
	float r = cylinder->world_radius;
	float h = cylinder->half_height;
	vec3 d = center - cylinder->center;
	float t = dot(d,a);
	if(t < -h - radius || t > h + radius) return;
	vec3 q = d - a * t;
	float rho = length(q);
	if(rho > r + radius) return;
	// the nearer cap's outward normal and the signed distance to its plane
	vec3 cap_normal = (t < 0.0f) ? -a : a;
	float e = (t < 0.0f) ? -t - h : t - h;
	if(rho <= r && t >= -h && t <= h) {
		if(e < rho - r && rho > 1e-6f) {
			addShapeContact(id,center,-q * (1.0f / rho),0.0f,radius + r - rho,contacts);
		} else {
			addShapeContact(id,center,-cap_normal,0.0f,radius - e,contacts);
		}
		return;
	}
	if(rho < r) {
		addShapeContact(id,center - cap_normal * radius,-cap_normal,0.0f,radius - e,contacts);
		return;
	}
	if(rho > r && t > -h && t < h) {
		// a cylinder of radius 0 leaves rho as small as the centre's offset;
		// below 1e-18 its float square is denormal and has lost its digits
		vec3 n;
		if(rho >= 1e-18f) n = q * (1.0f / rho);
		else if(unitVector(n,q) == 0) return;
		addShapeContact(id,center - n * radius,-n,0.0f,radius - (rho - r),contacts);
		return;
	}
	if(rho <= 1e-6f) return;
	const vec3 &k = (t >= 0.0f) ? cylinder->point1 : cylinder->point0;
	vec3 rim = k + q * (r / rho);
	vec3 v = rim - center;
	float l2 = length2(v);
	if(l2 > radius * radius) return;
	if(l2 < 1e-12f) {
		vec3 m = -q * (1.0f / rho);
		addShapeContact(id,center,m,0.0f,radius,contacts);
		return;
	}
	float l = sqrtf(l2);
	vec3 m = v * (1.0f / l);
	addShapeContact(id,center + m * radius,m,0.0f,radius - l,contacts);
}

/* Resting tests along the path, half a radius apart, at most the sampler's
 * cap; the first that touches gives its sample's time.
 */
void cylinderSphereCollider(const ShapeCylinder *cylinder,const vec3 &center,const vec3 &velocity,float radius,int id,Vector<Shape::Contact> &contacts,float ifps) {
	int samples = Collider::getSweptSamples(velocity,radius,ifps);
	float interval = ifps / samples;
	float time = 0.0f;
	for(int i = 0; i < samples; i++) {
		int n = contacts.size();
		cylinderSphereCollider(cylinder,center + velocity * time,radius,0,contacts);
		if(contacts.size() > n) {
			for(int j = n; j < contacts.size(); j++) contacts[j].time = time;
			return;
		}
		time += interval;
	}
}

void cylinder_sphere_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCylinder *cylinder = static_cast<ShapeCylinder*>(shape0);
	ShapeSphere *sphere = static_cast<ShapeSphere*>(shape1);
	cylinderSphereCollider(cylinder,sphere->getCenter(),sphere->getVelocity(),sphere->getWorldRadius(),0,contacts,ifps);
}

static void cylinder_capsule_spheres(ShapeCylinder *cylinder,ShapeCapsule *capsule,Vector<Shape::Contact> &contacts,float ifps);

// signed distance of a point to the cylinder, negative inside: convex along any line
static float cylinder_distance(const ShapeCylinder *cylinder,const vec3 &p) {
	vec3 d = p - cylinder->center;
	float t = dot(d,cylinder->axis);
	float dx = length(d - cylinder->axis * t) - cylinder->world_radius;
	float dz = fabsf(t) - cylinder->half_height;
	float ox = (dx > 0.0f) ? dx : 0.0f;
	float oz = (dz > 0.0f) ? dz : 0.0f;
	float inside = (dx > dz) ? dx : dz;
	return sqrtf(ox * ox + oz * oz) + ((inside < 0.0f) ? inside : 0.0f);
}

/* Beyond the side: spheres at the segment's points nearest the axis and the
 * two rims. Beyond a cap: spheres over the part of the segment above the disc.
 */
void cylinder_capsule_collider_func(Shape *shape0,Shape *shape1,Vector<Shape::Contact> &contacts,float ifps) {
	ShapeCylinder *cylinder = static_cast<ShapeCylinder*>(shape0);
	ShapeCapsule *capsule = static_cast<ShapeCapsule*>(shape1);
	const vec3 &p0 = capsule->point0;
	const vec3 &p1 = capsule->point1;
	float radius = capsule->world_radius;
	int num = contacts.size();
	cylinder_capsule_spheres(cylinder,capsule,contacts,ifps);
	
	// the spheres above follow the capsule's centre; a capsule that crosses a
	// small or flat cylinder can touch it only elsewhere: the deepest point of
	// its axis, by the cylinder's distance along it
	if(contacts.size() == num) {
		vec3 d = p1 - p0;
		float t0 = 0.0f,t1 = 1.0f;
		for(int i = 0; i < 32; i++) {
			float ta = t0 + (t1 - t0) * 0.381966f;
			float tb = t1 - (t1 - t0) * 0.381966f;
			if(cylinder_distance(cylinder,p0 + d * ta) < cylinder_distance(cylinder,p0 + d * tb)) t1 = tb;
			else t0 = ta;
		}
		cylinderSphereCollider(cylinder,p0 + d * ((t0 + t1) * 0.5f),radius,38,contacts);
	}
}

static void cylinder_capsule_spheres(ShapeCylinder *cylinder,ShapeCapsule *capsule,Vector<Shape::Contact> &contacts,float ifps) {
	const vec3 &a = cylinder->axis;
	const vec3 &p0 = capsule->point0;
	const vec3 &p1 = capsule->point1;
	float radius = capsule->world_radius;
	vec3 d = capsule->center - cylinder->center;
	float t = dot(d,a);
	vec3 q = d - a * t;
	int j = (t < 0.0f) ? 0 : 1;
	float e = (t < 0.0f) ? -t - cylinder->half_height : t - cylinder->half_height;
	int has_cap = 1;
	if(!(e > -1e8f)) {
		e = -1e8f;
		has_cap = 0;
	}
	if(length(q) - cylinder->world_radius > e) {
		vec3 x,y;
		getClosestPointsOnLineAndLine(p0,p1,cylinder->point0,cylinder->point1,x,y);
		cylinderSphereCollider(cylinder,x,capsule->getVelocity(),radius,0,contacts,ifps);
		// no root leaves the first end
		vec3 line = p0,circle;
		getClosestPointsOnLineAndCircle(p0,p1,cylinder->point0,a,cylinder->world_radius,line,circle);
		cylinderSphereCollider(cylinder,line,radius,36,contacts);
		line = p0;
		getClosestPointsOnLineAndCircle(p0,p1,cylinder->point1,a,cylinder->world_radius,line,circle);
		cylinderSphereCollider(cylinder,line,radius,37,contacts);
		return;
	}
	if(has_cap == 0) return;
	const vec3 &cap = (j == 0) ? cylinder->point0 : cylinder->point1;
	const vec4 &plane = (j == 0) ? cylinder->plane0 : cylinder->plane1;
	vec3 A,B;
	getClosestLineOnCircle(p0,p1,cap,plane,cylinder->world_radius,A,B);
	vec3 c,unused;
	getClosestPointsOnLineAndLine(p0,p1,A,B,c,unused);
	cylinderSphereCollider(cylinder,c,capsule->getVelocity(),radius,0,contacts,ifps);
	vec3 E;
	getClosestPointOnLine(A,p0,p1,E);
	if(same_point(E,c) == 0) cylinderSphereCollider(cylinder,E,radius,16 * j + 1,contacts);
	vec3 F;
	getClosestPointOnLine(B,p0,p1,F);
	if(same_point(F,c) == 0) cylinderSphereCollider(cylinder,F,radius,16 * j + 2,contacts);
}
