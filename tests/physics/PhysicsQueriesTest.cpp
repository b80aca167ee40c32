// Ray queries of the physics root against bodies' shapes: nothing crossed
// leaves the outputs alone, excluded objects are passed over, the first-hit
// form takes the world's order and the nearest-hit form the nearest shape.

#include <gtest/gtest.h>

#include "PhysicsSceneFixture.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"

using namespace scene_test;

namespace {

class PhysicsQueriesTest : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
		}
		BodyDummy *ball(const vec3 &position) {
			BodyDummy *body = new BodyDummy();
			body->addShape(new ShapeSphere(1.0f));
			carry(body);
			place(body, position);
			return body;
		}
};

}

TEST_F(PhysicsQueriesTest, RaysAgainstBodies) {
	BodyDummy *far = ball(vec3(10.0f, 0.0f, 0.0f));
	BodyDummy *near = ball(vec3(5.0f, 0.0f, 0.0f));
	refresh();
	Physics *physics = engine.physics;
	const vec3 p0(0.0f, 0.0f, 0.0f), p1(20.0f, 0.0f, 0.0f);
	
	// a segment that crosses nothing leaves every output as it was
	vec3 point(7.0f), normal(8.0f);
	int surface = 9;
	Shape *shape = far->getShape(0);
	EXPECT_EQ(physics->getIntersection(vec3(0.0f, 50.0f, 0.0f), vec3(20.0f, 50.0f, 0.0f), -1, point, normal, surface, shape), nullptr);
	EXPECT_EQ(point, vec3(7.0f));
	EXPECT_EQ(normal, vec3(8.0f));
	EXPECT_EQ(surface, 9);
	EXPECT_EQ(shape, far->getShape(0));
	EXPECT_EQ(physics->getIntersection(vec3(0.0f, 50.0f, 0.0f), vec3(20.0f, 50.0f, 0.0f), -1, surface, shape), nullptr);
	EXPECT_EQ(surface, 9);
	
	// the nearest, whatever the world's order
	EXPECT_EQ(physics->getIntersection(p0, p1, -1, point, normal, surface, shape), near->getObject());
	EXPECT_EQ(shape, near->getShape(0));
	EXPECT_EQ(surface, -1);
	EXPECT_NEAR(point.x, 4.0f, 1e-4f);
	EXPECT_NEAR(normal.x, -1.0f, 1e-4f);
	// the first hit is one of the two
	Object *first = physics->getIntersection(p0, p1, -1, surface, shape);
	EXPECT_TRUE(first == near->getObject() || first == far->getObject());
	EXPECT_EQ(shape, static_cast<Object*>(first)->getBody()->getShape(0));
	
	// excluded: the other one; both excluded: nothing, the outputs reset
	Vector<Node*> exclude;
	exclude.append(near->getObject());
	EXPECT_EQ(physics->getIntersection(p0, p1, -1, exclude, point, normal, surface, shape), far->getObject());
	EXPECT_NEAR(point.x, 9.0f, 1e-4f);
	exclude.append(far->getObject());
	EXPECT_EQ(physics->getIntersection(p0, p1, -1, exclude, point, normal, surface, shape), nullptr);
	EXPECT_EQ(point, p1);
	EXPECT_EQ(normal, vec3_zero);
	EXPECT_EQ(surface, -1);
	EXPECT_EQ(shape, nullptr);
	// a mask sharing no bit finds nothing
	EXPECT_EQ(physics->getIntersection(p0, p1, 0, point, normal, surface, shape), nullptr);
}
