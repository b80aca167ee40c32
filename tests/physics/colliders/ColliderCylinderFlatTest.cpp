// Cylinders against boxes, triangles and cylinders on the cases worked out by
// hand.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"

namespace {

std::set<int> colliderCylinderFlatIdsOf(const Vector<Shape::Contact> &contacts) {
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
	EXPECT_EQ(colliderCylinderFlatIdsOf(contacts), std::set<int>({ 8, 9, 10, 11 }));
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		EXPECT_NEAR(contacts[i].normal.z, 1.0f, 1e-5f);
	}
	// lying on its side: the two rim points nearest the face
	cylinder.setTransform(translate(vec3(0.0f, 0.0f, 1.4f)) * rotateX(90.0f));
	contacts.clear();
	cylinder_box_collider_func(&cylinder, &box, contacts, 0.01f);
	EXPECT_EQ(colliderCylinderFlatIdsOf(contacts), std::set<int>({ 11, 15 }));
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
	EXPECT_EQ(colliderCylinderFlatIdsOf(contacts), std::set<int>({ 0, 1, 2, 3 }));
	for(int i = 0; i < contacts.size(); i++) {
		EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-5f);
		EXPECT_NEAR(contacts[i].normal.z, -1.0f, 1e-5f);
	}
	// parallel side by side, B shorter and within A's length: B's rim points nearest A
	ShapeCylinder c(1.0f, 1.0f);
	c.setTransform(vec3(1.9f, 0.0f, 0.0f));
	contacts.clear();
	cylinder_cylinder_collider_func(&a, &c, contacts, 0.01f);
	EXPECT_EQ(colliderCylinderFlatIdsOf(contacts), std::set<int>({ 2, 6 }));
	for(int i = 0; i < contacts.size(); i++) EXPECT_NEAR(contacts[i].depth, 0.1f, 1e-4f);
	// apart: nothing
	c.setTransform(vec3(2.1f, 0.0f, 0.0f));
	contacts.clear();
	cylinder_cylinder_collider_func(&a, &c, contacts, 0.01f);
	EXPECT_EQ(contacts.size(), 0);
}

namespace {

mat4 matrixOf(const float *m) {
	mat4 ret;
	for(int i = 0; i < 16; i++) ret.get()[i] = m[i];
	return ret;
}

// the deepest contact; a zero-depth record when there is none
Shape::Contact deepest(const Vector<Shape::Contact> &contacts) {
	Shape::Contact ret = {};
	for(int i = 0; i < contacts.size(); i++) if(i == 0 || contacts[i].depth > ret.depth) ret = contacts[i];
	return ret;
}

}

