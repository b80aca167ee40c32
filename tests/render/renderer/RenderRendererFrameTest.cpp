// The frame of one camera on the recording back end: the camera and its
// stack, the material lists, and the pool traffic, targets and screen draws
// of render_world under its switches and post-material chains.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/renderer/Visualizer.h"
#include "game/Game.h"
#include "players/Player.h"

using namespace recording_test;

namespace {

// the internal materials a frame uses, with every input declared
const char *frame_materials =
	"<material name=\"render_composite\">"
	"<state name=\"auxiliary\">0</state><state name=\"refraction\">0</state><state name=\"glow\">0</state>"
	"<state name=\"dof\">0</state><state name=\"hdr\">0</state>"
	"<shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"screen\" type=\"procedural\"/><texture name=\"deferred\" type=\"procedural\"/>"
	"<texture name=\"auxiliary\" type=\"procedural\"/><texture name=\"refraction\" type=\"procedural\"/>"
	"<texture name=\"glow\" type=\"procedural\"/><texture name=\"dof\" type=\"procedural\"/>"
	"<texture name=\"luminance\" type=\"procedural\"/><texture name=\"bright\" type=\"procedural\"/>"
	"<texture name=\"color\" type=\"procedural\"/>"
	"</material>\n"
	"<material name=\"render_copy\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color\" type=\"procedural\"/></material>\n"
	"<material name=\"render_fade\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<parameter name=\"color\">0 0 0 0</parameter></material>\n"
	"<material name=\"render_query\"><shader pass=\"deferred\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"ambient\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"p0\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color\" type=\"procedural\"/><texture name=\"deferred\" type=\"procedural\"/>"
	"<texture name=\"auxiliary\" type=\"procedural\"/></material>\n"
	"<material name=\"p1\" parent=\"p0\"/>\n"
	"<material name=\"p2\" parent=\"p0\"/>\n"
	"<material name=\" render_copy\" parent=\"render_copy\"/>\n";

class FrameTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			loadMaterials(frame_materials);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
			trace().clear();
		}
		
		// one frame between the brackets; the log of it is kept
		void frame(const char *materials) {
			log = test_common::logOf([&]() {
				renderer->beginFrame();
				renderer->renderWorld(materials, 1);
				renderer->endFrame();
			});
		}
		
		// where the screen draws went: the texture bound to the target enabled
		// at each draw, or "out" for the caller's target
		static std::vector<std::string> draws() {
			std::vector<std::string> ret, enabled;
			std::map<std::string, std::string> bound;
			for(const std::string &s : trace()) {
				if(s.compare(0, 7, "enable ") == 0) enabled.push_back(s.substr(7));
				else if(s.compare(0, 8, "disable ") == 0) { if(!enabled.empty()) enabled.pop_back(); }
				else if(s.compare(0, 5, "bind ") == 0) {
					size_t at = s.find(" 0 ");
					if(at != std::string::npos) bound[s.substr(5, at - 5)] = s.substr(at + 3);
				}
				else if(s == "draw screen") ret.push_back(enabled.empty() ? "out" : bound[enabled.back()]);
			}
			return ret;
		}
		
		std::string log;
};

/******************************************************************************\
*
* Camera and stack
*
\******************************************************************************/

