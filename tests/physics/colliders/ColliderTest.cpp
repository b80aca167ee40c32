// Collider dispatch, appenders, closest features and the sphere, capsule and
// box colliders on the cases worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

namespace {

class ColliderTest : public testing::Test {
	protected:
		void SetUp() override { Collider::init(); }
};

void colliderExpectVec(const vec3 &v, const vec3 &expected, float eps = 1e-5f) {
	EXPECT_NEAR(v.x, expected.x, eps);
	EXPECT_NEAR(v.y, expected.y, eps);
	EXPECT_NEAR(v.z, expected.z, eps);
}

std::set<int> colliderIdsOf(const Vector<Shape::Contact> &contacts) {
	std::set<int> ids;
	for(int i = 0; i < contacts.size(); i++) ids.insert(contacts[i].id);
	return ids;
}

// a triangle on z = 0 seen from +z
struct Triangle {
	vec3 v[3];
	const vec3 *p[3];
	char flags[3];
	vec4 plane;
	Triangle(const vec3 &a, const vec3 &b, const vec3 &c) {
		v[0] = a; v[1] = b; v[2] = c;
		for(int i = 0; i < 3; i++) { p[i] = &v[i]; flags[i] = 1; }
		vec3 n = normalize(cross(b - a, c - a));
		plane = vec4(n, -dot(n, a));
	}
};

}

TEST_F(ColliderTest, Tables) {
	const int filled[][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 2, 3 }, { 2, 4 }, { 3, 0 }, { 3, 1 }, { 3, 3 }, { 4, 0 }, { 4, 1 }, { 4, 3 }, { 4, 4 } };
	for(const auto &f : filled) EXPECT_NE(Collider::shape_shape[f[0] * 5 + f[1]], nullptr) << f[0] << f[1];
	// one order of each pair only
	for(const auto &f : filled) {
		if(f[0] != f[1]) {
			EXPECT_EQ(Collider::shape_shape[f[1] * 5 + f[0]], nullptr) << f[1] << f[0];
		}
	}
	for(int type = 0; type < 5; type++) EXPECT_NE(Collider::shape_triangle[type], nullptr) << type;
}

TEST_F(ColliderTest, ReversedPairNegatesAndStamps) {
	ShapeSphere sphere(1.0f);
	ShapeCapsule capsule(0.5f, 2.0f);
	sphere.setTransform(vec3(1.2f, 0.0f, 0.0f));
	capsule.setTransform(mat4_identity);
	Object *object = reinterpret_cast<Object*>(0x10);
	Vector<Shape::Contact> contacts;
	Collider::shapeShape(&sphere, object, &capsule, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	// from the capsule towards the sphere
	colliderExpectVec(contacts[0].normal, vec3(1.0f, 0.0f, 0.0f));
	EXPECT_NEAR(contacts[0].depth, 0.3f, 1e-5f);
	EXPECT_EQ(contacts[0].shape0, &sphere);
	EXPECT_EQ(contacts[0].shape1, &capsule);
	EXPECT_EQ(contacts[0].object, object);
	EXPECT_EQ(contacts[0].surface, -1);
	Collider::shapeShape(&capsule, object, &sphere, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 2);
	colliderExpectVec(contacts[1].normal, vec3(-1.0f, 0.0f, 0.0f));
	EXPECT_EQ(contacts[1].shape0, &capsule);
	// every unordered pair has exactly one order in the table
	for(int a = 0; a < 5; a++) {
		for(int b = a; b < 5; b++) {
			int filled = (Collider::shape_shape[a * 5 + b] != nullptr) + (a != b && Collider::shape_shape[b * 5 + a] != nullptr);
			EXPECT_EQ(filled, 1) << a << " " << b;
		}
	}
}

TEST_F(ColliderTest, Appenders) {
	Vector<Shape::Contact> contacts;
	addShapeContact(1, vec3(0.0f), vec3(0, 0, 1), 0.0f, 0.0f, contacts);
	addShapeContact(2, vec3(0.0f), vec3(0, 0, 1), 0.0f, -1e-9f, contacts);
	addTriangleContact(3, vec3(0.0f), vec3(0, 0, 1), 0.0f, -1e-9f, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].id, 1);
	// equal by value within 1e-6 from first on: dropped, whatever the id and depth
	addTriangleContact(4, vec3(5e-7f, 0.0f, 0.0f), vec3(0, 0, 1), 0.0f, 0.5f, 0, contacts);
	EXPECT_EQ(contacts.size(), 1);
	// contacts before first are never compared
	addTriangleContact(5, vec3(0.0f), vec3(0, 0, 1), 0.0f, 0.5f, 1, contacts);
	EXPECT_EQ(contacts.size(), 2);
	// a different time or normal is a new contact
	addTriangleContact(6, vec3(0.0f), vec3(0, 0, 1), 0.01f, 0.5f, 0, contacts);
	addTriangleContact(7, vec3(0.0f), vec3(0, 1, 0), 0.0f, 0.5f, 0, contacts);
	EXPECT_EQ(contacts.size(), 4);
}

