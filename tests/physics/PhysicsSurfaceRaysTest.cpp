// Ray queries of the physics root against objects' surfaces: a mesh object of
// two unit quads ("left" over x 0..1, "right" over x 1..2, both y 0..1) lifted
// to z = 5, with materials and properties from small libraries. A surface is
// hit only when it is enabled, takes intersections, shares a mask bit, has a
// material and a property that takes intersections; hits come back in world
// space, and a body's shape in front wins the nearest-hit query.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "objects/ObjectMeshFixture.h"

#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"
#include "render/materials/MaterialManager.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace objects_test;

namespace {

class PhysicsSurfaceRaysTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			Collider::init();
			engine.physics = new Physics();
			engine.material_manager = new MaterialManager();
			engine.property_manager = new PropertyManager();
			write(path("lib.mat"), "<materials version=\"1.05\">\n<material name=\"wood\"/>\n</materials>\n");
			ASSERT_EQ(engine.material_manager->load(path("lib.mat").c_str()), 1);
			write(path("lib.prop"), "<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n"
				"<property name=\"solid\"/>\n"
				"<property name=\"ghost\"><options intersection=\"0\"/></property>\n"
				"</properties>\n");
			ASSERT_EQ(engine.property_manager->load(path("lib.prop").c_str()), 1);
			engine.world = new World();
			write(path("w.cpp"), "int init() { return 1; }\n");
			write(path("w.world"), "<world version=\"1.09\"/>\n");
			ASSERT_EQ(engine.world->loadWorld(path("w").c_str()), 1);
			mesh = writeMesh("pair.mesh", { "left", "right" });
		}
		void TearDown() override {
			delete engine.world;
			engine.world = nullptr;
			delete engine.physics;
			delete engine.material_manager;
			delete engine.property_manager;
			ObjectMeshFixture::TearDown();
		}
		static void write(const std::string &name, const char *text) {
			FILE *file = fopen(name.c_str(), "wb");
			ASSERT_NE(file, nullptr);
			fputs(text, file);
			fclose(file);
		}
		// both quads with the material and the solid property
		ObjectMesh *plates(const mat4 &transform) {
			ObjectMesh *object = new ObjectMesh(mesh.c_str());
			for(int s = 0; s < 2; s++) {
				object->setMaterial("wood", s);
				object->setProperty("solid", s);
			}
			object->setWorldTransform(transform);
			engine.world->getSpatial()->update();
			return object;
		}
		// the nearest-hit query straight down through (x, y)
		Object *down(float x, float y, int mask, vec3 &point, vec3 &normal, int &surface, Shape *&shape) {
			return engine.physics->getIntersection(vec3(x, y, 10.0f), vec3(x, y, 0.0f), mask, point, normal, surface, shape);
		}
		std::string mesh;
};

}

TEST_F(PhysicsSurfaceRaysTest, HitsTheSurfaceUnderTheRayInWorldSpace) {
	ObjectMesh *object = plates(translate(0.0f, 0.0f, 5.0f));
	struct { float x; int surface; } cases[] = { { 0.5f, 0 }, { 1.5f, 1 } };
	for(const auto &c : cases) {
		vec3 point, normal;
		int surface = 7;
		Shape *shape = reinterpret_cast<Shape*>(1);
		EXPECT_EQ(down(c.x, 0.5f, -1, point, normal, surface, shape), object) << c.x;
		EXPECT_EQ(surface, c.surface);
		EXPECT_EQ(shape, nullptr);
		EXPECT_NEAR(point.x, c.x, 1e-4f);
		EXPECT_NEAR(point.z, 5.0f, 1e-4f);
		EXPECT_NEAR(fabsf(normal.z), 1.0f, 1e-4f);
		// the first-hit form agrees on the surface
		surface = 7;
		EXPECT_EQ(engine.physics->getIntersection(vec3(c.x, 0.5f, 10.0f), vec3(c.x, 0.5f, 0.0f), -1, surface, shape), object);
		EXPECT_EQ(surface, c.surface);
	}
	// beside both quads: nothing
	vec3 point, normal;
	int surface = 7;
	Shape *shape = nullptr;
	EXPECT_EQ(down(2.5f, 0.5f, -1, point, normal, surface, shape), nullptr);
	
	// turned a quarter about z: the right quad now lies over y 1..2, x -1..0
	object->setWorldTransform(translate(0.0f, 0.0f, 5.0f) * rotateZ(90.0f));
	engine.world->getSpatial()->update();
	EXPECT_EQ(down(-0.5f, 1.5f, -1, point, normal, surface, shape), object);
	EXPECT_EQ(surface, 1);
	EXPECT_NEAR(point.y, 1.5f, 1e-4f);
	EXPECT_NEAR(point.z, 5.0f, 1e-4f);
	delete object;
}

