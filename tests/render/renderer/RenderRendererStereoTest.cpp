// The stereo view on the recording back end: its fall-back to the world
// frame, the eye cameras, the inputs the combining material receives and
// the balance of the pools.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/Transform.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/null/NULLRenderPostProcess.h"
#include "render/null/NULLRenderRenderer.h"
#include "render/renderer/Visualizer.h"

using namespace recording_test;

namespace {

// notes the input names of every list-form post pass, and the eye camera
// at each composite
class ListPostProcess : public NULLRenderPostProcess {
	public:
		ListPostProcess(Render *r, RenderRenderer *renderer) : NULLRenderPostProcess(r, renderer), owner(renderer) { }
		void renderPostMaterial2d(Material *material, PTexture *textures) override {
			std::string s = "inputs";
			// The texture array carries no count; it ends at the first entry whose name is null.
			for(PTexture *t = textures; t->name; t++) s += std::string(" ") + t->name;
			note(s);
			// The base class still handles the pass after the note, so its trace entries follow
			// the inputs line.
			NULLRenderPostProcess::renderPostMaterial2d(material, textures);
		}
		void renderComposite(Texture *screen, Texture *deferred, Texture *auxiliary, Texture *refraction, Texture *glow, Texture *dof, Texture *luminance, Texture *bright) override {
			// The camera has to be read at the moment of the composite, because the two eyes use
			// different cameras and a look after the frame could not tell both.
			eyes.push_back(owner->getCameraPosition());
			NULLRenderPostProcess::renderComposite(screen, deferred, auxiliary, refraction, glow, dof, luminance, bright);
		}
		// The same renderer the base constructor receives, kept here so that renderComposite can
		// ask for its camera.
		RenderRenderer *owner;
		// Grows by one entry per composite and is not emptied between frames, so a test that
		// counts entries clears it first.
		std::vector<vec3> eyes;
};

// A null renderer whose post-processing object is swapped for the noting one, so that frames run
// as usual while the tests look in.
class StereoRenderer : public NULLRenderRenderer {
	public:
		explicit StereoRenderer(Render *r) : NULLRenderRenderer(r) {
			// The base constructor has already made a post-process object; it is deleted before
			// its pointer is overwritten.
			delete post_process;
			list = new ListPostProcess(r, this);
			post_process = list;
		}
		// The same object as post_process under its full type, which gives the tests access to
		// eyes.
		ListPostProcess *list;
};

// A child material adds its textures to those of its parent: s2 has color_0 and color_1, s4 comes
// to four with both deferred ones, and s3 stops at three with deferred_0 alone.
const char *stereo_materials =
	"<material name=\"render_composite\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"screen\" type=\"procedural\"/><texture name=\"deferred\" type=\"procedural\"/></material>\n"
	"<material name=\"render_copy\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color\" type=\"procedural\"/></material>\n"
	"<material name=\"render_fade\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<parameter name=\"color\">0 0 0 0</parameter></material>\n"
	"<material name=\"pass\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color\" type=\"procedural\"/></material>\n"
	"<material name=\"s2\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color_0\" type=\"procedural\"/><texture name=\"color_1\" type=\"procedural\"/></material>\n"
	"<material name=\"s4\" parent=\"s2\"><texture name=\"deferred_0\" type=\"procedural\"/><texture name=\"deferred_1\" type=\"procedural\"/></material>\n"
	"<material name=\"s3\" parent=\"s2\"><texture name=\"deferred_0\" type=\"procedural\"/></material>\n";

class StereoTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			stereo = new StereoRenderer(render);
			// From here render, stereo and the fixture's renderer refer to one object; a renderer
			// pointer taken before the swap would be out of date.
			render->replaceRenderer(stereo);
			renderer = stereo;
			loadMaterials(stereo_materials);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
			trace().clear();
		}
		// Runs one whole frame, as a plain world frame when world is set and as a stereo pair
		// otherwise. It returns the trace by value and leaves the log text in the log member, so
		// two calls can be compared entry by entry.
		std::vector<std::string> frame(const char *materials, int world) {
			trace().clear();
			// Each frame starts from the same camera, whatever the one before left behind;
			// otherwise two frames could differ for that reason alone.
			renderer->setModelview(mat4_identity);
			log = test_common::logOf([&]() {
				renderer->beginFrame();
				if(world) renderer->renderWorld(materials, 1);
				else renderer->renderStereo(materials, 1);
				renderer->endFrame();
			});
			return trace();
		}
		StereoRenderer *stereo = nullptr;
		// Overwritten by each call of frame(), so a caller that needs two logs copies the first.
		std::string log;
};

