// Segment tests of the round shapes against exact double-precision geometry
// where single precision is weakest: segments along a cylinder's or capsule's
// axis at sizes from 1 to 1000, and shapes of zero or tiny radius.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::D3;

namespace {

// a placement whose local z is the given axis
mat4 shapeSegmentScalePose(const vec3 &a, const vec3 &center) {
	vec3 x = normalize(cross((fabsf(a.x) < 0.6f) ? vec3(1, 0, 0) : vec3(0, 1, 0), a));
	vec3 y = cross(a, x);
	mat4 m(1.0f);
	m.setColumn3(0, x);
	m.setColumn3(1, y);
	m.setColumn3(2, a);
	m.setColumn3(3, center);
	return m;
}

// the entry of a segment into a solid, exact for the float inputs
struct ShapeSegmentScaleHit {
	bool hit = false;
	double t = 0.0;
	D3 point, normal;
};

// the part of [0, 1] where |f + d t|^2 <= r^2
bool shapeSegmentScaleBall(const D3 &f, const D3 &d, double r, double &t0, double &t1) {
	double a = d.dot(d), b = f.dot(d), c = f.dot(f) - r * r;
	if(a == 0.0) {
		t0 = 0.0;
		t1 = 1.0;
		return c <= 0.0;
	}
	double disc = b * b - a * c;
	if(disc < 0.0) return false;
	double s = std::sqrt(disc);
	t0 = (-b - s) / a;
	t1 = (-b + s) / a;
	return true;
}

// the solid cylinder or capsule of the shape's axis, half height and radius
ShapeSegmentScaleHit shapeSegmentScaleExact(bool capsule, const D3 &center, const D3 &axis_in, double half_height, double radius, const D3 &p0, const D3 &p1) {
	D3 a = axis_in * (1.0 / axis_in.length());
	D3 d = p1 - p0, f = p0 - center;
	double e = a.dot(d), h = a.dot(f);
	D3 dp = d - a * e, fp = f - a * h;
	ShapeSegmentScaleHit best;
	best.t = 2.0;
	auto take = [&](double t0, double t1, int part) {
		double lo = std::max(t0, 0.0), hi = std::min(t1, 1.0);
		if(lo > hi || lo >= best.t) return;
		best.hit = true;
		best.t = lo;
		D3 p = p0 + d * lo;
		D3 q = p - center;
		double k = q.dot(a);
		if(part == 0) {
			D3 n = q - a * k;
			best.normal = n * (1.0 / n.length());
		} else if(part == 1) {
			best.normal = a * ((k > 0.0) ? 1.0 : -1.0);
		} else {
			D3 n = q - a * ((part == 2) ? half_height : -half_height);
			best.normal = n * (1.0 / n.length());
		}
		best.point = p;
	};
	// the side band: the infinite cylinder cut to the height
	double s0, s1;
	if(shapeSegmentScaleBall(fp, dp, radius, s0, s1)) {
		double z0 = -1e300, z1 = 1e300;
		if(e != 0.0) {
			z0 = (-half_height - h) / e;
			z1 = (half_height - h) / e;
			if(z0 > z1) std::swap(z0, z1);
		} else if(std::fabs(h) > half_height) {
			z0 = 1.0;
			z1 = 0.0;
		}
		double lo = std::max(s0, z0), hi = std::min(s1, z1);
		if(lo <= hi) take(lo, hi, (lo == s0 || capsule) ? 0 : 1);
	}
	if(capsule) {
		for(int end = 0; end < 2; end++) {
			double t0, t1;
			D3 c = center + a * (end ? -half_height : half_height);
			if(shapeSegmentScaleBall(p0 - c, d, radius, t0, t1)) take(t0, t1, end ? 3 : 2);
		}
	}
	return best;
}

// signed distance to the solid, negative inside
double shapeSegmentScaleDistance(bool capsule, const D3 &center, const D3 &axis_in, double half_height, double radius, const D3 &p) {
	D3 a = axis_in * (1.0 / axis_in.length());
	D3 q = p - center;
	double z = q.dot(a);
	double rho = (q - a * z).length();
	if(capsule) {
		double k = std::clamp(z, -half_height, half_height);
		return (q - a * k).length() - radius;
	}
	double dx = rho - radius, dz = std::fabs(z) - half_height;
	double outside = std::sqrt(std::max(dx, 0.0) * std::max(dx, 0.0) + std::max(dz, 0.0) * std::max(dz, 0.0));
	return std::min(std::max(dx, dz), 0.0) + outside;
}

struct ShapeSegmentScaleCase {
	bool capsule;
	vec3 center, axis;
	float radius, height;
	vec3 p0, p1;
};

// 1 and a description when the engine's answer differs from the exact one
int shapeSegmentScaleCheck(const ShapeSegmentScaleCase &c, std::string &what) {
	ShapeCylinder cylinder(c.radius, c.height);
	ShapeCapsule capsule(c.radius, c.height);
	Shape &shape = c.capsule ? (Shape&)capsule : (Shape&)cylinder;
	shape.setTransform(shapeSegmentScalePose(c.axis, c.center));
	vec3 axis = shape.getTransform().getColumn3(2);
	ShapeSegmentScaleHit exact = shapeSegmentScaleExact(c.capsule, D3(c.center), D3(axis), c.height * 0.5, c.radius, D3(c.p0), D3(c.p1));
	vec3 point, normal;
	int hit = shape.getIntersection(c.p0, c.p1, point, normal);
	std::ostringstream s;
	s.precision(9);
	s << (c.capsule ? "capsule" : "cylinder") << " r " << c.radius << " h " << c.height << " p0 (" << c.p0.x << ", " << c.p0.y << ", " << c.p0.z
		<< ") p1 (" << c.p1.x << ", " << c.p1.y << ", " << c.p1.z << "): ";
	if(hit != (int)exact.hit || shape.getIntersection(c.p0, c.p1) != hit) {
		s << "hit " << hit << ", exact " << exact.hit;
		what = s.str();
		return 1;
	}
	if(hit == 0) return 0;
	double scale = std::max({ fabsf(c.p0.x), fabsf(c.p0.y), fabsf(c.p0.z), fabsf(c.p1.x), fabsf(c.p1.y), fabsf(c.p1.z) }) + c.radius + c.height;
	double error = (D3(point) - exact.point).length();
	D3 n(normal);
	if(!(error <= 1e-5 * scale) || !(std::fabs(n.length() - 1.0) < 1e-5) || !(n.dot(exact.normal) > 0.999)) {
		s << "point (" << point.x << ", " << point.y << ", " << point.z << ") normal (" << normal.x << ", " << normal.y << ", " << normal.z
			<< "), exact (" << exact.point.x << ", " << exact.point.y << ", " << exact.point.z << ") normal ("
			<< exact.normal.x << ", " << exact.normal.y << ", " << exact.normal.z << ")";
		what = s.str();
		return 1;
	}
	return 0;
}

}