// Poses where the features of the best planes meet nothing, or where the
// planes see no gap between shapes that are apart (each once found by the
// random comparison against a reference).
TEST(ColliderCylinderFlat, OverlapsAndGapsThePlanesMiss) {
	Collider::init();
	// two thin discs crossing: 0.42 deep, the rim points and chords all outside
	{
		ShapeCylinder a(1.65677f, 0.0999798f), b(2.01991f, 0.0752417f);
		const float ta[16] = { 0.264348f, -0.114574f, 0.957597f, 0, 0.78485f, 0.602589f, -0.144562f, 0, -0.560474f, 0.789785f, 0.249217f, 0, 0.559233f, -0.336683f, -0.903986f, 1 };
		const float tb[16] = { -0.918223f, -0.390319f, 0.0672102f, 0, -0.339901f, 0.863695f, 0.372153f, 0, -0.203308f, 0.318875f, -0.925735f, 0, -1.37455f, -1.22604f, 0.564352f, 1 };
		a.setTransform(matrixOf(ta));
		b.setTransform(matrixOf(tb));
		for(int order = 0; order < 2; order++) {
			Vector<Shape::Contact> contacts;
			if(order == 0) cylinder_cylinder_collider_func(&a, &b, contacts, 0.01f);
			else cylinder_cylinder_collider_func(&b, &a, contacts, 0.01f);
			ASSERT_GT(contacts.size(), 0) << order;
			Shape::Contact c = deepest(contacts);
			EXPECT_NEAR(c.depth, 0.4205f, 0.01f) << order;
			vec3 expected = vec3(-0.0281004f, 0.356245f, -0.93397f) * ((order == 0) ? 1.0f : -1.0f);
			EXPECT_GT(dot(c.normal, expected), 0.99f) << order;
		}
	}
	// a small triangle edge-on against a cap, pressed 0.33 into the rim: the cap
	// plane faces the triangle's way, yet the push-out leaves by its front
	{
		ShapeCylinder cylinder(1.31638f, 0.485454f);
		const float t[16] = { 0.372517526f, 0.906778574f, 0.197441787f, 0, 0.207077235f, -0.28861022f, 0.934785128f, 0, 0.904626846f, -0.307338148f, -0.295285583f, 0, -0.249601424f, 0.811058044f, 0.250622511f, 1 };
		cylinder.setTransform(matrixOf(t));
		vec3 v[3] = { vec3(-0.0678397119f, 1.85270393f, 0.204119876f), vec3(-0.49820751f, 1.82277405f, -0.215637311f), vec3(-0.0285568833f, 1.64210868f, -0.248502165f) };
		const vec3 *p[3] = { &v[0], &v[1], &v[2] };
		char flags[3] = { 1, 1, 1 };
		vec3 n = normalize(cross(v[1] - v[0], v[2] - v[0]));
		Vector<Shape::Contact> contacts;
		cylinder_triangle_collider_func(&cylinder, p, flags, vec4(n, -dot(n, v[0])), 5, 0, contacts, 0.01f);
		ASSERT_GT(contacts.size(), 0);
		Shape::Contact c = deepest(contacts);
		EXPECT_NEAR(c.depth, 0.330f, 0.01f);
		EXPECT_GT(dot(c.normal, n), 0.9f);
		EXPECT_EQ(c.id >> 12, 5);
		// turned round, the same triangle is met from behind: nothing
		const vec3 *q[3] = { &v[0], &v[2], &v[1] };
		contacts.clear();
		cylinder_triangle_collider_func(&cylinder, q, flags, vec4(-n, dot(n, v[0])), 5, 0, contacts, 0.01f);
		EXPECT_EQ(contacts.size(), 0);
	}
	// a long thin hull 0.005 from a disc's rim along an axis between the rim
	// and a hull edge, which no candidate plane takes: nothing; contacts after
	// a move of 0.05 across the gap
	{
		static const float points[60 * 3] = {
			0.146112f, 0.0601523f, 0.402473f, 0.142107f, 0.012548f, 1.07686f, 0.150708f, 0.011304f, 0.810093f, -0.0586325f, 0.011155f, -2.13536f,
			-0.101276f, 0.0557163f, -1.58785f, -0.0521405f, 0.0643061f, -1.95448f, -0.0213739f, 0.0496194f, -2.15576f, -0.123771f, 0.0909032f, -0.597869f,
			-0.0795749f, 0.118846f, -0.939864f, -0.0765693f, 0.0853147f, -1.57782f, -0.0808013f, 0.111966f, 1.09272f, -0.159275f, 0.0257778f, -0.00819704f,
			-0.0868622f, -0.107043f, 1.1074f, -0.0966887f, -0.123845f, 0.0692954f, -0.0657131f, -0.129169f, 0.852045f, 0.109951f, 0.0615889f, -1.41358f,
			-0.0362749f, 0.144003f, -0.662903f, 0.0796788f, 0.134262f, 0.136707f, 0.0128185f, -0.139553f, -0.975232f, -0.00486673f, -0.111219f, -1.59626f,
			0.0444635f, -0.124897f, -1.19985f, 0.114139f, 0.0556221f, 1.40092f, -0.0207124f, -0.11743f, 1.46712f, -0.0720808f, -0.105823f, 1.3264f,
			0.0714491f, -0.000929819f, -2.06142f, -0.140461f, -0.07513f, -0.206335f, -0.151569f, 0.0392971f, -0.539357f, -0.101721f, 0.06141f, 1.53485f,
			0.0399993f, -0.0912039f, -1.76726f, 0.0906617f, -0.108396f, -1.01262f, 0.0669147f, -0.0122561f, -2.08411f, -0.139022f, 0.0256274f, -1.1068f,
			-0.0992138f, -0.10117f, -1.01532f, -0.0330541f, 0.101427f, -1.6707f, -0.0420288f, -0.147189f, -0.378678f, 0.00651874f, -0.154401f, -0.110947f,
			0.114478f, -0.0964586f, -0.758942f, 0.14639f, 0.0446909f, -0.709456f, 0.084987f, -0.131344f, -0.113138f, 0.00444429f, 0.121369f, 1.42396f,
			0.0351419f, 0.0937196f, 1.75909f, 0.0331358f, -0.047279f, -2.13718f, 0.118564f, -0.104353f, -0.182334f, -0.032761f, -0.011739f, 2.244f,
			-0.131767f, -0.0224295f, 1.28714f, -0.0917512f, -0.0966633f, 1.23136f, -0.0209684f, 0.0253332f, 2.2478f, 0.105618f, -0.115337f, 0.296956f,
			-0.107951f, 0.0231409f, 1.67497f, -0.0627091f, 0.0669314f, 1.87035f, -0.0726041f, -0.136812f, -0.290255f, -0.109328f, -0.113845f, 0.0472088f,
			0.110678f, 0.112567f, 0.077126f, -0.0693679f, 0.104603f, -1.37612f, -0.0449654f, -0.142593f, -0.62099f, 0.121098f, 0.0988863f, 0.394388f,
			-0.016369f, -0.15391f, 0.0110282f, -0.0780347f, 0.0777403f, 1.64811f, -0.058678f, 0.130932f, -0.895529f, -0.0508917f, 0.0947136f, -1.66694f,
		};
		const float th[16] = { -0.947944f, -0.268367f, 0.171412f, 0, -0.154997f, -0.0813657f, -0.984559f, 0, 0.27817f, -0.959874f, 0.0355338f, 0, -1.06481f, 1.62952f, -0.617f, 1 };
		Vector<vec3> vertices;
		for(int i = 0; i < 60; i++) vertices.append(vec3(points[i * 3 + 0], points[i * 3 + 1], points[i * 3 + 2]));
		ShapeConvex convex;
		convex.setVertex(vertices.get(), vertices.size(), 0.0f);
		convex.setTransform(matrixOf(th));
		ASSERT_GT(convex.getNumFaces(), 0);
		ShapeCylinder cylinder(0.737863f, 0.113659f);
		const float t[16] = { -0.0591058f, -0.993464f, 0.0976498f, 0, -0.717047f, 0.110309f, 0.68824f, 0, -0.694514f, -0.0293405f, -0.718881f, 0, -0.507604f, -0.960092f, -0.718506f, 1 };
		mat4 m = matrixOf(t);
		cylinder.setTransform(m);
		Vector<Shape::Contact> contacts;
		cylinder_convex_collider_func(&cylinder, &convex, contacts, 0.01f);
		EXPECT_EQ(contacts.size(), 0);
		vec3 gap = vec3(-0.602739f, -0.385404f, -0.698691f);
		m.setColumn3(3, m.getColumn3(3) - gap * 0.05f);
		cylinder.setTransform(m);
		cylinder_convex_collider_func(&cylinder, &convex, contacts, 0.01f);
		EXPECT_GT(contacts.size(), 0);
	}
}

