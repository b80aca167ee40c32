/* ShapeBox: corners and planes, segment test, exact buoyancy, persistence.
 */

#include <math.h>

#include "physics/shapes/ShapeBox.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
const int ShapeBox::faces[6][4] = {
	{ 1, 3, 7, 5 },
	{ 2, 0, 4, 6 },
	{ 3, 2, 6, 7 },
	{ 0, 1, 5, 4 },
	{ 4, 5, 7, 6 },
	{ 0, 2, 3, 1 },
};

/* A free box stands at the identity placement, so that its axes, corners and
 * planes are real before any body or setTransform places it.
 */
static void box_init(ShapeBox *box) {
	const mat4 &t = box->getTransform();
	box->scale = vec3(1.0f);
	box->center = t.getColumn3(3);
	box->axis_x = t.getColumn3(0);
	box->axis_y = t.getColumn3(1);
	box->axis_z = t.getColumn3(2);
	box->half_diagonal = 0.0f;
	for(int i = 0; i < 6; i++) {
		box->planes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
	}
}

ShapeBox::ShapeBox() : Shape(SHAPE_BOX) {
	box_init(this);
	setSize(vec3_zero);
}

ShapeBox::ShapeBox(const vec3 &s) : Shape(SHAPE_BOX) {
	box_init(this);
	setSize(s);
}

ShapeBox::ShapeBox(Body *b,const vec3 &s) : Shape(SHAPE_BOX) {
	box_init(this);
	setSize(s);
	setBody(b);
}

ShapeBox::~ShapeBox() {
	
}

/*
 */
void ShapeBox::setSize(const vec3 &s) {
	size = vec3((s.x > 0.0f) ? s.x : 0.0f,(s.y > 0.0f) ? s.y : 0.0f,(s.z > 0.0f) ? s.z : 0.0f);
	update_size();
	update_parameters();
	update_bounds();
}

/*
 */
vec3 ShapeBox::getArea() const {
	return vec3(size.y * size.z,size.x * size.z,size.x * size.y);
}

float ShapeBox::getVolume() const {
	return size.x * size.y * size.z;
}

mat3 ShapeBox::getInertia() const {
	mat3 ret(0.0f);
	vec3 s2 = size * size;
	ret.setDiagonal(vec3(mass * (s2.y + s2.z),mass * (s2.x + s2.z),mass * (s2.x + s2.y)) * 0.083333336f);
	return ret;
}

vec3 ShapeBox::getCenterOfMass() const {
	return vec3_zero;
}

/* Each face triangle clipped against the liquid, summed as tetrahedra
 * towards the centre projected onto the surface: exact.
 */
float ShapeBox::getBuoyancy(const vec4 &plane,vec3 &ret) const {
	vec3 n = vec3(plane);
	float v[8];
	for(int i = 0; i < 8; i++) {
		v[i] = dot(n,corners[i]) + plane.w;
	}
	vec3 apex = center - n * (dot(n,center) + plane.w);
	ret = vec3_zero;
	float total = 0.0f;
	for(int i = 0; i < 6; i++) {
		const int *f = faces[i];
		total += get_buoyancy(v[f[0]],v[f[1]],v[f[2]],corners[f[0]],corners[f[1]],corners[f[2]],apex,ret);
		total += get_buoyancy(v[f[2]],v[f[3]],v[f[0]],corners[f[2]],corners[f[3]],corners[f[0]],apex,ret);
	}
	// nothing submerged leaves the zero centre rather than 0 / 0
	if(total != 0.0f) ret = ret * (1.0f / total);
	return total;
}

/* The slab test of the box's frame. The entry point must lie between the
 * segment's ends: a segment that stops short of the box or starts inside it
 * misses, as it does for every other kind.
 */
