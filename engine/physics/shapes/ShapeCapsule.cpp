/* ShapeCapsule: mass properties, segment test, buoyancy and persistence.
 */

#include <math.h>

#include "physics/shapes/ShapeCapsule.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Geometry.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
ShapeCapsule::ShapeCapsule() : ShapeCapsule(0.0f,0.0f) {
	
}

/* A free capsule stands at the identity placement, so that its axis is real
 * before any body or setTransform places it.
 */
ShapeCapsule::ShapeCapsule(float r,float h) : Shape(SHAPE_CAPSULE), radius(0.0f), height(0.0f), half_height(0.0f),
	center(transform.getColumn3(3)), axis(transform.getColumn3(2)), world_radius(0.0f), scale_along(1.0f), scale_across(1.0f) {
	setRadius(r);
	setHeight(h);
}

ShapeCapsule::ShapeCapsule(Body *b,float r,float h) : ShapeCapsule(r,h) {
	setBody(b);
}

ShapeCapsule::~ShapeCapsule() {
	
}

/*
 */
void ShapeCapsule::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	update_parameters();
	update_bounds();
}

void ShapeCapsule::setHeight(float h) {
	height = (h > 0.0f) ? h : 0.0f;
	half_height = height * 0.5f;
	update_parameters();
	update_bounds();
}

/*
 */
vec3 ShapeCapsule::getArea() const {
	float side = 2.0f * radius * height + 3.1415927f * radius * radius;
	return vec3(side,side,3.1415927f * radius * radius);
}

float ShapeCapsule::getVolume() const {
	return radius * radius * 3.1415927f * (radius * 1.3333334f + height);
}

/* The mass is split between the caps and the cylinder by volume; a capsule
 * with no volume has no inertia.
 */
mat3 ShapeCapsule::getInertia() const {
	mat3 ret(0.0f);
	float r = radius;
	float h = height;
	float vs = 4.1887903f * r * r * r;
	float vc = 3.1415927f * r * r * h;
	if(vs + vc <= 0.0f) return ret;
	float ms = mass * vs / (vs + vc);
	float mc = mass * vc / (vs + vc);
	float i = ms * (h * h * 0.25f + 0.4f * r * r + r * h * 0.375f) + mc * (h * h * 0.083333336f + r * r * 0.25f);
	float iz = ms * 0.4f * r * r + mc * r * r * 0.5f;
	ret.setDiagonal(vec3(i,i,iz));
	return ret;
}

vec3 ShapeCapsule::getCenterOfMass() const {
	return vec3_zero;
}

/* A linear estimate along the plane normal. A capsule with no extent along
 * the normal, or no volume, has nothing to submerge.
 */
float ShapeCapsule::getBuoyancy(const vec4 &plane,vec3 &ret) const {
	vec3 n = vec3(plane);
	float hn = dot(n,axis);
	float l = world_radius + fabsf(hn) * half_height;
	float m = dot(n,center) + plane.w;
	float full = world_radius * world_radius * 3.1415927f * (world_radius * 1.3333334f + half_height * 2.0f);
	if(m < -l || !(l > 0.0f) || !(full > 0.0f)) return 0.0f;
	if(m > l) m = l;
	float volume = full * (l + m) / (2.0f * l);
	float o = (m - l) * 0.5f;
	if(hn >= 0.0f) o = -o;
	ret = center + axis * o;
	return volume;
}

/*
 */
float ShapeCapsule::cap_intersection(const vec3 &p0,const vec3 &d,const vec3 &c) const {
	float cc = length2(d);
	if(cc < 1e-6f) return -1.0f;
	vec3 g = p0 - c;
	float b = dot(g,d);
	// B^2 + C (r^2 - |g|^2) as C r^2 - |g x d|^2: no cancellation, and never
	// positive for a zero radius
	float dd = cc * world_radius * world_radius - length2(cross(g,d));
	if(dd < 1e-6f) return -1.0f;
	float t = -(b + sqrtf(dd)) / cc;
	if(t < 0.0f || t > 1.0f) return -1.0f;
	return t;
}

