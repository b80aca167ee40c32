// The convex shape: hull input, edges and face edge lists, mass properties,
// segment test, buoyancy and the refusal of input that does not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "common/LogCapture.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeConvex.h"

using test_common::logOf;

namespace {

// a unit cube as 8 vertices and 6 quadrilateral faces, corners lo .. lo + 1
Xml *cubeElement(float lo) {
	// Element in the layout loadWorld() reads: a flat coordinate array with its count, and under
	// "faces" one array of corner counts and one of indices. The caller deletes the result.
	Xml *xml = new Xml("shape");
	Xml *v = xml->addChild("vertex");
	v->setIntArg("num_vertex", 8);
	float data[24];
	// The bits of i pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Vertex 5 is binary 101
	// and so lies at (lo + 1, lo, lo + 1). The index lists below and in the bad-input cases depend
	// on this numbering.
	for(int i = 0; i < 8; i++) {
		data[i * 3 + 0] = lo + ((i & 1) ? 1.0f : 0.0f);
		data[i * 3 + 1] = lo + ((i & 2) ? 1.0f : 0.0f);
		data[i * 3 + 2] = lo + ((i & 4) ? 1.0f : 0.0f);
	}
	v->setFloatArrayData(data, 24);
	Xml *f = xml->addChild("faces");
	f->setIntArg("num_faces", 6);
	int counts[6] = { 4, 4, 4, 4, 4, 4 };
	// Four indices per face, one face after another, each running counter-clockwise seen from
	// outside. Face 0 is 1, 3, 7, 5, the x = lo + 1 side: going along +y and then +z turns about
	// +x. Reversing a face would turn its normal inward.
	int indices[24] = { 1, 3, 7, 5, 2, 0, 4, 6, 3, 2, 6, 7, 0, 1, 5, 4, 4, 5, 7, 6, 0, 2, 3, 1 };
	f->addChild("num_vertex")->setIntArrayData(counts, 6);
	f->addChild("vertex")->setIntArrayData(indices, 24);
	return xml;
}

}

TEST(ShapeConvex, UnitCubeFromWorldFile) {
	Xml *xml = cubeElement(-0.5f);
	ShapeConvex convex;
	ASSERT_EQ(convex.loadWorld(xml), 1);
	EXPECT_EQ(convex.getNumVertex(), 8);
	EXPECT_EQ(convex.getNumFaces(), 6);
	// Six faces of four sides make 24, and two faces share each edge, which leaves 12.
	ASSERT_EQ(convex.getNumEdges(), 12);
	std::set<std::pair<int, int>> unique;
	for(int i = 0; i < 12; i++) {
		const ShapeConvex::Edge &e = convex.getEdge(i);
		// A fixed order inside the pair gives an edge one spelling only, so 12 distinct pairs in
		// the set prove that no edge is stored twice, once per direction.
		EXPECT_LT(e.v0, e.v1);
		unique.insert(std::make_pair(e.v0, e.v1));
		// listed in descending order
		if(i) {
			const ShapeConvex::Edge &p = convex.getEdge(i - 1);
			EXPECT_TRUE(p.v0 > e.v0 || (p.v0 == e.v0 && p.v1 > e.v1));
		}
	}
	EXPECT_EQ(unique.size(), 12u);
	for(int i = 0; i < 6; i++) {
		const ShapeConvex::Face &face = convex.getFace(i);
		// A face lists more than its own sides: four sides plus the one edge that leaves the face
		// at each of its four corners gives 8. The loop below therefore asks only that an edge
		// touches some vertex of the face, not that it lies in it.
		ASSERT_EQ(face.num_edges, 8) << i;
		for(int j = 0; j < face.num_edges; j++) {
			const ShapeConvex::Edge &e = convex.getEdge(face.edges[j]);
			int touches = 0;
			for(int k = 0; k < face.num_vertex; k++) touches |= (face.vertex[k] == e.v0 || face.vertex[k] == e.v1);
			EXPECT_TRUE(touches);
		}
		// outward unit normals
		vec4 p = convex.getPlane(i);
		EXPECT_NEAR(length(vec3(p)), 1.0f, 1e-6f);
		// Points on a plane satisfy dot(n,p) + w = 0, so a face 0.5 from the origin has w = -0.5
		// when its normal points out; an inward normal would give +0.5.
		EXPECT_NEAR(p.w, -0.5f, 1e-6f);
	}
	EXPECT_EQ(convex.getArea(), vec3(1.0f));
	EXPECT_NEAR(convex.getVolume(), 1.0f, 1e-6f);
	EXPECT_NEAR(length(convex.getCenterOfMass()), 0.0f, 1e-6f);
	mat3 inertia = convex.getInertia();
	// A unit cube about its centre has (1 + 1) / 12 = 1/6 for unit mass.
	EXPECT_NEAR(inertia.m00, 1.0f / 6.0f, 1e-6f);
	EXPECT_NEAR(inertia.m11, 1.0f / 6.0f, 1e-6f);
	EXPECT_NEAR(inertia.m22, 1.0f / 6.0f, 1e-6f);
	EXPECT_NEAR(inertia.m01, 0.0f, 1e-6f);
	EXPECT_NEAR(inertia.m12, 0.0f, 1e-6f);
	convex.setMass(3.0f);
	// The tensor scales with the mass: 3 * 1/6 = 0.5.
	EXPECT_NEAR(convex.getInertia().m00, 0.5f, 1e-6f);
	delete xml;
}

