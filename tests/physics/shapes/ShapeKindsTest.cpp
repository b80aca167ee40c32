// The four analytic kinds: derived data, bounds, mass, segment tests and
// buoyancy on the cases worked out by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

const float PI = 3.14159265f;

// Compares each component with an absolute tolerance. The bounds checks pass 1e-7 because the
// default 1e-5 would hide the 1e-6 padding of a bound box.
void shapeKindsExpectVec(const vec3 &v, const vec3 &expected, float eps = 1e-5f) {
	EXPECT_NEAR(v.x, expected.x, eps);
	EXPECT_NEAR(v.y, expected.y, eps);
	EXPECT_NEAR(v.z, expected.z, eps);
}

// One directed segment from p0 to p1 and its expected result. When hit is 0, checkSegments does
// not read point and normal, so the tables leave them default.
struct SegmentCase {
	vec3 p0, p1;
	int hit;
	vec3 point, normal;
};

// Runs each segment through both getIntersection overloads, which must agree on the hit. The count
// is passed by hand and must match the table: a smaller one would skip the last cases without a
// failure.
void checkSegments(const Shape &shape, const SegmentCase *cases, int count) {
	for(int i = 0; i < count; i++) {
		const SegmentCase &c = cases[i];
		EXPECT_EQ(shape.getIntersection(c.p0, c.p1), c.hit) << shape.getTypeName() << " case " << i;
		// No expected point or normal contains a 7, so this value exposes both a miss that writes
		// its outputs and a hit that leaves them alone.
		vec3 point(7.0f), normal(7.0f);
		EXPECT_EQ(shape.getIntersection(c.p0, c.p1, point, normal), c.hit) << shape.getTypeName() << " case " << i;
		if(c.hit) {
			shapeKindsExpectVec(point, c.point);
			shapeKindsExpectVec(normal, c.normal);
		} else {
			// a miss writes nothing
			EXPECT_EQ(point, vec3(7.0f));
			EXPECT_EQ(normal, vec3(7.0f));
		}
	}
}

}