/* The normal is the offset of the hit from the axis or the cap centre, taken
 * before the point is formed, at unit length; where the radius is below the
 * coordinates' precision it points against the segment's motion.
 */
float ShapeCapsule::intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const {
	vec3 d = p1 - p0;
	vec3 f = p0 - center;
	const vec3 &a = axis;
	float e = dot(a,d);
	float h = dot(f,a);
	// the parts across the axis are taken apart before any squaring: |d|^2 - E^2
	// and |f|^2 - H^2 cancel to noise for a segment along the axis
	vec3 dp = d - a * e;
	vec3 fp = f - a * h;
	float ff = length2(dp);
	float i = dot(fp,dp);
	float disc = ff * world_radius * world_radius - length2(cross(fp,dp));
	vec3 cap;
	if(disc < 1e-6f) {
		cap = (e < 0.0f) ? point1 : point0;
	} else {
		float t = -(i + sqrtf(disc)) / ff;
		float k = h + e * t;
		if(t >= 0.0f && t <= 1.0f && fabsf(k) < half_height) {
			if(unitVector(normal,fp + dp * t) == 0) unitVector(normal,-dp);
			return t;
		}
		cap = (k <= 0.0f) ? point0 : point1;
	}
	float t = cap_intersection(p0,d,cap);
	if(t < 0.0f) return t;
	if(unitVector(normal,(p0 - cap) + d * t) == 0) unitVector(normal,-d);
	return t;
}

int ShapeCapsule::getIntersection(const vec3 &p0,const vec3 &p1) const {
	vec3 n;
	return (intersection(p0,p1,n) >= 0.0f);
}

int ShapeCapsule::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	vec3 n;
	float t = intersection(p0,p1,n);
	if(t < 0.0f) return 0;
	ret_point = p0 + (p1 - p0) * t;
	ret_normal = n;
	return 1;
}

/*
 */
void ShapeCapsule::renderVisualizer(const vec4 &color) {
	if(engine.visualizer) engine.visualizer->renderCapsule(transform,radius,height,color);
}

Shape *ShapeCapsule::clone() const {
	return copy(new ShapeCapsule(radius,height));
}

ShapeCapsule *ShapeCapsule::copy(ShapeCapsule *shape) const {
	Shape::copy(shape);
	return shape;
}

/*
 */
int ShapeCapsule::loadWorld(const Xml *xml) {
	const Xml *x = get_child(xml,"radius");
	if(x) setRadius(x->getFloatData());
	x = get_child(xml,"height");
	if(x) setHeight(x->getFloatData());
	return Shape::loadWorld(xml);
}

int ShapeCapsule::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("height")->setFloatData(height);
	return Shape::saveWorld(xml);
}

int ShapeCapsule::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	stream.writeFloat(height);
	return Shape::saveState(stream);
}

int ShapeCapsule::restoreState(const Stream &stream) {
	float r = stream.readFloat();
	float h = stream.readFloat();
	setRadius(r);
	setHeight(h);
	return Shape::restoreState(stream);
}

/*
 */
void ShapeCapsule::update_velocity(float ifps) {
	widen_bounds(ifps);
}

void ShapeCapsule::update_transform() {
	center = transform.getColumn3(3);
	get_round_scale(axis,scale_along,scale_across);
	update_bounds();
}

void ShapeCapsule::update_bounds() {
	world_radius = radius * scale_across;
	half_height = height * 0.5f * scale_along;
	vec3 e = axis * half_height;
	point0 = center - e;
	point1 = center + e;
	float r = world_radius + 1e-6f;
	vec3 q = vec3(r + fabsf(e.x),r + fabsf(e.y),r + fabsf(e.z));
	bound_box.set(center - q,center + q);
	bound_sphere.set(center,world_radius + half_height);
}