TEST_F(FrameTest, ClippingRangeFromTheProjection) {
	struct Case { float a, b; float znear, zfar; };
	const Case cases[] = {
		{ 1.0f, 0.5f, -1e8f, 1e8f },
		{ -1.0f, 0.5f, -1e8f, 1e8f },
		{ -1.0000005f, 0.5f, -1e8f, 1e8f },
		{ 0.0f, -2.0f, 2.0f, -2.0f },
	};
	for(const Case &c : cases) {
		mat4 p = mat4_identity;
		p.mat[10] = c.a;
		p.mat[14] = c.b;
		renderer->setProjection(p);
		EXPECT_FLOAT_EQ(renderer->getZNear(), c.znear) << c.a;
		EXPECT_FLOAT_EQ(renderer->getZFar(), c.zfar) << c.a;
	}
	renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
	EXPECT_NEAR(renderer->getZNear(), 0.1f, 1e-4f);
	EXPECT_NEAR(renderer->getZFar(), 1000.0f, 1.0f);
	
	renderer->setModelview(mat4_identity);
	EXPECT_TRUE(renderer->getCameraPosition() == vec3(0.0f, 0.0f, 0.0f));
	EXPECT_TRUE(renderer->getCameraDirection() == vec3(0.0f, 0.0f, -1.0f));
	// the shader matrix works relative to the camera
	renderer->setModelview(translate(5.0f, 6.0f, 7.0f));
	EXPECT_FLOAT_EQ(renderer->getShaderModelviewProjection().mat[12], 0.0f);
	EXPECT_FLOAT_EQ(renderer->getCameraPosition().x, -5.0f);
}

TEST_F(FrameTest, NestedSavesRestoreEveryCamera) {
	renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
	renderer->setModelview(translate(1.0f, 2.0f, 3.0f));
	std::vector<mat4> projections, modelviews;
	std::vector<float> zfars;
	for(int i = 0; i < 6; i++) {
		projections.push_back(renderer->getProjection());
		modelviews.push_back(renderer->getModelview());
		zfars.push_back(renderer->getZFar());
		renderer->saveState();
		renderer->setProjection(perspective(30.0f + i * 10.0f, 1.0f, 1.0f + i, 100.0f * (i + 1)));
		renderer->setModelview(rotateZ(10.0f * i) * translate(0.0f, (float)i, 0.0f));
	}
	EXPECT_EQ(renderer->getNumSavedStates(), 6);
	for(int i = 5; i >= 0; i--) {
		trace().clear();
		renderer->restoreState();
		EXPECT_TRUE(renderer->getProjection() == projections[i]) << i;
		EXPECT_TRUE(renderer->getModelview() == modelviews[i]) << i;
		EXPECT_FLOAT_EQ(renderer->getZFar(), zfars[i]) << i;
		EXPECT_TRUE(renderer->getModelviewProjection() == projections[i] * modelviews[i]) << i;
		EXPECT_EQ(count("clear states"), 1);
	}
	EXPECT_FLOAT_EQ(renderer->getCameraPosition().z, -3.0f);
	
	// the frustum, occluder and scissor come back with the matrices
	vec3 inside(-1.0f, -2.0f, -13.0f);
	EXPECT_TRUE(renderer->getBoundFrustum().inside(inside, 1.0f));
	renderer->saveState();
	renderer->setModelview(rotateY(180.0f));
	EXPECT_FALSE(renderer->getBoundFrustum().inside(inside, 1.0f));
	renderer->restoreState();
	EXPECT_TRUE(renderer->getBoundFrustum().inside(inside, 1.0f));
	
	// one restore too many is a logged no-op
	std::string log = test_common::logOf([&]() { renderer->restoreState(); });
	EXPECT_NE(log.find("RenderRenderer::restoreState(): stack is empty"), std::string::npos);
	EXPECT_TRUE(renderer->getModelview() == modelviews[0]);
}

TEST_F(FrameTest, CameraSaveKeepsTheViewerForPostPasses) {
	renderer->setModelview(translate(0.0f, 0.0f, -4.0f));
	renderer->saveCamera();
	renderer->setModelview(mat4_identity);
	renderer->restoreCamera();
	EXPECT_FLOAT_EQ(renderer->getCameraPosition().z, 4.0f);
	EXPECT_TRUE(renderer->getModelview() == mat4_identity);
}

/******************************************************************************\
*
* Material lists
*
\******************************************************************************/