TEST(ShapeSphere, DerivedData) {
	ShapeSphere sphere(-1.0f);
	EXPECT_EQ(sphere.getRadius(), 0.0f);
	EXPECT_EQ(sphere.getVolume(), 0.0f);
	EXPECT_EQ(sphere.getInertia().m00, 0.0f);
	EXPECT_FALSE(sphere.getIntersection(vec3(-2.0f, 0.0f, 0.0f), vec3(2.0f, 0.0f, 0.0f)));
	sphere.setRadius(2.0f);
	sphere.setMass(5.0f);
	EXPECT_NEAR(sphere.getVolume(), 4.0f / 3.0f * PI * 8.0f, 1e-4f);
	// The area is a vector of silhouettes along the three axes, not the surface: with radius 2
	// each one is a disc of pi * 2 * 2 = 4 pi, while the surface would be 16 pi.
	shapeKindsExpectVec(sphere.getArea(), vec3(4.0f * PI));
	mat3 inertia = sphere.getInertia();
	shapeKindsExpectVec(inertia.getDiagonal(), vec3(0.4f * 5.0f * 4.0f));
	EXPECT_EQ(inertia.m01, 0.0f);
	// a rotated placement still leaves a pure translation
	sphere.setTransform(translate(vec3(1.0f, 2.0f, 3.0f)) * rotateY(40.0f));
	EXPECT_TRUE(sphere.isIdentity());
	EXPECT_EQ(sphere.getTransform(), translate(vec3(1.0f, 2.0f, 3.0f)));
	shapeKindsExpectVec(sphere.getCenter(), vec3(1.0f, 2.0f, 3.0f));
	shapeKindsExpectVec(sphere.getBoundBox().getMin(), vec3(-1.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(sphere.getBoundSphere().getRadius(), 2.0f);
}

TEST(ShapeSphere, Segments) {
	ShapeSphere sphere(1.0f);
	const SegmentCase cases[] = {
		{ vec3(-2, 0, 0), vec3(2, 0, 0), 1, vec3(-1, 0, 0), vec3(-1, 0, 0) },
		{ vec3(2, 0, 0), vec3(-2, 0, 0), 1, vec3(1, 0, 0), vec3(1, 0, 0) },
		{ vec3(0, 0, 0), vec3(2, 0, 0), 0, vec3(), vec3() },		// starts inside
		{ vec3(-3, 0, 0), vec3(-2, 0, 0), 0, vec3(), vec3() },		// stops short
		{ vec3(1, 1, 1), vec3(1, 1, 1), 0, vec3(), vec3() },		// zero length
		{ vec3(-2, 2, 0), vec3(2, 2, 0), 0, vec3(), vec3() },
	};
	checkSegments(sphere, cases, 6);
}

TEST(ShapeSphere, BuoyancyAndSweep) {
	ShapeSphere sphere(1.0f);
	// A point p is in the liquid where dot(n, p) + w is positive. With this plane that means -z >
	// 0, so everything below z = 0 is wet.
	const vec4 plane(0.0f, 0.0f, -1.0f, 0.0f);
	vec3 center(9.0f);
	EXPECT_NEAR(sphere.getBuoyancy(plane, center), 2.0f / 3.0f * PI, 1e-4f);
	// The centroid of a half ball lies 3r/8 from its flat side, which is 0.375 for r = 1.
	shapeKindsExpectVec(center, vec3(0.0f, 0.0f, -0.375f));
	sphere.setTransform(vec3(0.0f, 0.0f, 2.0f));
	center = vec3(9.0f);
	EXPECT_EQ(sphere.getBuoyancy(plane, center), 0.0f);
	EXPECT_EQ(center, vec3(9.0f));
	sphere.setTransform(vec3(0.0f, 0.0f, -5.0f));
	EXPECT_NEAR(sphere.getBuoyancy(plane, center), 4.0f / 3.0f * PI, 1e-4f);
	shapeKindsExpectVec(center, vec3(0.0f, 0.0f, -5.0f));
	// a zero radius submerges nothing and leaves the centre
	sphere.setRadius(0.0f);
	center = vec3(9.0f);
	EXPECT_EQ(sphere.getBuoyancy(plane, center), 0.0f);
	EXPECT_EQ(center, vec3(9.0f));
	// the bound box widens along the motion
	sphere.setRadius(1.0f);
	sphere.setTransform(vec3(0.0f));
	// Velocity 1 over a time of 0.5 carries the sphere 0.5 along x. Only the side ahead grows,
	// from 1 to 1.5; the trailing side stays at -1, apart from the padding.
	sphere.setVelocity(vec3(1.0f, 0.0f, 0.0f), 0.5f);
	EXPECT_FLOAT_EQ(sphere.getBoundBox().getMin().x, -1.0f - 1e-6f);
	EXPECT_FLOAT_EQ(sphere.getBoundBox().getMax().x, 1.5f + 1e-6f);
	EXPECT_FLOAT_EQ(sphere.getBoundBox().getMax().y, 1.0f + 1e-6f);
	// a placement recomputes the box
	sphere.setTransform(vec3(0.0f));
	// Even a placement at the same spot drops the sweep, so the side is back from 1.5 to 1.
	EXPECT_FLOAT_EQ(sphere.getBoundBox().getMax().x, 1.0f + 1e-6f);
}

TEST(ShapeCapsule, DerivedData) {
	ShapeCapsule capsule(1.0f, -2.0f);
	EXPECT_EQ(capsule.getHeight(), 0.0f);
	EXPECT_EQ(capsule.half_height, 0.0f);
	capsule.setHeight(2.0f);
	capsule.setTransform(mat4_identity);
	// The height counts only the straight part between the cap centres, so height 2 puts them at z
	// = -1 and 1. The caps add the radius at each end, hence bounds of 2 along z.
	shapeKindsExpectVec(capsule.point0, vec3(0.0f, 0.0f, -1.0f));
	shapeKindsExpectVec(capsule.point1, vec3(0.0f, 0.0f, 1.0f));
	shapeKindsExpectVec(capsule.getBoundBox().getMin(), vec3(-1.0f - 1e-6f, -1.0f - 1e-6f, -2.0f - 1e-6f), 1e-7f);
	shapeKindsExpectVec(capsule.getBoundBox().getMax(), vec3(1.0f + 1e-6f, 1.0f + 1e-6f, 2.0f + 1e-6f), 1e-7f);
	EXPECT_FLOAT_EQ(capsule.getBoundSphere().getRadius(), 2.0f);
	EXPECT_NEAR(capsule.getVolume(), PI * (4.0f / 3.0f + 2.0f), 1e-4f);
	shapeKindsExpectVec(capsule.getArea(), vec3(4.0f + PI, 4.0f + PI, PI));
	// a lying capsule's box follows its axis
	capsule.setTransform(rotateY(90.0f));
	EXPECT_NEAR(capsule.getBoundBox().getMax().x, 2.0f, 1e-5f);
	EXPECT_NEAR(capsule.getBoundBox().getMax().z, 1.0f, 1e-5f);
}

TEST(ShapeCapsule, Inertia) {
	// with zero height it is a sphere; with zero radius it has no inertia
	ShapeCapsule capsule(1.0f, 0.0f);
	capsule.setMass(2.0f);
	shapeKindsExpectVec(capsule.getInertia().getDiagonal(), vec3(0.8f));
	capsule.setRadius(0.0f);
	mat3 zero = capsule.getInertia();
	// The matrix keeps its 3x3 part in groups of four floats, so the index runs 0, 1, 2, 4, 5, 6,
	// 8, 9, 10 and steps over the fourth float of a group.
	for(int i = 0; i < 9; i++) EXPECT_EQ(zero.get()[i / 3 * 4 + i % 3], 0.0f);
	// against the parallel-axis sum of two half-spheres and a cylinder
	const double r = 0.5, h = 3.0, m = 4.0;
	capsule.setRadius((float)r);
	capsule.setHeight((float)h);
	capsule.setMass((float)m);
	// The mass is shared out by volume, for uniform density: the two caps take 2/11 of 4, about
	// 0.727, and the cylinder the remaining 3.273.
	double vs = 4.0 / 3.0 * M_PI * r * r * r, vc = M_PI * r * r * h;
	double ms = m * vs / (vs + vc), mc = m * vc / (vs + vc);
	double iz = ms * 0.4 * r * r + mc * 0.5 * r * r;
	// each half-sphere: 0.4 m r^2 about its centre line, centroid 3r/8 from the flat side
	double d = h / 2 + 3.0 * r / 8.0;
	// The parallel-axis rule starts from a centroid, so the inertia about the flat side is first
	// moved back to the half-sphere's centroid, 0.1875 away, and then out to the capsule's centre,
	// d = 1.5 + 0.1875 = 1.6875.
	double ih = (ms / 2) * (0.4 * r * r - (3.0 * r / 8.0) * (3.0 * r / 8.0)) + (ms / 2) * d * d;
	double ix = 2 * ih + mc * (h * h / 12 + r * r / 4);
	mat3 inertia = capsule.getInertia();
	EXPECT_NEAR(inertia.m22, iz, 1e-5);
	EXPECT_NEAR(inertia.m00, ix, 1e-4);
	EXPECT_NEAR(inertia.m11, ix, 1e-4);
}

TEST(ShapeCapsule, SegmentsAndBuoyancy) {
	ShapeCapsule capsule(1.0f, 2.0f);
	capsule.setTransform(mat4_identity);
	// The segment at z = 1.5 passes 0.5 above the upper cap centre, so it meets the cap at x =
	// -sqrt(1 - 0.25). The normal there points from the cap centre to the hit, not from the
	// capsule's middle.
	const SegmentCase cases[] = {
		{ vec3(-3, 0, 0), vec3(3, 0, 0), 1, vec3(-1, 0, 0), vec3(-1, 0, 0) },
		{ vec3(0, 0, 5), vec3(0, 0, -5), 1, vec3(0, 0, 2), vec3(0, 0, 1) },
		{ vec3(0, 0, -5), vec3(0, 0, 5), 1, vec3(0, 0, -2), vec3(0, 0, -1) },
		{ vec3(-3, 0, 1.5f), vec3(3, 0, 1.5f), 1, vec3(-std::sqrt(0.75f), 0, 1.5f), vec3(-std::sqrt(0.75f), 0, 0.5f) },
		{ vec3(0, 0, 0), vec3(3, 0, 0), 0, vec3(), vec3() },
		{ vec3(-3, 0, 0), vec3(-2, 0, 0), 0, vec3(), vec3() },
		{ vec3(-3, 2, 0), vec3(3, 2, 0), 0, vec3(), vec3() },
	};
	checkSegments(capsule, cases, 7);
	vec3 center(9.0f);
	float volume = capsule.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center);
	EXPECT_NEAR(volume, capsule.getVolume() * 0.5f, 1e-5f);
	shapeKindsExpectVec(center, vec3(0.0f, 0.0f, -1.0f));
	// no extent along the normal: nothing, and the centre is left alone
	capsule.setRadius(0.0f);
	// Both changes are needed to remove the extent along z: a thin capsule standing up would still
	// reach from -1 to 1, and a lying one with a radius would keep its thickness.
	capsule.setTransform(rotateY(90.0f));
	center = vec3(9.0f);
	EXPECT_EQ(capsule.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), 0.0f);
	EXPECT_EQ(center, vec3(9.0f));
}