TEST(ShapeConvex, CubeOffTheOrigin) {
	Xml *xml = cubeElement(0.0f);
	ShapeConvex convex;
	ASSERT_EQ(convex.loadWorld(xml), 1);
	vec3 c = convex.getCenterOfMass();
	EXPECT_NEAR(c.x, 0.5f, 1e-6f);
	EXPECT_NEAR(c.y, 0.5f, 1e-6f);
	EXPECT_NEAR(c.z, 0.5f, 1e-6f);
	mat3 inertia = convex.getInertia();
	// The tensor is taken about the shape's origin, not its centre of mass. Moving the axis adds
	// 0.5 * 0.5 + 0.5 * 0.5 to 1/6, giving 2/3, and the products of inertia become -0.5 * 0.5 =
	// -0.25.
	EXPECT_NEAR(inertia.m00, 2.0f / 3.0f, 1e-6f);
	EXPECT_NEAR(inertia.m22, 2.0f / 3.0f, 1e-6f);
	EXPECT_NEAR(inertia.m01, -0.25f, 1e-6f);
	EXPECT_NEAR(inertia.m10, -0.25f, 1e-6f);
	EXPECT_NEAR(inertia.m02, -0.25f, 1e-6f);
	EXPECT_NEAR(inertia.m12, -0.25f, 1e-6f);
	delete xml;
}

TEST(ShapeConvex, HullFromPoints) {
	vec3 cube[8];
	for(int i = 0; i < 8; i++) cube[i] = vec3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
	ShapeConvex convex;
	ASSERT_EQ(convex.setVertex(cube, 8, 0.0f), 1);
	EXPECT_NEAR(convex.getVolume(), 8.0f, 1e-5f);
	// Twelve edges mean that each side came out as one quadrilateral; sides left as triangles
	// would add six diagonals and give 18.
	EXPECT_EQ(convex.getNumEdges(), 12);
	// four coplanar points: no hull, the shape stays empty
	vec3 flat[4] = { vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0) };
	// The same shape still holds the cube here, so the zeros below also show that a refused hull
	// drops the earlier one.
	std::string log = logOf([&] { EXPECT_EQ(convex.setVertex(flat, 4, 0.0f), 0); });
	EXPECT_EQ(convex.getNumVertex(), 0);
	EXPECT_EQ(convex.getNumFaces(), 0);
	EXPECT_EQ(convex.getVolume(), 0.0f);
	// an empty shape's box is inverted
	EXPECT_FLOAT_EQ(convex.getBoundBox().getMin().x, 1e8f - 1e-6f);
	// Neighbouring floats near 1e8 are 8 apart, so the 1e-6 vanishes and the limits compared are
	// plain 1e8 and -1e8.
	EXPECT_FLOAT_EQ(convex.getBoundBox().getMax().x, -1e8f + 1e-6f);
	log = logOf([&] { EXPECT_EQ(convex.setVertex(nullptr, 0, 0.0f), 0); });
	EXPECT_NE(log.find("ShapeConvex::setVertex(): can't create convex hull\n"), std::string::npos) << log;
	EXPECT_EQ(convex.setObject(nullptr, -1, 0.01f), 0);
}