TEST_F(ColliderTest, SweptSamples) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case { vec3 v; float r, ifps; int samples; };
	const Case cases[] = {
		{ vec3(0.0f), 1.0f, 0.01f, 1 },
		{ vec3(0.0f), 0.0f, 0.01f, 1 },			// 0 / 0
		{ vec3(10.0f, 0, 0), 0.0f, 0.01f, Collider::MAX_SWEPT_SAMPLES },	// zero radius: the cap
		{ vec3(inf, 0, 0), 1.0f, 0.01f, 0 },		// no path
		{ vec3(nan, 0, 0), 1.0f, 0.01f, 0 },
		{ vec3(100.0f, 0, 0), 1.0f, 0.01f, 2 },
		{ vec3(1e9f, 0, 0), 1.0f, 0.01f, Collider::MAX_SWEPT_SAMPLES },
		{ vec3(149.0f, 0, 0), 1.0f, 0.01f, 2 },
		{ vec3(300.0f, 0, 0), 0.5f, 0.01f, 12 },
	};
	for(const Case &c : cases) EXPECT_EQ(Collider::getSweptSamples(c.v, c.r, c.ifps), c.samples) << c.v.x << " " << c.r;
}

TEST_F(ColliderTest, ClosestPoints) {
	vec3 ret;
	getClosestPointOnLine(vec3(5, 5, 5), vec3(1, 0, 0), vec3(1, 0, 0), ret);
	EXPECT_EQ(ret, vec3(1, 0, 0));
	getClosestPointOnLine(vec3(5, 1, 0), vec3(0, 0, 0), vec3(2, 0, 0), ret);
	EXPECT_EQ(ret, vec3(2, 0, 0));
	getClosestPointOnLine(vec3(1, 3, 0), vec3(0, 0, 0), vec3(2, 0, 0), ret);
	EXPECT_EQ(ret, vec3(1, 0, 0));
	vec3 p, q;
	// an X in a plane meets at its crossing
	getClosestPointsOnLineAndLine(vec3(-1, -1, 0), vec3(1, 1, 0), vec3(-1, 1, 0), vec3(1, -1, 0), p, q);
	colliderExpectVec(p, vec3(0.0f));
	colliderExpectVec(q, vec3(0.0f));
	// parallel and overlapping: a pair of ends
	getClosestPointsOnLineAndLine(vec3(0, 0, 0), vec3(2, 0, 0), vec3(0.5f, 1, 0), vec3(3, 1, 0), p, q);
	EXPECT_EQ(length(p - q), 1.0f);
	EXPECT_TRUE((p == vec3(0.5f, 0, 0) && q == vec3(0.5f, 1, 0)) || (p == vec3(2, 0, 0) && q == vec3(2, 1, 0)) ||
		(p.x == 0.0f || q.x == 3.0f)) << p.x << " " << q.x;
}

