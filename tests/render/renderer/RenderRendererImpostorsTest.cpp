// Impostor passes on the recording back end: the refresh budget with and
// without a running frame-rate measurement, the visible-frame stamps, the
// drawing passes' failures, and the camera of each picture on upright and
// flipped atlas pages.

#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectImpostor.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"

using namespace recording_test;

namespace {

class RenderRendererImpostorsTestObject : public Object {
	public:
		RenderRendererImpostorsTestObject() : Object(Node::OBJECT_DUMMY) { update_surfaces(); }
		int getNumSurfaces() const override { return 0; }
		Material *getMaterial(int) const override { return nullptr; }
		int render(int, ObjectSurface *) override { return 1; }
};

// an application whose frame-rate measurement runs or not
class FpsApp : public App {
	public:
		const char *getName() override { return "fps"; }
		int setVideoMode(int, int, int, int) override { return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int) override { return 1; }
		int setGamma(float) override { return 1; }
		int setTitle(const char *) override { return 1; }
		int setIcon(const unsigned char *, int) override { return 1; }
		int getWidth() override { return 1280; }
		int getHeight() override { return 720; }
		int getFlags() override { return 0; }
		int getUpdate() override { return 0; }
		void setMouse(int, int) override { }
		void setMouseGrab(int) override { }
		void setMouseShow(int) override { }
		int getMouseX() override { return 0; }
		int getMouseY() override { return 0; }
		int getMouseGrab() override { return 0; }
		int getMouseShow() override { return 0; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int) override { return 0; }
		int clearKeyState(int) override { return 0; }
		int isDone() override { return 0; }
		int needDestroy() override { return 0; }
		void doUpdate() override { }
		void doRender() override { }
		void doSwap() override { }
		void main() override { }
		void exit() override { }
		int isFps() override { return fps; }
		int fps = 0;
};

// the setter keeps the count at 1 or more; a root made otherwise can hold 0
struct Count : public RecordingRender {
	static void set(Render *r, int count) {
		int Render::*field = &Count::impostor_count;
		r->*field = count;
	}
};

// notes the camera each picture is drawn with
class PictureRenderer : public NULLRenderRenderer {
	public:
		using NULLRenderRenderer::NULLRenderRenderer;
		void render_node(Node *node, Texture *texture, TextureRender *target, int shadows) override {
			projections.push_back(getProjection());
			modelviews.push_back(getModelview());
			NULLRenderRenderer::render_node(node, texture, target, shadows);
		}
		std::vector<mat4> projections;
		std::vector<mat4> modelviews;
};

class ImpostorsTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			// the atlas pages follow the window's height
			app.reset(new FpsApp());
			render->impostor = 1;
			settings().flipped = flipped;
			render->create_textures();
			settings().flipped = 0;
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(translate(0.0f, 0.0f, -20.0f));
			for(int i = 0; i < 5; i++) {
				objects.emplace_back(new RenderRendererImpostorsTestObject());
				objects.back()->setWorldTransform(translate((float)i, 0.0f, 0.0f));
				impostors.emplace_back(new ObjectImpostor(objects.back().get()));
			}
		}
		void TearDown() override {
			impostors.clear();
			objects.clear();
			engine.app = nullptr;
			RecordingFixture::TearDown();
			app.reset();
		}
		RenderScene &scene() {
			RenderScene &s = *renderer->getScene();
			s.clear();
			for(auto &i : impostors) s.getImpostors().append(i.get());
			return s;
		}
		// the pictures of objects above the view's centre, drawn by a renderer
		// that notes their cameras; the expected element 9 of each
		PictureRenderer *pictures(std::vector<float> &element_9) {
			PictureRenderer *r = new PictureRenderer(render);
			render->replaceRenderer(r);
			renderer = r;
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(translate(0.0f, 0.0f, -20.0f));
			for(size_t i = 0; i < objects.size(); i++) objects[i]->setWorldTransform(translate((float)i, 2.0f, 0.0f));
			engine.app = nullptr;
			engine.frame = 3;
			RenderScene &s = scene();
			log = test_common::logOf([&]() { renderer->render_impostors(&s); });
			// the pictures go in atlas-page order; each is aimed at its object
			mat4 c = renderer->getProjection() * renderer->getModelview();
			float height = (float)render->getState()->getHeight();
			for(size_t i = 0; i < impostors.size(); i++) {
				ObjectImpostor *impostor = impostors[i].get();
				if(impostor->getRenderFrame() != 3) continue;
				vec4 center = c * vec4(impostor->getObject()->getWorldBoundSphere().getCenter(), 1.0f);
				// a picture of no size is drawn as one pixel
				float size = (impostor->getSize() > 0) ? (float)impostor->getSize() : 1.0f;
				element_9.push_back(height / size * center.y / fabsf(center.w));
			}
			std::sort(element_9.begin(), element_9.end());
			return r;
		}
		int flipped = 0;
		std::unique_ptr<FpsApp> app;
		std::vector<std::unique_ptr<RenderRendererImpostorsTestObject>> objects;
		std::vector<std::unique_ptr<ObjectImpostor>> impostors;
		std::string log;
};

