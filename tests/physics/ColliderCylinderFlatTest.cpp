// Cylinders against boxes, triangles and cylinders on the cases worked out by
// hand.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "math/Transform.h"
#include "physics/Collider.h"
#include "physics/ShapeBox.h"
#include "physics/ShapeCylinder.h"

namespace {

std::set<int> idsOf(const Vector<Shape::Contact> &contacts) {
	std::set<int> ids;
	for(int i = 0; i < contacts.size(); i++) ids.insert(contacts[i].id);
	return ids;
}

}

TEST(ColliderCylinderFlat, CylinderOnABox) {
	Collider::init();
	ShapeBox box(vec3(10.0f, 10.0f, 2.0f));
	box.setTransform(mat4_identity);
	ShapeCylinder cylinder(0.5f, 1.0f);
	// upright, sinking 0.1 into the top face: the four bottom rim points
	cylinder.setTransform(vec3(0.0f, 0.0f, 1.4f));
	Vector<Shape::Contact> contacts;
	cylinder_box_collider_func(&cylinder, &box, contacts, 0.01f);
	EXPECT_EQ(idsOf(contacts), std::set<int>({ 8, 9, 10, 11 }));
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		EXPECT_NEAR(contacts[i].normal.z, 1.0f, 1e-5f);
	}
	// lying on its side: the two rim points nearest the face
	cylinder.setTransform(translate(vec3(0.0f, 0.0f, 1.4f)) * rotateX(90.0f));
	contacts.clear();
	cylinder_box_collider_func(&cylinder, &box, contacts, 0.01f);
	EXPECT_EQ(idsOf(contacts), std::set<int>({ 11, 15 }));
	for(int i = 0; i < contacts.size(); i++) EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
	// beyond a cap plane: nothing, though the bounds overlap
	cylinder.setTransform(vec3(0.0f, 0.0f, 1.51f));
	contacts.clear();
	cylinder_box_collider_func(&cylinder, &box, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

TEST(ColliderCylinderFlat, CylinderOnATriangle) {
	Collider::init();
	vec3 v[3] = { vec3(-5, -5, 0), vec3(5, -5, 0), vec3(0, 5, 0) };
	const vec3 *p[3] = { &v[0], &v[1], &v[2] };
	char flags[3] = { 1, 1, 1 };
	vec4 plane(0, 0, 1, 0);
	ShapeCylinder cylinder(0.5f, 1.0f);
	cylinder.setTransform(vec3(0.0f, 0.0f, 0.4f));
	Vector<Shape::Contact> contacts;
	cylinder_triangle_collider_func(&cylinder, p, flags, plane, 2, 0, contacts, 0.01f);
	ASSERT_GE(contacts.size(), 4);
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		EXPECT_NEAR(contacts[i].normal.z, 1.0f, 1e-5f);
		EXPECT_EQ(contacts[i].id >> 12, 2);
	}
	// the centre behind the plane: nothing, however deep
	cylinder.setTransform(vec3(0.0f, 0.0f, -0.1f));
	contacts.clear();
	cylinder_triangle_collider_func(&cylinder, p, flags, plane, 2, 0, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

TEST(ColliderCylinderFlat, CylinderOnACylinder) {
	Collider::init();
	ShapeCylinder a(1.0f, 2.0f), b(0.5f, 1.0f);
	a.setTransform(mat4_identity);
	// narrower, standing coaxially on the top cap, 0.1 deep: B's bottom rim points
	b.setTransform(vec3(0.0f, 0.0f, 1.4f));
	Vector<Shape::Contact> contacts;
	cylinder_cylinder_collider_func(&a, &b, contacts, 0.01f);
	EXPECT_EQ(idsOf(contacts), std::set<int>({ 0, 1, 2, 3 }));
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		EXPECT_NEAR(contacts[i].normal.z, -1.0f, 1e-5f);
	}
	// parallel side by side, B shorter and within A's length: B's rim points nearest A
	ShapeCylinder c(1.0f, 1.0f);
	c.setTransform(vec3(1.9f, 0.0f, 0.0f));
	contacts.clear();
	cylinder_cylinder_collider_func(&a, &c, contacts, 0.01f);
	EXPECT_EQ(idsOf(contacts), std::set<int>({ 2, 6 }));
	for(int i = 0; i < contacts.size(); i++) EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-4f);
	// apart: nothing
	c.setTransform(vec3(2.1f, 0.0f, 0.0f));
	contacts.clear();
	cylinder_cylinder_collider_func(&a, &c, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}