TEST_F(ColliderTest, SegmentPairsAgainstBruteForce) {
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> u(-2.0f, 2.0f);
	for(int i = 0; i < 2000; i++) {
		vec3 p0(u(rng), u(rng), u(rng)), p1(u(rng), u(rng), u(rng)), q0(u(rng), u(rng), u(rng)), q1(u(rng), u(rng), u(rng));
		if(i % 4 == 1) q1 = q0 + (p1 - p0) * 0.7f;		// parallel
		if(i % 4 == 2) q1 = q0;								// a point
		vec3 p, q;
		getClosestPointsOnLineAndLine(p0, p1, q0, q1, p, q);
		double best = 1e30;
		const int n = 400;
		for(int a = 0; a <= n; a++) {
			physics_test::D3 x = physics_test::D3(p0) + (physics_test::D3(p1) - physics_test::D3(p0)) * ((double)a / n);
			// the nearest point of the other segment to x, exactly
			physics_test::D3 d = physics_test::D3(q1) - physics_test::D3(q0);
			double l2 = d.dot(d);
			double t = (l2 > 0) ? std::clamp((x - physics_test::D3(q0)).dot(d) / l2, 0.0, 1.0) : 0.0;
			best = std::min(best, (x - (physics_test::D3(q0) + d * t)).length());
		}
		double got = length(p - q);
		EXPECT_LT(got, best + 1e-4) << i;
		EXPECT_GT(got, best - 0.02) << i;		// the brute force's own sampling step
	}
}

TEST_F(ColliderTest, LinesOverFaces) {
	Triangle tri(vec3(0, 0, 0), vec3(4, 0, 0), vec3(0, 4, 0));
	vec3 r0, r1;
	// wholly over the triangle: its projection
	getClosestLineOnTriangle(vec3(0.5f, 0.5f, 1), vec3(1.5f, 0.5f, 2), tri.p, tri.plane, r0, r1);
	colliderExpectVec(r0, vec3(0.5f, 0.5f, 0));
	colliderExpectVec(r1, vec3(1.5f, 0.5f, 0));
	// crossing the hypotenuse: clipped there
	getClosestLineOnTriangle(vec3(1, 1, 1), vec3(5, 1, 1), tri.p, tri.plane, r0, r1);
	colliderExpectVec(r0, vec3(1, 1, 0));
	colliderExpectVec(r1, vec3(3, 1, 0));
	// wholly outside: one point on the nearest edge
	getClosestLineOnTriangle(vec3(-2, 1, 0.5f), vec3(-2, 2, 0.5f), tri.p, tri.plane, r0, r1);
	EXPECT_EQ(r0, r1);
	EXPECT_NEAR(r0.x, 0.0f, 1e-6f);
	// a disc: a chord inside comes back swapped
	vec4 disc(0, 0, 1, 0);
	getClosestLineOnCircle(vec3(-0.5f, 0, 1), vec3(0.5f, 0, 1), vec3(0.0f), disc, 1.0f, r0, r1);
	colliderExpectVec(r0, vec3(0.5f, 0, 0));
	colliderExpectVec(r1, vec3(-0.5f, 0, 0));
	// a chord through the rim is cut there
	getClosestLineOnCircle(vec3(-3, 0, 1), vec3(3, 0, 1), vec3(0.0f), disc, 1.0f, r0, r1);
	colliderExpectVec(r0, vec3(1, 0, 0));
	colliderExpectVec(r1, vec3(-1, 0, 0));
	EXPECT_TRUE(pointCircleInside(vec3(0.1f, 0, 100), vec3(0.0f), vec3(0, 0, 1), 1.0f));
	EXPECT_FALSE(pointCircleInside(vec3(1.1f, 0, 0), vec3(0.0f), vec3(0, 0, 1), 1.0f));
	getClosestPointOnCircle(vec3(0, 0, 5), vec3(0.0f), vec3(0, 0, 1), 1.0f, r0);
	EXPECT_EQ(r0, vec3(0.0f));
	vec3 line, circle;
	getClosestPointsOnLineAndCircle(vec3(3, 0, 2), vec3(3, 0, 2), vec3(0.0f), vec3(0, 0, 1), 1.0f, line, circle);
	EXPECT_EQ(line, vec3(3, 0, 2));
	colliderExpectVec(circle, vec3(1, 0, 0));
	// a segment above the rim, along the axis
	getClosestPointsOnLineAndCircle(vec3(2, 0, -1), vec3(2, 0, 1), vec3(0.0f), vec3(0, 0, 1), 1.0f, line, circle);
	colliderExpectVec(line, vec3(2, 0, 0), 1e-3f);
	colliderExpectVec(circle, vec3(1, 0, 0), 1e-3f);
}

