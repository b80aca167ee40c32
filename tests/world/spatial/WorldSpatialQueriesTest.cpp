// Sphere queries of the spatial trees against brute force and against box
// queries of the same region, with a fixed seed: objects of every size, down
// to boxes far from the origin so small that their world box rounds to a
// point, and leaves that hold nothing but such a point.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "world/WorldFixture.h"

#include "math/Transform.h"

using namespace world_test;

namespace {

class WorldSpatialQueriesTest : public WorldFixture {
	protected:
		void TearDown() override {
			nodes.clear();
			WorldFixture::TearDown();
		}
		std::vector<std::unique_ptr<TestObject> > nodes;
};

std::set<Node*> worldSpatialQueries_asSet(const Vector<Node*> &v) {
	return std::set<Node*>(v.get(),v.get() + v.size());
}

} // namespace

TEST_F(WorldSpatialQueriesTest,SpheresFindWhatTheyHoldAsBoxesAndBruteForceDo) {
	std::mt19937 rng(184);
	std::uniform_real_distribution<float> unit(0.0f,1.0f);
	auto range = [&](float a,float b) { return a + (b - a) * unit(rng); };
	
	// clusters far out, where a float step is ten times the smallest boxes
	const vec3 centres[] = { vec3(3000.0f,-2000.0f,500.0f), vec3(-2500.0f,1800.0f,20.0f), vec3(10.0f,20.0f,0.0f) };
	for(int i = 0; i < 1500; i++) {
		TestObject *node = new TestObject(Node::OBJECT_MESH);
		float kind = unit(rng);
		float h = (kind < 0.5f) ? 1e-5f : (kind < 0.9f) ? range(0.01f,2.0f) : range(5.0f,40.0f);
		node->setBounds(BoundBox(vec3(-h),vec3(h)));
		const vec3 &c = centres[i % 3];
		node->setWorldTransform(translate(c + vec3(range(-60.0f,60.0f),range(-60.0f,60.0f),range(-20.0f,20.0f))));
		nodes.emplace_back(node);
	}
	spatial()->update();
	int num_points = 0;
	for(const auto &node : nodes) {
		const BoundBox &box = node->getPosition()->bound_box;
		if(box.getMin() == box.getMax()) num_points++;
	}
	// the case the test is about is there
	ASSERT_GT(num_points,100);
	
	Vector<Node*> found;
	int num_held = 0;
	auto queries = [&](int count) {
		for(int q = 0; q < count; q++) {
			// about an object, so that most spheres hold something
			const TestObject *near = nodes[rng() % nodes.size()].get();
			float radius = (unit(rng) < 0.5f) ? range(0.001f,0.5f) : range(0.5f,60.0f);
			vec3 centre = near->getWorldTransform().getColumn3(3) + vec3(range(-1.0f,1.0f),range(-1.0f,1.0f),range(-1.0f,1.0f)) * (radius * 0.5f);
			BoundSphere sphere(centre,radius);
			// the box the sphere holds, a cube of half side radius / sqrt(3)
			float s = radius * 0.57f;
			BoundBox inner(centre - vec3(s),centre + vec3(s));
			spatial()->getIntersection(sphere,found);
			std::set<Node*> by_sphere = worldSpatialQueries_asSet(found);
			spatial()->getIntersection(inner,found);
			std::set<Node*> by_box = worldSpatialQueries_asSet(found);
			for(const auto &node : nodes) {
				const WorldPosition *p = node->getPosition();
				int held = sphere.insideAll(p->bound_sphere);
				int in_box = inner.insideAll(p->bound_box);
				num_held += held;
				if(held || in_box) {
					EXPECT_EQ(by_sphere.count(node.get()),1u) << "query " << q << ": missed an object the sphere holds at "
						<< p->bound_box.getMin().x << " " << p->bound_box.getMin().y << " " << p->bound_box.getMin().z;
				}
				if(in_box) { EXPECT_EQ(by_box.count(node.get()),1u) << "query " << q; }
				if(sphere.inside(p->bound_box) == 0) { EXPECT_EQ(by_sphere.count(node.get()),0u) << "query " << q << ": found an object the sphere does not reach"; }
			}
			if(HasFailure()) return;
		}
	};
	{
		SCOPED_TRACE("as built");
		queries(1000);
	}
	// small moves refit the tree nodes in place, large ones file again
	for(size_t i = 0; i < nodes.size(); i += 3) {
		float step = (i % 2) ? 1e-4f : 5.0f;
		nodes[i]->setWorldTransform(nodes[i]->getWorldTransform() * translate(range(-step,step),range(-step,step),range(-step,step)));
	}
	spatial()->update();
	{
		SCOPED_TRACE("moved");
		queries(1000);
	}
	EXPECT_GT(num_held,1000);
}