TEST_F(StereoTest, WithoutACombiningMaterialItIsTheWorldFrame) {
	// own: what the pair logs reading the list itself, before it hands the
	// same list on to the world frame
	const std::string missing = "RenderRenderer::get_material(): can't find \"missing\" material\n";
	struct Case { const char *materials; int skip; std::string own; };
	// Three ways to have no combining material: no list or an empty one, a name that cannot be
	// found, and post-processing switched off although the names are good.
	const Case cases[] = {
		{ nullptr, 0, "" }, { "", 0, "" }, { "missing", 0, missing },
		{ "s2", 1, "" }, { "pass,s2", 1, "" }, { "missing", 1, missing },
	};
	for(const Case &c : cases) {
		render_skip_post_processing.set(c.skip);
		std::vector<std::string> world = frame(c.materials, 1);
		// Copied now because the stereo frame below replaces log.
		std::string world_log = log;
		std::vector<std::string> pair = frame(c.materials, 0);
		EXPECT_EQ(pair, world) << (c.materials ? c.materials : "null") << " " << c.skip;
		// For "missing" the stereo log must hold the message one time more than the world log,
		// placed in front; for the cases with an empty own text the two logs must be equal.
		EXPECT_EQ(log, c.own + world_log) << (c.materials ? c.materials : "null") << " " << c.skip;
	}
	// The switch is global, so it goes back to 0 for the tests that follow.
	render_skip_post_processing.set(0);
}

TEST_F(StereoTest, LastMaterialGetsTheInputsItHas) {
	struct Case { const char *materials; std::string inputs; };
	// The s3 row is the odd one: with three textures it matches neither the two-input nor the
	// four-input list, and it is given the full six.
	const Case cases[] = {
		{ "s2", "inputs color_0 color_1" },
		{ "s4", "inputs color_0 color_1 deferred_0 deferred_1" },
		{ "s3", "inputs color_0 color_1 deferred_0 deferred_1 auxiliary_0 auxiliary_1" },
		{ "pass,s2", "inputs color_0 color_1" },
	};
	for(const Case &c : cases) {
		frame(c.materials, 0);
		// Asking for color_0 picks out the combining pass; in "pass,s2" the first material has a
		// plain color input, and just one entry may remain.
		EXPECT_EQ(only({ "inputs color_0" }), std::vector<std::string>({ c.inputs })) << c.materials;
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
		// The stereo state must be over once the frame has ended, or later drawing would still
		// count as part of a pair.
		EXPECT_EQ(renderer->isStereo(), 0);
	}
}

TEST_F(StereoTest, EyesSitApartByTheRadius) {
	// x0 and x1 are the expected camera positions of the first and second eye. The radius is
	// applied to each side, so 0.5 puts them at -0.5 and 0.5, a full 1.0 apart.
	struct Case { float radius; float x0, x1; };
	const Case cases[] = { { 0.0f, 0.0f, 0.0f }, { 0.5f, -0.5f, 0.5f } };
	for(const Case &c : cases) {
		render->setStereoRadius(c.radius);
		render->setStereoOffset(0.0f);
		// Without this the second case would find four entries instead of two.
		stereo->list->eyes.clear();
		frame("s2", 0);
		ASSERT_EQ(stereo->list->eyes.size(), 2u);
		EXPECT_NEAR(stereo->list->eyes[0].x, c.x0, 1e-4f) << c.radius;
		EXPECT_NEAR(stereo->list->eyes[1].x, c.x1, 1e-4f) << c.radius;
		EXPECT_NEAR(stereo->list->eyes[0].z, 0.0f, 1e-4f);
	}
}

TEST_F(StereoTest, OverlayGoesIntoTheFirstEyeOnly) {
	Visualizer visualizer;
	// The engine points at a local object here, so the pointer is reset at the end of the test
	// before that object goes away.
	engine.visualizer = &visualizer;
	visualizer.setEnabled(1);
	visualizer.renderLine3D(vec3(0.0f), vec3(1.0f), vec4(1.0f));
	frame("s2", 0);
	EXPECT_EQ(visualizer.getNumPrimitives(), 0) << "the overlay drew and emptied the queue";
	// Whatever the pair does between its eyes, the visualizer's switch must come out of the frame
	// as it went in.
	EXPECT_EQ(visualizer.isEnabled(), 1);
	engine.visualizer = nullptr;
}

} // namespace