TEST_F(FrameTest, MaterialListsSplitAtCommasOnly) {
	Vector<Material*> list;
	std::string log = test_common::logOf([&]() { renderer->get_materials(",,nosuch, render_copy,", list); });
	EXPECT_NE(log.find("RenderRenderer::get_material(): can't find \"nosuch\" material"), std::string::npos);
	ASSERT_EQ(list.size(), 1);
	EXPECT_STREQ(list[0]->getName(), " render_copy") << "the blank belongs to the name";
	
	list.clear();
	renderer->get_materials(nullptr, list);
	EXPECT_EQ(list.size(), 0);
	
	std::string names;
	for(int i = 0; i < 200; i++) names += (i % 3 == 0) ? "p0," : (i % 3 == 1) ? "p1," : "p2,";
	renderer->get_materials(names.c_str(), list);
	ASSERT_EQ(list.size(), 200);
	EXPECT_EQ(list[199], material("p1"));
}

/******************************************************************************\
*
* render_world
*
\******************************************************************************/

TEST_F(FrameTest, DefaultFrameOrderAndPools) {
	frame("");
	std::vector<std::string> expected = {
		"take deferred 1280x720", "take deferred target 1280x720",
		"bind deferred target 1280x720 0 deferred 1280x720", "enable deferred target 1280x720",
		"clear buffer 31 0.000000,0.000000,1.000000,0.000000 1.000000",
		"flush deferred target 1280x720", "disable deferred target 1280x720",
		"take ldr 1280x720", "take screen target 1280x720",
		"bind screen target 1280x720 0 ldr 1280x720", "enable screen target 1280x720",
		"deferred color deferred 1280x720",
		"clear buffer 31 0.000000,0.000000,0.000000,1.000000 1.000000",
		"deferred color null",
		"flush screen target 1280x720", "disable screen target 1280x720", "release screen target 1280x720",
		"draw screen",
		// the deferred buffer is read up to the composite: it goes back last
		"release ldr 1280x720", "release deferred 1280x720", "release deferred target 1280x720",
	};
	std::vector<std::string> seen = only({ "take", "release", "bind", "enable", "disable", "flush ", "clear buffer", "draw", "deferred color" });
	seen.erase(std::remove(seen.begin(), seen.end(), std::string("flush states")), seen.end());
	EXPECT_EQ(seen, expected);
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
	// the composite draws the lit scene into the caller's target
	EXPECT_EQ(draws(), std::vector<std::string>({ "out" }));
	EXPECT_NE(std::find(trace().begin(), trace().end(), "texture 4 0 ldr 1280x720"), trace().end());
	// queries ran after the deferred fill: the query material's program was bound
	EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

TEST_F(FrameTest, SkippedPostProcessingDrawsStraightOut) {
	render_skip_post_processing.set(1);
	render->setFadeColor(-0.5f);
	frame("p0,p1");
	for(const std::string &s : trace()) {
		EXPECT_EQ(s.find("ldr"), std::string::npos) << s;
		EXPECT_EQ(s.find("post target"), std::string::npos) << s;
		EXPECT_EQ(s.find("screen target"), std::string::npos) << s;
	}
	// the fade still darkens the target
	EXPECT_EQ(count("screen2d deferred 1280x720"), 1);
	EXPECT_EQ(count("blend 1 3"), 1);
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
	render->setFadeColor(0.0f);
}

TEST_F(FrameTest, OverlayStillDrawnWithoutPostProcessing) {
	Visualizer visualizer;
	engine.visualizer = &visualizer;
	visualizer.setEnabled(1);
	visualizer.renderLine3D(vec3(0.0f), vec3(1.0f), vec4(1.0f));
	render_skip_post_processing.set(1);
	frame("");
	EXPECT_EQ(visualizer.getNumPrimitives(), 0) << "the overlay drew and emptied the queue";
	engine.visualizer = nullptr;
}

TEST_F(FrameTest, PostMaterialChainsPingPong) {
	// S is the screen texture, taken first; A the LDR texture of the chain
	const std::string S = "ldr 1280x720", A = "ldr 1280x720 #2";
	struct Case { const char *list; std::vector<std::string> draws; };
	const Case cases[] = {
		{ "p0", { A, "out" } },
		{ "p0,p1", { A, S, "out" } },
		{ "p0,p1,p2", { A, S, A, "out" } },
	};
	for(const Case &c : cases) {
		trace().clear();
		frame(c.list);
		EXPECT_EQ(draws(), c.draws) << c.list;
		EXPECT_EQ(render->getNumTaken(), 0) << c.list << ": " << render->takenLabels();
		EXPECT_EQ(renderer->getNumSavedStates(), 0);
	}
}

TEST_F(FrameTest, PostMaterialSourcesAlternate) {
	// which texture each material reads: A, S, A for three materials
	frame("p0,p1,p2");
	std::vector<std::string> colour_inputs;
	std::vector<std::string> materials;
	for(const std::string &s : trace()) {
		if(s.compare(0, 11, "material 16") == 0) materials.push_back(s);
	}
	EXPECT_EQ(materials, std::vector<std::string>({ "material 16 render_composite", "material 16 p0", "material 16 p1", "material 16 p2" }));
	// the sources: the texture bound in unit 0 after each post material
	std::vector<std::string> sources;
	bool next = false;
	for(const std::string &s : trace()) {
		if(s.compare(0, 12, "material 16 ") == 0) next = (s != "material 16 render_composite");
		else if(next && s.compare(0, 12, "texture 4 0 ") == 0) { sources.push_back(s.substr(12)); next = false; }
	}
	ASSERT_EQ(sources.size(), 3u);
	EXPECT_EQ(sources[0], sources[2]) << "A, then S, then A again";
	EXPECT_NE(sources[0], sources[1]);
}

TEST_F(FrameTest, OverlayWithoutPostMaterialsGoesThroughTheCopy) {
	render_show_triangles.set(1);
	Visualizer visualizer;
	engine.visualizer = &visualizer;
	visualizer.setEnabled(1);
	frame("");
	std::vector<std::string> materials = only({ "material 16" });
	EXPECT_EQ(materials, std::vector<std::string>({ "material 16 render_composite", "material 16 render_copy" }));
	EXPECT_EQ(count("draw screen"), 2);
	EXPECT_EQ(draws().back(), "out");
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	engine.visualizer = nullptr;
}

TEST_F(FrameTest, SkippedDeferredLeavesTheClearValues) {
	render_skip_deferred.set(1);
	struct DeferredRecorder : public NULLRenderRenderer {
		explicit DeferredRecorder(Render *r) : NULLRenderRenderer(r) { }
		void render_deferred(Vector<ObjectSurface*> &, int) override { note("deferred pass"); }
	};
	DeferredRecorder recorder(render);
	recorder.setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
	recorder.setModelview(mat4_identity);
	test_common::logOf([&]() { recorder.renderWorld("", 1); });
	EXPECT_EQ(count("deferred pass"), 0);
	EXPECT_EQ(count("clear buffer 31 0.000000,0.000000,1.000000,0.000000 1.000000"), 1);
	render_skip_deferred.set(0);
	trace().clear();
	test_common::logOf([&]() { recorder.renderWorld("", 1); });
	EXPECT_EQ(count("deferred pass"), 2) << "opaque and transparent";
}

TEST_F(FrameTest, QueriesOnlyInWorldViews) {
	struct QueryRecorder : public NULLRenderRenderer {
		explicit QueryRecorder(Render *r) : NULLRenderRenderer(r) { }
		void render_query_deferred(RenderScene *) override { note("queries"); }
		void setReflection(int r) { reflection = (unsigned char)r; }
	};
	QueryRecorder recorder(render);
	recorder.setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
	recorder.setModelview(mat4_identity);
	test_common::logOf([&]() { recorder.renderWorld("", 1); });
	EXPECT_EQ(count("queries"), 1);
	trace().clear();
	test_common::logOf([&]() { recorder.renderViewport("", 1); });
	EXPECT_EQ(count("queries"), 0);
	recorder.setReflection(1);
	test_common::logOf([&]() { recorder.renderWorld("", 1); });
	EXPECT_EQ(count("queries"), 0);
	recorder.setReflection(0);
	render_use_queries.set(0);
	test_common::logOf([&]() { recorder.renderWorld("", 1); });
	EXPECT_EQ(count("queries"), 0);
}

TEST_F(FrameTest, ViewportLeavesTheVisualizerAsItWas) {
	Visualizer visualizer;
	engine.visualizer = &visualizer;
	for(int enabled = 0; enabled < 2; enabled++) {
		visualizer.setEnabled(enabled);
		visualizer.renderLine3D(vec3(0.0f), vec3(1.0f), vec4(1.0f));
		int queued = visualizer.getNumPrimitives();
		test_common::logOf([&]() { renderer->renderViewport("", 1); });
		EXPECT_EQ(visualizer.isEnabled(), enabled);
		EXPECT_EQ(visualizer.getNumPrimitives(), queued) << "a viewport draws no overlay";
		EXPECT_EQ(renderer->isViewport(), 0);
		visualizer.clear();
	}
	engine.visualizer = nullptr;
}

TEST_F(FrameTest, EveryPathBalancesPoolsAndStates) {
	struct Case { int skip_post, hdr, auxiliary_feature, show_triangles; const char *list; };
	const Case cases[] = {
		{ 0, 0, 0, 0, "" }, { 0, 1, 0, 0, "" }, { 0, 1, 1, 0, "p0" }, { 0, 0, 0, 1, "p0,p1" },
		{ 0, 1, 0, 1, "" }, { 1, 1, 1, 1, "p0" }, { 0, 0, 1, 1, "p0,p1,p2" },
	};
	for(const Case &c : cases) {
		render_skip_post_processing.set(c.skip_post);
		render->hdr = c.hdr;
		render->auxiliary = c.auxiliary_feature;
		render_show_triangles.set(c.show_triangles);
		trace().clear();
		frame(c.list);
		EXPECT_EQ(render->getNumTaken(), 0) << c.list << " " << c.hdr << ": " << render->takenLabels();
		EXPECT_EQ(renderer->getNumSavedStates(), 0) << c.list;
		// enables and disables pair up
		int depth = 0;
		for(const std::string &s : trace()) {
			if(s.compare(0, 7, "enable ") == 0) depth++;
			if(s.compare(0, 8, "disable ") == 0) depth--;
			EXPECT_GE(depth, 0);
		}
		EXPECT_EQ(depth, 0) << c.list;
		if(c.hdr && c.skip_post == 0) { EXPECT_NE(std::find(trace().begin(), trace().end(), "take hdr 1280x720"), trace().end()); }
	}
}

/* A material's update may run an expression that draws another view in the
 * middle of the frame (engine.render.renderImage): the deferred texture that
 * view takes must not be the one the frame still reads after its scene.
 */
namespace {

struct NestedView {
	static RecordingRender *render;
	static std::string material;
	static std::vector<std::string> taken;
	static RenderStateMaterialHooks hooks;
	static void update(Material *m) {
		if(material == m->getName()) {
			Texture *t = render->getDeferredTexture(1280, 720);
			taken.push_back(label(t));
			render->releaseTexture(t);
		}
		hooks.update(m);
	}
};
RecordingRender *NestedView::render = nullptr;
std::string NestedView::material;
std::vector<std::string> NestedView::taken;
RenderStateMaterialHooks NestedView::hooks;

// the hooks the material manager installed
struct InstalledHooks : public RenderState {
	static RenderStateMaterialHooks get() { return material_hooks; }
};

} // namespace

TEST_F(FrameTest, ViewsDrawnByPostMaterialsGetTheirOwnDeferredTexture) {
	struct Case { const char *list; const char *material; int hdr; };
	const Case cases[] = {
		{ "", "render_composite", 0 }, { "", "render_composite", 1 },
		{ "p0", "p0", 0 }, { "p0,p1,p2", "p2", 1 }, { "p0,p1", "render_fade", 0 },
	};
	NestedView::render = render;
	NestedView::hooks = InstalledHooks::get();
	ASSERT_NE(NestedView::hooks.update, nullptr);
	RenderStateMaterialHooks hooks = NestedView::hooks;
	hooks.update = NestedView::update;
	RenderState::setMaterialHooks(&hooks);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.list);
		SCOPED_TRACE(c.material);
		render->hdr = c.hdr;
		render->setFadeColor(0.5f);
		NestedView::material = c.material;
		NestedView::taken.clear();
		trace().clear();
		frame(c.list);
		std::vector<std::string> frame_takes = only({ "take deferred 1280x720" });
		ASSERT_FALSE(frame_takes.empty());
		std::string frame_texture = frame_takes[0].substr(5);
		ASSERT_FALSE(NestedView::taken.empty()) << "the material was drawn";
		for(const std::string &t : NestedView::taken) EXPECT_NE(t, frame_texture);
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	}
	render->setFadeColor(0.0f);
	RenderState::setMaterialHooks(&NestedView::hooks);
}

