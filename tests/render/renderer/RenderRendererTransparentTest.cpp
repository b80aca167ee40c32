// The transparent walk on the recording back end: how sorted surfaces fall
// into batches, the half-resolution target of up_sample batches and the
// deferred write of post_deferred ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/null/NULLRenderRenderer.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"

using namespace recording_test;

namespace {

// one surface per material, named by its material
class RenderRendererTransparentTestObject : public Object {
	public:
		// update_surfaces is called here and not left to the base class, because it needs the
		// overrides below and the materials list, and neither is in place while the Object
		// constructor runs.
		explicit RenderRendererTransparentTestObject(std::vector<Material*> list) : Object(Node::OBJECT_DUMMY), materials(list) { update_surfaces(); }
		int getNumSurfaces() const override { return (int)materials.size(); }
		Material *getMaterial(int surface) const override { return materials[surface]; }
		// Reports success without drawing, so the walk goes on as if the surface had been drawn.
		int render(int, ObjectSurface *) override { return 1; }
		std::vector<Material*> materials;
};

// notes each batch a sub-pass receives
class BatchRenderer : public NULLRenderRenderer {
	public:
		explicit BatchRenderer(Render *r) : NULLRenderRenderer(r) { }
		void render_ambient(Vector<ObjectSurface*> &surfaces) override { note("ambient" + names(surfaces)); }
		void render_transparent_lights(RenderScene *, const Vector<ObjectSurface*> &surfaces, const Vector<Node*> &) override {
			note("lights" + names(surfaces));
		}
		// The post flag is part of the note, which lets a test filter for "deferred 1" alone.
		void render_deferred(Vector<ObjectSurface*> &surfaces, int post) override { note("deferred " + std::to_string(post) + names(surfaces)); }
		// Gives each name a leading space, so it can be appended straight to a label; an empty
		// batch leaves the bare label. It is static because WorldLightRenderer uses it as well.
		static std::string names(const Vector<ObjectSurface*> &surfaces) {
			std::string s;
			for(int i = 0; i < surfaces.size(); i++) s += std::string(" ") + surfaces[i]->object->getMaterial(surfaces[i]->surface)->getName();
			return s;
		}
};

// Children keep what they do not replace: al takes the light_omni pass from l but turns its blend
// into one, one. The materials with a 2 differ from their parent in name only and serve as a
// second member of a batch. pdn sets post_deferred but has no deferred pass.
const char *transparent_materials =
	"<material name=\"u\"><blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>"
	"<shader pass=\"ambient\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"u2\" parent=\"u\"/>\n"
	"<material name=\"l\" parent=\"u\"><shader pass=\"light_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"ps\" parent=\"u\"><options post_scattering=\"1\"/></material>\n"
	"<material name=\"au\" parent=\"u\"><blend src=\"one\" dest=\"one\"/></material>\n"
	"<material name=\"al\" parent=\"l\"><blend src=\"one\" dest=\"one\"/></material>\n"
	"<material name=\"al2\" parent=\"al\"/>\n"
	"<material name=\"up\" parent=\"u\"><options up_sample=\"1\"/></material>\n"
	"<material name=\"up2\" parent=\"up\"/>\n"
	"<material name=\"pd\" parent=\"u\"><options post_deferred=\"1\"/>"
	"<shader pass=\"deferred\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"pd2\" parent=\"pd\"/>\n"
	"<material name=\"pdn\" parent=\"u\"><options post_deferred=\"1\"/></material>\n"
	"<material name=\"lw\" parent=\"u\"><shader pass=\"light_world\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"render_copy\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"color\" type=\"procedural\"/></material>\n";

class TransparentTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			render->replaceRenderer(new BatchRenderer(render));
			// Taken again after the swap, since the fixture's pointer belongs to the renderer that
			// was replaced.
			renderer = render->getRenderer();
			loadMaterials(transparent_materials);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
		void TearDown() override {
			// Also right for a test that never built an object, as deleting null does nothing.
			delete object;
			RecordingFixture::TearDown();
		}
		// the view's transparent surfaces, already in drawing order
		RenderScene &scene(const std::vector<const char*> &names) {
			std::vector<Material*> list;
			for(const char *n : names) list.push_back(material(n));
			// The scene may still list surfaces of the old object at this point, so it is cleared
			// below before anything walks it.
			delete object;
			object = new RenderRendererTransparentTestObject(list);
			RenderScene &s = *renderer->getScene();
			s.clear();
			// Surface i carries the material names[i], so the order of the names is the order in
			// which the walk meets the surfaces.
			for(size_t i = 0; i < names.size(); i++) s.getTransparentSurfaces().append(object->getObjectSurface((int)i));
			// Drops what loading and setting up have traced; the trace then starts with the call
			// under test.
			trace().clear();
			return s;
		}
		RenderRendererTransparentTestObject *object = nullptr;
};