TEST(ShapeSegmentScale, CylinderAlongItsAxisFromAbove) {
	// the segment runs down the axis: it enters through the top cap
	ShapeSegmentScaleCase c = { false, vec3(240.795883f, -82.9376144f, 12.9913931f), vec3(-0.20140551f, -0.685473204f, 0.699687243f), 18.5345f, 37.0689f,
		vec3(219.084045f, -159.560837f, 90.6128311f), vec3(263.87915f, -7.10194683f, -65.0068817f) };
	std::string what;
	EXPECT_EQ(shapeSegmentScaleCheck(c, what), 0) << what;
	ShapeCylinder cylinder(c.radius, c.height);
	cylinder.setTransform(shapeSegmentScalePose(c.axis, c.center));
	vec3 point, normal;
	ASSERT_TRUE(cylinder.getIntersection(c.p0, c.p1, point, normal));
	EXPECT_NEAR(point.x, 237.748f, 2e-3f);
	EXPECT_NEAR(point.y, -96.0361f, 2e-3f);
	EXPECT_NEAR(point.z, 25.7712f, 2e-3f);
	EXPECT_GT(dot(normal, cylinder.getTransform().getColumn3(2)), 0.9999f);
	// the capsule of the same size enters through its upper half-sphere
	c.capsule = true;
	EXPECT_EQ(shapeSegmentScaleCheck(c, what), 0) << what;
}

