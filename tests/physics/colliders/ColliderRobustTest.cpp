// Colliders on degenerate shapes, from several threads, over triangle lists
// and meshes, and the fixtures of configurations the plain methods missed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

namespace {

class ColliderRobust : public testing::Test {
	protected:
		void SetUp() override { Collider::init(); }
};

bool finiteContacts(const Vector<Shape::Contact> &contacts) {
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		const float values[] = { c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z, c.time, c.depth };
		for(float v : values) {
			if(!std::isfinite(v)) return false;
		}
		if(c.depth < 0.0f) return false;
	}
	return true;
}

Shape *hullOf(std::vector<vec3> points) {
	ShapeConvex *convex = new ShapeConvex();
	convex->setVertex(points.data(), (int)points.size(), 0.0f);
	return convex;
}

std::vector<std::function<Shape*()>> degenerateShapes() {
	return {
		[] { return new ShapeSphere(0.0f); },
		[] { return new ShapeSphere(1.0f); },
		[] { return new ShapeCapsule(0.0f, 0.0f); },
		[] { return new ShapeCapsule(1.0f, 0.0f); },
		[] { return new ShapeCapsule(0.0f, 2.0f); },
		[] { return new ShapeCapsule(0.5f, 2.0f); },
		[] { return new ShapeCylinder(0.0f, 0.0f); },
		[] { return new ShapeCylinder(1.0f, 0.0f); },
		[] { return new ShapeCylinder(0.0f, 2.0f); },
		[] { return new ShapeCylinder(1.0f, 2.0f); },
		[] { return new ShapeBox(vec3(0.0f)); },
		[] { return new ShapeBox(vec3(1.0f, 0.0f, 1.0f)); },
		[] { return new ShapeBox(vec3(1.0f)); },
		// a unit cube hull, whose faces lie in the unit box's planes at several
		// placements; a flat point set that makes no hull; a thin tetrahedron
		[] { return hullOf({ vec3(-0.5f), vec3(0.5f, -0.5f, -0.5f), vec3(-0.5f, 0.5f, -0.5f), vec3(0.5f, 0.5f, -0.5f),
			vec3(-0.5f, -0.5f, 0.5f), vec3(0.5f, -0.5f, 0.5f), vec3(-0.5f, 0.5f, 0.5f), vec3(0.5f) }); },
		[] { return hullOf({ vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 1.0f, 0.0f) }); },
		[] { return hullOf({ vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.3f, 0.3f, 1e-3f) }); },
	};
}

std::vector<mat4> degeneratePlacements(const vec3 &base) {
	return {
		translate(base),											// coincident centres
		translate(base + vec3(0.5f, 0.0f, 0.0f)),					// parallel faces and axes
		translate(base + vec3(0.0f, 0.0f, 1.0f)),
		translate(base + vec3(1.0f, 0.0f, 0.0f)) * rotateY(90.0f),	// crossing axes
		translate(base + vec3(0.0f, 0.0f, 2.0f)),					// touching ends
	};
}

}

TEST_F(ColliderRobust, DegenerateShapesGiveFiniteContactsOrNone) {
	auto makers = degenerateShapes();
	int pairs = 0;
	for(const vec3 &base : { vec3(0.0f), vec3(1e5f, -1e5f, 1e5f) }) {
		for(auto &make0 : makers) {
			for(auto &make1 : makers) {
				for(const mat4 &placement : degeneratePlacements(base)) {
					std::unique_ptr<Shape> a(make0()), b(make1());
					a->setTransform(translate(base));
					b->setTransform(placement);
					Vector<Shape::Contact> contacts;
					Collider::shapeShape(a.get(), nullptr, b.get(), contacts, 0.01f);
					Collider::shapeShape(b.get(), nullptr, a.get(), contacts, 0.01f);
					EXPECT_TRUE(finiteContacts(contacts)) << a->getTypeName() << " " << b->getTypeName() << " at " << base.x;
					pairs++;
				}
			}
			// against a triangle through the shape's centre and one beside it
			for(float offset : { 0.0f, 0.5f, 1.0f }) {
				std::unique_ptr<Shape> a(make0());
				a->setTransform(translate(base + vec3(0.0f, 0.0f, offset)));
				vec3 v[3] = { base + vec3(-2, -2, 0), base + vec3(2, -2, 0), base + vec3(0, 2, 0) };
				const vec3 *p[3] = { &v[0], &v[1], &v[2] };
				char flags[3] = { 1, 1, 1 };
				vec4 plane(0.0f, 0.0f, 1.0f, -base.z);
				Vector<Shape::Contact> contacts;
				if(Collider::shape_triangle[a->getType()] == nullptr) continue;
				Collider::shape_triangle[a->getType()](a.get(), p, flags, plane, 7, 0, contacts, 0.01f);
				EXPECT_TRUE(finiteContacts(contacts)) << a->getTypeName() << " over a triangle at " << base.x;
			}
		}
	}
	EXPECT_GT(pairs, 500);
}