TEST_F(TransparentTest, BatchesFollowBlendLightAndOptions) {
	struct Case { std::vector<const char*> surfaces; int scattering; std::vector<std::string> batches; };
	// The order of the surfaces is kept and the first one of a batch decides what may join. With
	// al in front, au is taken in and even lit along with it; with au in front, al has to start a
	// batch of its own. Likewise u2 does not go back to u once the up_sample pair has come between
	// them.
	const Case cases[] = {
		// a lit alpha-blended surface stands alone between unlit neighbours
		{ { "u", "l", "u2" }, 0, { "ambient u", "ambient l", "lights l", "ambient u2" } },
		// the other post_scattering kind neither joins nor breaks a batch
		{ { "u", "ps", "u2" }, 0, { "ambient u u2" } },
		{ { "u", "ps", "u2" }, 1, { "ambient ps" } },
		// additive lit surfaces batch, with unlit additive ones too
		{ { "al", "al2", "au" }, 0, { "ambient al al2 au", "lights al al2 au" } },
		// an unlit head stops at a lit surface and at another blend
		{ { "au", "al" }, 0, { "ambient au", "ambient al", "lights al" } },
		{ { "u", "au" }, 0, { "ambient u", "ambient au" } },
		// up_sample and post_deferred split batches
		{ { "u", "up", "up2", "u2" }, 0, { "ambient u", "ambient up up2", "ambient u2" } },
		{ { }, 0, { } },
	};
	// The check after the loop reads the trace of the last case, so the case without surfaces has
	// to stay at the end.
	for(const Case &c : cases) {
		RenderScene &s = scene(c.surfaces);
		// The last argument chooses which post_scattering kind this walk draws; surfaces of the
		// other kind are left out.
		renderer->render_transparent(&s, nullptr, nullptr, c.scattering);
		EXPECT_EQ(only({ "ambient", "lights" }), c.batches) << c.surfaces.size() << " " << c.scattering;
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	}
	// with no surfaces no target was taken at all
	EXPECT_TRUE(only({ "take" }).empty());
}

TEST_F(TransparentTest, SkipSwitchesDropTheirSubPass) {
	RenderScene &s = scene({ "l" });
	render_skip_transparent_light.set(1);
	renderer->render_transparent(&s, nullptr, nullptr, 0);
	EXPECT_EQ(only({ "ambient", "lights" }), std::vector<std::string>({ "ambient l" }));
	// Put back before the other switch is set, so that each half of the test has one switch at
	// work.
	render_skip_transparent_light.set(0);
	render_skip_transparent_ambient.set(1);
	// Otherwise the ambient entry of the first walk would still be found.
	trace().clear();
	renderer->render_transparent(&s, nullptr, nullptr, 0);
	EXPECT_EQ(only({ "ambient", "lights" }), std::vector<std::string>({ "lights l" }));
	render_skip_transparent_ambient.set(0);
}

TEST_F(TransparentTest, UpSampleBatchGoesThroughTheHalfTarget) {
	RenderScene &s = scene({ "u", "up" });
	renderer->render_transparent(&s, nullptr, nullptr, 0);
	std::vector<std::string> t = trace();
	// Gives the position of an entry in the trace, or the size of the trace when it is not there,
	// so an absent entry fails wherever it should come before another.
	auto at = [&](const std::string &e) { return std::find(t.begin(), t.end(), e) - t.begin(); };
	// the half-size pair comes from the pools and goes back
	EXPECT_NE(std::find_if(t.begin(), t.end(), [](const std::string &e) { return e.find("640x360") != std::string::npos && e.compare(0, 5, "take ") == 0; }), t.end());
	// The target is borrowed for the batch alone; anything still taken after the walk would be
	// lost to the pools.
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	// the unlit plain batch draws before the target is enabled
	size_t enable = std::find_if(t.begin(), t.end(), [](const std::string &e) { return e.compare(0, 7, "enable ") == 0; }) - t.begin();
	// An index equal to the size means that no target was enabled, and the comparisons below would
	// have no meaning.
	ASSERT_LT(enable, t.size());
	EXPECT_LT((size_t)at("ambient u"), enable);
	EXPECT_GT((size_t)at("ambient up"), enable);
	// The clear to zero matters for the blend back: a texel the batch did not touch adds 0 and
	// keeps the screen at 1 - 0, so the screen stays as it was there.
	EXPECT_LT((size_t)at("clear buffer 15 0.000000,0.000000,0.000000,0.000000 1.000000"), (size_t)at("ambient up"));
	// blended up with (one, the batch's destination factor)
	EXPECT_LT((size_t)at("ambient up"), (size_t)at("blend 2 6"));
	// The blend state has to be set before the copy draws, or the half target would overwrite the
	// screen instead of being laid over it.
	EXPECT_LT((size_t)at("blend 2 6"), (size_t)at("material 16 render_copy"));
}

