// Contact normals stay unit length where a collider divides by a short
// vector: near-parallel edges, best planes that face nearly the same way,
// tiny swept spheres.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "math/Geometry.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"

namespace {

// the first contact whose normal is not a finite unit vector, or -1
int unitNormalsFirstBad(const Vector<Shape::Contact> &contacts) {
	for(int i = 0; i < contacts.size(); i++) {
		const vec3 &n = contacts[i].normal;
		if(!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return i;
		if(!(std::fabs(length(n) - 1.0f) < 1e-5f)) return i;
	}
	return -1;
}

std::string unitNormalsDescribe(const Vector<Shape::Contact> &contacts, int i) {
	const Shape::Contact &c = contacts[i];
	return "contact " + std::to_string(i) + " of " + std::to_string(contacts.size()) + ": id " + std::to_string(c.id) +
		" normal (" + std::to_string(c.normal.x) + ", " + std::to_string(c.normal.y) + ", " + std::to_string(c.normal.z) +
		") depth " + std::to_string(c.depth);
}

ShapeConvex *unitNormalsBoxHull(const vec3 &size, bool roof) {
	std::vector<vec3> points;
	for(int i = 0; i < 8; i++) points.push_back(vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f) * size);
	if(roof) points.push_back(vec3(0.0f, 0.0f, size.z * 0.75f));
	ShapeConvex *ret = new ShapeConvex();
	ret->setVertex(points.data(), (int)points.size(), 0.0f);
	return ret;
}

// A placed near the origin, B turned a little from an axis-aligned pose
struct UnitNormalsPose {
	const char *pair;	// "cylinder-box", "cylinder-cylinder", "convex-box", "convex-convex"
	float ra, ha;		// A: cylinder radius and height, or unused
	vec3 size_a;		// A: box-like hull
	bool roof;			// A's hull has a point over its top face
	vec3 size_b;		// B: box, hull, or cylinder (radius, height, -)
	int flip;			// B's base turn: none, 90 about X, 90 about Y, 45 about Z
	int axis;			// of the small turn: Y, X, Z
	float degrees;		// the small turn
	vec3 position;		// of B
};

// the contacts of one pose; empty when the pair is unknown. Hulls given
// stand for A's and B's own.
Vector<Shape::Contact> unitNormalsCollide(const UnitNormalsPose &p, Shape *hull_a = nullptr, Shape *hull_b = nullptr) {
	mat4 base = (p.flip == 0) ? mat4_identity : ((p.flip == 1) ? rotateX(90.0f) : ((p.flip == 2) ? rotateY(90.0f) : rotateZ(45.0f)));
	mat4 turn = (p.axis == 0) ? rotateY(p.degrees) : ((p.axis == 1) ? rotateX(p.degrees) : rotateZ(p.degrees));
	mat4 tb = translate(p.position) * base * turn;
	std::string pair = p.pair;
	Vector<Shape::Contact> contacts;
	std::unique_ptr<Shape> own_a, own_b;
	if(pair.compare(0, 9, "cylinder-") == 0) own_a.reset(new ShapeCylinder(p.ra, p.ha));
	else if(hull_a == nullptr) own_a.reset(unitNormalsBoxHull(p.size_a, p.roof));
	if(pair == "cylinder-box" || pair == "convex-box") own_b.reset(new ShapeBox(p.size_b));
	else if(pair == "cylinder-cylinder") own_b.reset(new ShapeCylinder(p.size_b.x, p.size_b.y));
	else if(hull_b == nullptr) own_b.reset(unitNormalsBoxHull(p.size_b, false));
	Shape *a = own_a ? own_a.get() : hull_a;
	Shape *b = own_b ? own_b.get() : hull_b;
	a->setTransform(mat4_identity);
	b->setTransform(tb);
	if(pair == "cylinder-box") cylinder_box_collider_func(a, b, contacts, 0.01f);
	else if(pair == "cylinder-cylinder") cylinder_cylinder_collider_func(a, b, contacts, 0.01f);
	else if(pair == "convex-box") convex_box_collider_func(a, b, contacts, 0.01f);
	else if(pair == "convex-convex") convex_convex_collider_func(a, b, contacts, 0.01f);
	return contacts;
}

}