TEST(ShapeCylinder, DerivedData) {
	ShapeCylinder cylinder(-3.0f, -1.0f);
	EXPECT_EQ(cylinder.getRadius(), 0.0f);
	EXPECT_EQ(cylinder.getHeight(), 0.0f);
	EXPECT_EQ(cylinder.half_height, 0.0f);
	cylinder.setRadius(1.0f);
	cylinder.setHeight(2.0f);
	cylinder.setTransform(mat4_identity);
	shapeKindsExpectVec(cylinder.point0, vec3(0.0f, 0.0f, -1.0f));
	shapeKindsExpectVec(cylinder.point1, vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(cylinder.plane0, vec4(0.0f, 0.0f, -1.0f, -1.0f));
	EXPECT_EQ(cylinder.plane1, vec4(0.0f, 0.0f, 1.0f, -1.0f));
	shapeKindsExpectVec(cylinder.getBoundBox().getMin(), vec3(-1.0f - 1e-6f), 1e-7f);
	shapeKindsExpectVec(cylinder.getBoundBox().getMax(), vec3(1.0f + 1e-6f), 1e-7f);
	EXPECT_FLOAT_EQ(cylinder.getBoundSphere().getRadius(), std::sqrt(5.0f));
	EXPECT_NEAR(cylinder.getVolume(), 2.0f * PI, 1e-5f);
	shapeKindsExpectVec(cylinder.getArea(), vec3(4.0f, 4.0f, PI));
	cylinder.setMass(3.0f);
	shapeKindsExpectVec(cylinder.getInertia().getDiagonal(), vec3(3.0f * (4.0f / 12.0f + 0.25f), 3.0f * (4.0f / 12.0f + 0.25f), 1.5f));
}

TEST(ShapeCylinder, SegmentsAndBuoyancy) {
	ShapeCylinder cylinder(1.0f, 2.0f);
	cylinder.setTransform(mat4_identity);
	// The flat ends set this table apart from the capsule's: at x = 0.5 the normal is still
	// straight along -z, and the segment at z = 1.5, which strikes a capsule of this size, passes
	// over the cylinder.
	const SegmentCase cases[] = {
		{ vec3(-3, 0, 0), vec3(3, 0, 0), 1, vec3(-1, 0, 0), vec3(-1, 0, 0) },
		{ vec3(0, 0, 5), vec3(0, 0, -5), 1, vec3(0, 0, 1), vec3(0, 0, 1) },
		{ vec3(0.5f, 0, -5), vec3(0.5f, 0, 5), 1, vec3(0.5f, 0, -1), vec3(0, 0, -1) },
		{ vec3(1.5f, 0, 5), vec3(1.5f, 0, -5), 0, vec3(), vec3() },
		{ vec3(-3, 0, 1.5f), vec3(3, 0, 1.5f), 0, vec3(), vec3() },
		{ vec3(0, 0, 0), vec3(0, 0, 5), 0, vec3(), vec3() },
	};
	checkSegments(cylinder, cases, 6);
	vec3 center(9.0f);
	EXPECT_NEAR(cylinder.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), PI, 1e-5f);
	shapeKindsExpectVec(center, vec3(0.0f, 0.0f, -1.0f));
	cylinder.setRadius(0.0f);
	cylinder.setTransform(rotateX(90.0f));
	center = vec3(9.0f);
	EXPECT_EQ(cylinder.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), 0.0f);
	EXPECT_EQ(center, vec3(9.0f));
}