TEST_F(TransparentTest, PostDeferredBatchIsWrittenOnce) {
	// The test takes this pair from the pools itself and therefore releases both at the end.
	Texture *texture = render->getDeferredTexture(1280, 720);
	TextureRender *target = render->getDeferredTextureRender(1280, 720);
	RenderScene &s = scene({ "pd", "pd2" });
	renderer->render_transparent(&s, texture, target, 0);
	// Both surfaces share one ambient pass and one deferred write; two separate writes would show
	// up as two entries.
	EXPECT_EQ(only({ "ambient", "deferred 1" }), std::vector<std::string>({ "ambient pd pd2", "deferred 1 pd pd2" }));
	// without a target, or without a deferred program, nothing is written
	trace().clear();
	renderer->render_transparent(&s, texture, nullptr, 0);
	EXPECT_TRUE(only({ "deferred 1" }).empty());
	// This is the same scene object as s with new contents, and scene() has also cleared the
	// trace, so no separate clear is needed.
	RenderScene &n = scene({ "pdn" });
	renderer->render_transparent(&n, texture, target, 0);
	EXPECT_TRUE(only({ "deferred 1" }).empty());
	render->releaseTexture(texture);
	render->releaseTextureRender(target);
}

// notes the light passes a transparent batch receives
class LightRenderer : public NULLRenderRenderer {
	public:
		explicit LightRenderer(Render *r) : NULLRenderRenderer(r) { }
		void render_forward_light_prob(const Vector<ObjectSurface*> &, const Vector<Node*> &, int opacity) override { note("prob " + std::to_string(opacity)); }
		// num is the number of lights handed over in one call, which makes the grouping of spots
		// visible.
		void render_forward_light_spot(Light **, int num, const Vector<ObjectSurface*> &, int opacity) override {
			note("spot " + std::to_string(num) + " " + std::to_string(opacity));
		}
		void render_forward_light_omni(Light *, const Vector<ObjectSurface*> &, const Vector<Node*> &, int opacity, int shadows) override {
			note("omni " + std::to_string(opacity) + " " + std::to_string(shadows));
		}
};

TEST_F(TransparentTest, BatchIsLitByEveryLightWithoutCountingOrShadows) {
	// BatchRenderer replaces render_transparent_lights with a note, so this test needs a renderer
	// that leaves that method in place.
	render->replaceRenderer(new LightRenderer(render));
	renderer = render->getRenderer();
	LightOmni omni;
	// The scene stores plain pointers. Holding each light through a unique_ptr keeps its address
	// fixed when the vector grows.
	std::vector<std::unique_ptr<LightSpot>> spots;
	RenderScene &s = *renderer->getScene();
	s.clear();
	s.getLights().append(&omni);
	for(int i = 0; i < 5; i++) {
		spots.emplace_back(new LightSpot(vec4(1.0f), 10.0f));
		s.getLights().append(spots.back().get());
	}
	// The batch stays empty; the light passes are noted from the lights alone, so no surface is
	// needed.
	Vector<ObjectSurface*> batch;
	Vector<Node*> exclude;
	trace().clear();
	renderer->render_transparent_lights(&s, batch, exclude);
	// The whole trace is compared, which also fixes the order. Five spots come out as one call
	// with four and one with the remaining one, and the zeros are the opacity and shadows
	// arguments.
	EXPECT_EQ(trace(), std::vector<std::string>({ "prob 0", "omni 0 0", "spot 4 0", "spot 1 0" }));
	// The scene must let go of the lights before these local objects are destroyed.
	s.clear();
}

// draws every world light for real and notes the batch each one is given
class WorldLightRenderer : public NULLRenderRenderer {
	public:
		explicit WorldLightRenderer(Render *r) : NULLRenderRenderer(r) { }
		void render_forward_light_world(Light *light, const Vector<ObjectSurface*> &surfaces, const Vector<Node*> &exclude, int opacity, int shadows) override {
			note("world" + BatchRenderer::names(surfaces));
			// Names RenderRenderer outright so that its own world light pass runs, because the
			// test is about what real drawing does to the list.
			RenderRenderer::render_forward_light_world(light, surfaces, exclude, opacity, shadows);
		}
};

// Drawing one light of a batch must not eat the batch the next light and the
// deferred write still need.
TEST_F(TransparentTest, EveryLightSeesTheWholeBatch) {
	render->replaceRenderer(new WorldLightRenderer(render));
	renderer = render->getRenderer();
	LightWorld first(vec4(1.0f));
	LightWorld second(vec4(1.0f));
	RenderScene &s = scene({ "lw" });
	// The lights are added after scene(), since it clears the scene before filling it.
	s.getLights().append(&first);
	s.getLights().append(&second);
	renderer->render_transparent(&s, nullptr, nullptr, 0);
	// Had the first light emptied or shortened the list, the second entry would lack the name.
	EXPECT_EQ(only({ "world" }), std::vector<std::string>({ "world lw", "world lw" }));
	// The notes show what each light was given; this count shows that the surface was also drawn
	// with its material once for each light.
	EXPECT_EQ(count("material 9 lw"), 2);
	s.clear();
}

} // namespace