float ShapeBox::intersection(const vec3 &p0,const vec3 &p1,vec3 &normal) const {
	vec3 s = p0 - center;
	vec3 d = p1 - p0;
	const vec3 *axes[3] = { &axis_x, &axis_y, &axis_z };
	float sv[3],dv[3];
	for(int i = 0; i < 3; i++) {
		sv[i] = dot(*axes[i],s);
		dv[i] = dot(*axes[i],d);
		if(fabsf(sv[i]) > half_size.v[i] && sv[i] * dv[i] > 0.0f) return -1.0f;
	}
	for(int i = 0; i < 3; i++) {
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;
		float t = (fabsf(sv[i]) - half_size.v[i]) / fabsf(dv[i]);
		if(fabsf(sv[j] + t * dv[j]) < half_size.v[j] && fabsf(sv[k] + t * dv[k]) < half_size.v[k]) {
			if(!(t >= 0.0f && t <= 1.0f)) return -1.0f;
			normal = (sv[i] > 0.0f) ? *axes[i] : -*axes[i];
			return t;
		}
	}
	return -1.0f;
}

int ShapeBox::getIntersection(const vec3 &p0,const vec3 &p1) const {
	vec3 n;
	return (intersection(p0,p1,n) >= 0.0f);
}

int ShapeBox::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	vec3 n;
	float t = intersection(p0,p1,n);
	if(t < 0.0f) return 0;
	ret_point = p0 + (p1 - p0) * t;
	ret_normal = n;
	return 1;
}

/*
 */
void ShapeBox::renderVisualizer(const vec4 &color) {
	if(engine.visualizer) engine.visualizer->renderBox(transform,size,color);
}

Shape *ShapeBox::clone() const {
	return copy(new ShapeBox(size));
}

ShapeBox *ShapeBox::copy(ShapeBox *shape) const {
	Shape::copy(shape);
	return shape;
}

/*
 */
int ShapeBox::loadWorld(const Xml *xml) {
	const Xml *x = get_child(xml,"size");
	vec3 s = size;
	if(x) x->getFloatArrayData(s.v,3);
	setSize(s);
	return Shape::loadWorld(xml);
}

int ShapeBox::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(size.v,3);
	return Shape::saveWorld(xml);
}

int ShapeBox::saveState(const Stream &stream) const {
	stream.writeFloatArray(size.v,3);
	return Shape::saveState(stream);
}

int ShapeBox::restoreState(const Stream &stream) {
	vec3 s = size;
	stream.readFloatArray(s.v,3);
	setSize(s);
	return Shape::restoreState(stream);
}

/* The placement's scale stretches the box along its unit axes; a sheared
 * one would make it a parallelepiped, which it can't be.
 */
void ShapeBox::update_transform() {
	center = transform.getColumn3(3);
	if(get_scale(scale) == 0) warn_scale("its axes are not square to each other (a sheared scale)");
	axis_x = get_axis(0,scale.x);
	axis_y = get_axis(1,scale.y);
	axis_z = get_axis(2,scale.z);
	update_bounds();
}

void ShapeBox::update_size() {
	world_size = size * scale;
	half_size = world_size * 0.5f;
	half_diagonal = length(half_size);
}

void ShapeBox::update_bounds() {
	update_size();
	float hx = half_size.x;
	float hy = half_size.y;
	float hz = half_size.z;
	float cx = dot(axis_x,center);
	float cy = dot(axis_y,center);
	float cz = dot(axis_z,center);
	planes[0] = vec4(axis_x,-cx - hx);
	planes[1] = vec4(-axis_x,cx - hx);
	planes[2] = vec4(axis_y,-cy - hy);
	planes[3] = vec4(-axis_y,cy - hy);
	planes[4] = vec4(axis_z,-cz - hz);
	planes[5] = vec4(-axis_z,cz - hz);
	vec3 x = axis_x * hx;
	vec3 y = axis_y * hy;
	vec3 z = axis_z * hz;
	for(int k = 0; k < 8; k++) {
		corners[k] = center + ((k & 1) ? x : -x) + ((k & 2) ? y : -y) + ((k & 4) ? z : -z);
	}
	vec3 q = vec3(fabsf(x.x) + fabsf(y.x) + 1e-6f + fabsf(z.x),
		fabsf(x.y) + fabsf(y.y) + 1e-6f + fabsf(z.y),
		fabsf(x.z) + fabsf(y.z) + 1e-6f + fabsf(z.z));
	bound_box.set(center - q,center + q);
	bound_sphere.set(center,half_diagonal);
}
