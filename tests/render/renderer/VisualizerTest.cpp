// The debug visualizer: the switch, colour bytes, sort keys, the batches and
// state of the drawing, the handler hand-over, messages and concurrent adders.

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "math/Sort.h"
#include "render/renderer/VisualizerTestUtil.h"
#include "image/Image.h"
#include "objects/Object.h"
#include "world/Node.h"
#include "world/nodes/WorldSector.h"

using namespace visualizer_test;

namespace {

const vec4 visualizerWhite(1.0f, 1.0f, 1.0f, 1.0f);

class VisualizerTest : public VisualizerFixture { };

/******************************************************************************\
*
* Switch
*
\******************************************************************************/

TEST_F(VisualizerTest, DisabledAddsNothingAndGettersLeaveTheirOutputs) {
	Node node(Node::NODE_DUMMY);
	setPerspective();
	std::vector<std::pair<const char*, std::function<void(Visualizer*)>>> adders = {
		{ "line 2D", [](Visualizer *v) { v->renderLine2D(vec3(0.0f), vec3(1.0f), visualizerWhite); } },
		{ "line 3D", [](Visualizer *v) { v->renderLine3D(vec3(0.0f), vec3(1.0f), visualizerWhite); } },
		{ "triangle 2D", [](Visualizer *v) { v->renderTriangle2D(vec3(0.0f), vec3(1.0f), vec3(2.0f), visualizerWhite); } },
		{ "triangle 3D", [](Visualizer *v) { v->renderTriangle3D(vec3(0.0f), vec3(1.0f), vec3(2.0f), visualizerWhite); } },
		{ "quad 2D", [](Visualizer *v) { v->renderQuad2D(vec3(0.0f), vec3(1.0f), vec3(2.0f), vec3(3.0f), visualizerWhite); } },
		{ "quad 3D", [](Visualizer *v) { v->renderQuad3D(vec3(0.0f), vec3(1.0f), vec3(2.0f), vec3(3.0f), visualizerWhite); } },
		{ "point 2D", [](Visualizer *v) { v->renderPoint2D(vec3(0.5f), 0.1f, visualizerWhite); } },
		{ "point 3D", [](Visualizer *v) { v->renderPoint3D(vec3(0.0f, 0.0f, -5.0f), 0.1f, visualizerWhite); } },
		{ "scissor", [](Visualizer *v) { v->renderScissor(0.25f, 0.25f, 0.5f, 0.5f, visualizerWhite); } },
		{ "object surface", [](Visualizer *v) { v->renderObjectSurface(reinterpret_cast<Object*>(16), 0, visualizerWhite); } },
		{ "box", [](Visualizer *v) { v->renderBox(mat4_identity, vec3(1.0f), visualizerWhite); } },
		{ "solid sphere", [](Visualizer *v) { v->renderSolidSphere(mat4_identity, 1.0f, visualizerWhite); } },
		{ "vector", [](Visualizer *v) { v->renderVector(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 5.0f, -10.0f), visualizerWhite); } },
		{ "cone", [](Visualizer *v) { v->renderCone(mat4_identity, 1.0f, 45.0f, visualizerWhite); } },
		{ "box handler", [&node](Visualizer *v) { v->renderBoxHandler(&node, vec3(1.0f), visualizerWhite); } },
		{ "sphere handler", [&node](Visualizer *v) { v->renderSphereHandler(&node, 1.0f, visualizerWhite); } },
	};
	node.setWorldTransform(translate(0.0f, 0.0f, -10.0f));
	visualizer->setEnabled(0);
	for(const auto &a : adders) {
		a.second(visualizer);
		EXPECT_EQ(visualizer->getNumPrimitives(), 0) << a.first;
	}
	visualizer->renderMessage(vec3(0.0f), "text", visualizerWhite, 0);
	EXPECT_EQ(visualizer->getNumMessages(), 0);
	
	// the camera setters are ignored
	mat4 projection = visualizer->getProjection();
	visualizer->setProjection(ortho(0.0f, 2.0f, 0.0f, 2.0f, -1.0f, 1.0f));
	visualizer->setModelview(translate(5.0f, 6.0f, 7.0f));
	EXPECT_EQ(memcmp(projection.mat, visualizer->getProjection().mat, sizeof(projection.mat)), 0);
	EXPECT_EQ(length(visualizer->getCameraPosition()), 0.0f);
	