TEST_F(ImpostorsTest, RefreshBudget) {
	struct Case { int fps; int count; int redrawn; };
	const Case cases[] = {
		// without the measurement every stale picture is redrawn
		{ 0, 0, 5 },
		{ 0, 2, 5 },
		// with it, the count caps the pictures, 0 draws none
		{ 1, 0, 0 },
		{ 1, 2, 2 },
	};
	int frame = 10;
	for(const Case &c : cases) {
		for(auto &i : impostors) render->releaseImpostorTexture(i.get());
		for(auto &i : impostors) i->setRenderFrame(-1);
		app->fps = c.fps;
		engine.app = app.get();
		engine.frame = ++frame;
		Count::set(render, c.count);
		log = test_common::logOf([&]() {
			renderer->beginFrame();
			renderer->render_impostors(&scene());
			renderer->endFrame();
		});
		int redrawn = 0;
		for(auto &i : impostors) {
			EXPECT_EQ(i->frame, frame) << "every visible impostor is stamped";
			if(i->getRenderFrame() == frame) {
				redrawn++;
				EXPECT_NE(i->getTexture(), -1) << "a picture is drawn only into a tile";
			}
		}
		int tiles = 0;
		for(auto &i : impostors) if(i->getTexture() != -1) tiles++;
		if(c.redrawn) {
			EXPECT_GT(tiles, 0) << "the atlas has room";
		}
		EXPECT_EQ(redrawn, std::min(c.redrawn, tiles)) << c.fps << " " << c.count;
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
		EXPECT_EQ(renderer->getNumSavedStates(), 0);
		EXPECT_EQ(renderer->isNode(), 0);
	}
}

TEST_F(ImpostorsTest, DrawingNeedsItsMaterial) {
	Vector<ObjectImpostor*> list;
	for(auto &i : impostors) list.append(i.get());
	std::string log = test_common::logOf([&]() { renderer->render_impostor_deferred(list); });
	EXPECT_NE(log.find("RenderRenderer::render_impostors(): material is NULL"), std::string::npos) << log;
	
	loadMaterials("<material name=\"render_impostor\"><shader pass=\"deferred\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<shader pass=\"wireframe\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n");
	log = test_common::logOf([&]() { renderer->render_impostor_ambient(list); });
	EXPECT_NE(log.find("RenderRenderer::render_impostors(): shader is NULL"), std::string::npos) << log;
	log = test_common::logOf([&]() { renderer->render_impostor_deferred(list); });
	EXPECT_NE(log.find("can't find \"impostor\" texture in \"render_impostor\" material"), std::string::npos) << log;
	// the wireframe pass needs no picture
	log = test_common::logOf([&]() { renderer->render_impostor_wireframe(list); });
	EXPECT_EQ(log.find("RenderRenderer::render_impostors()"), std::string::npos) << log;
	EXPECT_EQ(only({ "fill" }), std::vector<std::string>({ "fill 1", "fill 0" }));
}

// atlas pages stored upside down
class FlippedImpostorsTest : public ImpostorsTest {
	public:
		FlippedImpostorsTest() { flipped = 1; }
};

TEST_F(FlippedImpostorsTest, PicturesAreMirroredAndTheWindingComesBack) {
	engine.app = nullptr;
	engine.frame = 3;
	log = test_common::logOf([&]() { renderer->render_impostors(&scene()); });
	int drawn = 0;
	for(auto &i : impostors) if(i->getRenderFrame() == 3) drawn++;
	ASSERT_GT(drawn, 0);
	// the winding is toggled before and after each picture
	EXPECT_EQ(count("front 2"), 2 * drawn);
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
	EXPECT_TRUE(renderer->getModelview() == translate(0.0f, 0.0f, -20.0f)) << "the camera is back";
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
}

/* Each picture zooms on its object and shifts it to the middle: element 9
 * of the projection holds the shift; on upright pages the view is the
 * camera's own.
 */
TEST_F(ImpostorsTest, PicturesAreAimedAtTheirObjects) {
	std::vector<float> expected;
	PictureRenderer *r = pictures(expected);
	ASSERT_FALSE(expected.empty()) << log;
	ASSERT_EQ(r->projections.size(), expected.size());
	std::vector<float> element_9;
	for(const mat4 &p : r->projections) element_9.push_back(p.mat[9]);
	std::sort(element_9.begin(), element_9.end());
	for(size_t i = 0; i < expected.size(); i++) {
		EXPECT_GT(expected[i], 0.0f);
		EXPECT_NEAR(element_9[i], expected[i], 1e-4f);
	}
	for(const mat4 &m : r->modelviews) EXPECT_TRUE(m == translate(0.0f, 0.0f, -20.0f));
}

/* On flipped pages element 9 is negated and the view mirrored in y.
 */
TEST_F(FlippedImpostorsTest, PicturesNegateTheShiftAndMirrorTheView) {
	std::vector<float> expected;
	PictureRenderer *r = pictures(expected);
	ASSERT_FALSE(expected.empty()) << log;
	ASSERT_EQ(r->projections.size(), expected.size());
	std::vector<float> element_9;
	for(const mat4 &p : r->projections) element_9.push_back(-p.mat[9]);
	std::sort(element_9.begin(), element_9.end());
	for(size_t i = 0; i < expected.size(); i++) EXPECT_NEAR(element_9[i], expected[i], 1e-4f);
	for(const mat4 &m : r->modelviews) EXPECT_TRUE(m == scale(1.0f, -1.0f, 1.0f) * translate(0.0f, 0.0f, -20.0f));
	EXPECT_EQ(count("front 2"), 2 * (int)r->projections.size());
}

} // namespace
