// The visualizer's composite shapes: how many lines and triangles each adds,
// and where the shapes with a defined geometry put their points.

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "objects/Object.h"
#include "render/renderer/VisualizerTestUtil.h"
#include "world/Node.h"

using namespace visualizer_test;

namespace {

// Shapes are queued on the visualizer, drawn into a recorder, and read back as line and triangle
// counts or as raw vertices. A line gives two consecutive entries in lineVertices(), so line n
// starts at vertex 2n, and the fixed indices below depend on the order in which a shape adds its
// lines. The recorded positions are in world space, before the camera is applied. Drawing has to
// come between queuing a shape and reading the recorder, either through drawCounts() or through
// renderPrimitives() after clearing the old batches.
const vec4 visualizerShapesWhite(1.0f, 1.0f, 1.0f, 1.0f);

class VisualizerShapesTest : public VisualizerFixture { };

TEST_F(VisualizerShapesTest, LineAndTriangleCounts) {
	setPerspective();
	BoundBox empty;
	// The cleared box is the input of the "empty bound box" row, which has to add no lines at all.
	empty.clear();
	Node node(Node::NODE_DUMMY);
	struct Case { const char *name; std::function<void(Visualizer*)> draw; int lines; int triangles; };
	// The rotation applies first, then the move, which puts the shape 20 units down -z and turned
	// off the axes.
	const mat4 m = translate(1.0f, 2.0f, -20.0f) * rotateY(30.0f);
	// The curved counts are built from 32-line circles: a sphere is three of them, 96 lines, and a
	// 90 degree sector is a 32-line arc plus two radii, 34, while the full 360 has no radii. The
	// solid sphere has two caps of 16 triangles with 3 edges each and 14 bands of 16 quads with 4
	// edges and 2 triangles each: 96 + 896 = 992 lines and 32 + 448 = 480 triangles. Edges shared
	// by neighbours are counted twice.
	const std::vector<Case> cases = {
		{ "sphere", [&](Visualizer *v) { v->renderSphere(m, 1.0f, visualizerShapesWhite); }, 96, 0 },
		{ "ellipsoid", [&](Visualizer *v) { v->renderEllipsoid(m, vec3(1.0f, 2.0f, 3.0f), visualizerShapesWhite); }, 96, 0 },
		{ "cylinder", [&](Visualizer *v) { v->renderCylinder(m, 1.0f, 2.0f, visualizerShapesWhite); }, 72, 0 },
		{ "capsule", [&](Visualizer *v) { v->renderCapsule(m, 1.0f, 2.0f, visualizerShapesWhite); }, 132, 0 },
		{ "box", [&](Visualizer *v) { v->renderBox(m, vec3(1.0f, 2.0f, 3.0f), visualizerShapesWhite); }, 12, 0 },
		{ "solid box", [&](Visualizer *v) { v->renderSolidBox(m, vec3(1.0f), visualizerShapesWhite); }, 12, 12 },
		{ "solid sphere", [&](Visualizer *v) { v->renderSolidSphere(m, 1.0f, visualizerShapesWhite); }, 16 * 3 * 2 + 16 * 14 * 4, 16 * 2 + 16 * 14 * 2 },
		{ "frustum", [&](Visualizer *v) { v->renderFrustum(m, perspective(45.0f, 1.0f, 1.0f, 10.0f), visualizerShapesWhite); }, 12, 0 },
		{ "cone 180", [&](Visualizer *v) { v->renderCone(m, 1.0f, 180.0f, visualizerShapesWhite); }, 96, 0 },
		{ "cone 45", [&](Visualizer *v) { v->renderCone(m, 1.0f, 45.0f, visualizerShapesWhite); }, 100, 0 },
		{ "cone 120", [&](Visualizer *v) { v->renderCone(m, 1.0f, 120.0f, visualizerShapesWhite); }, 132, 0 },
		{ "sector 360", [&](Visualizer *v) { v->renderSector(m, 1.0f, 360.0f, visualizerShapesWhite); }, 32, 0 },
		{ "sector 90", [&](Visualizer *v) { v->renderSector(m, 1.0f, 90.0f, visualizerShapesWhite); }, 34, 0 },
		{ "vector from = to", [&](Visualizer *v) { v->renderVector(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 0.0f, -10.0f), visualizerShapesWhite); }, 0, 0 },
		{ "short vector", [&](Visualizer *v) { v->renderVector(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 0.01f, -10.0f), visualizerShapesWhite); }, 1, 0 },
		{ "vector", [&](Visualizer *v) { v->renderVector(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 5.0f, -10.0f), visualizerShapesWhite); }, 1, 32 },
		{ "vector behind the camera", [&](Visualizer *v) { v->renderVector(vec3(0.0f, 0.0f, 10.0f), vec3(0.0f, 5.0f, 10.0f), visualizerShapesWhite); }, 1, 32 },
		{ "direction", [&](Visualizer *v) { v->renderDirection(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 1.0f, 0.0f), visualizerShapesWhite); }, 1, 32 },
		{ "bound box", [&](Visualizer *v) { v->renderBoundBox(BoundBox(vec3(0.0f), vec3(1.0f)), visualizerShapesWhite); }, 12, 0 },
		{ "empty bound box", [&](Visualizer *v) { v->renderBoundBox(empty, visualizerShapesWhite); }, 0, 0 },
		{ "bound sphere", [&](Visualizer *v) { v->renderBoundSphere(BoundSphere(vec3(0.0f), 1.0f), visualizerShapesWhite); }, 96, 0 },
		{ "bound sphere of radius 0", [&](Visualizer *v) { v->renderBoundSphere(BoundSphere(vec3(0.0f), 0.0f), visualizerShapesWhite); }, 0, 0 },
		{ "null node bound box", [&](Visualizer *v) { v->renderNodeBoundBox(nullptr, visualizerShapesWhite); v->renderNodeBoundSphere(nullptr, visualizerShapesWhite); }, 0, 0 },
	};
	for(const Case &c : cases) {
		c.draw(visualizer);
		// Drawing also empties the visualizer's lists, so one case's shapes do not count towards
		// the next. The pair is lines first, triangles second.
		EXPECT_EQ(drawCounts(), std::make_pair(c.lines, c.triangles)) << c.name;
	}
}

