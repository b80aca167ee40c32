// Convex colliders on the cases worked out by hand, and hulls without faces.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/LogCapture.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

// Places convex hulls, mostly cubes, in poses whose contact depth and direction follow from simple
// arithmetic, and compares what the colliders report. Contacts are reached either through
// Collider::shapeShape() or by calling the sphere and triangle functions directly, with
// Collider::init() run first in each test. In these cases the normal points towards the shape
// given first, so a hull below its partner gets one along -z. The last test uses hulls that have
// no faces, which must yield no contacts in either order.
ShapeConvex *colliderConvexCube(float half) {
	vec3 points[8];
	// The low three bits of i pick the sign on x, y and z, giving each corner once: i = 5 is
	// (half, -half, half).
	for(int i = 0; i < 8; i++) points[i] = vec3((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half);
	ShapeConvex *convex = new ShapeConvex();
	convex->setVertex(points, 8, 0.0f);
	return convex;
}

void colliderConvexExpectVec(const vec3 &v, const vec3 &expected, float eps = 1e-5f) {
	EXPECT_NEAR(v.x, expected.x, eps);
	EXPECT_NEAR(v.y, expected.y, eps);
	EXPECT_NEAR(v.z, expected.z, eps);
}

}

TEST(ColliderConvex, Spheres) {
	Collider::init();
	std::unique_ptr<ShapeConvex> convex(colliderConvexCube(1.0f));
	convex->setTransform(mat4_identity);
	// For the first row the nearest face is x = 1, 0.3 away from the centre, and the way out is
	// that plus the radius: 0.3 + 0.5 = 0.8. Beside the edge, the centre is 0.2 off on both x and
	// z, a distance of 0.2828, which leaves 0.5 - 0.2828.
	struct Case { const char *what; vec3 center; float radius; int contacts; vec3 normal; float depth; };
	const Case cases[] = {
		{ "centre inside: through the nearest face, deeper than the radius", vec3(0.7f, 0.1f, 0.0f), 0.5f, 1, vec3(-1, 0, 0), 0.8f },
		{ "over a face", vec3(0.2f, 0.0f, 1.3f), 0.5f, 1, vec3(0, 0, -1), 0.2f },
		{ "beside an edge, outside every face region", vec3(1.2f, 0.0f, 1.2f), 0.5f, 1, vec3(-0.70710678f, 0, -0.70710678f), 0.5f - 0.28284271f },
		{ "within 1e-3 of the edge point: none", vec3(1.0005f, 0.0f, 1.0005f), 0.5f, 0, vec3(), 0.0f },
		{ "beyond the radius", vec3(0.0f, 0.0f, 1.6f), 0.5f, 0, vec3(), 0.0f },
	};
	for(const Case &c : cases) {
		Vector<Shape::Contact> contacts;
		convexSphereCollider(convex.get(), c.center, c.radius, 0, contacts);
		// Stops the test on a wrong count, since contacts[0] is read below.
		ASSERT_EQ(contacts.size(), c.contacts) << c.what;
		if(c.contacts == 0) continue;
		SCOPED_TRACE(c.what);
		colliderConvexExpectVec(contacts[0].normal, c.normal);
		EXPECT_NEAR(contacts[0].depth, c.depth, 1e-5f);
	}
}