	// handlers and object surfaces of an enabled frame are hidden, outputs untouched
	visualizer->setEnabled(1);
	visualizer->renderBoxHandler(&node, vec3(1.0f), visualizerWhite);
	visualizer->renderObjectSurface(reinterpret_cast<Object*>(16), 3, visualizerWhite);
	visualizer->clear();
	visualizer->renderObjectSurface(reinterpret_cast<Object*>(16), 3, visualizerWhite);
	ASSERT_EQ(visualizer->getNumHandlers(), 1);
	visualizer->setEnabled(0);
	EXPECT_EQ(visualizer->getNumHandlers(), 0);
	EXPECT_EQ(visualizer->getNumObjectSurfaces(), 0);
	vec3 size(7.0f);
	int surface = 9;
	vec4 color(0.25f);
	EXPECT_EQ(visualizer->getHandler(0, size), nullptr);
	EXPECT_EQ(visualizer->getObjectSurface(0, surface, color), nullptr);
	EXPECT_EQ(size.x, 7.0f);
	EXPECT_EQ(surface, 9);
	EXPECT_EQ(color.x, 0.25f);
}

TEST_F(VisualizerTest, DisabledDrawingEmptiesEveryListAndDrawsNothing) {
	Node node(Node::NODE_DUMMY);
	setPerspective();
	recorder();
	FontGui &g = fontGui();
	visualizer->renderLine3D(vec3(0.0f), vec3(1.0f), visualizerWhite);
	visualizer->renderTriangle2D(vec3(0.0f), vec3(1.0f), vec3(2.0f), visualizerWhite);
	visualizer->renderObjectSurface(reinterpret_cast<Object*>(16), 0, visualizerWhite);
	visualizer->renderMessage(vec3(0.0f, 0.0f, -5.0f), "text", visualizerWhite, 0);
	visualizer->setEnabled(0);
	visualizer->renderPrimitives();
	visualizer->renderMessages();
	EXPECT_TRUE(recorder().batches.empty());
	EXPECT_TRUE(g.font()->calls.empty());
	visualizer->setEnabled(1);
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
	EXPECT_EQ(visualizer->getNumMessages(), 0);
	EXPECT_EQ(visualizer->getNumObjectSurfaces(), 0);
}

/******************************************************************************\
*
* Adders
*
\******************************************************************************/

TEST_F(VisualizerTest, ColourComponentsBecomeBytesByFloor) {
	struct Case { float c; int byte; };
	const Case cases[] = { { 0.0f, 0 }, { 0.5f, 127 }, { 1.0f, 255 }, { 0.999f, 254 }, { 2.0f, 254 }, { -1.0f, 1 }, { NAN, 0 }, { 1e30f, 0 } };
	for(const Case &c : cases) visualizer->renderLine2D(vec3(0.0f), vec3(1.0f), vec4(c.c, 0.5f, 1.0f, 0.5f));
	drawCounts();
	std::vector<Ffp::Vertex> lines = recorder().lineVertices();
	ASSERT_EQ(lines.size(), 2 * (sizeof(cases) / sizeof(cases[0])));
	for(size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		EXPECT_EQ(lines[2 * i].color[0], cases[i].byte) << cases[i].c;
		EXPECT_EQ(lines[2 * i + 1].color[0], cases[i].byte) << cases[i].c;
		EXPECT_EQ(lines[2 * i].color[1], 127);
		EXPECT_EQ(lines[2 * i].color[2], 255);
	}
}

TEST_F(VisualizerTest, ScissorOutlineHasItsOriginAtTheBottomLeft) {
	visualizer->renderScissor(0.25f, 0.25f, 0.5f, 0.5f, visualizerWhite);
	drawCounts();
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	ASSERT_EQ(v.size(), 8u);
	const float expected[8][2] = {
		{ 0.25f, 0.75f }, { 0.75f, 0.75f }, { 0.25f, 0.25f }, { 0.75f, 0.25f },
		{ 0.25f, 0.75f }, { 0.25f, 0.25f }, { 0.75f, 0.75f }, { 0.75f, 0.25f },
	};
	for(int i = 0; i < 8; i++) {
		EXPECT_FLOAT_EQ(v[i].xyz[0], expected[i][0]) << i;
		EXPECT_FLOAT_EQ(v[i].xyz[1], expected[i][1]) << i;
	}
}

