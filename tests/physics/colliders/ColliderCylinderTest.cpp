// Cylinder colliders against spheres and capsules on the cases worked out by
// hand, the centres that would have no direction among them.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

// Sets spheres and capsules at chosen places around an upright cylinder and compares the contact's
// normal, depth and id with values worked out from radius and height. The height is the full one,
// so the caps lie at plus and minus half of it. Spheres are tried at rest through one overload of
// cylinderSphereCollider() and in motion through another, which also reports the time of contact.
// Capsules go through Collider::shapeShape(), and one sphere does too, to show that swapping the
// parties flips the normal.
void colliderCylinderExpectVec(const vec3 &v, const vec3 &expected, float eps = 1e-5f) {
	EXPECT_NEAR(v.x, expected.x, eps);
	EXPECT_NEAR(v.y, expected.y, eps);
	EXPECT_NEAR(v.z, expected.z, eps);
}

}

TEST(ColliderCylinder, SphereCases) {
	Collider::init();
	ShapeCylinder cylinder(1.0f, 4.0f);
	cylinder.setTransform(mat4_identity);
	// With caps at z = 2 and -2, a centre at (0, 0, 0.5) is nearer the side, 1 away, than the cap,
	// 1.5 away. On the axis no sideways direction stands out, so the cap is expected: 1.5 + 0.5 =
	// 2. Beyond the rim, the offset (0.3, 0, 0.4) has length 0.5, giving depth 0.6 - 0.5 and
	// normal (-0.6, 0, -0.8).
	struct Case { const char *what; vec3 center; float radius; int contacts; vec3 normal; float depth; };
	const Case cases[] = {
		{ "inside, side nearer", vec3(0.8f, 0, 0), 0.5f, 1, vec3(-1, 0, 0), 0.7f },
		{ "inside, cap nearer", vec3(0.1f, 0, 1.9f), 0.5f, 1, vec3(0, 0, -1), 0.6f },
		{ "on the axis deep inside", vec3(0, 0, 0.5f), 0.5f, 1, vec3(0, 0, -1), 2.0f },
		{ "on the cap plane inside the rim", vec3(0.5f, 0, 2.0f), 0.5f, 1, vec3(0, 0, -1), 0.5f },
		{ "beyond a cap", vec3(0.2f, 0, 2.3f), 0.5f, 1, vec3(0, 0, -1), 0.2f },
		{ "beside the side", vec3(1.3f, 0, 0.5f), 0.5f, 1, vec3(-1, 0, 0), 0.2f },
		{ "on the cap plane beyond the rim", vec3(1.2f, 0, 2.0f), 0.5f, 1, vec3(-1, 0, 0), 0.3f },
		{ "beyond the rim", vec3(1.3f, 0, 2.4f), 0.6f, 1, vec3(-0.6f, 0, -0.8f), 0.1f },
		{ "exactly on the rim: inside, the cap", vec3(1.0f, 0, 2.0f), 0.5f, 1, vec3(0, 0, -1), 0.5f },
		{ "a hair beyond the rim", vec3(1.0000001f, 0, 2.0000002f), 0.5f, 1, vec3(-1, 0, 0), 0.5f },
		{ "apart", vec3(2.0f, 0, 0), 0.5f, 0, vec3(), 0.0f },
	};
	for(const Case &c : cases) {
		Vector<Shape::Contact> contacts;
		cylinderSphereCollider(&cylinder, c.center, c.radius, 4, contacts);
		ASSERT_EQ(contacts.size(), c.contacts) << c.what;
		if(c.contacts == 0) continue;
		// Centres on the axis or next to the rim leave an offset of zero or nearly zero length,
		// and normalizing such a vector could yield NaN. The y component is left out because every
		// centre has y = 0.
		EXPECT_TRUE(std::isfinite(contacts[0].normal.x) && std::isfinite(contacts[0].normal.z)) << c.what;
		EXPECT_NEAR(length(contacts[0].normal), 1.0f, 1e-5f) << c.what;
		SCOPED_TRACE(c.what);
		colliderCylinderExpectVec(contacts[0].normal, c.normal, 1e-3f);
		EXPECT_NEAR(contacts[0].depth, c.depth, 1e-4f) << c.what;
		EXPECT_EQ(contacts[0].id, 4);
	}
	// the reversed order turns the normal round
	ShapeSphere sphere(0.5f);
	sphere.setTransform(vec3(1.3f, 0, 0.5f));
	Vector<Shape::Contact> contacts;
	Collider::shapeShape(&sphere, nullptr, &cylinder, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	colliderCylinderExpectVec(contacts[0].normal, vec3(1, 0, 0));
}

TEST(ColliderCylinder, SweptSphere) {
	Collider::init();
	ShapeCylinder cylinder(1.0f, 2.0f);
	cylinder.setTransform(mat4_identity);
	// at rest: one sample, at time 0
	Vector<Shape::Contact> contacts;
	// The 9 passed in is not what comes back: the id expected of this overload is 0, whereas the
	// resting overload returns the id it was given.
	cylinderSphereCollider(&cylinder, vec3(1.3f, 0, 0), vec3(0.0f), 0.5f, 9, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_EQ(contacts[0].time, 0.0f);
	EXPECT_EQ(contacts[0].id, 0);
	// fast: the first touching sample
	contacts.clear();
	cylinderSphereCollider(&cylinder, vec3(-5, 0, 0), vec3(500, 0, 0), 0.5f, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 1);
	// The time between two samples. The sphere first touches at x = -1.5, the cylinder's radius
	// plus its own, which it reaches after 3.5 / 500 = 0.007. The contact must be at or past that
	// point, and one interval earlier must still fall short of it.
	float interval = 0.01f / Collider::getSweptSamples(vec3(500, 0, 0), 0.5f, 0.01f);
	float t = contacts[0].time;
	EXPECT_GE(-5.0f + 500.0f * t, -1.5f);
	EXPECT_LT(-5.0f + 500.0f * (t - interval), -1.5f);
}

TEST(ColliderCylinder, Capsules) {
	Collider::init();
	ShapeCylinder cylinder(1.0f, 2.0f);
	cylinder.setTransform(mat4_identity);
	// lying across the top cap: the cap case, spheres over the part above the disc
	ShapeCapsule capsule(0.25f, 1.0f);
	capsule.setTransform(translate(vec3(0, 0, 1.2f)) * rotateY(90.0f));
	Vector<Shape::Contact> contacts;
	Collider::shapeShape(&cylinder, nullptr, &capsule, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 1);
	for(int i = 0; i < contacts.size(); i++) {
		colliderCylinderExpectVec(contacts[i].normal, vec3(0, 0, -1));
		// The capsule's underside is at 1.2 - 0.25 = 0.95, below the cap at 1. Its half length of
		// 0.5 stays inside the disc, so the depth is the same at each contact.
		EXPECT_NEAR(contacts[i].depth, 0.05f, 1e-5f);
		EXPECT_TRUE(contacts[i].id == 0 || contacts[i].id == 17 || contacts[i].id == 18) << contacts[i].id;
	}
	// beside the side, parallel: spheres nearest the axis and the rims
	capsule.setTransform(vec3(1.2f, 0, 0));
	contacts.clear();
	Collider::shapeShape(&cylinder, nullptr, &capsule, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 1);
	for(int i = 0; i < contacts.size(); i++) {
		colliderCylinderExpectVec(contacts[i].normal, vec3(-1, 0, 0));
		EXPECT_NEAR(contacts[i].depth, 0.05f, 1e-5f);
	}
}