TEST_F(ColliderTest, SphereSphere) {
	Vector<Shape::Contact> contacts;
	sphereSphereCollider(vec3(1, 2, 3), 2.0f, vec3(1, 2, 3), 1.0f, 7, contacts);
	sphereSphereCollider(vec3(1, 2, 3), vec3(0.0f), 2.0f, vec3(1, 2, 3), vec3(0.0f), 1.0f, 7, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 2);
	EXPECT_EQ(contacts[0].depth, 2.0f);
	EXPECT_EQ(contacts[1].depth, 1.0f);
	for(int i = 0; i < 2; i++) {
		EXPECT_EQ(contacts[i].normal, vec3(0, 0, 1));
		EXPECT_EQ(contacts[i].point, vec3(1, 2, 3));
		EXPECT_EQ(contacts[i].id, 7);
	}
	contacts.clear();
	sphereSphereCollider(vec3(1.5f, 0, 0), 1.0f, vec3(0.0f), 1.0f, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].depth, 0.5f, 1e-6f);
	colliderExpectVec(contacts[0].point, vec3(0.75f, 0, 0));
	// a gap of 1 closed at 30 per second lands beyond the step; at 120 within it
	const float ifps = 1.0f / 60.0f;
	contacts.clear();
	sphereSphereCollider(vec3(3, 0, 0), vec3(-15, 0, 0), 1.0f, vec3(0.0f), vec3(15, 0, 0), 1.0f, 0, contacts, ifps);
	EXPECT_EQ(contacts.size(), 0);
	sphereSphereCollider(vec3(3, 0, 0), vec3(-60, 0, 0), 1.0f, vec3(0.0f), vec3(60, 0, 0), 1.0f, 0, contacts, ifps);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].time, 1.0f / 120.0f, 1e-6f);
	EXPECT_EQ(contacts[0].depth, 0.0f);
	colliderExpectVec(contacts[0].normal, vec3(1, 0, 0));
	colliderExpectVec(contacts[0].point, vec3(1.5f, 0, 0));
	// apart or side by side: nothing
	contacts.clear();
	sphereSphereCollider(vec3(3, 0, 0), vec3(60, 0, 0), 1.0f, vec3(0.0f), vec3(0.0f), 1.0f, 0, contacts, ifps);
	sphereSphereCollider(vec3(3, 0, 0), vec3(0, 60, 0), 1.0f, vec3(0.0f), vec3(0, 60, 0), 1.0f, 0, contacts, ifps);
	EXPECT_EQ(contacts.size(), 0);
}