TEST(ShapeConvex, LargeHullFacesAreSplit) {
	// a 32-sided prism: both caps are larger than a face record
	const int sides = 32;
	// The bottom ring fills the first half and the top ring the second, so points i and i + sides
	// stand above each other.
	vec3 points[sides * 2];
	for(int i = 0; i < sides; i++) {
		float a = 2.0f * 3.14159265f * i / sides;
		points[i] = vec3(std::cos(a), std::sin(a), -1.0f);
		points[i + sides] = vec3(std::cos(a), std::sin(a), 1.0f);
	}
	ShapeConvex convex;
	ASSERT_EQ(convex.setVertex(points, sides * 2, 0.0f), 1);
	// Unsplit, the prism would have 32 sides and 2 caps, 34 faces; more than that shows that the
	// caps were cut.
	EXPECT_GT(convex.getNumFaces(), sides + 2);
	int cap_vertex = 0;
	for(int i = 0; i < convex.getNumFaces(); i++) {
		const ShapeConvex::Face &face = convex.getFace(i);
		EXPECT_LE(face.num_vertex, 16);
		EXPECT_LE(face.num_edges, 32);
		vec4 p = convex.getPlane(i);
		// The side walls have normals with z near 0, so this picks the pieces of the two caps
		// only.
		if(std::fabs(p.z) > 0.99f) cap_vertex += face.num_vertex;
		// every piece keeps its vertices on its plane
		for(int j = 0; j < face.num_vertex; j++) {
			EXPECT_NEAR(dot(vec3(p), convex.getVertex(face.vertex[j])) + p.w, 0.0f, 1e-5f);
		}
	}
	// Each cap has 32 corners, 64 together. Pieces that share a cut count its end vertices twice,
	// so the sum may be larger but never smaller if no corner is lost.
	EXPECT_GE(cap_vertex, sides * 2);
	// A regular polygon of radius 1 has the area 0.5 * n * sin(2 pi / n); times the height 2 this
	// is about 6.243, a little under the 2 pi of a full cylinder.
	double expected = 0.5 * sides * std::sin(2.0 * M_PI / sides) * 2.0;
	EXPECT_NEAR(convex.getVolume(), expected, 1e-4);
	// the split keeps the segment test closed over the cap
	convex.setTransform(mat4_identity);
	vec3 point, normal;
	// The segments end inside the prism at z = 0, so the top cap is the only surface they cross.
	// The x values spread them over the cap, where a gap between pieces would let one through.
	for(float x : { -0.6f, -0.1f, 0.3f, 0.8f }) {
		ASSERT_TRUE(convex.getIntersection(vec3(x, 0.05f, 5.0f), vec3(x, 0.05f, 0.0f), point, normal)) << x;
		EXPECT_NEAR(point.z, 1.0f, 1e-5f);
		EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
	}
}