// segments parallel to the axis, inside the radius or beside it, from beyond
// either end; they stop short, inside or beyond the far end
TEST(ShapeSegmentScale, AlongTheAxisAtEverySize) {
	std::mt19937 rng(20106);
	std::uniform_real_distribution<float> u(0.0f, 1.0f);
	for(int kind = 0; kind < 2; kind++) {
		int wrong = 0, hits = 0, total = 0;
		std::string first;
		for(int i = 0; i < 2000; i++) {
			float size = powf(10.0f, 3.0f * u(rng));
			ShapeSegmentScaleCase c;
			c.capsule = (kind == 1);
			c.radius = size * (0.2f + 0.8f * u(rng));
			c.height = size * (0.5f + 1.5f * u(rng));
			c.axis = physics_test::randomUnit(rng);
			c.center = physics_test::randomUnit(rng) * (10.0f * size * u(rng));
			mat4 pose = shapeSegmentScalePose(c.axis, c.center);
			vec3 a = pose.getColumn3(2);
			float angle = 6.2831853f * u(rng);
			vec3 side = pose.getColumn3(0) * cosf(angle) + pose.getColumn3(1) * sinf(angle);
			float offset = c.radius * ((u(rng) < 0.8f) ? 0.9f * u(rng) : 1.1f + u(rng));
			float end = c.height * 0.5f + (c.capsule ? c.radius : 0.0f);
			float sign = (u(rng) < 0.5f) ? 1.0f : -1.0f;
			float z0 = sign * (end + size * (0.05f + 2.0f * u(rng)));
			float z1 = sign * (end + size * 0.5f) - sign * (2.0f * end + size * 2.5f) * u(rng);
			c.p0 = c.center + a * z0 + side * offset;
			c.p1 = c.center + a * z1 + side * offset;
			// some lean off the axis by a hair
			if(u(rng) < 0.3f) c.p1 += physics_test::randomUnit(rng) * (size * 1e-3f * u(rng));
			// a segment that stops within a hair of the surface may go either way
			if(std::fabs(shapeSegmentScaleDistance(c.capsule, D3(c.center), D3(a), c.height * 0.5, c.radius, D3(c.p1))) < 1e-4 * size) continue;
			total++;
			std::string what;
			int bad = shapeSegmentScaleCheck(c, what);
			if(bad && first.empty()) first = what;
			wrong += bad;
			hits += shapeSegmentScaleExact(c.capsule, D3(c.center), D3(a), c.height * 0.5, c.radius, D3(c.p0), D3(c.p1)).hit;
		}
		EXPECT_EQ(wrong, 0) << wrong << " of " << total << " " << (kind ? "capsule" : "cylinder") << " segments wrong; the first: " << first;
		EXPECT_GT(hits, total / 3);
		EXPECT_GT(total, 1900);
	}
}

// a radius of zero (what a negative radius becomes) or one far below the
// coordinates' precision: no hit at zero, and every normal unit length
TEST(ShapeSegmentScale, ZeroAndTinyRadii) {
	std::mt19937 rng(20107);
	std::uniform_real_distribution<float> u(0.0f, 1.0f);
	const float radii[] = { -3.0f, 0.0f, 1e-7f, 1e-5f, 1e-3f };
	for(float radius : radii) {
		for(int kind = 0; kind < 3; kind++) {
			int phantom = 0, bad_normals = 0, total = 0;
			std::string first;
			for(int i = 0; i < 400; i++) {
				float size = powf(10.0f, 2.0f * u(rng));
				ShapeCylinder cylinder(radius, 83.56f);
				ShapeCapsule capsule(radius, 83.56f);
				ShapeSphere sphere(radius);
				Shape *shape = (kind == 0) ? (Shape*)&cylinder : (kind == 1) ? (Shape*)&capsule : (Shape*)&sphere;
				vec3 a = physics_test::randomUnit(rng);
				vec3 center = physics_test::randomUnit(rng) * (size * 10.0f * u(rng));
				shape->setTransform(shapeSegmentScalePose(a, center));
				a = shape->getTransform().getColumn3(2);
				// through a point of the axis within the height (the centre for a sphere)
				vec3 through = center + ((kind == 2) ? vec3(0.0f) : a * (83.56f * (u(rng) - 0.5f) * 0.9f));
				vec3 dir = physics_test::randomUnit(rng);
				if(kind != 2 && fabsf(dot(dir, a)) > 0.95f) continue;
				float l = size * (0.5f + u(rng));
				vec3 p0 = through - dir * l, p1 = through + dir * (l * (0.5f + u(rng)));
				total++;
				vec3 point, normal;
				int hit = shape->getIntersection(p0, p1, point, normal);
				std::ostringstream s;
				s.precision(9);
				s << shape->getTypeName() << " r " << radius << " p0 (" << p0.x << ", " << p0.y << ", " << p0.z << ") p1 (" << p1.x << ", " << p1.y << ", " << p1.z
					<< "): hit " << hit << " normal (" << normal.x << ", " << normal.y << ", " << normal.z << ")";
				if(hit && radius <= 0.0f) {
					phantom++;
					if(first.empty()) first = s.str();
				}
				if(hit && !(std::fabs(D3(normal).length() - 1.0) < 1e-5)) {
					bad_normals++;
					if(first.empty()) first = s.str();
				}
			}
			EXPECT_EQ(phantom + bad_normals, 0) << phantom << " hits and " << bad_normals << " normals not unit length in " << total
				<< " segments; the first: " << first;
		}
	}
}