TEST_F(VisualizerShapesTest, SectorArcEndsAtHalfTheOpening) {
	visualizer->renderSector(mat4_identity, 2.0f, 90.0f, visualizerShapesWhite);
	drawCounts();
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	// 32 arc lines and 2 radii make 34 lines, 68 vertices: the arc fills 0 to 63 and the radii 64
	// to 67.
	ASSERT_EQ(v.size(), 68u);
	// Half the 90 degree opening is 45 degrees, pi / 4, where sine and cosine are equal, so the
	// one value 2 * 0.7071 = 1.414 serves for both x and y.
	float s = 2.0f * sinf(0.25f * 3.14159265f);
	// the arc from -45 to +45 degrees about +y, then the two radii
	EXPECT_NEAR(v[0].xyz[0], -s, 1e-5f);
	EXPECT_NEAR(v[0].xyz[1], s, 1e-5f);
	EXPECT_NEAR(v[63].xyz[0], s, 1e-4f);
	EXPECT_NEAR(v[63].xyz[1], s, 1e-4f);
	EXPECT_NEAR(v[64].xyz[0], -s, 1e-5f);
	EXPECT_NEAR(v[66].xyz[0], s, 1e-5f);
	// The second vertex of each radius is the sector's centre, here the origin.
	EXPECT_NEAR(v[65].xyz[0], 0.0f, 1e-6f);
	EXPECT_NEAR(v[67].xyz[1], 0.0f, 1e-6f);
	// the midpoint of the arc lies on +y
	EXPECT_NEAR(v[32].xyz[0], 0.0f, 1e-5f);
	EXPECT_NEAR(v[32].xyz[1], 2.0f, 1e-5f);
}