TEST_F(ColliderTest, SweptTimesMatchTheRoot) {
	std::mt19937 rng(9);
	std::uniform_real_distribution<float> u(-1.0f, 1.0f);
	int checked = 0;
	for(int i = 0; i < 2000; i++) {
		vec3 c0(u(rng) * 5, u(rng) * 5, u(rng) * 5), v0(u(rng) * 20, u(rng) * 20, u(rng) * 20);
		vec3 c1(u(rng) * 5, u(rng) * 5, u(rng) * 5), v1(u(rng) * 20, u(rng) * 20, u(rng) * 20);
		// mostly closing in, at up to a few hundred per second
		v0 += (c1 - c0) * (std::fabs(u(rng)) * 40.0f);
		float r0 = 0.5f + u(rng) * 0.4f, r1 = 0.5f + u(rng) * 0.4f;
		Vector<Shape::Contact> contacts;
		sphereSphereCollider(c0, v0, r0, c1, v1, r1, 0, contacts, 0.05f);
		// the analytic first root of |d + w t| = r0 + r1, in double
		physics_test::D3 d = physics_test::D3(c0) - physics_test::D3(c1), w = physics_test::D3(v0) - physics_test::D3(v1);
		double sum = (double)r0 + r1;
		double a = w.dot(w), b = d.dot(w), c = d.dot(d) - sum * sum;
		if(c < 0 || b >= 0) continue;
		double disc = b * b - a * c;
		if(disc <= 1e-3) {
			EXPECT_EQ(contacts.size(), 0);
			continue;
		}
		double t = (-b - std::sqrt(disc)) / a;
		if(t >= 0.05 - 1e-5) continue;
		ASSERT_EQ(contacts.size(), 1) << i;
		EXPECT_NEAR(contacts[0].time, t, 1e-5) << i;
		checked++;
	}
	EXPECT_GT(checked, 100);
}

TEST_F(ColliderTest, SphereTriangle) {
	Triangle tri(vec3(-2, -2, 0), vec3(2, -2, 0), vec3(0, 2, 0));
	Vector<Shape::Contact> contacts;
	// behind the plane, though overlapping: nothing
	sphereTriangleCollider(vec3(0, 0, -0.5f), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts);
	sphereTriangleCollider(vec3(0, 0, -0.5f), vec3(0.0f), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// resting over the face
	sphereTriangleCollider(vec3(0, 0, 0.5f), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].id, 3 * 16 + 15);
	colliderExpectVec(contacts[0].point, vec3(0, 0, -0.5f));
	EXPECT_NEAR(contacts[0].depth, 0.5f, 1e-6f);
	// exactly a radius away: only a swept contact, only when approaching
	contacts.clear();
	sphereTriangleCollider(vec3(0, 0, 1), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts);
	sphereTriangleCollider(vec3(0, 0, 1), vec3(0, 0, 1), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	sphereTriangleCollider(vec3(0, 0, 1), vec3(0, 0, -1), 1.0f, tri.p, tri.flags, tri.plane, 3, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].time, 0.0f);
	EXPECT_EQ(contacts[0].depth, 0.0f);
	// over an edge: flagged gives an edge contact, flag 0 none
	contacts.clear();
	sphereTriangleCollider(vec3(0, -2.5f, 0.3f), 1.0f, tri.p, tri.flags, tri.plane, 1, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	colliderExpectVec(contacts[0].normal, normalize(vec3(0, -0.5f, 0.3f)));
	tri.flags[2] = 0;
	contacts.clear();
	sphereTriangleCollider(vec3(0, -2.5f, 0.3f), 1.0f, tri.p, tri.flags, tri.plane, 1, 0, contacts);
	EXPECT_EQ(contacts.size(), 0);
	// two triangles sharing an edge: one contact at the shared point
	tri.flags[2] = 1;
	Triangle other(vec3(2, -2, 0), vec3(-2, -2, 0), vec3(0, -6, 0));
	contacts.clear();
	sphereTriangleCollider(vec3(0, -2, 0.5f), 1.0f, tri.p, tri.flags, tri.plane, 1, 0, contacts);
	sphereTriangleCollider(vec3(0, -2, 0.5f), 1.0f, other.p, other.flags, other.plane, 2, 0, contacts);
	EXPECT_EQ(contacts.size(), 1);
	// a fast sphere through the face from above
	contacts.clear();
	sphereTriangleCollider(vec3(0, 0, 3), vec3(0, 0, -300), 1.0f, tri.p, tri.flags, tri.plane, 0, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].time, 2.0f / 300.0f, 1e-6f);
	colliderExpectVec(contacts[0].point, vec3(0.0f));
}