TEST(ShapeConvex, SegmentsAndBuoyancy) {
	Xml *xml = cubeElement(-0.5f);
	ShapeConvex convex;
	ASSERT_EQ(convex.loadWorld(xml), 1);
	// Raises the cube to z -0.25 .. 0.75, which is why the segment from above enters at 0.75.
	convex.setTransform(translate(vec3(0.0f, 0.0f, 0.25f)));
	vec3 point, normal;
	ASSERT_TRUE(convex.getIntersection(vec3(0.25f, 0.25f, 3.0f), vec3(0.25f, 0.25f, -3.0f), point, normal));
	EXPECT_NEAR(point.z, 0.75f, 1e-6f);
	EXPECT_EQ(normal, vec3(0.0f, 0.0f, 1.0f));
	// from inside to outside finds nothing; nor does a segment beside it
	EXPECT_FALSE(convex.getIntersection(vec3(0.0f, 0.0f, 0.25f), vec3(3.0f, 0.0f, 0.25f)));
	EXPECT_FALSE(convex.getIntersection(vec3(-3.0f, 0.2f, 2.0f), vec3(3.0f, 0.2f, 2.0f)));
	vec3 center;
	// The results are in world space and count the part below z = 0: a slab 1 by 1 by 0.25, with
	// its centre halfway down at -0.125.
	EXPECT_NEAR(convex.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), 0.25f, 1e-5f);
	EXPECT_NEAR(center.z, -0.125f, 1e-5f);
	EXPECT_NEAR(center.x, 0.0f, 1e-5f);
	ShapeConvex empty;
	EXPECT_EQ(empty.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), 0.0f);
	// With no faces there is nothing to reject the segment, so an empty shape has to answer no by
	// itself.
	EXPECT_FALSE(empty.getIntersection(vec3(0.0f, 0.0f, 3.0f), vec3(0.0f, 0.0f, -3.0f)));
	delete xml;
}