TEST_F(ColliderRobust, FourThreadsGiveTheOneThreadContacts) {
	std::mt19937 rng(3);
	std::vector<std::unique_ptr<Shape>> shapes;
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	for(int i = 0; i < 60; i++) {
		Shape *s = nullptr;
		switch(i % 3) {
			case 0: s = new ShapeSphere(size(rng)); break;
			case 1: s = new ShapeCapsule(size(rng), size(rng)); break;
			default: s = new ShapeBox(vec3(size(rng), size(rng), size(rng))); break;
		}
		s->setTransform(physics_test::randomTransform(rng, 2.0f));
		shapes.emplace_back(s);
	}
	auto run = [&](int begin, int step, Vector<Shape::Contact> &contacts) {
		for(int i = begin; i < (int)shapes.size(); i += step) {
			for(int j = 0; j < (int)shapes.size(); j++) {
				if(i != j) Collider::shapeShape(shapes[i].get(), nullptr, shapes[j].get(), contacts, 0.01f);
			}
		}
	};
	// one thread, in the threads' shares
	Vector<Shape::Contact> single[4];
	for(int t = 0; t < 4; t++) run(t, 4, single[t]);
	Vector<Shape::Contact> threaded[4];
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) threads.emplace_back([&, t] { run(t, 4, threaded[t]); });
	for(std::thread &thread : threads) thread.join();
	int total = 0;
	for(int t = 0; t < 4; t++) {
		ASSERT_EQ(single[t].size(), threaded[t].size());
		for(int i = 0; i < single[t].size(); i++) {
			const Shape::Contact &a = single[t][i], &b = threaded[t][i];
			EXPECT_EQ(std::memcmp(&a.point, &b.point, sizeof(float) * 3), 0);
			EXPECT_EQ(std::memcmp(&a.normal, &b.normal, sizeof(float) * 3), 0);
			EXPECT_EQ(a.id, b.id);
			EXPECT_EQ(a.depth, b.depth);
			EXPECT_EQ(a.shape1, b.shape1);
		}
		total += single[t].size();
	}
	EXPECT_GT(total, 50);
}

TEST_F(ColliderRobust, TriangleLists) {
	vec3 vertex[5] = { vec3(-2, -2, 0), vec3(2, -2, 0), vec3(2, 2, 0), vec3(-2, 2, 0), vec3(0, 0, 0) };
	ShapeSphere sphere(1.0f);
	sphere.setTransform(vec3(0.0f, 0.0f, 0.5f));
	// seven indices: two triangles, the seventh ignored
	unsigned short indices[7] = { 0, 1, 2, 0, 2, 3, 4 };
	Vector<Shape::Contact> contacts;
	Collider::shapeTriangles(&sphere, vertex, 5, indices, 7, contacts, 0.01f);
	// both triangles meet the sphere at one point with one normal: one contact
	// (planes made on the fly use the one-step fast inverse square root)
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].depth, 0.5f, 2e-3f);
	EXPECT_NEAR(contacts[0].normal.z, 1.0f, 2e-3f);
	// an index at or past the vertex count skips its triangle
	unsigned short bad[6] = { 0, 1, 5, 0, 9, 3 };
	contacts.clear();
	Collider::shapeTriangles(&sphere, vertex, 5, bad, 6, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

TEST_F(ColliderRobust, MeshGivesTheContactsOfEveryTriangle) {
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(4.0f, 4.0f, 2.0f));
	ASSERT_EQ(mesh.getNumSurfaces(), 1);
	std::mt19937 rng(11);
	int compared = 0;
	for(int i = 0; i < 40; i++) {
		std::unique_ptr<Shape> shape;
		if(i % 3 == 0) shape.reset(new ShapeSphere(0.6f));
		else if(i % 3 == 1) shape.reset(new ShapeCapsule(0.3f, 1.0f));
		else shape.reset(new ShapeBox(vec3(0.7f, 0.5f, 0.9f)));
		mat4 t = physics_test::randomTransform(rng, 2.5f);
		shape->setTransform(t);
		Vector<Shape::Contact> contacts;
		Collider::shapeMesh(shape.get(), &mesh, 0, contacts, 0.01f);
		// the triangle collider run over every triangle of the surface
		Vector<Shape::Contact> all;
		const vec3 *vertex = mesh.getCoordinateVertex(0);
		const Mesh::Triangle *triangles = mesh.getTriangles(0);
		for(int j = 0; j < mesh.getNumTriangles(0); j++) {
			const Mesh::Triangle &tri = triangles[j];
			const vec3 *v[3] = { &vertex[tri.cv[0]], &vertex[tri.cv[1]], &vertex[tri.cv[2]] };
			char flags[3] = { (char)tri.fl[0], (char)tri.fl[1], (char)tri.fl[2] };
			Collider::shape_triangle[shape->getType()](shape.get(), v, flags, tri.plane, j, 0, all, 0.01f);
		}
		// as sets of values: which of two equal contacts keeps its id depends on the order
		auto key = [](const Shape::Contact &c) {
			return std::vector<long>({ std::lround(c.point.x * 1e4), std::lround(c.point.y * 1e4), std::lround(c.point.z * 1e4),
				std::lround(c.normal.x * 1e4), std::lround(c.normal.y * 1e4), std::lround(c.normal.z * 1e4), std::lround(c.depth * 1e4) });
		};
		std::set<std::vector<long>> a, b;
		for(int j = 0; j < contacts.size(); j++) a.insert(key(contacts[j]));
		for(int j = 0; j < all.size(); j++) b.insert(key(all[j]));
		EXPECT_EQ(a, b) << i;
		compared += !b.empty();
	}
	EXPECT_GT(compared, 5);
}

