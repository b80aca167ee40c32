// The renderer's camera and its debug overlay: which wireframes the switches
// ask for, and what the overlay does with the visualizer's lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/RenderScene.h"
#include "render/RenderVariables.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/VisualizerTestUtil.h"
#include "objects/Object.h"
#include "world/Node.h"

using namespace visualizer_test;

namespace {

// records which wireframe slots run
class RecordingRenderer : public RenderRenderer {
	public:
		explicit RecordingRenderer(Render *render) : RenderRenderer(render) { }
		// The opaque and transparent lists arrive through the same method, so the size tells them
		// apart: two entries are the opaque list that SetUp fills, and another size counts as
		// transparent. Changing the numbers in SetUp breaks this.
		void render_wireframe(Vector<ObjectSurface*> &surfaces) override { calls.push_back(surfaces.size() == 2 ? "opacity" : "transparent"); }
		void render_decal_wireframe(Vector<ObjectDecal*> &) override { calls.push_back("decals"); }
		void render_impostor_wireframe(Vector<ObjectImpostor*> &) override { calls.push_back("impostors"); }
		std::vector<std::string> calls;
};

class ImpostorRender : public LoggingRender {
	public:
		int getImpostor() const override { return impostor; }
		// A case sets this to 0 to act as a render without an impostor atlas.
		int impostor = 1;
};

class RenderRendererTest : public VisualizerFixture {
	protected:
		void SetUp() override {
			VisualizerFixture::SetUp();
			// The base fixture has already created a render. It is replaced by one whose atlas can
			// be switched, and engine.render must follow or it would keep pointing at the deleted
			// object.
			delete render;
			impostor_render = new ImpostorRender();
			render = impostor_render;
			engine.render = render;
			// The console switches are global; their values are saved in the order of switches()
			// so that TearDown can restore them by index.
			for(ConsoleVariableClamp<int> *v : switches()) saved_switches.push_back(v->get());
			// two opaque surfaces and one transparent one tell the calls apart
			scene.getOpacitySurfaces().append(nullptr);
			// The entries are null, so an override may count them but must not look into them.
			scene.getOpacitySurfaces().append(nullptr);
			scene.getTransparentSurfaces().append(nullptr);
		}
		void TearDown() override {
			std::vector<ConsoleVariableClamp<int>*> list = switches();
			// Uses the same index as the saving loop in SetUp, which holds because both walk the
			// list returned by switches().
			for(size_t i = 0; i < list.size(); i++) list[i]->set(saved_switches[i]);
			VisualizerFixture::TearDown();
		}
		// One list serves both saving and restoring; a test that sets a further switch should have
		// it added here.
		static std::vector<ConsoleVariableClamp<int>*> switches() {
			return { &render_show_triangles, &render_show_decals, &render_show_impostors, &render_force_no_impostors };
		}
		
