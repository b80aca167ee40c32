// Cylinders standing on each other's caps with a common axis in any
// direction: the exact answer is the overlap along the axis.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/Geometry.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCylinder.h"

namespace {

// a pose whose local z runs along the unit axis
mat4 cylinderStackPose(const vec3 &axis, const vec3 &position) {
	float b1[3], b2[3];
	orthoBasis(axis.v, b1, b2);
	mat4 ret = mat4_identity;
	ret.setColumn3(0, vec3(b1));
	ret.setColumn3(1, vec3(b2));
	ret.setColumn3(2, axis);
	ret.setColumn3(3, position);
	return ret;
}

struct CylinderStackCase {
	float ra, ha, rb, hb;	// radii (for a box A its half width) and full heights
	vec3 axis;
	float offset;			// of B's axis from A's, across
	float depth;			// of B's bottom cap below A's top face
	bool box;				// A is a box, its z along the axis
};

// Every contact: along the common axis (away from the party given second),
// unit length, the deepest one as deep as the overlap. Returns a message,
// empty when the contacts hold.
std::string cylinderStackContacts(const Vector<Shape::Contact> &contacts, const vec3 &expected, float depth) {
	if(contacts.size() == 0) return "no contact";
	float deepest = -1.0f;
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		if(!(std::fabs(length(c.normal) - 1.0f) < 1e-4f) || !(dot(c.normal, expected) > 0.9999f)) {
			return "normal (" + std::to_string(c.normal.x) + ", " + std::to_string(c.normal.y) + ", " + std::to_string(c.normal.z) + ")";
		}
		if(c.depth > deepest) deepest = c.depth;
	}
	if(!(std::fabs(deepest - depth) < 1e-3f * depth + 1e-5f)) return "depth " + std::to_string(deepest);
	return "";
}

// B stands on A; cylinder pairs in both orders
std::string cylinderStackCheck(const CylinderStackCase &s) {
	float b1[3], b2[3];
	orthoBasis(s.axis.v, b1, b2);
	vec3 cb = s.axis * ((s.ha + s.hb) * 0.5f - s.depth) + vec3(b1) * s.offset;
	ShapeCylinder b(s.rb, s.hb);
	b.setTransform(cylinderStackPose(s.axis, cb));
	Vector<Shape::Contact> contacts;
	if(s.box) {
		ShapeBox a(vec3(s.ra * 2.0f, s.ra * 2.6f, s.ha));
		a.setTransform(cylinderStackPose(s.axis, vec3(0.0f)));
		cylinder_box_collider_func(&b, &a, contacts, 0.01f);
		std::string message = cylinderStackContacts(contacts, s.axis, s.depth);
		return message.empty() ? message : "cylinder-box: " + message;
	}
	ShapeCylinder a(s.ra, s.ha);
	a.setTransform(cylinderStackPose(s.axis, vec3(0.0f)));
	cylinder_cylinder_collider_func(&a, &b, contacts, 0.01f);
	std::string message = cylinderStackContacts(contacts, -s.axis, s.depth);
	if(!message.empty()) return "A-B: " + message;
	contacts.clear();
	cylinder_cylinder_collider_func(&b, &a, contacts, 0.01f);
	message = cylinderStackContacts(contacts, s.axis, s.depth);
	return message.empty() ? message : "B-A: " + message;
}

}

TEST(CylinderStack, TiltedCommonAxis) {
	Collider::init();
	// B on A's top cap, 0.05 deep, both tilted
	CylinderStackCase s = { 1.0f, 2.0f, 0.5f, 1.0f, normalize(vec3(0.455f, 0.686f, 0.567f)), 0.0f, 0.05f, false };
	EXPECT_EQ(cylinderStackCheck(s), "");
	// the same along the world's axes
	for(int k = 0; k < 3; k++) {
		s.axis = vec3(0.0f);
		s.axis.v[k] = 1.0f;
		EXPECT_EQ(cylinderStackCheck(s), "") << k;
	}
	// on a box's face
	s.axis = normalize(vec3(0.455f, 0.686f, 0.567f));
	s.box = true;
	EXPECT_EQ(cylinderStackCheck(s), "");
}

// Random common axes, sizes and offsets; B narrower or wider than A, its
// circle within or around A's cap, sinking less than any sideways way out.
TEST(CylinderStack, RandomCommonAxes) {
	Collider::init();
	std::mt19937 rng(20261218);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	std::normal_distribution<float> gauss(0.0f, 1.0f);
	int failed = 0;
	std::string first;
	const int num = 2000;
	for(int i = 0; i < num; i++) {
		CylinderStackCase s;
		vec3 axis;
		do axis = vec3(gauss(rng), gauss(rng), gauss(rng)); while(length2(axis) < 1e-4f);
		s.axis = normalize(axis);
		float scale = std::pow(10.0f, unit(rng) * 2.0f - 1.0f);
		s.ra = scale * (0.2f + unit(rng));
		s.rb = s.ra * (0.1f + 0.8f * unit(rng));
		if(i & 1) std::swap(s.ra, s.rb);
		s.ha = scale * (0.2f + 2.0f * unit(rng));
		s.hb = scale * (0.2f + 2.0f * unit(rng));
		float small = std::min(s.ra, s.rb);
		// a third coaxial
		s.offset = (i % 3 == 0) ? 0.0f : (std::max(s.ra, s.rb) - small) * unit(rng);
		s.depth = std::min(small, std::min(s.ha, s.hb)) * (0.01f + 0.2f * unit(rng));
		s.box = (i % 4 == 3);
		std::string message = cylinderStackCheck(s);
		if(!message.empty()) {
			if(failed++ == 0) first = "case " + std::to_string(i) + ": " + message;
		}
	}
	EXPECT_EQ(failed, 0) << "of " << num << "; first " << first;
}