TEST_F(ColliderTest, CapsulePairs) {
	ShapeCapsule a(0.5f, 2.0f), b(0.5f, 2.0f);
	// axes at exactly the threshold take one test; beyond it four
	float c = 0.9999f;
	float s = std::sqrt(1.0f - c * c);
	struct Case { float dot; std::set<int> ids; };
	mat4 ma = translate(vec3(0, 0, 0)) * rotateY(90.0f);
	a.setTransform(ma);
	// b's axis (c, s, 0) against a's (1, 0, 0)
	mat4 mb = mat4_identity;
	mb.setColumn3(2, vec3(c, s, 0));
	mb.setColumn3(0, vec3(0, 0, 1));
	mb.setColumn3(1, cross(vec3(c, s, 0), vec3(0, 0, 1)));
	mb.setColumn3(3, vec3(0, 0.9f, 0));
	b.setTransform(mb);
	float d = std::fabs(dot(a.axis, b.axis));
	Vector<Shape::Contact> contacts;
	capsule_capsule_collider_func(&a, &b, contacts, 0.01f);
	if(d <= 0.9999f) {
		EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ -1 }));
	} else {
		EXPECT_EQ(contacts.size(), 4);
	}
	// parallel side by side: four contacts along the overlap
	b.setTransform(translate(vec3(0.0f, 0.9f, 0)) * rotateY(90.0f));
	contacts.clear();
	capsule_capsule_collider_func(&a, &b, contacts, 0.01f);
	EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ 0, 1, 2, 3 }));
	for(int i = 0; i < contacts.size(); i++) {
		colliderExpectVec(contacts[i].normal, vec3(0, -1, 0));
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
	}
	// a sphere beyond an end meets the cap sphere
	ShapeSphere sphere(0.5f);
	sphere.setTransform(vec3(1.8f, 0, 0));
	contacts.clear();
	capsule_sphere_collider_func(&a, &sphere, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].depth, 0.2f, 1e-5f);
	colliderExpectVec(contacts[0].normal, vec3(-1, 0, 0));
}