		// The same object as render, kept under its own type so that a test can set the impostor
		// field.
		ImpostorRender *impostor_render = nullptr;
		RenderScene scene;
		std::vector<int> saved_switches;
};

TEST_F(RenderRendererTest, CameraFromTheModelview) {
	RenderRenderer renderer(render);
	renderer.setModelview(mat4_identity);
	EXPECT_FLOAT_EQ(renderer.getCameraDirection().z, -1.0f);
	renderer.setProjection(perspective(60.0f, 1.0f, 1.0f, 10.0f));
	// The modelview moves the world by -4 along z, which is the same as a camera standing at +4;
	// the direction does not change, since there is no rotation.
	renderer.setModelview(translate(0.0f, 0.0f, -4.0f));
	EXPECT_FLOAT_EQ(renderer.getCameraPosition().z, 4.0f);
	EXPECT_FLOAT_EQ(renderer.getCameraDirection().z, -1.0f);
	// A direction has w of 0, so that a translation does not affect it.
	EXPECT_EQ(renderer.getCameraDirection().w, 0.0f);
}

TEST_F(RenderRendererTest, SwitchesChooseTheWireframes) {
	// The first five fields are the switches and the atlas value, calls is the expected order. The
	// triangles switch asks for all four wireframes, while force_no or an atlas of 0 takes the
	// impostors away even when their own switch is on.
	struct Case { int triangles, decals, impostors, force_no, atlas; std::vector<std::string> calls; };
	const std::vector<Case> cases = {
		{ 0, 0, 0, 0, 1, {} },
		{ 1, 0, 0, 0, 1, { "opacity", "transparent", "decals", "impostors" } },
		{ 0, 1, 0, 0, 1, { "decals" } },
		{ 0, 0, 1, 0, 1, { "impostors" } },
		{ 0, 0, 1, 1, 1, {} },
		{ 1, 1, 1, 1, 1, { "opacity", "transparent", "decals" } },
		{ 0, 0, 1, 0, 0, {} },
	};
	for(const Case &c : cases) {
		render_show_triangles.set(c.triangles);
		render_show_decals.set(c.decals);
		render_show_impostors.set(c.impostors);
		render_force_no_impostors.set(c.force_no);
		impostor_render->impostor = c.atlas;
		// A new renderer for each case, so calls starts out empty.
		RecordingRenderer renderer(render);
		renderer.render_visualizer(&scene);
		EXPECT_EQ(renderer.calls, c.calls) << c.triangles << c.decals << c.impostors << c.force_no << c.atlas;
		// with the visualizer off, nothing at all
		visualizer->setEnabled(0);
		// Drops the calls of the enabled run, so that the check below speaks for the disabled run
		// alone.
		renderer.calls.clear();
		renderer.render_visualizer(&scene);
		EXPECT_TRUE(renderer.calls.empty());
		// Turned on again for the next case, which expects calls.
		visualizer->setEnabled(1);
	}
}

TEST_F(RenderRendererTest, OverlayDrawsWithTheVisualizersCameraAndEmptiesIt) {
	RecordingRenderer renderer(render);
	render_show_triangles.set(1);
	mat4 projection = perspective(60.0f, 800.0f / 600.0f, 0.1f, 100.0f);
	// The camera is given to the visualizer and not to the renderer, so the values found in the
	// renderer later must have been taken over while the overlay drew.
	visualizer->setProjection(projection);
	visualizer->setModelview(translate(0.0f, 0.0f, -3.0f));
	Node node(Node::NODE_DUMMY);
	node.setWorldTransform(translate(0.0f, 0.0f, -10.0f));
	visualizer->renderLine3D(vec3(0.0f), vec3(1.0f), vec4(1.0f));
	// Queues a grip as well as the line, because the two lists are treated differently when the
	// overlay is done.
	visualizer->renderBoxHandler(&node, vec3(1.0f), vec4(1.0f));
	
	// off: nothing drawn, the lists wait
	visualizer->setEnabled(0);
	renderer.render_visualizer(&scene);
	// Switched back on before the checks; the call made while it was off must have neither drawn
	// nor emptied anything.
	visualizer->setEnabled(1);
	EXPECT_TRUE(recorder().batches.empty());
	EXPECT_FALSE(render->logging->has("clear"));
	EXPECT_GT(visualizer->getNumPrimitives(), 0);
	
	renderer.render_visualizer(&scene);
	// The visualizer's translation of -3 seen as a camera position.
	EXPECT_FLOAT_EQ(renderer.getCameraPosition().z, 3.0f);
	EXPECT_FLOAT_EQ(renderer.getProjection().mat[0], projection.mat[0]);
	EXPECT_TRUE(render->logging->has("clear"));
	EXPECT_FALSE(recorder().batches.empty());
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
	// the grips of this frame are the picking's next frame
	EXPECT_EQ(visualizer->getNumHandlers(), 1);
	
	// a null scene still draws the queue
	visualizer->renderLine3D(vec3(0.0f), vec3(1.0f), vec4(1.0f));
	// The triangles switch is still on here, so the overlay must also cope with having no surface
	// lists to draw as wireframes.
	renderer.render_visualizer(nullptr);
	EXPECT_EQ(visualizer->getNumPrimitives(), 0);
}

} // namespace