TEST(ShapeBox, DerivedData) {
	ShapeBox box(vec3(2.0f, -1.0f, 4.0f));
	shapeKindsExpectVec(box.getSize(), vec3(2.0f, 0.0f, 4.0f));
	shapeKindsExpectVec(box.half_size, vec3(1.0f, 0.0f, 2.0f));
	EXPECT_FLOAT_EQ(box.half_diagonal, std::sqrt(5.0f));
	box.setSize(vec3(2.0f));
	box.setTransform(mat4_identity);
	// The corner index is a bit mask: bit 0 picks +x, bit 1 +y and bit 2 +z. Corner 5 is binary
	// 101, so x and z are positive and y is negative.
	shapeKindsExpectVec(box.corners[0], vec3(-1, -1, -1));
	shapeKindsExpectVec(box.corners[5], vec3(1, -1, 1));
	shapeKindsExpectVec(box.corners[6], vec3(-1, 1, 1));
	shapeKindsExpectVec(box.corners[7], vec3(1, 1, 1));
	EXPECT_EQ(box.planes[0], vec4(1, 0, 0, -1));
	EXPECT_EQ(box.planes[5], vec4(0, 0, -1, -1));
	shapeKindsExpectVec(box.getBoundBox().getMin(), vec3(-1.0f - 1e-6f), 1e-7f);
	EXPECT_FLOAT_EQ(box.getBoundSphere().getRadius(), std::sqrt(3.0f));
	EXPECT_FLOAT_EQ(box.getVolume(), 8.0f);
	box.setMass(3.0f);
	shapeKindsExpectVec(box.getInertia().getDiagonal(), vec3(8.0f * 3.0f / 12.0f));
	// every corner lies on three planes and inside the other three, after any placement
	box.setSize(vec3(1.0f, 2.0f, 3.0f));
	box.setTransform(translate(vec3(1.0f, -2.0f, 0.5f)) * rotate(vec3(1.0f, 2.0f, 3.0f), 50.0f));
	for(int k = 0; k < 8; k++) {
		int on = 0;
		for(int p = 0; p < 6; p++) {
			float d = dot(vec3(box.planes[p]), box.corners[k]) + box.planes[p].w;
			EXPECT_LT(d, 1e-5f);
			// The three planes a corner is not on lie 1, 2 and 3 units away, the full sizes, so
			// the 1e-5 band cannot count one of them by mistake.
			if(std::fabs(d) < 1e-5f) on++;
		}
		EXPECT_EQ(on, 3) << k;
	}
	// every face's corners run counter-clockwise seen from outside
	for(int f = 0; f < 6; f++) {
		const int *c = ShapeBox::faces[f];
		// Three corners give the normal of a flat face, and counter-clockwise order makes the
		// cross product point outwards. Comparing with planes[f] also ties the order of faces to
		// that of planes.
		vec3 n = normalize(cross(box.corners[c[1]] - box.corners[c[0]], box.corners[c[2]] - box.corners[c[0]]));
		shapeKindsExpectVec(n, vec3(box.planes[f]));
	}
}