TEST(ColliderConvex, HullsAgainstBoxesAndHulls) {
	Collider::init();
	std::unique_ptr<ShapeConvex> a(colliderConvexCube(0.5f)), b(colliderConvexCube(0.5f));
	ShapeBox box(vec3(1.0f));
	a->setTransform(mat4_identity);
	// resting 0.1 deep on a box and on a hull of the same shape
	box.setTransform(vec3(0.0f, 0.0f, 0.9f));
	// Both partners span z from 0.4 to 1.4 while the top of the hull a is at 0.5, hence the depth
	// of 0.1 at every contact.
	b->setTransform(vec3(0.0f, 0.0f, 0.9f));
	for(Shape *other : { (Shape*)&box, (Shape*)b.get() }) {
		Vector<Shape::Contact> contacts;
		Collider::shapeShape(a.get(), nullptr, other, contacts, 0.01f);
		ASSERT_GE(contacts.size(), 4) << other->getTypeName();
		for(int i = 0; i < contacts.size(); i++) {
			EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
			EXPECT_LT(contacts[i].normal.z, -0.99f);
		}
	}
	// apart along an edge axis: the interval test ends it
	a->setTransform(rotateZ(45.0f) * rotateX(45.0f));
	// Each cube now points an edge at the other, reaching 0.7071 from its centre along z. Together
	// that is 1.4142 against centres 1.45 apart, a gap of about 0.036. The face normals alone
	// still show overlap; only the cross product of the two edges, which is z, separates them.
	b->setTransform(translate(vec3(0.0f, 0.0f, 1.45f)) * rotateY(45.0f));
	Vector<Shape::Contact> contacts;
	Collider::shapeShape(a.get(), nullptr, b.get(), contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

TEST(ColliderConvex, TrianglesAndCapsules) {
	Collider::init();
	std::unique_ptr<ShapeConvex> convex(colliderConvexCube(0.5f));
	// Wound counter-clockwise seen from +z, which agrees with the plane normal given below, and
	// wide enough to hold the cube's whole footprint, so the triangle's borders play no part.
	vec3 v[3] = { vec3(-3, -3, 0), vec3(3, -3, 0), vec3(0, 3, 0) };
	const vec3 *p[3] = { &v[0], &v[1], &v[2] };
	char flags[3] = { 1, 1, 1 };
	vec4 plane(0, 0, 1, 0);
	// wholly above the plane: nothing
	convex->setTransform(vec3(0.0f, 0.0f, 0.6f));
	Vector<Shape::Contact> contacts;
	convex_triangle_collider_func(convex.get(), p, flags, plane, 3, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// resting 0.1 deep: the four lower corners
	convex->setTransform(vec3(0.0f, 0.0f, 0.4f));
	convex_triangle_collider_func(convex.get(), p, flags, plane, 3, 0, contacts, 0.01f);
	ASSERT_EQ(contacts.size(), 4);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		colliderConvexExpectVec(contacts[i].normal, vec3(0, 0, 1));
	}
	// a capsule lying on the top face
	ShapeCapsule capsule(0.25f, 0.6f);
	convex->setTransform(mat4_identity);
	// The turn lays the capsule along x. Its lowest line is at 0.7 - 0.25 = 0.45, under the top
	// face at 0.5, so it is 0.05 deep; its half length of 0.3 keeps the segment within the face.
	capsule.setTransform(translate(vec3(0.0f, 0.0f, 0.7f)) * rotateY(90.0f));
	contacts.clear();
	Collider::shapeShape(convex.get(), nullptr, &capsule, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 1);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.05f, 1e-5f);
		colliderConvexExpectVec(contacts[i].normal, vec3(0, 0, -1));
	}
}

TEST(ColliderConvex, HullsWithoutFacesGiveNothing) {
	Collider::init();
	// vertices but no faces, from a world element; and a hull left empty by bad input
	ShapeConvex faceless;
	Xml xml("shape");
	float data[12] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
	xml.addChild("vertex")->setIntArg("num_vertex", 4);
	xml.getChild("vertex")->setFloatArrayData(data, 12);
	// a face array without its counts keeps the vertices read before it
	xml.addChild("faces")->addChild("vertex")->setIntArrayData(std::vector<int>({ 0, 1, 2 }).data(), 3);
	// The capture keeps the load's messages out of the test output; what matters here is the state
	// left behind, four vertices and no faces.
	test_common::logOf([&] { faceless.loadWorld(&xml); });
	ASSERT_EQ(faceless.getNumVertex(), 4);
	ASSERT_EQ(faceless.getNumFaces(), 0);
	ShapeConvex empty;
	// All four points lie in z = 0, so they enclose no volume and no hull can be built from them.
	vec3 flat[4] = { vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0) };
	empty.setVertex(flat, 4, 0.0f);
	ShapeSphere sphere(1.0f);
	ShapeCapsule capsule(0.5f, 1.0f);
	ShapeBox box(vec3(1.0f));
	std::unique_ptr<ShapeConvex> full(colliderConvexCube(0.5f));
	vec3 v[3] = { vec3(-3, -3, 0), vec3(3, -3, 0), vec3(0, 3, 0) };
	const vec3 *p[3] = { &v[0], &v[1], &v[2] };
	char flags[3] = { 1, 1, 1 };
	for(ShapeConvex *convex : { &faceless, &empty }) {
		convex->setTransform(mat4_identity);
		for(Shape *other : { (Shape*)&sphere, (Shape*)&capsule, (Shape*)&box, (Shape*)full.get() }) {
			// Near the origin each partner reaches into the region of the hull's points, so an
			// empty result cannot be put down to distance.
			other->setTransform(vec3(0.2f, 0.1f, 0.0f));
			Vector<Shape::Contact> contacts;
			Collider::shapeShape(convex, nullptr, other, contacts, 0.01f);
			// Both orders add to the same list, so one size check covers the pair.
			Collider::shapeShape(other, nullptr, convex, contacts, 0.01f);
			EXPECT_EQ(contacts.size(), 0) << other->getTypeName();
		}
		Vector<Shape::Contact> contacts;
		convex_triangle_collider_func(convex, p, flags, vec4(0, 0, 1, 0), 1, 0, contacts, 0.01f);
		EXPECT_EQ(contacts.size(), 0);
	}
}