TEST(ShapeConvex, BadWorldInputLeavesItEmpty) {
	// One way to damage a good cube element and the text that must appear in the log. The spoil
	// functions capture nothing, so plain function pointers hold them; kept_vertex stays 0 unless
	// a case names another count.
	struct Case {
		const char *what;
		void (*spoil)(Xml *xml);
		const char *message;
		int kept_vertex = 0;
	};
	const Case cases[] = {
		{ "20-vertex face", [](Xml *xml) {
			// Only the count is changed. The face limit is reported first, although the index
			// array is now too short for the counts as well.
			int counts[6] = { 20, 4, 4, 4, 4, 4 };
			xml->find("faces/num_vertex")->setIntArrayData(counts, 6);
		}, "ShapeConvex::loadWorld(): face 0 has 20 vertices, at most 16\n" },
		{ "index 99 of 8", [](Xml *xml) {
			// The bad entry is number 10 of the flat list, and 10 / 4 puts it in face 2, as the
			// message says. Valid indices are 0 to 7.
			int indices[24] = { 1, 3, 7, 5, 2, 0, 4, 6, 3, 2, 99, 7, 0, 1, 5, 4, 4, 5, 7, 6, 0, 2, 3, 1 };
			xml->find("faces/vertex")->setIntArrayData(indices, 24);
		}, "ShapeConvex::loadWorld(): face 2 vertex index 99 is out of 8 vertices\n" },
		{ "negative index", [](Xml *xml) {
			int indices[24] = { -1, 3, 7, 5, 2, 0, 4, 6, 3, 2, 6, 7, 0, 1, 5, 4, 4, 5, 7, 6, 0, 2, 3, 1 };
			xml->find("faces/vertex")->setIntArrayData(indices, 24);
		}, "ShapeConvex::loadWorld(): face 0 vertex index -1 is out of 8 vertices\n" },
		{ "num_vertex -1", [](Xml *xml) { xml->getChild("vertex")->setIntArg("num_vertex", -1); },
			"ShapeConvex::loadWorld(): bad number of vertices -1\n" },
		{ "num_vertex 10^9", [](Xml *xml) { xml->getChild("vertex")->setIntArg("num_vertex", 1000000000); },
			"ShapeConvex::loadWorld(): bad number of vertices 1000000000\n" },
		{ "num_vertex 9 of 8", [](Xml *xml) { xml->getChild("vertex")->setIntArg("num_vertex", 9); },
			"ShapeConvex::loadWorld(): vertex array is shorter than 9 vertices\n" },
		{ "num_faces 7 of 6", [](Xml *xml) { xml->getChild("faces")->setIntArg("num_faces", 7); },
			"ShapeConvex::loadWorld(): num_vertex array is shorter than 7 faces\n" },
		{ "num_faces -3", [](Xml *xml) { xml->getChild("faces")->setIntArg("num_faces", -3); },
			"ShapeConvex::loadWorld(): bad number of faces -3\n" },
		{ "indices cut short", [](Xml *xml) {
			// The counts still ask for 6 * 4 = 24 indices and only 10 are given.
			int indices[10] = { 1, 3, 7, 5, 2, 0, 4, 6, 3, 2 };
			xml->find("faces/vertex")->setIntArrayData(indices, 10);
		}, "ShapeConvex::loadWorld(): vertex array is shorter than the faces\n" },
		{ "no num_vertex array", [](Xml *xml) { delete xml->getChild("faces")->removeChild("num_vertex"); },
			"ShapeConvex::loadWorld(): can't find num_vertex array\n", 8 },
		{ "no vertex array", [](Xml *xml) { delete xml->getChild("faces")->removeChild("vertex"); },
			"ShapeConvex::loadWorld(): can't find vertex array\n", 8 },
	};
	for(const Case &c : cases) {
		Xml *good = cubeElement(-0.5f);
		ShapeConvex convex;
		// Loading a good cube first makes the zero counts below meaningful: a failed load must
		// clear the old hull, not just leave a new shape empty.
		ASSERT_EQ(convex.loadWorld(good), 1);
		Xml *xml = cubeElement(-0.5f);
		c.spoil(xml);
		// Starts at a value the test does not accept, so a 0 can only come from loadWorld().
		int ret = -1;
		std::string log = logOf([&] { ret = convex.loadWorld(xml); });
		EXPECT_EQ(ret, 0) << c.what;
		EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
		// a missing face array keeps the vertices just read
		EXPECT_EQ(convex.getNumVertex(), c.kept_vertex) << c.what;
		EXPECT_EQ(convex.getNumFaces(), 0) << c.what;
		EXPECT_EQ(convex.getNumEdges(), 0) << c.what;
		EXPECT_EQ(convex.getVolume(), 0.0f) << c.what;
		// nothing reads past the arrays afterwards
		vec3 center;
		EXPECT_EQ(convex.getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 0.0f), center), 0.0f);
		EXPECT_FALSE(convex.getIntersection(vec3(0.0f, 0.0f, 3.0f), vec3(0.0f, 0.0f, -3.0f)));
		delete good;
		delete xml;
	}
}

TEST(Collider, PointPolygonInside) {
	// Counter-clockwise seen from +z, which matches the up vector; the loop names the corners by
	// index into this array.
	vec3 square[4] = { vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0) };
	unsigned short loop[4] = { 0, 1, 2, 3 };
	const vec3 up(0, 0, 1);
	// count is how many loop entries are used. With 0 there is no edge to reject the point, so the
	// answer is inside.
	struct Case { vec3 point; int count; int inside; };
	const Case cases[] = {
		{ vec3(0.5f, 0.5f, 0), 4, 1 },
		{ vec3(1.0f, 0.5f, 0), 4, 1 },		// on an edge
		{ vec3(0.0f, 0.0f, 0), 4, 1 },		// on a corner
		{ vec3(1.0f + 5e-7f, 0.5f, 0), 4, 1 },	// within the tolerance
		{ vec3(1.01f, 0.5f, 0), 4, 0 },
		{ vec3(-0.5f, 0.5f, 0), 4, 0 },
		{ vec3(5.0f, 5.0f, 0), 0, 1 },		// no loop at all
	};
	for(const Case &c : cases) {
		EXPECT_EQ(Collider::pointPolygonInside(c.point, square, loop, c.count, up), c.inside) << c.point.x << " " << c.point.y;
	}
	// seen from the other side the loop runs clockwise: the inside is empty
	EXPECT_EQ(Collider::pointPolygonInside(vec3(0.5f, 0.5f, 0), square, loop, 4, vec3(0, 0, -1)), 0);
}