TEST(ShapeBox, SegmentsStayBetweenTheEnds) {
	ShapeBox box(vec3(2.0f));
	box.setTransform(mat4_identity);
	// Case 2 ends inside the box and still hits, because it starts outside. Cases 3 and 4 lie on a
	// line through the box, so only the limits of the segment make them miss.
	const SegmentCase cases[] = {
		{ vec3(-3, 0, 0), vec3(3, 0, 0), 1, vec3(-1, 0, 0), vec3(-1, 0, 0) },
		{ vec3(0, 3, 0.5f), vec3(0, -3, 0.5f), 1, vec3(0, 1, 0.5f), vec3(0, 1, 0) },
		{ vec3(0.2f, 0.3f, -4), vec3(0.2f, 0.3f, 0), 1, vec3(0.2f, 0.3f, -1), vec3(0, 0, -1) },
		{ vec3(-3, 0, 0), vec3(-2, 0, 0), 0, vec3(), vec3() },		// stops short of the box
		{ vec3(-3, 0, 0), vec3(-4, 0, 0), 0, vec3(), vec3() },		// moves away
		{ vec3(0, 0, 0), vec3(3, 0, 0), 0, vec3(), vec3() },		// starts inside
		{ vec3(-3, 3, 0), vec3(3, 3, 0), 0, vec3(), vec3() },
	};
	checkSegments(box, cases, 7);
	// rotated, the normal is the world face normal
	box.setTransform(translate(vec3(5.0f, 0.0f, 0.0f)) * rotateZ(90.0f));
	vec3 point, normal;
	// The box's x axis now lies along world y, so a normal left in box space would come out along
	// x. The assertion is fatal because point and normal mean nothing after a miss.
	ASSERT_TRUE(box.getIntersection(vec3(5.0f, 5.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), point, normal));
	shapeKindsExpectVec(point, vec3(5.0f, 1.0f, 0.0f));
	shapeKindsExpectVec(normal, vec3(0.0f, 1.0f, 0.0f));
}

