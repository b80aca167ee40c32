/* ShapeCylinder: mass properties, segment test, buoyancy and persistence.
 */

#include <math.h>

#include "physics/shapes/ShapeCylinder.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Geometry.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
ShapeCylinder::ShapeCylinder() : ShapeCylinder(0.0f,0.0f) {
	
}

/* A free cylinder stands at the identity placement, so that its axis is real
 * before any body or setTransform places it.
 */
ShapeCylinder::ShapeCylinder(float r,float h) : Shape(SHAPE_CYLINDER), radius(0.0f), height(0.0f), half_height(0.0f),
	center(transform.getColumn3(3)), axis(transform.getColumn3(2)),
	plane0(0.0f,0.0f,0.0f,1.0f), plane1(0.0f,0.0f,0.0f,1.0f), world_radius(0.0f), scale_along(1.0f), scale_across(1.0f) {
	setRadius(r);
	setHeight(h);
}

ShapeCylinder::ShapeCylinder(Body *b,float r,float h) : ShapeCylinder(r,h) {
	setBody(b);
}

ShapeCylinder::~ShapeCylinder() {
	
}

/*
 */
void ShapeCylinder::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	update_parameters();
	update_bounds();
}

void ShapeCylinder::setHeight(float h) {
	height = (h > 0.0f) ? h : 0.0f;
	half_height = height * 0.5f;
	update_parameters();
	update_bounds();
}

/*
 */
vec3 ShapeCylinder::getArea() const {
	float side = 2.0f * radius * height;
	return vec3(side,side,3.1415927f * radius * radius);
}

float ShapeCylinder::getVolume() const {
	return radius * radius * height * 3.1415927f;
}

mat3 ShapeCylinder::getInertia() const {
	mat3 ret(0.0f);
	float i = mass * (height * height * 0.083333336f + radius * radius * 0.25f);
	ret.setDiagonal(vec3(i,i,mass * radius * radius * 0.5f));
	return ret;
}

vec3 ShapeCylinder::getCenterOfMass() const {
	return vec3_zero;
}

/* The capsule's linear estimate, with the radius as if the cylinder stood
 * upright. No extent along the normal or no volume: nothing to submerge.
 */
float ShapeCylinder::getBuoyancy(const vec4 &plane,vec3 &ret) const {
	vec3 n = vec3(plane);
	float hn = dot(n,axis);
	float l = world_radius + fabsf(hn) * half_height;
	float m = dot(n,center) + plane.w;
	float full = world_radius * world_radius * (half_height * 2.0f) * 3.1415927f;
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
float ShapeCylinder::intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const {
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
	// I^2 - F (|fp|^2 - r^2) written as F r^2 - |fp x dp|^2: never positive
	// for a zero radius
	float disc = ff * world_radius * world_radius - length2(cross(fp,dp));
	int upper;
	if(disc < 1e-6f) {
		upper = (e < 0.0f);
	} else {
		float t = -(i + sqrtf(disc)) / ff;
		float k = h + e * t;
		if(t >= 0.0f && t <= 1.0f && fabsf(k) < half_height) {
			// the offset from the axis, or against the motion across it where
			// the radius is below the coordinates' precision
			if(unitVector(normal,fp + dp * t) == 0) unitVector(normal,-dp);
			return t;
		}
		upper = (k > 0.0f);
	}
	const vec3 &c = (upper) ? point1 : point0;
	// a segment parallel to the caps never crosses one
	if(e == 0.0f) return -1.0f;
	float t = dot(c - p0,a) / e;
	if(!(t >= 0.0f && t <= 1.0f)) return -1.0f;
	vec3 q = p0 + d * t;
	if(length2(q - c) > world_radius * world_radius) return -1.0f;
	normal = (upper) ? a : -a;
	return t;
}

int ShapeCylinder::getIntersection(const vec3 &p0,const vec3 &p1) const {
	vec3 n;
	return (intersection(p0,p1,n) >= 0.0f);
}

int ShapeCylinder::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	vec3 n;
	float t = intersection(p0,p1,n);
	if(t < 0.0f) return 0;
	ret_point = p0 + (p1 - p0) * t;
	ret_normal = n;
	return 1;
}

/*
 */
void ShapeCylinder::renderVisualizer(const vec4 &color) {
	if(engine.visualizer) engine.visualizer->renderCylinder(transform,radius,height,color);
}

Shape *ShapeCylinder::clone() const {
	return copy(new ShapeCylinder(radius,height));
}

ShapeCylinder *ShapeCylinder::copy(ShapeCylinder *shape) const {
	Shape::copy(shape);
	return shape;
}

/*
 */
int ShapeCylinder::loadWorld(const Xml *xml) {
	const Xml *x = get_child(xml,"radius");
	if(x) setRadius(x->getFloatData());
	x = get_child(xml,"height");
	if(x) setHeight(x->getFloatData());
	return Shape::loadWorld(xml);
}

int ShapeCylinder::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("height")->setFloatData(height);
	return Shape::saveWorld(xml);
}

int ShapeCylinder::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	stream.writeFloat(height);
	return Shape::saveState(stream);
}

int ShapeCylinder::restoreState(const Stream &stream) {
	float r = stream.readFloat();
	float h = stream.readFloat();
	setRadius(r);
	setHeight(h);
	return Shape::restoreState(stream);
}

/*
 */
void ShapeCylinder::update_transform() {
	center = transform.getColumn3(3);
	get_round_scale(axis,scale_along,scale_across);
	update_bounds();
}

void ShapeCylinder::update_bounds() {
	world_radius = radius * scale_across;
	float h = height * scale_along;
	half_height = h * 0.5f;
	vec3 e = axis * half_height;
	point0 = center - e;
	point1 = center + e;
	plane0 = vec4(-axis,dot(axis,point0));
	plane1 = vec4(axis,-dot(axis,point1));
	vec3 s;
	get_scale(s);
	vec3 x = get_axis(0,s.x) * world_radius;
	vec3 y = get_axis(1,s.y) * world_radius;
	vec3 q = vec3(fabsf(e.x) + 1e-6f + fabsf(x.x) + fabsf(y.x),
		fabsf(e.y) + 1e-6f + fabsf(x.y) + fabsf(y.y),
		fabsf(e.z) + 1e-6f + fabsf(x.z) + fabsf(y.z));
	bound_box.set(center - q,center + q);
	bound_sphere.set(center,sqrtf(world_radius * world_radius + h * h));
}