TEST_F(ColliderRobust, PassThroughFixtures) {
	// a thin plate through the middle of a block: no corner of either face is
	// inside the other box and no face edge crosses the other face's sides
	ShapeBox block(vec3(1.0f, 1.0f, 1.0f)), plate(vec3(3.0f, 0.1f, 3.0f));
	block.setTransform(mat4_identity);
	plate.setTransform(vec3(0.0f, 0.2f, 0.0f));
	Vector<Shape::Contact> contacts;
	Collider::shapeShape(&plate, nullptr, &block, contacts, 0.01f);
	EXPECT_GT(contacts.size(), 0);
	EXPECT_TRUE(finiteContacts(contacts));
	// a thin box across a triangle
	ShapeBox slab(vec3(0.05f, 3.0f, 3.0f));
	slab.setTransform(translate(vec3(0.0f, 0.0f, 0.3f)) * rotateY(60.0f));
	vec3 v[3] = { vec3(-0.5f, -0.5f, 0), vec3(0.5f, -0.5f, 0), vec3(0, 0.5f, 0) };
	const vec3 *p[3] = { &v[0], &v[1], &v[2] };
	char flags[3] = { 1, 1, 1 };
	vec4 plane(0, 0, 1, 0);
	contacts.clear();
	Collider::shape_triangle[Shape::SHAPE_BOX](&slab, p, flags, plane, 1, 0, contacts, 0.01f);
	EXPECT_GT(contacts.size(), 0);
	// a capsule piercing a triangle: every sphere centre on or behind the plane
	ShapeCapsule needle(0.05f, 2.0f);
	needle.setTransform(translate(vec3(0.0f, 0.0f, 0.2f)) * rotateX(10.0f));
	contacts.clear();
	Collider::shape_triangle[Shape::SHAPE_CAPSULE](&needle, p, flags, plane, 1, 0, contacts, 0.01f);
	ASSERT_GT(contacts.size(), 0);
	for(int i = 0; i < contacts.size(); i++) EXPECT_NEAR(contacts[i].normal.z, 1.0f, 1e-5f);
	// wholly behind the plane: nothing, as for a sphere
	needle.setTransform(translate(vec3(0.0f, 0.0f, -1.5f)) * rotateX(10.0f));
	contacts.clear();
	Collider::shape_triangle[Shape::SHAPE_CAPSULE](&needle, p, flags, plane, 1, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
	// a sphere centre within 1e-3 of an edge, in front: the face pushes it out
	contacts.clear();
	sphereTriangleCollider(vec3(0.0f, -0.5f - 2e-4f, 5e-4f), 0.3f, p, flags, plane, 1, 0, contacts);
	ASSERT_EQ(contacts.size(), 1);
	EXPECT_NEAR(contacts[0].normal.z, 1.0f, 1e-6f);
	EXPECT_NEAR(contacts[0].depth, 0.3f - 5e-4f, 1e-5f);
}