/* A segment that enters the hull through an edge or a corner, where two or
 * three faces meet, hits it: the faces can not all let it pass by rounding.
 * The unit cube turned and moved far from the origin.
 */
TEST(ShapeConvex, SegmentsThroughEdgesAndCornersHit) {
	Xml *xml = cubeElement(-0.5f);
	ShapeConvex convex;
	ASSERT_EQ(convex.loadWorld(xml), 1);
	// The shape goes on being used without the element, so loading must leave nothing that points
	// into it.
	delete xml;
	// A fixed seed repeats the same run. The standard fixes the engine's output but not the
	// distribution's, so another standard library may draw other placements.
	std::mt19937 random(165);
	auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
	int misses = 0, total = 0;
	std::string first;
	for(int g = 0; g < 64; g++) {
		// Odd rounds are moved and rounds with g % 4 of 2 or 3 are turned, so four rounds cover
		// neither, moved, turned and both. Between 512 and 1024 floats are about 6e-5 apart,
		// enough rounding to push an entry point off a face's border.
		vec3 offset = (g % 2) ? vec3(uniform(-1000, 1000), uniform(-1000, 1000), uniform(-1000, 1000)) : vec3(0.0f);
		vec3 axis(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
		mat4 transform = translate(offset) * mat4(quat(normalize(axis + vec3(0.01f)), (g % 4 < 2) ? 0.0f : uniform(-180, 180)));
		convex.setTransform(transform);
		for(int k = 0; k < 64; k++) {
			// two faces at +-0.5 meet along the free axis; a corner pins it too
			int free = k % 3, a1 = (free + 1) % 3, a2 = (free + 2) % 3;
			int corner = (k % 5 == 0);
			vec3 local, inward;
			local[a1] = (k & 4) ? 0.5f : -0.5f;
			local[a2] = (k & 8) ? 0.5f : -0.5f;
			local[free] = corner ? ((k & 16) ? 0.5f : -0.5f) : uniform(-0.45f, 0.45f);
			// The sign opposite to the position makes the direction cross both faces into the
			// cube. Before it reaches the edge the segment is outside both of them, so the edge
			// point is the exact place of entry.
			inward[a1] = -local[a1] * uniform(0.4f, 2.0f);
			inward[a2] = -local[a2] * uniform(0.4f, 2.0f);
			inward[free] = corner ? -local[free] * uniform(0.4f, 2.0f) : uniform(-0.3f, 0.3f);
			vec3 q = transform * local;
			vec3 d = mat3(transform) * inward;
			// Both ends lie three steps from the edge point: p0 is at least 0.5 + 3 * 0.2 = 1.1
			// out along the pinned axes, well clear of the cube.
			vec3 p0 = q - d * 3.0f, p1 = q + d * 3.0f;
			vec3 point, normal;
			total++;
			// A hit counts only close to the expected entry point, so leaving through a far face
			// does not pass for one. The overload without outputs must agree.
			if(convex.getIntersection(p0, p1, point, normal) && length(point - q) < 1e-3f && convex.getIntersection(p0, p1)) continue;
			// Keeps the round and segment number of the first miss only, for the failure message.
			if(misses++ == 0) first = std::to_string(g) + " " + std::to_string(k);
		}
	}
	EXPECT_EQ(total, 64 * 64);
	EXPECT_EQ(misses, 0) << first;
}
