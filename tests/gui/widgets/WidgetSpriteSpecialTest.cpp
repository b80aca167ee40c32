// The special sprites on the do-nothing renderer: render targets and their
// refresh period, the material and node previews, the shader sprite without
// a post shader, and video playback.

#include <algorithm>
#include <memory>

#include "engine/Engine.h"
#include "render/Texture.h"
#include "render/materials/Material.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "world/NodeDummy.h"
#include "gui/widgets/WidgetSpriteShader.h"
#include "gui/widgets/WidgetSpriteRender.h"
#include "gui/widgets/WidgetSpriteMaterial.h"
#include "gui/widgets/WidgetSpriteNode.h"
#include "gui/widgets/WidgetSpriteVideo.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

// a renderer that counts the previews it was asked for
class CountingRender : public NULLRender {
	public:
		void renderViewport(const mat4 &, const mat4 &, const char *materials, int) override {
			viewports++;
			last_materials = materials ? materials : "";
		}
		void renderMaterial(const mat4 &, const mat4 &, Material *material, Mesh *mesh) override {
			materials++;
			last_material = material;
			last_mesh = mesh;
		}
		void renderNode(const mat4 &, const mat4 &, Node *node, int) override {
			nodes++;
			last_node = node;
		}
		int viewports = 0, materials = 0, nodes = 0;
		std::string last_materials;
		Material *last_material = nullptr;
		Mesh *last_mesh = nullptr;
		Node *last_node = nullptr;
};

class SpecialSpriteTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			test_common::logOf([&] {
				manager = new NULLRenderManager();
				engine.render_manager = manager;
				render = new CountingRender();
				engine.render = render;
			});
		}
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			owned.clear();
			engine.render = nullptr;
			delete render;
			engine.render_manager = nullptr;
			delete manager;
			WidgetTest::TearDown();
		}
		template <class T> T *place(T *w) {
			owned.push_back(w);
			gui->addChild(w, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			return w;
		}
		std::string clip(const char *name) { return sourceDir() + "/tests/gui/data/" + name; }
		NULLRenderManager *manager = nullptr;
		CountingRender *render = nullptr;
		std::vector<Widget*> owned;
};

using sprite_render = SpecialSpriteTest;
using video = SpecialSpriteTest;

TEST_F(sprite_render, RefreshPeriod) {
	WidgetSpriteRender *s = place(new WidgetSpriteRender(gui, 256, 128));
	ASSERT_NE(s->getTextureRender(), nullptr);
	EXPECT_EQ(s->getRender(), nullptr);
	EXPECT_EQ(s->getBlendSrcFunc(), GUI_BLEND_NONE);
	s->setMaterials("post_a,post_b");
	// frames of 0.03 s: the second refreshes and leaves 0.02
	struct Step { float ifps; int refreshes; float left; };
	const Step steps[] = {
		{ 0.03f, 0, 0.03f },
		{ 0.03f, 1, 0.02f },
		{ 0.02f, 1, 0.04f },	// equal to the period: no refresh
		{ 0.2f, 2, 0.0f },	// one long frame refreshes once
	};
	for(const Step &st : steps) {
		s->update(st.ifps);
		EXPECT_EQ(render->viewports, st.refreshes) << st.ifps;
		EXPECT_NEAR(s->getRenderTime(), st.left, 1e-5f) << st.ifps;
	}
	EXPECT_EQ(render->last_materials, "post_a,post_b");
	// layer 0 shows the target, turned over where the device needs it
	Texture *color = s->getTextureRender()->getColorTexture(0);
	EXPECT_EQ(s->getRender(), color);
	settle();
	EXPECT_EQ(s->getWidth(), 256);
	EXPECT_EQ(s->getHeight(), 128);
	s->setIFps(0.0f);
	EXPECT_FLOAT_EQ(s->getIFps(), 1e-6f);
	// renderImage leaves the clock alone and works while hidden
	s->setHidden(1);
	float before = s->getRenderTime();
	Image image;
	int n = render->viewports;
	s->renderImage(image);
	EXPECT_EQ(render->viewports, n + 1);
	EXPECT_FLOAT_EQ(s->getRenderTime(), before);
	// a renderer restart empties layer 0 until the next update
	s->destroy();
	EXPECT_EQ(s->getRender(), nullptr);
	s->update(0.0f);
	EXPECT_EQ(s->getRender(), color);
}

TEST_F(sprite_render, SizesAreClamped) {
	std::string log = test_common::logOf([&] {
		WidgetSpriteRender *s = place(new WidgetSpriteRender(gui, 0, -5));
		EXPECT_EQ(s->getTextureRender()->getWidth(), 1);
		EXPECT_EQ(s->getTextureRender()->getHeight(), 1);
	});
	EXPECT_TRUE(contains(log, "WidgetSpriteRender::WidgetSpriteRender(): bad width 0, clamped to 1")) << log;
	EXPECT_TRUE(contains(log, "bad height -5")) << log;
	// the do-nothing device makes any size without memory
	log = test_common::logOf([&] {
		WidgetSpriteMaterial *m = place(new WidgetSpriteMaterial(gui, 100000, 100000));
		WidgetSpriteNode *n = place(new WidgetSpriteNode(gui, 0, 0));
		EXPECT_NE(m->getTextureRender(), nullptr);
		EXPECT_EQ(n->getTextureRender()->getWidth(), 1);
	});
	EXPECT_FALSE(contains(log, "can't create texturerender")) << log;
}

