/* ShapeSphere: mass properties, segment test, buoyancy and persistence.
 */

#include <math.h>

#include "physics/shapes/ShapeSphere.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Geometry.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
ShapeSphere::ShapeSphere() : Shape(SHAPE_SPHERE), radius(0.0f), world_radius(0.0f), scale(1.0f) {
	setRadius(0.0f);
}

ShapeSphere::ShapeSphere(float r) : Shape(SHAPE_SPHERE), radius(0.0f), world_radius(0.0f), scale(1.0f) {
	setRadius(r);
}

ShapeSphere::ShapeSphere(Body *b,float r) : Shape(SHAPE_SPHERE), radius(0.0f), world_radius(0.0f), scale(1.0f) {
	setRadius(r);
	setBody(b);
}

ShapeSphere::~ShapeSphere() {
	
}

/*
 */
void ShapeSphere::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	update_parameters();
	update_bounds();
}

void ShapeSphere::setCenter(const vec3 &c) {
	Shape::setTransform(c);
}

/*
 */
vec3 ShapeSphere::getArea() const {
	float a = 3.1415927f * radius * radius;
	return vec3(a,a,a);
}

float ShapeSphere::getVolume() const {
	return 4.1887903f * radius * radius * radius;
}

mat3 ShapeSphere::getInertia() const {
	mat3 ret(0.0f);
	float i = 0.4f * mass * radius * radius;
	ret.setDiagonal(vec3(i,i,i));
	return ret;
}

vec3 ShapeSphere::getCenterOfMass() const {
	return vec3_zero;
}

/* A zero radius has no cap to speak of: nothing is submerged and the
 * centre stays as given.
 */
float ShapeSphere::getBuoyancy(const vec4 &plane,vec3 &ret) const {
	vec3 n = vec3(plane);
	float e = dot(n,center) + plane.w;
	if(e < -world_radius || world_radius <= 0.0f) return 0.0f;
	if(e > world_radius) e = world_radius;
	float r = world_radius;
	float volume = 3.1415927f * (r * r * (r + e) - (e * e * e + r * r * r) * (1.0f / 3.0f));
	float rp = r + e;
	float rm = r - e;
	float s = 0.75f * rp * rp * rm * rm / (4.0f * r * r * r - (2.0f * r + e) * rm * rm);
	ret = center + n * s;
	return volume;
}

/*
 */
float ShapeSphere::intersection(const vec3 &p0,const vec3 &p1) const {
	vec3 d = p1 - p0;
	float a = length2(d);
	if(a < 1e-6f) return -1.0f;
	vec3 f = p0 - center;
	float l = dot(d,f);
	// L^2 + (r^2 - |f|^2) A as A r^2 - |f x d|^2: no cancellation, and never
	// positive for a zero world_radius
	float n = a * world_radius * world_radius - length2(cross(f,d));
	if(n < 1e-6f) return -1.0f;
	float t = -(l + sqrtf(n)) / a;
	if(t < 0.0f || t > 1.0f) return -1.0f;
	return t;
}

int ShapeSphere::getIntersection(const vec3 &p0,const vec3 &p1) const {
	return (intersection(p0,p1) >= 0.0f);
}

/* The normal is the hit's offset from the centre, taken before the point is
 * formed, at unit length; where the radius is below the coordinates'
 * precision it points against the segment's motion.
 */
int ShapeSphere::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	float t = intersection(p0,p1);
	if(t < 0.0f) return 0;
	vec3 d = p1 - p0;
	ret_point = p0 + d * t;
	if(unitVector(ret_normal,(p0 - center) + d * t) == 0) unitVector(ret_normal,-d);
	return 1;
}

/*
 */
void ShapeSphere::renderVisualizer(const vec4 &color) {
	if(engine.visualizer) engine.visualizer->renderSphere(transform,radius,color);
}

Shape *ShapeSphere::clone() const {
	return copy(new ShapeSphere(radius));
}

ShapeSphere *ShapeSphere::copy(ShapeSphere *shape) const {
	Shape::copy(shape);
	return shape;
}

/*
 */
int ShapeSphere::loadWorld(const Xml *xml) {
	const Xml *x = get_child(xml,"radius");
	if(x) setRadius(x->getFloatData());
	return Shape::loadWorld(xml);
}

int ShapeSphere::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	return Shape::saveWorld(xml);
}

int ShapeSphere::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	return Shape::saveState(stream);
}

int ShapeSphere::restoreState(const Stream &stream) {
	setRadius(stream.readFloat());
	return Shape::restoreState(stream);
}

/*
 */
void ShapeSphere::update_velocity(float ifps) {
	widen_bounds(ifps);
}

/* A sphere has no turn but takes a uniform scale, which stays in the
 * placement, so that the sphere keeps it when it is moved into an object's
 * space and back; under an uneven scale it takes the largest.
 */
void ShapeSphere::update_transform() {
	vec3 s;
	int square = get_scale(s);
	float k = (s.x > s.y) ? s.x : s.y;
	if(s.z > k) k = s.z;
	if(square == 0 || fabsf(s.x - k) > 1e-4f * k || fabsf(s.y - k) > 1e-4f * k || fabsf(s.z - k) > 1e-4f * k) {
		warn_scale("a sphere takes only a uniform scale; its radius is scaled by the largest");
	}
	scale = k;
	center = transform.getColumn3(3);
	transform.setIdentity();
	if(k != 1.0f) {
		transform.setColumn3(0,vec3(k,0.0f,0.0f));
		transform.setColumn3(1,vec3(0.0f,k,0.0f));
		transform.setColumn3(2,vec3(0.0f,0.0f,k));
	}
	transform.setColumn3(3,center);
	identity = (k == 1.0f);
	update_bounds();
}

void ShapeSphere::update_bounds() {
	world_radius = radius * scale;
	vec3 r = vec3(world_radius + 1e-6f);
	bound_box.set(center - r,center + r);
	bound_sphere.set(center,world_radius);
}