TEST_F(VisualizerTest, QuadsAndPointsAddTwoTrianglesWithOneKey) {
	visualizer->renderQuad2D(vec3(0.0f, 0.0f, 0.1f), vec3(1.0f, 0.0f, 0.2f), vec3(1.0f, 1.0f, 0.3f), vec3(0.0f, 1.0f, 0.4f), visualizerWhite);
	visualizer->renderPoint2D(vec3(0.5f, 0.5f, 0.9f), 0.1f, visualizerWhite);
	EXPECT_EQ(visualizer->getNumPrimitives(), 4);
	drawCounts();
	ASSERT_EQ(recorder().batches.size(), 1u);
	const auto &v = recorder().batches[0].vertex;
	ASSERT_EQ(v.size(), 12u);
	// the point (z 0.9) before the quad (mean z 0.25); a point's square spans 2 * size
	EXPECT_FLOAT_EQ(v[0].xyz[0], 0.4f);
	EXPECT_FLOAT_EQ(v[0].xyz[1], 0.4f);
	EXPECT_FLOAT_EQ(v[2].xyz[0], 0.6f);
	EXPECT_FLOAT_EQ(v[2].xyz[1], 0.6f);
	// the quad's second triangle is (p2, p3, p0)
	EXPECT_FLOAT_EQ(v[9].xyz[2], 0.3f);
	EXPECT_FLOAT_EQ(v[10].xyz[2], 0.4f);
	EXPECT_FLOAT_EQ(v[11].xyz[2], 0.1f);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

TEST_F(VisualizerTest, LinesDrawInBatchesOf1024) {
	for(int i = 0; i < 2500; i++) visualizer->renderLine3D(vec3((float)i, 0.0f, 0.0f), vec3((float)i, 1.0f, 0.0f), visualizerWhite);
	EXPECT_EQ(visualizer->getNumPrimitives(), 5000);
	drawCounts();
	std::vector<int> lines;
	for(const auto &b : recorder().batches) {
		EXPECT_TRUE(b.lines);
		EXPECT_EQ(b.indices.size(), b.vertex.size());
		lines.push_back((int)b.vertex.size() / 2);
	}
	EXPECT_EQ(lines, (std::vector<int>{ 1024, 1024, 452 }));
	EXPECT_FLOAT_EQ(recorder().batches[2].vertex.back().xyz[0], 2499.0f);
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
	// world lines only: no triangle state, no alpha blending
	const LoggingState &s = *render->logging;
	EXPECT_FALSE(s.has("blend 5 6"));
	EXPECT_TRUE(s.has("blend 0 0"));
	EXPECT_TRUE(s.has("depth 4"));
	EXPECT_TRUE(s.has("mask 15"));
	EXPECT_TRUE(s.has("texture 4 0"));
	EXPECT_FALSE(s.has("depth 0"));
	EXPECT_EQ(recorder().enables, std::vector<int>{ 0 });
	EXPECT_EQ(recorder().disables, 1);
}

TEST_F(VisualizerTest, TrianglesDrawFarthestFirstInBatchesOf1024) {
	// identity camera: the key is -z
	visualizer->setModelview(mat4_identity);
	visualizer->renderTriangle3D(vec3(0.0f, 0.0f, -1.0f), vec3(1.0f, 0.0f, -1.0f), vec3(0.0f, 1.0f, -1.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f));
	visualizer->renderTriangle3D(vec3(0.0f, 0.0f, -5.0f), vec3(1.0f, 0.0f, -5.0f), vec3(0.0f, 1.0f, -5.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f));
	drawCounts();
	ASSERT_EQ(recorder().batches.size(), 1u);
	const auto &v = recorder().batches[0].vertex;
	ASSERT_EQ(v.size(), 6u);
	EXPECT_FLOAT_EQ(v[0].xyz[2], -5.0f);
	EXPECT_EQ(v[0].color[1], 255);
	EXPECT_FLOAT_EQ(v[3].xyz[2], -1.0f);
	EXPECT_TRUE(render->logging->has("blend 5 6"));
	
	// 2500 triangles: 1024, 1024, 452 per draw, all of them sorted
	for(int i = 0; i < 2500; i++) {
		float z = -(float)((i * 7919) % 2500);
		visualizer->renderTriangle3D(vec3(0.0f, 0.0f, z), vec3(1.0f, 0.0f, z), vec3(0.0f, 1.0f, z), visualizerWhite);
	}
	drawCounts();
	std::vector<int> sizes;
	float last = -1e9f;
	int ordered = 1;
	for(const auto &b : recorder().batches) {
		sizes.push_back((int)b.vertex.size() / 3);
		for(size_t i = 0; i < b.vertex.size(); i += 3) {
			if(b.vertex[i].xyz[2] < last) ordered = 0;
			last = b.vertex[i].xyz[2];
		}
	}
	EXPECT_EQ(sizes, (std::vector<int>{ 1024, 1024, 452 }));
	EXPECT_TRUE(ordered);
}

// equal keys must not drive the middle-pivot sort quadratic
TEST_F(VisualizerTest, EqualKeysSortInNLogN) {
	struct Counting {
		long long *count;
		int operator()(const Visualizer::Triangle &t0, const Visualizer::Triangle &t1) const { (*count)++; return VisualizerDistanceCompare()(t0, t1); }
	};
	const int n = 20000;
	std::vector<Visualizer::Triangle> triangles(n);
	for(int i = 0; i < n; i++) triangles[i].distance = 5.0f;
	long long count = 0;
	quick_sort(triangles.data(), n, Counting{ &count });
	EXPECT_LT(count, 8LL * n * 15);
	for(int i = 0; i < n; i++) triangles[i].distance = (i % 2) ? 1.0f : 5.0f;
	count = 0;
	quick_sort(triangles.data(), n, Counting{ &count });
	EXPECT_LT(count, 8LL * n * 15);
	for(int i = 1; i < n; i++) ASSERT_GE(triangles[i - 1].distance, triangles[i].distance);
}

TEST_F(VisualizerTest, WorldThenScreenEachTrianglesBeforeLines) {
	setPerspective();
	visualizer->renderLine2D(vec3(0.0f), vec3(1.0f), visualizerWhite);
	visualizer->renderTriangle2D(vec3(0.0f), vec3(1.0f), vec3(0.5f), visualizerWhite);
	visualizer->renderLine3D(vec3(0.0f, 0.0f, -2.0f), vec3(1.0f, 0.0f, -2.0f), visualizerWhite);
	visualizer->renderTriangle3D(vec3(0.0f, 0.0f, -2.0f), vec3(1.0f, 0.0f, -2.0f), vec3(0.0f, 1.0f, -2.0f), visualizerWhite);
	drawCounts();
	const auto &b = recorder().batches;
	ASSERT_EQ(b.size(), 4u);
	EXPECT_FALSE(b[0].lines);
	EXPECT_TRUE(b[1].lines);
	EXPECT_FALSE(b[2].lines);
	EXPECT_TRUE(b[3].lines);
	// world batches with the camera, screen batches with the 0..1 ortho (y down)
	mat4 world = visualizer->getProjection() * visualizer->getModelview();
	mat4 screen = ortho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
	for(int i = 0; i < 16; i++) {
		EXPECT_FLOAT_EQ(b[1].transform[i], world.mat[i]) << i;
		EXPECT_FLOAT_EQ(b[3].transform[i], screen.mat[i]) << i;
	}
	const std::vector<std::string> &log = render->logging->log;
	auto at = [&log](const std::string &call) { for(size_t i = 0; i < log.size(); i++) if(log[i] == call) return (int)i; return -1; };
	EXPECT_GE(at("depth 4"), 0);
	EXPECT_GT(at("depth 0"), at("depth 4"));
}

TEST_F(VisualizerTest, ScreenPrimitivesOnlySkipTheWorldSetup) {
	visualizer->renderLine2D(vec3(0.0f), vec3(1.0f), visualizerWhite);
	drawCounts();
	EXPECT_FALSE(render->logging->has("depth 4"));
	EXPECT_TRUE(render->logging->has("depth 0"));
}

/******************************************************************************\
*
* Camera and scale
*
\******************************************************************************/

TEST_F(VisualizerTest, CameraAndScale) {
	// the camera 3 units up the z axis, looking down it
	visualizer->setProjection(ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f));
	visualizer->setModelview(translate(0.0f, 0.0f, -3.0f));
	EXPECT_FLOAT_EQ(visualizer->getCameraPosition().z, 3.0f);
	EXPECT_FLOAT_EQ(visualizer->getCameraDirection().z, 1.0f);
	// one unit up is half the 600-pixel window
	EXPECT_NEAR(visualizer->getScale(vec3(0.0f)), 128.0f / 300.0f, 1e-5f);
	visualizer->setSize(64);
	EXPECT_NEAR(visualizer->getScale(vec3(0.0f)), 64.0f / 300.0f, 1e-5f);
	
	setPerspective();
	EXPECT_GT(visualizer->getScale(vec3(0.0f, 0.0f, -10.0f)), 0.0f);
	EXPECT_EQ(visualizer->getScale(vec3(0.0f, 0.0f, 10.0f)), 0.0f);
	EXPECT_EQ(visualizer->getScale(vec3(0.0f, 0.0f, 0.0f)), 0.0f);
	// no window: no size instead of an infinite one
	app->setVideoMode(0, 0, 0, 0);
	EXPECT_EQ(visualizer->getScale(vec3(0.0f, 0.0f, -10.0f)), 0.0f);
}