TEST_F(sprite_render, MaterialPreview) {
	WidgetSpriteMaterial *s = place(new WidgetSpriteMaterial(gui, 64, 64));
	Material material;
	s->setMaterial(&material);
	struct Case { int primitive; Mesh *mesh; bool with_material; };
	const Case cases[] = {
		{ 0, render->getBoxMesh(), true },
		{ 1, render->getSphereMesh(), true },
		{ 2, render->getDodecahedronMesh(), true },
		// outside the three: stored, previewed as the grey clear
		{ 7, nullptr, false },
		{ -1, nullptr, false },
	};
	for(const Case &c : cases) {
		s->setPrimitive(c.primitive);
		EXPECT_EQ(s->getPrimitive(), c.primitive);
		int n = render->materials;
		s->update(0.01f);
		EXPECT_EQ(render->materials, n + 1);
		EXPECT_EQ(render->last_mesh, c.mesh) << c.primitive;
		// the shared meshes come with the renderer; a material goes only with one
		EXPECT_EQ(render->last_material, (c.with_material && c.mesh) ? &material : nullptr) << c.primitive;
	}
	Texture *color = s->getTextureRender()->getColorTexture(0);
	EXPECT_EQ(s->getRender(), color);
	s->setMaterial(nullptr);
}

TEST_F(sprite_render, NodePreviewForgetsDeletedNodes) {
	WidgetSpriteNode *s = place(new WidgetSpriteNode(gui, 32, 32));
	NodeDummy *node = new NodeDummy();
	s->setNode(node);
	EXPECT_EQ(s->getNode(), node);
	s->update(0.01f);
	EXPECT_EQ(render->last_node, node);
	delete node;
	// gone before the next update: never handed out
	EXPECT_EQ(s->getNode(), nullptr);
	Image image;
	s->renderImage(image);
	EXPECT_EQ(render->last_node, nullptr);
	s->update(0.01f);
	EXPECT_EQ(render->last_node, nullptr);
	EXPECT_EQ(s->getNode(), nullptr);
}

TEST_F(sprite_render, ShaderSpriteWithoutPostShader) {
	Image image;
	ASSERT_TRUE(image.create2D(8, 8));
	WidgetSpriteShader *s = place(new WidgetSpriteShader(gui));
	s->setImage(image);
	settle();
	// no material: the plain sprite
	ffp->batches.clear();
	frame(-1, -1);
	EXPECT_EQ(ffp->batches.size(), 1u);
	Material material;
	s->setMaterial(&material);
	ffp->batches.clear();
	std::string log = test_common::logOf([&] { frame(-1, -1); frame(-1, -1); });
	EXPECT_EQ(count(log, "WidgetSpriteShader::render(): can't find post shader in"), 2) << log;
	EXPECT_TRUE(ffp->batches.empty());
	s->setMaterial(nullptr);
}

TEST_F(video, PlaybackStates) {
	WidgetSpriteVideo *v = place(new WidgetSpriteVideo(gui, clip("second.ogv").c_str()));
	ASSERT_TRUE(v->hasVideo());
	ASSERT_NE(v->getRender(), nullptr);
	Texture *texture = v->getRender();
	EXPECT_TRUE(v->isStopped());
	v->update(0.1f);
	EXPECT_FLOAT_EQ(v->getVideoTime(), 0.0f);
	// paused twice from stopped: playing from 0
	v->pause();
	EXPECT_TRUE(v->isPaused());
	v->pause();
	EXPECT_TRUE(v->isPlaying());
	// one 0.5 s frame skips to the picture of its time: one upload
	v->update(0.5f);
	EXPECT_FLOAT_EQ(v->getVideoTime(), 0.5f);
	v->update(0.5f);
	EXPECT_EQ(v->getRender(), texture);
	// without a loop it ends stopped where it ended
	for(int i = 0; i < 10; i++) v->update(0.1f);
	EXPECT_TRUE(v->isStopped());
	float end = v->getVideoTime();
	v->update(0.1f);
	EXPECT_FLOAT_EQ(v->getVideoTime(), end);
	// with a loop it goes on from the start
	v->stop();
	EXPECT_FLOAT_EQ(v->getVideoTime(), 0.0f);
	v->setLoop(1);
	v->play();
	for(int i = 0; i < 30; i++) v->update(0.1f);
	EXPECT_TRUE(v->isPlaying());
	EXPECT_LT(v->getVideoTime(), 1.1f);
	// the frame reaches the drawer in its YUV mode
	ffp->enable(0);
	ffp->modes.clear();
	frame(-1, -1);
	EXPECT_NE(std::find(ffp->modes.begin(), ffp->modes.end(), 5), ffp->modes.end());
}

TEST_F(video, OddSizesAndBadFiles) {
	WidgetSpriteVideo *v = place(new WidgetSpriteVideo(gui, clip("odd.ogv").c_str()));
	ASSERT_TRUE(v->hasVideo());
	v->play();
	for(int i = 0; i < 20; i++) v->update(0.05f);
	EXPECT_TRUE(v->isStopped());
	std::string log = test_common::logOf([&] {
		WidgetSpriteVideo *bad = place(new WidgetSpriteVideo(gui, "x.avi"));
		EXPECT_FALSE(bad->hasVideo());
		EXPECT_EQ(bad->getRender(), nullptr);
		bad->play();
		bad->update(1.0f);
		EXPECT_TRUE(bad->isPlaying());
		settle();
	});
	EXPECT_TRUE(contains(log, "VideoFile::load(): unknown type of \"x.avi\" file")) << log;
}

} // namespace
