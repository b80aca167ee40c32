// Swept spheres against thin plates: the samples along a fast sphere's path
// lie close enough to find a plate thinner than the sphere, the count stays
// bounded by the physics speed limit, and an undefined velocity samples nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

class ColliderSweep : public testing::Test {
	protected:
		void SetUp() override {
			Collider::init();
			saved = engine.physics;
			engine.physics = nullptr;
		}
		void TearDown() override {
			delete engine.physics;
			engine.physics = saved;
		}
		// a physics root with the default settings and the given speed limit
		void setSpeedLimit(float limit) {
			delete engine.physics;
			engine.physics = new Physics();
			engine.physics->setMaxLinearVelocity(limit);
		}
		Physics *saved;
};

// a plate across the x axis at the origin, 2 x 2 wide: a box, a short
// cylinder lying along x, or a hull of the box's corners
std::unique_ptr<Shape> colliderSweepPlate(int kind, float thickness) {
	float h = thickness * 0.5f;
	switch(kind) {
		case 0: {
			ShapeBox *box = new ShapeBox(vec3(thickness, 2.0f, 2.0f));
			box->setTransform(mat4_identity);
			return std::unique_ptr<Shape>(box);
		}
		case 1: {
			ShapeCylinder *cylinder = new ShapeCylinder(1.0f, thickness);
			cylinder->setTransform(rotateY(90.0f));
			return std::unique_ptr<Shape>(cylinder);
		}
		default: {
			vec3 corners[8];
			for(int i = 0; i < 8; i++) corners[i] = vec3((i & 1) ? h : -h, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(corners, 8, 0.0f);
			convex->setTransform(mat4_identity);
			return std::unique_ptr<Shape>(convex);
		}
	}
}

const char *const colliderSweepKinds[] = { "box", "cylinder", "convex" };

}

// a sphere thinner than its path per sample would be with a fixed cap, at
// many starting points along one such sample interval
TEST_F(ColliderSweep, FastSmallSpheresFindThinPlates) {
	struct Case {
		float radius, speed, thickness;
		float limit;		// the physics speed limit, 0 for no physics root
	};
	const Case cases[] = {
		{ 0.002f, 100.0f, 0.001f, 100.0f },		// within the default speed limit
		{ 0.05f, 2400.0f, 0.02f, 2400.0f },		// a world that allows that speed
		{ 0.05f, 2400.0f, 0.02f, 0.0f },		// a free query, no physics
	};
	const float ifps = 1.0f / 60.0f;
	const int phases = 24;
	for(const Case &c : cases) {
		if(c.limit > 0.0f) setSpeedLimit(c.limit);
		else {
			delete engine.physics;
			engine.physics = nullptr;
		}
		float path = c.speed * ifps;
		for(int kind = 0; kind < 3; kind++) {
			std::unique_ptr<Shape> plate = colliderSweepPlate(kind, c.thickness);
			int missed = 0;
			std::string first;
			for(int phase = 0; phase < phases; phase++) {
				// the plate lies a third of the way along the path, shifted over
				// what one of 256 samples would cover
				float x0 = -path / 3.0f - (path / 256.0f) * (float)phase / (float)phases;
				ShapeSphere sphere(c.radius);
				sphere.setTransform(translate(vec3(x0, 0.1f, -0.2f)));
				sphere.setVelocity(vec3(c.speed, 0.0f, 0.0f), ifps);
				Vector<Shape::Contact> contacts;
				Collider::shapeShape(plate.get(), nullptr, &sphere, contacts, ifps);
				bool touching = false;
				if(contacts.size() > 0) {
					float t = contacts[0].time;
					float x = x0 + c.speed * t;
					touching = (t >= 0.0f && t < ifps && fabsf(x) <= c.thickness * 0.5f + c.radius * 1.001f);
				}
				if(!touching) {
					missed++;
					if(first.empty()) first = "x0 " + std::to_string(x0) + ", " + std::to_string(contacts.size()) + " contacts";
				}
			}
			EXPECT_EQ(missed, 0) << colliderSweepKinds[kind] << ": radius " << c.radius << " at " << c.speed << " m/s through " << c.thickness
				<< ", limit " << c.limit << ": " << missed << " of " << phases << " starts pass through; the first: " << first;
		}
	}
}