TEST_F(VisualizerTest, PointBillboardFacesTheCamera) {
	visualizer->setModelview(rotateY(90.0f));
	visualizer->renderPoint3D(vec3(0.0f), 1.0f, visualizerWhite);
	drawCounts();
	ASSERT_EQ(recorder().batches.size(), 1u);
	const auto &v = recorder().batches[0].vertex;
	// every corner lies in the plane facing the camera
	vec3 facing = visualizer->getCameraDirection();
	for(const auto &p : v) EXPECT_NEAR(dot(vec3(p.xyz[0], p.xyz[1], p.xyz[2]), facing), 0.0f, 1e-5f);
}

/******************************************************************************\
*
* Handlers
*
\******************************************************************************/

TEST_F(VisualizerTest, HandlersAreReadableForOneFrame) {
	setPerspective();
	Node node(Node::NODE_DUMMY);
	node.setWorldTransform(translate(1.0f, 2.0f, -10.0f));
	visualizer->renderBoxHandler(&node, vec3(1.0f), visualizerWhite);
	visualizer->renderBoxHandler(nullptr, vec3(1.0f), visualizerWhite);
	visualizer->renderSphereHandler(nullptr, 1.0f, visualizerWhite);
	EXPECT_EQ(visualizer->getNumHandlers(), 0);
	visualizer->clear();
	ASSERT_EQ(visualizer->getNumHandlers(), 1);
	vec3 size;
	EXPECT_EQ(visualizer->getHandler(0, size), &node);
	float half = visualizer->getScale(vec3(1.0f, 2.0f, -10.0f)) * 0.5f;
	EXPECT_GT(half, 0.0f);
	EXPECT_FLOAT_EQ(size.x, half);
	EXPECT_FLOAT_EQ(size.y, half);
	EXPECT_FLOAT_EQ(size.z, half);
	EXPECT_EQ(size.w, 0.0f);
	visualizer->clear();
	EXPECT_EQ(visualizer->getNumHandlers(), 0);
	// a node behind the camera still records a grip, of size 0
	node.setWorldTransform(translate(0.0f, 0.0f, 10.0f));
	visualizer->renderBoxHandler(&node, vec3(1.0f), visualizerWhite);
	visualizer->clear();
	ASSERT_EQ(visualizer->getNumHandlers(), 1);
	visualizer->getHandler(0, size);
	EXPECT_EQ(size.x, 0.0f);
}

