// Bodies and their shape lists: indexes outside the list give the base answer
// and change nothing, local transforms place the shape and the bounds follow,
// shapes found by name.

#include <gtest/gtest.h>

#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::RecordingBody;

TEST(BodyShapes, IndexesOutsideTheList) {
	RecordingBody body;
	ShapeSphere *sphere = new ShapeSphere(&body, 1.0f);
	body.setShapeTransform(0, translate(vec3(1.0f, 0.0f, 0.0f)));
	const mat4 moved = translate(vec3(1.0f, 0.0f, 0.0f));
	for(int num : { -1, 1, 2, -2147483647 - 1, 2147483647 }) {
		SCOPED_TRACE(num);
		EXPECT_EQ(body.getShape(num), nullptr);
		EXPECT_EQ(body.getShapeTransform(num), mat4_identity);
		int updates = body.updates;
		body.setShapeTransform(num, translate(vec3(9.0f, 9.0f, 9.0f)));
		EXPECT_EQ(body.updates, updates);
		EXPECT_EQ(body.getShapeTransform(0), moved);
		EXPECT_EQ(sphere->getTransform(), moved);
	}
	EXPECT_EQ(body.getShape(0), sphere);
	// an empty body answers the same
	RecordingBody empty;
	EXPECT_EQ(empty.getShape(0), nullptr);
	EXPECT_EQ(empty.getShapeTransform(0), mat4_identity);
	delete sphere;
}

TEST(BodyShapes, LocalTransformsAndBounds) {
	RecordingBody body;
	body.setTransform(translate(vec3(0.0f, 0.0f, 10.0f)));
	ShapeSphere *a = new ShapeSphere(&body, 1.0f);
	ShapeBox *b = new ShapeBox(&body, vec3(2.0f));
	EXPECT_TRUE(body.isShape(a));
	EXPECT_TRUE(body.isShape(b));
	ShapeSphere stranger(1.0f);
	EXPECT_FALSE(body.isShape(&stranger));
	EXPECT_FALSE(body.isShape(nullptr));
	// the shape sits at body transform times its local transform
	int updates = body.updates;
	body.setShapeTransform(1, translate(vec3(5.0f, 0.0f, 0.0f)));
	EXPECT_GT(body.updates, updates);
	EXPECT_EQ(b->getTransform(), translate(vec3(5.0f, 0.0f, 10.0f)));
	EXPECT_EQ(body.getShapeTransform(1), translate(vec3(5.0f, 0.0f, 0.0f)));
	// the bounds cover both: the sphere at the origin, the box out at x = 5
	const BoundBox &bb = body.getWorldBoundBox();
	EXPECT_NEAR(bb.getMin().x, -1.0f, 1e-5f);
	EXPECT_NEAR(bb.getMax().x, 6.0f, 1e-5f);
	EXPECT_NEAR(bb.getMin().z, 9.0f, 1e-5f);
	// moving the body keeps the local transforms
	body.setTransform(translate(vec3(0.0f, 3.0f, 0.0f)));
	EXPECT_EQ(b->getTransform(), translate(vec3(5.0f, 3.0f, 0.0f)));
	EXPECT_EQ(a->getTransform(), translate(vec3(0.0f, 3.0f, 0.0f)));
	// a removed shape lets the later ones move down
	body.removeShape(a);
	EXPECT_EQ(body.getShape(0), b);
	EXPECT_EQ(body.getShapeTransform(0), translate(vec3(5.0f, 0.0f, 0.0f)));
	delete a;
	delete b;
}

TEST(BodyShapes, FindByName) {
	RecordingBody body;
	ShapeSphere *a = new ShapeSphere(&body, 1.0f);
	ShapeSphere *b = new ShapeSphere(&body, 1.0f);
	ShapeSphere *c = new ShapeSphere(&body, 1.0f);
	b->setName("wheel");
	c->setName("wheel");
	struct Case { const char *name; int index; } cases[] = {
		{ "wheel", 1 }, { "", 0 }, { "Wheel", -1 }, { "axle", -1 }, { nullptr, -1 },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.name ? k.name : "null");
		EXPECT_EQ(body.findShape(k.name), k.index);
	}
	delete a;
	delete b;
	delete c;
}