// Two long boxes side by side, the second turned a hair about their length and
// 0.1 into the first from above: the edge axis of the two long edges is short
// and must not win with a scaled normal; the answer is 0.1 along -z.
TEST(ColliderUnitNormals, LongBoxesTurnedAHair) {
	Collider::init();
	const float lengths[] = { 20.0f, 200.0f, 2000.0f };
	const float radians[] = { 1e-9f, 1e-8f, 1e-7f, 1e-6f };
	for(float length : lengths) {
		for(float angle : radians) {
			ShapeBox a(vec3(length, 2.0f, 2.0f)), b(vec3(length, 2.0f, 2.0f));
			a.setTransform(mat4_identity);
			b.setTransform(translate(vec3(length - 0.5f, 0.0f, 1.9f)) * rotateX(angle * 57.2957795f));
			Vector<Shape::Contact> contacts;
			box_box_collider_func(&a, &b, contacts, 0.01f);
			ASSERT_GT(contacts.size(), 0) << length << " " << angle;
			int bad = unitNormalsFirstBad(contacts);
			EXPECT_EQ(bad, -1) << length << " " << angle << ": " << ((bad >= 0) ? unitNormalsDescribe(contacts, bad) : "");
			float deepest = 0.0f;
			for(int i = 0; i < contacts.size(); i++) {
				EXPECT_GT(dot(contacts[i].normal, vec3(0.0f, 0.0f, -1.0f)), 0.9999f) << length << " " << angle << ": " << unitNormalsDescribe(contacts, i);
				if(contacts[i].depth > deepest) deepest = contacts[i].depth;
			}
			EXPECT_NEAR(deepest, 0.1f, 1e-3f) << length << " " << angle;
		}
	}
}

// Poses in which the two best planes face nearly or exactly the same way, so
// that the crossing contacts' normal comes from a difference of almost equal
// unit normals (each once gave a normal thousands long, or a zero one).
TEST(ColliderUnitNormals, BestPlanesFacingTheSameWay) {
	Collider::init();
	const UnitNormalsPose poses[] = {
		{ "cylinder-box", 1.10196471f, 3.22421002f, vec3(0.570715487f, 2.71539545f, 2.37440491f), false, vec3(2.54522324f, 1.11107504f, 2.56178117f), 2, 2, 0.00489539932f, vec3(-0.00287339813f, 2.06629193e-06f, -0.531652689f) },
		{ "cylinder-box", 0.881023169f, 1.75612521f, vec3(0.768702984f, 0.379212528f, 4.03158617f), false, vec3(3.26874185f, 1.04370821f, 3.70029426f), 2, 2, -0.00190990523f, vec3(0.149562359f, 9.61258138e-06f, 0.990655899f) },
		{ "cylinder-cylinder", 1.10020411f, 1.97271883f, vec3(2.7713201f, 2.05429935f, 3.64454699f), false, vec3(3.6499846f, 0.15451239f, 2.46713638f), 3, 0, -0.00421064952f, vec3(2.36708689f, 4.64479381e-05f, 4.78971269e-05f) },
		{ "cylinder-cylinder", 1.20948911f, 1.98370969f, vec3(1.22012651f, 2.73104024f, 2.7735455f), false, vec3(3.1736412f, 1.25981581f, 2.36767149f), 2, 0, -0.000962542486f, vec3(-2.97230395e-06f, -1.53322094e-06f, 0.907444954f) },
		{ "convex-box", 0.394138485f, 2.9716897f, vec3(3.80189085f, 1.35274303f, 3.33513117f), false, vec3(1.82468975f, 0.266071022f, 1.70614398f), 0, 1, -0.00220207241f, vec3(0.00356018869f, -1.75737807e-06f, -1.70740151f) },
		{ "convex-box", 2.04865408f, 3.81569481f, vec3(2.75009394f, 2.44951701f, 2.01647711f), true, vec3(2.48487496f, 2.83682823f, 2.45125079f), 3, 2, -3.42397539e-06f, vec3(0.0138901137f, -0.0002746713f, 0.278306484f) },
		{ "convex-convex", 0.167826653f, 1.00266743f, vec3(1.27352428f, 2.35462236f, 3.89533949f), true, vec3(3.74492335f, 0.865104377f, 2.25778604f), 0, 2, 0.00516993972f, vec3(0.0442078374f, 2.02804426e-06f, 1.35297537f) },
		{ "convex-convex", 0.618403614f, 3.95845842f, vec3(2.76374769f, 2.925102f, 2.47158027f), true, vec3(3.62374735f, 1.08564389f, 0.617758155f), 3, 0, 0.0f, vec3(0.000697721087f, 0.00123181753f, 0.485044956f) },
	};
	for(const UnitNormalsPose &pose : poses) {
		Vector<Shape::Contact> contacts = unitNormalsCollide(pose);
		int bad = unitNormalsFirstBad(contacts);
		EXPECT_EQ(bad, -1) << pose.pair << " at " << pose.degrees << ": " << ((bad >= 0) ? unitNormalsDescribe(contacts, bad) : "");
	}
}