TEST_F(PhysicsSurfaceRaysTest, EachFilterKeepsTheRayOff) {
	struct Case {
		const char *name;
		std::function<void(ObjectMesh*)> change;
		int mask;
	} cases[] = {
		{ "untouched", [](ObjectMesh*) { }, -1 },
		{ "disabled", [](ObjectMesh *o) { o->setEnabled(0, 1); }, -1 },
		{ "no intersection", [](ObjectMesh *o) { o->setIntersection(0, 1); }, -1 },
		{ "mask", [](ObjectMesh *o) { o->setIntersectionMask(2, 1); }, 4 },
		{ "property without intersection", [](ObjectMesh *o) { o->setProperty("ghost", 1); }, -1 },
	};
	for(const Case &c : cases) {
		ObjectMesh *object = plates(translate(0.0f, 0.0f, 5.0f));
		c.change(object);
		vec3 point, normal;
		int surface = -1;
		Shape *shape = nullptr;
		Object *hit = down(1.5f, 0.5f, c.mask, point, normal, surface, shape);
		Object *first = engine.physics->getIntersection(vec3(1.5f, 0.5f, 10.0f), vec3(1.5f, 0.5f, 0.0f), c.mask, surface, shape);
		if(std::string(c.name) == "untouched") {
			EXPECT_EQ(hit, object);
			EXPECT_EQ(first, object);
		} else {
			EXPECT_EQ(hit, nullptr) << c.name;
			EXPECT_EQ(first, nullptr) << c.name;
		}
		// the other quad is left as it was
		EXPECT_EQ(down(0.5f, 0.5f, -1, point, normal, surface, shape), object) << c.name;
		delete object;
	}
	
	// a quad without material, or without property, is not hit either
	ObjectMesh *bare = new ObjectMesh(mesh.c_str());
	bare->setMaterial("wood", 0);
	bare->setProperty("solid", 1);
	bare->setWorldTransform(translate(0.0f, 0.0f, 5.0f));
	engine.world->getSpatial()->update();
	vec3 point, normal;
	int surface = -1;
	Shape *shape = nullptr;
	EXPECT_EQ(down(0.5f, 0.5f, -1, point, normal, surface, shape), nullptr);
	EXPECT_EQ(down(1.5f, 0.5f, -1, point, normal, surface, shape), nullptr);
	delete bare;
}

TEST_F(PhysicsSurfaceRaysTest, ABodyInFrontOfTheSurfaceIsNearer) {
	ObjectMesh *object = plates(translate(0.0f, 0.0f, 5.0f));
	ObjectDummy *carrier = new ObjectDummy();
	BodyDummy *body = new BodyDummy(carrier);
	body->addShape(new ShapeSphere(0.5f));
	carrier->setWorldTransform(translate(1.5f, 0.5f, 7.0f));
	engine.world->getSpatial()->update();
	vec3 point, normal;
	int surface = 3;
	Shape *shape = nullptr;
	EXPECT_EQ(down(1.5f, 0.5f, -1, point, normal, surface, shape), carrier);
	EXPECT_EQ(surface, -1);
	EXPECT_EQ(shape, body->getShape(0));
	EXPECT_NEAR(point.z, 7.5f, 1e-4f);
	// below the ball the surface is the nearest
	carrier->setWorldTransform(translate(1.5f, 0.5f, 2.0f));
	engine.world->getSpatial()->update();
	EXPECT_EQ(down(1.5f, 0.5f, -1, point, normal, surface, shape), object);
	EXPECT_EQ(surface, 1);
	EXPECT_EQ(shape, nullptr);
	EXPECT_NEAR(point.z, 5.0f, 1e-4f);
	delete carrier;
	delete object;
}