TEST(ShapeBox, Buoyancy) {
	ShapeBox box(vec3(2.0f));
	box.setTransform(mat4_identity);
	struct Case { vec4 plane; float volume; vec3 center; };
	// The third plane wets x > -0.5, which is 1.5 of the 2 units in x: 1.5 * 2 * 2 = 6, centred
	// midway between -0.5 and 1.
	const Case cases[] = {
		{ vec4(0, 0, -1, 0), 4.0f, vec3(0, 0, -0.5f) },
		{ vec4(0, 0, -1, 5), 8.0f, vec3(0, 0, 0) },
		{ vec4(1, 0, 0, 0.5f), 6.0f, vec3(0.25f, 0, 0) },
	};
	for(const Case &c : cases) {
		vec3 center;
		EXPECT_NEAR(box.getBuoyancy(c.plane, center), c.volume, 1e-5f);
		shapeKindsExpectVec(center, c.center);
	}
	vec3 center;
	EXPECT_EQ(box.getBuoyancy(vec4(0, 0, -1, -5), center), 0.0f);
	// half immersed under any turn about the normal: 4, centred half a unit down
	for(float angle : { 15.0f, 45.0f, 80.0f }) {
		box.setTransform(rotateZ(angle));
		EXPECT_NEAR(box.getBuoyancy(vec4(0, 0, -1, 0), center), 4.0f, 1e-5f);
		shapeKindsExpectVec(center, vec3(0.0f, 0.0f, -0.5f));
	}
}