// The same kind of pose from a seeded generator: B's centre within a hair of
// A's axis or middle plane, B turned by a small angle from an axis-aligned
// pose. Hulls come from a few made once (making one costs more than the
// collider).
TEST(ColliderUnitNormals, NearlyAlignedPairs) {
	Collider::init();
	std::mt19937 rng(162);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	std::vector<std::unique_ptr<Shape>> hulls_a, hulls_b;
	for(int i = 0; i < 8; i++) {
		hulls_a.emplace_back(unitNormalsBoxHull(vec3(0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng)), (i & 1) != 0));
		hulls_b.emplace_back(unitNormalsBoxHull(vec3(0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng)), false));
	}
	const char *pairs[] = { "cylinder-box", "cylinder-cylinder", "convex-box", "convex-convex" };
	for(const char *pair : pairs) {
		int bad_poses = 0, num_contacts = 0;
		std::string first;
		for(int i = 0; i < 1500; i++) {
			UnitNormalsPose p;
			p.pair = pair;
			p.ra = 0.1f + 2.0f * unit(rng);
			p.ha = 0.1f + 4.0f * unit(rng);
			p.size_a = vec3(0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng));
			p.roof = (unit(rng) < 0.5f);
			p.size_b = vec3(0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng), 0.1f + 4.0f * unit(rng));
			p.flip = (int)(unit(rng) * 4.0f) & 3;
			p.axis = (int)(unit(rng) * 3.0f) % 3;
			// a fifth not turned at all
			bool aligned = (unit(rng) < 0.2f);
			p.degrees = aligned ? 0.0f : std::pow(10.0f, -2.0f - 5.0f * unit(rng)) * ((unit(rng) < 0.5f) ? -1.0f : 1.0f);
			auto hair = [&]() { return (unit(rng) * 2.0f - 1.0f) * 3.0f * std::pow(10.0f, -6.0f * unit(rng)); };
			p.position = vec3(hair(), hair(), (unit(rng) * 2.0f - 1.0f) * 4.0f);
			if(unit(rng) < 0.5f) std::swap(p.position.x, p.position.z);
			Vector<Shape::Contact> contacts = unitNormalsCollide(p, hulls_a[i & 7].get(), hulls_b[(i >> 3) & 7].get());
			num_contacts += contacts.size();
			int bad = unitNormalsFirstBad(contacts);
			if(bad >= 0 && bad_poses++ == 0) first = "pose " + std::to_string(i) + ": " + unitNormalsDescribe(contacts, bad);
		}
		EXPECT_GT(num_contacts, 0) << pair;
		EXPECT_EQ(bad_poses, 0) << pair << ", first " << first;
	}
}