TEST_F(VisualizerShapesTest, ConeBaseLiesOnTheSphereOfItsSlant) {
	visualizer->renderCone(mat4_identity, 2.0f, 45.0f, visualizerShapesWhite);
	drawCounts();
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	// The 100 lines of the "cone 45" row above, two vertices each.
	ASSERT_EQ(v.size(), 200u);
	// every point but the apex is 2 from it; the base ring sits at z = 2 cos 45
	for(size_t i = 0; i < v.size(); i++) {
		float d = sqrtf(v[i].xyz[0] * v[i].xyz[0] + v[i].xyz[1] * v[i].xyz[1] + v[i].xyz[2] * v[i].xyz[2]);
		// Points at the origin are the apex and are left out; the rest must lie at the slant
		// length, which shows that the 2.0 passed in is the slant and not the height.
		if(d > 1e-4f) { EXPECT_NEAR(d, 2.0f, 1e-4f) << i; }
	}
	EXPECT_NEAR(v[128].xyz[2], 2.0f * cosf(0.25f * 3.14159265f), 1e-5f);
}

TEST_F(VisualizerShapesTest, FrustumCornersAreTheProjectionsVolume) {
	// At 90 degrees and aspect 1 the half width equals the distance, since tan 45 is 1: 1 at the
	// near plane and 10 at the far one.
	mat4 projection = perspective(90.0f, 1.0f, 1.0f, 10.0f);
	visualizer->renderFrustum(translate(0.0f, 0.0f, 5.0f), projection, visualizerShapesWhite);
	drawCounts();
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	ASSERT_EQ(v.size(), 24u);
	// first edge f0-f1 on the near plane: z = 5 - 1, x from -1 to 1
	EXPECT_NEAR(v[0].xyz[0], -1.0f, 1e-4f);
	EXPECT_NEAR(v[0].xyz[2], 4.0f, 1e-4f);
	EXPECT_NEAR(v[1].xyz[0], 1.0f, 1e-4f);
	// f4-f5 on the far plane: z = 5 - 10, x from -10 to 10
	EXPECT_NEAR(v[8].xyz[0], -10.0f, 1e-3f);
	EXPECT_NEAR(v[8].xyz[2], -5.0f, 1e-3f);
}

TEST_F(VisualizerShapesTest, SolidSphereIsCentredOnTheTranslation) {
	for(float radius : { 0.5f, 1.0f, 3.0f }) {
		visualizer->renderSolidSphere(translate(4.0f, -2.0f, 7.0f), radius, visualizerShapesWhite);
		drawCounts();
		std::vector<Ffp::Vertex> v = recorder().lineVertices();
		// An empty list would make the means below divide by zero.
		ASSERT_FALSE(v.empty());
		double sum[3] = {};
		float farthest = 0.0f;
		for(const auto &p : v) {
			vec3 d = vec3(p.xyz[0], p.xyz[1], p.xyz[2]) - vec3(4.0f, -2.0f, 7.0f);
			// This keeps the largest deviation from the radius, inside or outside, so one check
			// covers all the points.
			farthest = fmaxf(farthest, fabsf(length(d) - radius));
			for(int i = 0; i < 3; i++) sum[i] += p.xyz[i];
		}
		EXPECT_LT(farthest, 1e-4f) << radius;
		// The distance check alone would pass for a patch of the sphere; the mean falls on the
		// centre only if the points balance around it. The sums are doubles to keep rounding below
		// the tolerance.
		EXPECT_NEAR(sum[0] / v.size(), 4.0, 1e-3) << radius;
		EXPECT_NEAR(sum[1] / v.size(), -2.0, 1e-3) << radius;
		EXPECT_NEAR(sum[2] / v.size(), 7.0, 1e-3) << radius;
	}
}

TEST_F(VisualizerShapesTest, BoxEdgesFollowTheTransform) {
	visualizer->renderBoundBox(BoundBox(vec3(1.0f, 2.0f, 3.0f), vec3(3.0f, 6.0f, 4.0f)), visualizerShapesWhite);
	drawCounts();
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	// 12 edges of two vertices. The box's sides are 2, 4 and 1 long, so swapped axes would show.
	ASSERT_EQ(v.size(), 24u);
	// b0 is the minimum corner, b6 the maximum one
	EXPECT_FLOAT_EQ(v[0].xyz[0], 1.0f);
	EXPECT_FLOAT_EQ(v[0].xyz[1], 2.0f);
	EXPECT_FLOAT_EQ(v[0].xyz[2], 3.0f);
	EXPECT_FLOAT_EQ(v[11].xyz[0], 3.0f);
	EXPECT_FLOAT_EQ(v[11].xyz[1], 6.0f);
	EXPECT_FLOAT_EQ(v[11].xyz[2], 4.0f);
}

} // namespace