// A rod through the middle of a tall cylinder, each centre on the other's
// axis: the cross planes of both are the best planes and nothing tells their
// sides apart, so each must take its own order of the axes for the two
// planes to face each other. With one sense on both sides the rim contacts
// of one cylinder would point against those of the other and the edge
// normal would vanish.
TEST(ColliderCylinderFlat, CrossPlanesFaceEachOtherWhenCentred) {
	Collider::init();
	ShapeCylinder rod(0.1f, 4.0f), tall(1.0f, 4.0f);
	rod.setTransform(rotateY(90.0f));
	tall.setTransform(mat4_identity);
	for(int order = 0; order < 2; order++) {
		Vector<Shape::Contact> contacts;
		if(order == 0) cylinder_cylinder_collider_func(&rod, &tall, contacts, 0.01f);
		else cylinder_cylinder_collider_func(&tall, &rod, contacts, 0.01f);
		ASSERT_GT(contacts.size(), 0) << order;
		const vec3 &first = contacts[0].normal;
		for(int i = 0; i < contacts.size(); i++) {
			EXPECT_NEAR(length(contacts[i].normal), 1.0f, 1e-4f) << order << " " << contacts[i].id;
			EXPECT_GT(dot(contacts[i].normal, first), 0.99f) << order << " " << contacts[i].id;
			EXPECT_NEAR(fabsf(contacts[i].normal.y), 1.0f, 1e-4f) << order << " " << contacts[i].id;
		}
	}
}