// what the speed limit allows bounds the count; a velocity that is not
// finite has no path to sample
TEST_F(ColliderSweep, SampleCounts) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float ifps = 1.0f / 60.0f;
	struct Case {
		float limit;		// 0: no physics root
		vec3 velocity;
		float radius;
		int samples;
	};
	const Case cases[] = {
		{ 100.0f, vec3(100.0f, 0, 0), 0.002f, 1666 },		// half a radius apart
		{ 100.0f, vec3(0, -60.0f, 80.0f), 0.002f, 1666 },
		{ 2400.0f, vec3(2400.0f, 0, 0), 0.05f, 1600 },
		{ 0.0f, vec3(2400.0f, 0, 0), 0.05f, 1600 },
		{ 100.0f, vec3(2400.0f, 0, 0), 0.05f, 256 },		// beyond the limit: never fewer than before
		{ 100.0f, vec3(2400.0f, 0, 0), 0.001f, 3333 },		// beyond the limit: as at the limit
		{ 100.0f, vec3(50.0f, 0, 0), 1e-9f, Collider::MAX_SWEPT_SAMPLES },
		{ 0.0f, vec3(10.0f, 0, 0), 0.0f, Collider::MAX_SWEPT_SAMPLES },
		{ 1e30f, vec3(1e30f, 0, 0), 0.01f, Collider::MAX_SWEPT_SAMPLES },
		{ 100.0f, vec3(3e38f, 3e38f, 0), 1.0f, 256 },		// finite, though its length is not
		{ 0.0f, vec3(3e38f, 3e38f, 0), 1.0f, Collider::MAX_SWEPT_SAMPLES },
		{ 100.0f, vec3(inf, 0, 0), 0.05f, 0 },
		{ 0.0f, vec3(0, -inf, 0), 0.05f, 0 },
		{ 0.0f, vec3(1.0f, nan, 0), 0.05f, 0 },
		{ 100.0f, vec3(0.0f), 0.05f, 1 },
	};
	for(const Case &c : cases) {
		if(c.limit > 0.0f) setSpeedLimit(c.limit);
		else {
			delete engine.physics;
			engine.physics = nullptr;
		}
		EXPECT_EQ(Collider::getSweptSamples(c.velocity, c.radius, ifps), c.samples)
			<< "limit " << c.limit << " velocity (" << c.velocity.x << ", " << c.velocity.y << ", " << c.velocity.z << ") radius " << c.radius;
	}
}

// a sphere with an undefined velocity: no contact that is not a number,
// touching the plate or not, whatever the speed limit
TEST_F(ColliderSweep, NonFiniteVelocities) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const vec3 velocities[] = { vec3(inf, 0, 0), vec3(-inf, inf, 0), vec3(nan, 0, 0), vec3(0, 0, nan) };
	setSpeedLimit(1e30f);
	for(int kind = 0; kind < 3; kind++) {
		std::unique_ptr<Shape> plate = colliderSweepPlate(kind, 0.1f);
		for(const vec3 &v : velocities) {
			for(float x : { -0.5f, -0.6f }) {
				ShapeSphere sphere(0.5f);
				sphere.setTransform(translate(vec3(x, 0.0f, 0.0f)));
				sphere.setVelocity(v, 1.0f / 60.0f);
				Vector<Shape::Contact> contacts;
				Collider::shapeShape(plate.get(), nullptr, &sphere, contacts, 1.0f / 60.0f);
				EXPECT_EQ(contacts.size(), 0) << colliderSweepKinds[kind] << " at " << x << " velocity (" << v.x << ", " << v.y << ", " << v.z << ")";
			}
		}
	}
}