// A tiny triangle whose edge runs along a box's top edge within a hair: the
// edge axis is short by the edge's length and its angle.
TEST(ColliderUnitNormals, TinyTriangleAlongABoxEdge) {
	Collider::init();
	ShapeBox box(vec3(3.39330649f, 2.79376888f, 0.903882861f));
	box.setTransform(mat4_identity);
	vec3 v[3] = { vec3(0.45300594f, 1.39688432f, 0.451877713f), vec3(0.453117639f, 1.39688432f, 0.451864958f), vec3(0.453089863f, 1.39699078f, 0.451995879f) };
	vec3 n;
	ASSERT_TRUE(unitVector(n, cross(v[1] - v[0], v[2] - v[0])));
	if(dot(n, box.center - v[0]) < 0.0f) {
		std::swap(v[1], v[2]);
		n = -n;
	}
	const vec3 *p[3] = { &v[0], &v[1], &v[2] };
	char flags[3] = { 1, 1, 1 };
	Vector<Shape::Contact> contacts;
	box_triangle_collider_func(&box, p, flags, vec4(n, -dot(n, v[0])), 1, 0, contacts, 0.01f);
	int bad = unitNormalsFirstBad(contacts);
	EXPECT_EQ(bad, -1) << ((bad >= 0) ? unitNormalsDescribe(contacts, bad) : "");
}

// Swept spheres meet as far apart as their radii: spheres of a few
// micrometres meet with a normal that short before scaling. They start a
// millimetre away (farther, float cannot tell the path from a miss).
TEST(ColliderUnitNormals, TinySweptSpheres) {
	Collider::init();
	const float radii[] = { 1e-5f, 2e-6f };
	for(float r : radii) {
		// head on, then at a glancing offset
		for(int glancing = 0; glancing < 2; glancing++) {
			Vector<Shape::Contact> contacts;
			vec3 offset(0.0f, glancing ? r * 1.5f : 0.0f, 0.0f);
			sphereSphereCollider(vec3(-1e-3f, 0.0f, 0.0f) + offset, vec3(1000.0f, 0.0f, 0.0f), r, vec3(0.0f), vec3(0.0f), r, 0, contacts, 0.01f);
			ASSERT_EQ(contacts.size(), 1) << r << " " << glancing;
			EXPECT_EQ(unitNormalsFirstBad(contacts), -1) << r << " " << glancing << ": " << unitNormalsDescribe(contacts, 0);
			EXPECT_LT(contacts[0].normal.x, 0.0f) << r;
		}
		// past a triangle's edge, the path within the radius of it
		vec3 v[3] = { vec3(0.0f, 0.0f, 0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f) };
		const vec3 *p[3] = { &v[0], &v[1], &v[2] };
		char flags[3] = { 1, 1, 1 };
		Vector<Shape::Contact> contacts;
		sphereTriangleCollider(vec3(0.5f, -r * 0.5f, 1e-3f), vec3(0.0f, 0.0f, -1000.0f), r, p, flags, vec4(0.0f, 0.0f, 1.0f, 0.0f), 3, 0, contacts, 0.01f);
		ASSERT_GT(contacts.size(), 0) << r;
		int bad = unitNormalsFirstBad(contacts);
		EXPECT_EQ(bad, -1) << r << ": " << ((bad >= 0) ? unitNormalsDescribe(contacts, bad) : "");
	}
}

// A cylinder of radius 0 (a negative radius is stored as 0) and a sphere
// whose centre lies beside the axis by less than float squares resolve.
TEST(ColliderUnitNormals, SphereBesideAThreadCylinder) {
	Collider::init();
	ShapeCylinder cylinder(0.0f, 2.0f);
	cylinder.setTransform(mat4_identity);
	const float offsets[] = { 1e-5f, 1e-20f, 1e-22f, 3e-23f };
	for(float offset : offsets) {
		Vector<Shape::Contact> contacts;
		cylinderSphereCollider(&cylinder, vec3(offset, offset * 0.3f, 0.5f), 0.1f, 0, contacts);
		ASSERT_EQ(contacts.size(), 1) << offset;
		EXPECT_EQ(unitNormalsFirstBad(contacts), -1) << offset << ": " << unitNormalsDescribe(contacts, 0);
	}
}