TEST_F(VisualizerTest, HandlerSeenAlongItsAxisShowsOneBrightFace) {
	// the camera 10 units down the node's -z axis, looking at it
	visualizer->setProjection(perspective(60.0f, 800.0f / 600.0f, 0.1f, 100.0f));
	visualizer->setModelview(lookAt(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
	Node node(Node::NODE_DUMMY);
	node.setWorldTransform(mat4_identity);
	
	visualizer->renderBoxHandler(&node, vec3(1.0f), vec4(0.25f, 0.5f, 0.1f, 0.5f));
	float h = visualizer->getScale(vec3(0.0f)) * 0.5f;
	drawCounts();
	ASSERT_EQ(recorder().batches.size(), 1u);
	const auto &v = recorder().batches[0].vertex;
	ASSERT_EQ(v.size(), 6u);
	for(const auto &p : v) {
		EXPECT_FLOAT_EQ(p.xyz[2], -h);
		// saturate(rgb * 2, a)
		EXPECT_EQ(p.color[0], 127);
		EXPECT_EQ(p.color[1], 255);
		EXPECT_EQ(p.color[2], 51);
		EXPECT_EQ(p.color[3], 127);
	}
	
	// the bevelled box: the end square, four edge rectangles, four corners
	visualizer->renderSphereHandler(&node, 2.0f, visualizerWhite);
	EXPECT_EQ(drawCounts(), std::make_pair(0, 2 + 4 * 2 + 4));
	visualizer->clear();
	ASSERT_EQ(visualizer->getNumHandlers(), 2);
	vec3 size;
	EXPECT_EQ(visualizer->getHandler(1, size), &node);
	EXPECT_FLOAT_EQ(size.x, h * 2.0f);
	EXPECT_FLOAT_EQ(size.z, h * 2.0f);
}

/******************************************************************************\
*
* Messages
*
\******************************************************************************/

TEST_F(VisualizerTest, MessagesCentreOnTheirPointAndSkipThoseBehind) {
	setPerspective();
	RecordingFont *font = fontGui().font();
	ASSERT_NE(font, nullptr);
	fontGui().setDefaultSize(20);
	visualizer->renderMessage(vec3(0.0f, 0.0f, 10.0f), "behind", visualizerWhite, 0);
	visualizer->renderMessage(vec3(0.0f, 0.0f, 0.0f), "on the plane", visualizerWhite, 0);
	visualizer->renderMessage(vec3(0.0f, 0.0f, -10.0f), "ahead", vec4(1.0f, 0.5f, 0.0f, 1.0f), 1);
	visualizer->renderMessage(vec3(0.0f, 0.0f, -10.0f), nullptr, visualizerWhite, 0);
	EXPECT_EQ(visualizer->getNumMessages(), 4);
	visualizer->renderMessages();
	EXPECT_EQ(visualizer->getNumMessages(), 0);
	EXPECT_EQ(font->calls, (std::vector<std::string>{ "enable 800 600", "disable" }));
	ASSERT_EQ(font->texts.size(), 2u);
	// "ahead" is 40 x 14 pixels around (400, 300)
	EXPECT_EQ(font->texts[0].text, "ahead");
	EXPECT_EQ(font->texts[0].x, 400 - 20);
	EXPECT_EQ(font->texts[0].y, 300 - 7);
	EXPECT_EQ(font->texts[0].size, 20);
	EXPECT_EQ(font->texts[0].color[1], 0.5f);
	EXPECT_EQ(font->texts[0].outline, 1);
	EXPECT_EQ(font->texts[1].text, "");
	
	// no messages: no font calls
	font->calls.clear();
	visualizer->renderMessages();
	EXPECT_TRUE(font->calls.empty());
}

/******************************************************************************\
*
* Lists and threads
*
\******************************************************************************/

TEST_F(VisualizerTest, ClearEmptiesTheListsEnabledOrNot) {
	visualizer->renderLine3D(vec3(0.0f), vec3(1.0f), visualizerWhite);
	visualizer->renderObjectSurface(reinterpret_cast<Object*>(16), -1, visualizerWhite);
	visualizer->renderMessage(vec3(0.0f), "m", visualizerWhite, 0);
	int surface = 0;
	vec4 color;
	EXPECT_EQ(visualizer->getObjectSurface(0, surface, color), reinterpret_cast<Object*>(16));
	EXPECT_EQ(surface, -1);
	EXPECT_EQ(visualizer->getNumPrimitives(), 3);
	// a bad index gives nothing
	EXPECT_EQ(visualizer->getObjectSurface(1, surface, color), nullptr);
	visualizer->setEnabled(0);
	visualizer->clear();
	visualizer->setEnabled(1);
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
	EXPECT_EQ(visualizer->getNumMessages(), 0);
}

// two surfaces, nothing more
class TwoSurfaces : public Object {
	public:
		TwoSurfaces() : Object(Node::OBJECT_MESH) { update_surfaces(); }
		int getNumSurfaces() const override { return 2; }
		const char *getSurfaceName(int) const override { return "s"; }
};

TEST_F(VisualizerTest, SectorQueuesItsObjectsThenItsSurfacePairs) {
	WorldSector sector(vec3(10.0f));
	Node light(Node::LIGHT_OMNI);
	TwoSurfaces whole, split;
	sector.addNode(&light);
	sector.addNode(&whole);
	sector.addObjectSurface(&split, 1);
	const vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
	visualizer->renderWorldSectorObjectSurfaces(&sector, red);
	visualizer->renderWorldSectorObjectSurfaces(nullptr, red);
	ASSERT_EQ(visualizer->getNumObjectSurfaces(), 3) << "the light adds nothing";
	const std::pair<Object*, int> expected[3] = { { &whole, 0 }, { &whole, 1 }, { &split, 1 } };
	for(int i = 0; i < 3; i++) {
		int surface = -2;
		vec4 color;
		EXPECT_EQ(visualizer->getObjectSurface(i, surface, color), expected[i].first) << i;
		EXPECT_EQ(surface, expected[i].second) << i;
		EXPECT_EQ(color.x, 1.0f);
		EXPECT_EQ(color.y, 0.0f);
	}
	sector.removeNode(&light);
	sector.removeNode(&whole);
	sector.removeObjectSurface(&split, 1);
	visualizer->clear();
}

TEST_F(VisualizerTest, ImagesAreRenderedWithoutTheVisualizer) {
	for(int enabled = 0; enabled < 2; enabled++) {
		visualizer->setEnabled(enabled);
		Image image;
		// the frame's passes report the materials this fixture does not load
		std::string log = test_common::logOf([&]() { render->renderImage(mat4(), mat4(), image, 16, 16, "", 0); });
		EXPECT_EQ(log.find("Render::renderImage()"), std::string::npos) << log;
		EXPECT_EQ(visualizer->isEnabled(), enabled) << "put back afterwards";
	}
}

TEST_F(VisualizerTest, LinesFromManyThreadsAreDrawnExactlyOnce) {
	const int num_threads = 8;
	const int num_lines = 10000;
	recorder();
	std::vector<std::thread> threads;
	for(int t = 0; t < num_threads; t++) {
		threads.emplace_back([this, t]() {
			for(int i = 0; i < num_lines; i++) visualizer->renderLine3D(vec3((float)t, (float)i, 0.0f), vec3((float)t, (float)i, 1.0f), visualizerWhite);
		});
	}
	// the world frame tests the count while the jobs add
	int frames = 0;
	for(int f = 0; f < 200; f++) {
		if(visualizer->getNumPrimitives()) {
			visualizer->renderPrimitives();
			frames++;
		}
		std::this_thread::yield();
	}
	for(std::thread &t : threads) t.join();
	visualizer->renderPrimitives();
	
	std::vector<Ffp::Vertex> v = recorder().lineVertices();
	ASSERT_EQ(v.size(), (size_t)(2 * num_threads * num_lines));
	std::set<std::pair<int, int>> seen;
	for(size_t i = 0; i < v.size(); i += 2) {
		EXPECT_EQ(v[i].xyz[0], v[i + 1].xyz[0]);
		EXPECT_EQ(v[i].xyz[1], v[i + 1].xyz[1]);
		EXPECT_EQ(v[i + 1].xyz[2], 1.0f);
		seen.insert({ (int)v[i].xyz[0], (int)v[i].xyz[1] });
	}
	EXPECT_EQ(seen.size(), (size_t)(num_threads * num_lines));
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
	(void)frames;
}

} // namespace

namespace {

// the main thread moves the camera every frame while jobs add shapes that
// read it (sort keys, billboards, screen scale)
TEST_F(VisualizerTest, CameraMovesWhileJobsAddShapes) {
	setPerspective();
	const int num_threads = 4;
	const int num_shapes = 2000;
	std::vector<std::thread> threads;
	for(int t = 0; t < num_threads; t++) {
		threads.emplace_back([this]() {
			for(int i = 0; i < num_shapes; i++) {
				visualizer->renderVector(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f, 3.0f, -10.0f), visualizerWhite);
				visualizer->renderPoint3D(vec3(0.0f, 0.0f, -5.0f), 0.1f, visualizerWhite);
			}
		});
	}
	int lines = 0;
	for(int f = 0; f < 100; f++) {
		visualizer->setProjection(perspective(60.0f + f * 0.1f, 800.0f / 600.0f, 0.1f, 100.0f));
		visualizer->setModelview(translate(0.0f, 0.0f, -0.01f * f));
		lines += drawCounts().first;
		std::this_thread::yield();
	}
	for(std::thread &t : threads) t.join();
	lines += drawCounts().first;
	EXPECT_EQ(lines, num_threads * num_shapes);
}

} // namespace