namespace {

// surfaces with boxes of their own, in world or object space
class SurfaceBoxes : public Object {
	public:
		// The flag is what isWorldBounds() reports: 1 means that the boxes are already in world
		// space, 0 that the object's transform still has to be applied.
		explicit SurfaceBoxes(int world) : Object(Node::OBJECT_MESH), world(world) {
			boxes[0].set(vec3(0.0f), vec3(1.0f));
			boxes[1].set(vec3(2.0f, 0.0f, 0.0f), vec3(4.0f, 1.0f, 1.0f));
			for(int i = 0; i < 2; i++) spheres[i].set(boxes[i]);
			// Called here, in the body, virtual calls reach this class's overrides; from Object's
			// own constructor they would not.
			update_surfaces();
		}
		int getNumSurfaces() const override { return 2; }
		const char *getSurfaceName(int) const override { return "s"; }
		int isWorldBounds() const override { return world; }
		const BoundBox &getBoundBox(int s) const override { return boxes[s]; }
		const BoundSphere &getBoundSphere(int s) const override { return spheres[s]; }
		int world;
		BoundBox boxes[2];
		BoundSphere spheres[2];
};

TEST_F(VisualizerShapesTest, ObjectSurfaceBoundsInWorldSpace) {
	setPerspective();
	struct Case { int world; int surface; vec3 min; vec3 max; vec3 center; };
	// With world bounds, surface 1 keeps its stored box in spite of the object's move. With object
	// bounds, surface 0's unit box moves by (10, 0, -20), so x runs from 10 to 11 and z from -20
	// to -19.
	const Case cases[] = {
		{ 1, 1, vec3(2.0f, 0.0f, 0.0f), vec3(4.0f, 1.0f, 1.0f), vec3(3.0f, 0.5f, 0.5f) },
		{ 0, 0, vec3(10.0f, 0.0f, -20.0f), vec3(11.0f, 1.0f, -19.0f), vec3(10.5f, 0.5f, -19.5f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.world);
		SurfaceBoxes object(c.world);
		object.setWorldTransform(translate(10.0f, 0.0f, -20.0f));
		// renderPrimitives() adds to the batches already recorded, so without this the earlier
		// vertices would join the 24 expected.
		recorder().batches.clear();
		visualizer->renderObjectSurfaceBoundBox(&object, c.surface, visualizerShapesWhite);
		visualizer->renderPrimitives();
		std::vector<Ffp::Vertex> lines = recorder().lineVertices();
		ASSERT_EQ(lines.size(), 24u);
		// Starting far outside on the wrong side lets the first vertex replace both bounds.
		vec3 min(1e9f), max(-1e9f);
		for(const Ffp::Vertex &v : lines) {
			for(int k = 0; k < 3; k++) {
				min[k] = fminf(min[k], v.xyz[k]);
				max[k] = fmaxf(max[k], v.xyz[k]);
			}
		}
		for(int k = 0; k < 3; k++) {
			EXPECT_NEAR(min[k], c.min[k], 1e-4f) << k;
			EXPECT_NEAR(max[k], c.max[k], 1e-4f) << k;
		}
		recorder().batches.clear();
		visualizer->renderObjectSurfaceBoundSphere(&object, c.surface, visualizerShapesWhite);
		visualizer->renderPrimitives();
		lines = recorder().lineVertices();
		// 96 lines, three circles as for a plain sphere.
		ASSERT_EQ(lines.size(), 192u);
		vec3 sum(0.0f);
		for(const Ffp::Vertex &v : lines) sum += vec3(v.xyz[0], v.xyz[1], v.xyz[2]);
		// The circles are symmetric about their centre, so the mean of their vertices is the
		// sphere's centre, here the middle of the surface's box.
		sum *= 1.0f / lines.size();
		for(int k = 0; k < 3; k++) EXPECT_NEAR(sum[k], c.center[k], 1e-3f) << k;
	}
	visualizer->renderObjectSurfaceBoundBox(nullptr, 0, visualizerShapesWhite);
	visualizer->renderObjectSurfaceBoundSphere(nullptr, 0, visualizerShapesWhite);
	EXPECT_EQ(drawCounts(), std::make_pair(0, 0)) << "a null object draws nothing";
}

} // namespace
