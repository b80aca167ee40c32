// Shapes on terrain: the walk over a window's cells, holes, keys of large
// grids, world space, and queries from several threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "engine/Engine.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTerrain.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"

namespace {

class ColliderTerrain : public testing::Test {
	protected:
		void SetUp() override { Collider::init(); }
};


}

TEST_F(ColliderTerrain, WindowsAndHoles) {
	NULLTerrain terrain;
	ASSERT_TRUE(terrain.create(257, 257, 1.0f, 10.0f));
	ShapeBox box(vec3(1.5f, 1.5f, 1.0f));
	box.setTransform(vec3(3.5f, 3.5f, 0.3f));
	Vector<Shape::Contact> contacts;
	Collider::shapeTerrain(&box, &terrain, contacts, 0.01f);
	ASSERT_GT(contacts.size(), 0);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].normal.z, 1.0f, 2e-3f);
		EXPECT_NEAR(contacts[i].depth, 0.2f, 1e-3f);
	}
	// the window under the box: points 2 .. 5 on both axes
	Terrain::Window window;
	EXPECT_EQ(terrain.getCollision(box.getBoundBox(), window), 1);
	EXPECT_EQ(window.x0, 2);
	EXPECT_EQ(window.x1, 6);
	EXPECT_EQ(window.y0, 2);
	EXPECT_EQ(window.y1, 6);
	EXPECT_EQ(window.holes.size(), 0);
	// a box above every height of its window selects nothing
	box.setTransform(vec3(3.5f, 3.5f, 3.0f));
	EXPECT_EQ(terrain.getCollision(box.getBoundBox(), window), 0);
	// a window one point wide, at the grid's far edge, has no cells
	ShapeSphere sphere(0.3f);
	sphere.setTransform(vec3(256.5f, 3.5f, 0.0f));
	EXPECT_EQ(terrain.getCollision(sphere.getBoundBox(), window), 1);
	EXPECT_EQ(window.x1 - window.x0, 1);
	contacts.clear();
	Collider::shapeTerrain(&sphere, &terrain, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// a hole removes the four cells around its point, and no other
	NULLTerrain holed;
	holed.create(257, 257, 1.0f, 10.0f);
	holed.setHole(4, 4, 1);
	int with_contacts = 0;
	for(int y = 1; y < 7; y++) {
		for(int x = 1; x < 7; x++) {
			sphere.setTransform(vec3(x + 0.5f, y + 0.5f, 0.1f));
			contacts.clear();
			Collider::shapeTerrain(&sphere, &holed, contacts, 0.01f);
			bool hole_cell = (x == 3 || x == 4) && (y == 3 || y == 4);
			EXPECT_EQ(contacts.size() == 0, hole_cell) << x << " " << y;
			with_contacts += contacts.size() > 0;
		}
	}
	EXPECT_EQ(with_contacts, 36 - 4);
}

TEST_F(ColliderTerrain, KeysOfLargeGrids) {
	// far rows give keys past the signed range once shifted into ids
	NULLTerrain terrain;
	ASSERT_TRUE(terrain.create(257, 32769, 1.0f, 10.0f));
	ShapeSphere sphere(0.4f);
	sphere.setTransform(vec3(0.5f, 32760.5f, 0.2f));
	Vector<Shape::Contact> contacts;
	Collider::shapeTerrain(&sphere, &terrain, contacts, 0.01f);
	ASSERT_GT(contacts.size(), 0);
	unsigned int y0 = 32760, y = 32760;
	unsigned int k = (y + y0) * 32768u;
	std::set<int> ids;
	for(int i = 0; i < contacts.size(); i++) ids.insert(contacts[i].id);
	// the first triangle's key and the complement of the second's, shifted by four
	EXPECT_TRUE(ids.count((int)((k << 4) | 15u)) || ids.count((int)((~k << 4) | 15u)));
}

TEST_F(ColliderTerrain, ObjectSpaceAndThreads) {
	// the object's terrain comes from the render manager; it is made flat here
	NULLRenderManager *manager = new NULLRenderManager();
	RenderManager *saved_manager = engine.render_manager;
	engine.render_manager = manager;
	// no file to read: the object's terrain is made below
	ObjectTerrain *object = nullptr;
	std::string log = test_common::logOf([&] { object = new ObjectTerrain(""); });
	EXPECT_EQ(log, "Terrain::load(): can't open \"\" file\n");
	ASSERT_NE(object->getTerrain(), nullptr);
	object->getTerrain()->create(257, 257, 0.5f, 1.0f);
	for(int y = 0; y < 16; y++) {
		for(int x = 0; x < 16; x++) object->getTerrain()->setHeight(x, y, 0.2f + 0.1f * std::sin(x * 0.7f) * std::cos(y * 0.5f));
	}
	mat4 transform = translate(vec3(10.0f, 0.0f, 0.0f)) * rotateZ(90.0f);
	object->setWorldTransform(transform);
	// the shape is placed in the object's space; the contacts come back in world space
	ShapeBox box(vec3(1.0f, 0.8f, 0.6f));
	box.setTransform(translate(vec3(3.0f, 3.0f, 0.4f)) * rotateZ(20.0f));
	Vector<Shape::Contact> contacts;
	Collider::shapeObject(&box, object, 0, contacts, 0.01f);
	ASSERT_GT(contacts.size(), 0);
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		EXPECT_EQ(c.shape0, &box);
		EXPECT_EQ(c.shape1, nullptr);
		EXPECT_EQ(c.object, object);
		EXPECT_EQ(c.surface, 0);
		EXPECT_NEAR(length(c.normal), 1.0f, 4e-4f);
		EXPECT_GT(c.normal.z, 0.9f);
		// the point moved by the object's transform
		EXPECT_GT(c.point.x, 5.0f);
	}
	// four threads over one terrain give the one-thread contacts
	std::vector<vec3> places;
	for(int i = 0; i < 40; i++) places.push_back(vec3(1.0f + (i % 8) * 0.8f, 1.0f + (i / 8) * 1.2f, 0.35f));
	// shapes are made by one thread at a time: each thread gets its own beforehand
	ShapeSphere spheres[4];
	for(ShapeSphere &sphere : spheres) sphere.setRadius(0.4f);
	auto run = [&](int begin, Vector<Shape::Contact> &out) {
		ShapeSphere &sphere = spheres[begin];
		for(int i = begin; i < (int)places.size(); i += 4) {
			sphere.setTransform(places[i]);
			Collider::shapeObject(&sphere, object, 0, out, 0.01f);
		}
	};
	Vector<Shape::Contact> single[4], threaded[4];
	for(int t = 0; t < 4; t++) run(t, single[t]);
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) threads.emplace_back([&, t] { run(t, threaded[t]); });
	for(std::thread &thread : threads) thread.join();
	for(int t = 0; t < 4; t++) {
		ASSERT_EQ(single[t].size(), threaded[t].size());
		ASSERT_GT(single[t].size(), 0);
		for(int i = 0; i < single[t].size(); i++) {
			EXPECT_EQ(std::memcmp(&single[t][i].point, &threaded[t][i].point, sizeof(float) * 3), 0);
			EXPECT_EQ(std::memcmp(&single[t][i].normal, &threaded[t][i].normal, sizeof(float) * 3), 0);
			EXPECT_EQ(single[t][i].id, threaded[t][i].id);
		}
	}
	delete object;
	delete manager;
	engine.render_manager = saved_manager;
}