TEST_F(FrameTest, RootHandsThePlayersCameraToTheRenderer) {
	struct CameraRecorder : public NULLRenderRenderer {
		explicit CameraRecorder(Render *r) : NULLRenderRenderer(r) { }
		int render_world(const char *materials, int shadows) override {
			list = materials;
			seen_projection = getProjection();
			seen_position = getCameraPosition();
			note("world " + std::to_string(shadows));
			return 1;
		}
		std::string list;
		mat4 seen_projection;
		vec3 seen_position;
	};
	CameraRecorder *recorder = new CameraRecorder(render);
	render->replaceRenderer(recorder);
	render->setMaterials("p0,p1");
	
	// no camera: the background only, and the brackets still pair
	trace().clear();
	render->renderWorld();
	EXPECT_EQ(count("world 1"), 0);
	EXPECT_EQ(only({ "clear buffer" }).size(), 1u);
	
	Game game;
	Player player;
	player.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
	game.setPlayer(&player);
	engine.game = &game;
	trace().clear();
	render->renderWorld();
	EXPECT_EQ(count("world 1"), 1);
	EXPECT_EQ(recorder->list, ",p0,p1");
	EXPECT_TRUE(recorder->seen_position == vec3(1.0f, 2.0f, 3.0f));
	// the lens is corrected for the 1280 x 720 target
	mat4 lens = perspective(60.0f, 1.0f, 0.1f, 10000.0f);
	EXPECT_FLOAT_EQ(recorder->seen_projection.m00, lens.m00 * 720.0f / 1280.0f);
	EXPECT_FLOAT_EQ(recorder->seen_projection.m11, lens.m11);
	
	// the camera's own lens, its offset in front of the view and its post
	// materials before the root's
	player.setFov(90.0f);
	player.setZFar(100.0f);
	player.setOffset(translate(0.0f, 0.0f, -2.0f));
	player.setMaterials("c0");
	render->renderWorld();
	EXPECT_EQ(recorder->list, "c0,p0,p1");
	lens = perspective(90.0f, 1.0f, 0.1f, 100.0f);
	EXPECT_FLOAT_EQ(recorder->seen_projection.m00, lens.m00 * 720.0f / 1280.0f);
	EXPECT_FLOAT_EQ(recorder->seen_projection.m22, lens.m22);
	// the offset moves the eye two units back along its view axis
	EXPECT_NEAR(recorder->seen_position.z, 5.0f, 1e-5f);
	engine.game = nullptr;
	render->setMaterials("");
}

} // namespace