namespace {

const vec4 renderRendererWhite(1.0f, 1.0f, 1.0f, 1.0f);

// two surfaces whose switches and levels of detail the test sets
class TwoSurfaceObject : public Object {
	public:
		TwoSurfaceObject() : Object(Node::OBJECT_DUMMY) { }
		int getNumSurfaces() const override { return 2; }
		// Declaring this overload hides the other isEnabled of Object, which is why the using
		// declaration below brings it back.
		int isEnabled(int surface) const override { return enabled[surface]; }
		int isLodEnabled(int surface) const override { return lod[surface]; }
		Material *getMaterial(int surface) const override { return material[surface]; }
		// Notes the camera position and leaves lod alone, so the test alone decides which surfaces
		// show.
		void updateLods(const vec3 &position) override { lod_updates.push_back(position); }
		using Object::isEnabled;
		// The three arrays have one entry per surface and are indexed without a check; an index
		// outside 0 and 1 must be refused before these methods are called.
		int enabled[2] = { 1, 1 };
		int lod[2] = { 1, 1 };
		// Merely non-null values, so that the surfaces count as having a material. There is no
		// Material behind them and they must not be dereferenced.
		Material *material[2] = { reinterpret_cast<Material*>(16), reinterpret_cast<Material*>(16) };
		std::vector<vec3> lod_updates;
};

class SurfaceRenderer : public RenderRenderer {
	public:
		explicit SurfaceRenderer(Render *render) : RenderRenderer(render) { }
		void render_visualizer_surface(Object *object, int surface) override {
			drawn.push_back({ object, surface });
			// The solid color is read while the surface draws, which shows that it was set before
			// the call and for this surface.
			colors.push_back(getSolidColor());
		}
		std::vector<std::pair<Object*, int>> drawn;
		std::vector<vec4> colors;
};

TEST_F(RenderRendererTest, QueuedSurfacesDrawWhenTheyStillExistAndShow) {
	SurfaceRenderer renderer(render);
	visualizer->setModelview(translate(0.0f, 0.0f, -2.0f));
	TwoSurfaceObject shown, lod_hidden, disabled;
	// Surface 1 is hidden by its level of detail and the next line disables surface 0, so the
	// object as a whole is enabled but has nothing to show.
	lod_hidden.lod[1] = 0;
	lod_hidden.enabled[0] = 0;
	disabled.setEnabled(0);
	TwoSurfaceObject *deleted = new TwoSurfaceObject();
	const vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
	visualizer->renderObjectSurface(&shown, 1, red);
	// The object has surfaces 0 and 1, so 99 and the -2 below are out of range; both are accepted
	// into the queue and dropped when it is drawn.
	visualizer->renderObjectSurface(&shown, 99, renderRendererWhite);
	visualizer->renderObjectSurface(&shown, -2, renderRendererWhite);
	visualizer->renderObjectSurface(deleted, 0, renderRendererWhite);
	visualizer->renderObjectSurface(nullptr, 0, renderRendererWhite);
	visualizer->renderObjectSurface(&disabled, -1, renderRendererWhite);
	visualizer->renderObjectSurface(&lod_hidden, -1, renderRendererWhite);
	visualizer->renderObject(&shown, vec4(0.0f, 1.0f, 0.0f, 1.0f));
	visualizer->renderObject(nullptr, renderRendererWhite);
	// Deleted after it was queued and before the draw, so the renderer must notice that the object
	// is gone without touching its memory.
	delete deleted;
	// Nine requests, nine entries: nothing is sorted out while queueing, and renderObject takes
	// one entry although it stands for both surfaces.
	EXPECT_EQ(visualizer->getNumObjectSurfaces(), 9);
	
	renderer.render_visualizer(&scene);
	// The first pair comes from the red request for surface 1, the other two from renderObject,
	// which draws surface 0 and then surface 1 in green.
	std::vector<std::pair<Object*, int>> expected = { { &shown, 1 }, { &shown, 0 }, { &shown, 1 } };
	EXPECT_EQ(renderer.drawn, expected);
	// An assertion rather than an expectation, because the lines below index into colors.
	ASSERT_EQ(renderer.colors.size(), 3u);
	EXPECT_EQ(renderer.colors[0].x, 1.0f);
	EXPECT_EQ(renderer.colors[1].y, 1.0f);
	// levels of detail chosen for the visualizer's camera
	ASSERT_FALSE(shown.lod_updates.empty());
	// The visualizer's translation of -2 puts its camera at z 2, and that position must reach the
	// object.
	EXPECT_FLOAT_EQ(shown.lod_updates[0].z, 2.0f);
	// The object is enabled, so its levels are updated before its surfaces are found hidden; the
	// disabled object is passed over earlier and gets no update.
	EXPECT_EQ(lod_hidden.lod_updates.size(), 1u);
	EXPECT_TRUE(disabled.lod_updates.empty());
	// lines pulled forward while the surfaces draw, solid afterwards
	const LoggingState &s = *render->logging;
	// These two checks ask for the presence of the entries, not for their order.
	EXPECT_TRUE(s.has("fill 1"));
	EXPECT_TRUE(s.has("fill 0"));
	// Entries that were refused leave the queue too, so they are not tried again in the next
	// frame.
	EXPECT_EQ(visualizer->getNumObjectSurfaces(), 0);
}

} // namespace