TEST_F(ColliderTest, CapsuleTriangle) {
	Triangle tri(vec3(-5, -5, 0), vec3(5, -5, 0), vec3(0, 5, 0));
	ShapeCapsule capsule(0.5f, 2.0f);
	// lying flat, wholly over the triangle: the nearest point is an end, so
	// the end over it is not tested twice; both ends rest on the face
	capsule.setTransform(translate(vec3(0, 0, 0.4f)) * rotateY(90.0f));
	Vector<Shape::Contact> contacts;
	capsule_triangle_collider_func(&capsule, tri.p, tri.flags, tri.plane, 2, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 2);
	EXPECT_EQ(contacts[0].id, (2 << 8) | 15);
	EXPECT_EQ(contacts[1].id, (2 << 8) | 47);
	EXPECT_NEAR(std::fabs(contacts[0].point.x - contacts[1].point.x), 2.0f, 1e-5f);
	for(int i = 0; i < contacts.size(); i++) EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
	// tilted into the face: the low end swept, the high end's resting test finds nothing
	capsule.setTransform(translate(vec3(0, 0, 0.6f)) * rotateY(80.0f));
	contacts.clear();
	capsule_triangle_collider_func(&capsule, tri.p, tri.flags, tri.plane, 2, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].id, (2 << 8) | 15);
	// wholly beside the triangle: only the swept test
	capsule.setTransform(translate(vec3(20, 0, 0.4f)) * rotateY(90.0f));
	contacts.clear();
	capsule_triangle_collider_func(&capsule, tri.p, tri.flags, tri.plane, 2, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

TEST_F(ColliderTest, BoxSphere) {
	ShapeBox box(vec3(2.0f, 2.0f, 4.0f));
	box.setTransform(mat4_identity);
	Vector<Shape::Contact> contacts;
	// inside, equal penetration on X and Y: X wins
	boxSphereCollider(&box, vec3(0.5f, 0.5f, 0.0f), 0.25f, 3, contacts);
	ASSERT_EQ(contacts.size(), 1);
	colliderExpectVec(contacts[0].normal, vec3(-1, 0, 0));
	EXPECT_NEAR(contacts[0].depth, 0.75f, 1e-6f);
	EXPECT_EQ(contacts[0].point, vec3(0.5f, 0.5f, 0.0f));
	EXPECT_EQ(contacts[0].id, 3);
	// touching a face from outside at exactly its radius: depth 0
	contacts.clear();
	boxSphereCollider(&box, vec3(1.5f, 0, 0), 0.5f, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].depth, 0.0f);
	colliderExpectVec(contacts[0].normal, vec3(-1, 0, 0));
	// outside within 1e-3 of the box: none, a limit of the method
	contacts.clear();
	boxSphereCollider(&box, vec3(1.0005f, 0, 0), 0.5f, 0, contacts);
	EXPECT_EQ(contacts.size(), 0);
	// a fast sphere is sampled and reports the first touching sample
	contacts.clear();
	boxSphereCollider(&box, vec3(-5, 0, 0), vec3(500, 0, 0), 0.5f, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	int samples = Collider::getSweptSamples(vec3(500, 0, 0), 0.5f, 0.01f);
	EXPECT_EQ(samples, 20);
	float interval = 0.01f / samples;
	float t = contacts[0].time;
	EXPECT_NEAR(std::fmod(t + interval * 0.5f, interval), interval * 0.5f, 1e-5f);
	EXPECT_LE(-5.0f + 500.0f * (t - interval), -1.5f);
	EXPECT_GE(-5.0f + 500.0f * t, -1.5f);
}

TEST_F(ColliderTest, BoxCapsule) {
	ShapeBox box(vec3(4.0f, 4.0f, 2.0f));
	box.setTransform(mat4_identity);
	ShapeCapsule capsule(0.5f, 2.0f);
	capsule.setTransform(translate(vec3(0, 0, 1.4f)) * rotateY(90.0f));
	// lying flat: the first sample is at an end, the other end gets its own
	Vector<Shape::Contact> contacts;
	box_capsule_collider_func(&box, &capsule, contacts, 0.01f);
	EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ 0, 16 * 4 + 2 }));
	for(int i = 0; i < contacts.size(); i++) {
		colliderExpectVec(contacts[i].normal, vec3(0, 0, -1));
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
	}
	// crossing the face's edge: the part over the face is cut at the edge
	capsule.setTransform(translate(vec3(1.5f, 0, 1.4f)) * rotateY(90.0f));
	contacts.clear();
	box_capsule_collider_func(&box, &capsule, contacts, 0.01f);
	EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ 0, 16 * 4 + 2 }));
	// standing upright on the face: the end samples coincide with the first
	capsule.setTransform(vec3(0, 0, 2.4f));
	contacts.clear();
	box_capsule_collider_func(&box, &capsule, contacts, 0.01f);
	EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ 0 }));
}