TEST(Shape, BuoyancyHelpers) {
	ShapeBox box(vec3(1.0f));
	// The triangle is wound so that its normal points away from the apex, which goes with a
	// positive volume. The tetrahedron has volume 1/6 and its centroid at 0.25 on each axis.
	vec3 a(0, 0, 0), b(0, 1, 0), c(1, 0, 0), apex(0, 0, 1);
	// Starting from 1 rather than 0 shows that the helper adds volume times centroid to the sum
	// and does not overwrite it.
	vec3 sum(1.0f, 1.0f, 1.0f);
	EXPECT_NEAR(box.get_buoyancy(a, b, c, apex, sum), 1.0f / 6.0f, 1e-6f);
	shapeKindsExpectVec(sum, vec3(1.0f) + vec3(0.25f) * (1.0f / 6.0f));
	// a triangle out of the liquid adds nothing; a corner on the plane counts as out
	sum = vec3(1.0f);
	EXPECT_EQ(box.get_buoyancy(-1.0f, 0.0f, -2.0f, a, b, c, apex, sum), 0.0f);
	EXPECT_EQ(sum, vec3(1.0f));
	sum = vec3_zero;
	EXPECT_NEAR(box.get_buoyancy(1.0f, 1.0f, 1.0f, a, b, c, apex, sum), 1.0f / 6.0f, 1e-6f);
	// one corner in: the volume falls with the cut
	sum = vec3_zero;
	// With depths 1 and -1 the two cut edges are crossed halfway, so the wet triangle has a
	// quarter of the area, and a quarter of 1/6 is 1/24.
	float part = box.get_buoyancy(1.0f, -1.0f, -1.0f, a, b, c, apex, sum);
	EXPECT_NEAR(part, 1.0f / 24.0f, 1e-6f);
}

// A shape made on its own and never placed stands at the identity: its axes,
// corners, segment hits and bounds are those of the hand-worked cases, with
// no setTransform. Each kind made by every constructor that takes no body.
TEST(Shape, FreeShapesStandAtTheIdentity) {
	ShapeBox box(vec3(2.0f));
	ShapeCapsule capsule(1.0f, 2.0f);
	ShapeCylinder cylinder(1.0f, 2.0f);
	// The late shapes get their sizes through setters only, so the setters have to refresh the
	// world data themselves, as no placement follows.
	ShapeBox late_box;
	late_box.setSize(vec3(2.0f));
	ShapeCapsule late_capsule;
	late_capsule.setRadius(1.0f);
	late_capsule.setHeight(2.0f);
	ShapeCylinder late_cylinder;
	late_cylinder.setRadius(1.0f);
	late_cylinder.setHeight(2.0f);
	struct Case {
		const Shape *shape;
		float top;				// where a segment down the z axis enters
		vec3 bound_max;
	};
	const Case cases[] = {
		{ &box, 1.0f, vec3(1.0f + 1e-6f) },
		{ &late_box, 1.0f, vec3(1.0f + 1e-6f) },
		{ &capsule, 2.0f, vec3(1.0f + 1e-6f, 1.0f + 1e-6f, 2.0f + 1e-6f) },
		{ &late_capsule, 2.0f, vec3(1.0f + 1e-6f, 1.0f + 1e-6f, 2.0f + 1e-6f) },
		{ &cylinder, 1.0f, vec3(1.0f + 1e-6f) },
		{ &late_cylinder, 1.0f, vec3(1.0f + 1e-6f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.shape->getTypeName());
		EXPECT_TRUE(c.shape->isIdentity());
		// Each of the shapes reaches 1 sideways at z = 0, so the same segments serve them all.
		// Only the entry on the z axis differs: 2 for the capsules with their caps, 1 for the
		// rest.
		const SegmentCase segments[] = {
			{ vec3(-3, 0, 0), vec3(3, 0, 0), 1, vec3(-1, 0, 0), vec3(-1, 0, 0) },
			{ vec3(0, 0, 5), vec3(0, 0, -5), 1, vec3(0, 0, c.top), vec3(0, 0, 1) },
			{ vec3(-3, 3, 0), vec3(3, 3, 0), 0, vec3(), vec3() },
		};
		checkSegments(*c.shape, segments, 3);
		shapeKindsExpectVec(c.shape->getBoundBox().getMax(), c.bound_max, 1e-7f);
		shapeKindsExpectVec(c.shape->getBoundBox().getMin(), -c.bound_max, 1e-7f);
	}
	shapeKindsExpectVec(box.corners[0], vec3(-1, -1, -1));
	shapeKindsExpectVec(box.corners[7], vec3(1, 1, 1));
	EXPECT_EQ(box.planes[0], vec4(1, 0, 0, -1));
	shapeKindsExpectVec(capsule.point0, vec3(0, 0, -1));
	shapeKindsExpectVec(capsule.point1, vec3(0, 0, 1));
	EXPECT_EQ(cylinder.plane1, vec4(0, 0, 1, -1));
}