TEST_F(ColliderTest, BoxTriangle) {
	Triangle tri(vec3(-5, -5, 0), vec3(5, -5, 0), vec3(0, 5, 0));
	ShapeBox box(vec3(1.0f));
	Vector<Shape::Contact> contacts;
	// centre behind the plane, or farther than the half diagonal: nothing
	box.setTransform(vec3(0, 0, -0.2f));
	box_triangle_collider_func(&box, tri.p, tri.flags, tri.plane, 1, 0, contacts, 0.01f);
	box.setTransform(vec3(0, 0, 0.9f));
	box_triangle_collider_func(&box, tri.p, tri.flags, tri.plane, 1, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// resting 0.1 deep: the box's -Z axis ties with the triangle's normal and
	// keeps the box face: its four corners against the triangle
	box.setTransform(vec3(0, 0, 0.4f));
	box_triangle_collider_func(&box, tri.p, tri.flags, tri.plane, 1, 0, contacts, 0.01f);
	EXPECT_EQ(colliderIdsOf(contacts), std::set<int>({ (1 << 12) | (5 << 4) | 3, (1 << 12) | (5 << 4) | 4, (1 << 12) | (5 << 4) | 5, (1 << 12) | (5 << 4) | 6 }));
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		colliderExpectVec(contacts[i].normal, vec3(0, 0, 1));
	}
	// turned a little, the triangle's normal is the best axis: the corners below it
	box.setTransform(translate(vec3(0, 0, 0.45f)) * rotateX(5.0f));
	contacts.clear();
	box_triangle_collider_func(&box, tri.p, tri.flags, tri.plane, 1, 0, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 1);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_EQ(contacts[i].id & ~7, (1 << 12) | 256);
		EXPECT_NEAR(contacts[i].depth, -(dot(vec3(tri.plane), contacts[i].point) + tri.plane.w), 1e-6f);
	}
	// a triangle wholly beyond the box on the -X side is rejected like on the +X side
	Triangle side(vec3(-3, -1, -1), vec3(-3, 1, -1), vec3(-3, 0, 2));
	side.plane = vec4(1, 0, 0, 3);
	box.setTransform(vec3(-2.2f, 0, 0));
	contacts.clear();
	box_triangle_collider_func(&box, side.p, side.flags, side.plane, 1, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// a small triangle poking into the box's bottom face: vertices inside, all at the axis depth
	Triangle small(vec3(-0.2f, -0.2f, 0.1f), vec3(0.2f, -0.2f, 0.1f), vec3(0, 0.2f, 0.1f));
	small.plane = vec4(0, 0, 1, -0.1f);
	box.setTransform(vec3(0, 0, 0.55f));
	contacts.clear();
	box_triangle_collider_func(&box, small.p, small.flags, small.plane, 0, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 3);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.05f, 1e-5f);
		colliderExpectVec(contacts[i].normal, vec3(0, 0, 1));
	}
}

TEST_F(ColliderTest, BoxBox) {
	ShapeBox a(vec3(1.0f)), b(vec3(1.0f));
	a.setTransform(mat4_identity);
	b.setTransform(vec3(0, 0, 0.9f));
	Vector<Shape::Contact> contacts;
	box_box_collider_func(&a, &b, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 8);
	int corners = 0;
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		EXPECT_NEAR(c.depth, 0.1f, 1e-5f) << c.id;
		EXPECT_NEAR(length(c.normal), 1.0f, 1e-5f);
		EXPECT_LT(c.normal.z, -0.99f);
		if(c.id < 16) corners++;
		if(c.id >= 128) {
			EXPECT_NEAR(c.point.z, 0.45f, 1e-5f);
		}
	}
	EXPECT_EQ(corners, 8);
	// touching only: nothing of depth
	b.setTransform(vec3(0, 0, 1.0f));
	contacts.clear();
	box_box_collider_func(&a, &b, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// apart: nothing
	b.setTransform(vec3(0, 0, 1.01f));
	box_box_collider_func(&a, &b, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// edge on edge: the edge contact comes first, the face stage still runs
	a.setTransform(rotateX(45.0f));
	b.setTransform(translate(vec3(0, 0, 1.3f)) * rotateY(45.0f));
	contacts.clear();
	box_box_collider_func(&a, &b, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 1);
	EXPECT_LT(contacts[0].id, 0);
	colliderExpectVec(contacts[0].normal, vec3(0, 0, -1), 1e-4f);
	EXPECT_NEAR(contacts[0].depth, std::sqrt(2.0f) - 1.3f, 1e-4f);
}
