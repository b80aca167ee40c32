// Decal passes on the recording back end: spot batches, the shadow
// textures a lit decal's material sees, the receive override and an empty
// list that leaves the states alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "objects/decals/ObjectDecal.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/Texture.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightSpot.h"

using namespace recording_test;

namespace {

// Each test fills the renderer's scene with lights, builds decals on one of two small materials,
// calls the decal passes directly and judges them by the text trace the back end keeps. Material n
// takes its shaders and textures from d and differs only in receive_shadow, so a changed result
// between the two comes from that option. The scene is given plain pointers to lights that live in
// the test body, so the tests with lights clear it before they return.
const char *decal_materials =
	"<material name=\"d\"><options receive_shadow=\"1\" receive_translucent=\"0\"/>"
	"<shader pass=\"ambient\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"light_spot\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"light_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"c\" type=\"light_color\" pass=\"light_omni\"/><texture name=\"z\" type=\"light_depth\" pass=\"light_omni\"/></material>\n"
	"<material name=\"n\" parent=\"d\"><options receive_shadow=\"0\"/></material>\n";

class DecalsTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			loadMaterials(decal_materials);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
			// Setup may leave entries of its own; from here on the trace holds only what the test
			// body causes.
			trace().clear();
		}
		// the decals' meshes go back to the manager before it goes
		void TearDown() override {
			owned.clear();
			RecordingFixture::TearDown();
		}
		// Makes one new decal for each name, in order, with no parent objects. The list only
		// borrows: the decals belong to the fixture until TearDown, so a second call leaves
		// earlier lists valid.
		Vector<ObjectDecal*> decals(const std::vector<const char*> &names) {
			Vector<ObjectDecal*> list;
			for(const char *n : names) {
				owned.emplace_back(new ObjectDecal(nullptr, nullptr, 0, material(n)));
				list.append(owned.back().get());
			}
			return list;
		}
		std::vector<std::unique_ptr<ObjectDecal>> owned;
};

TEST_F(DecalsTest, EmptyListChangesNoState) {
	Vector<ObjectDecal*> none;
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	// The three passes share one trace, so an entry from any of them fails the check below.
	renderer->render_decal_deferred(none);
	renderer->render_decal_ambient(none);
	renderer->render_decal_lights(&scene, none);
	EXPECT_TRUE(trace().empty());
}

TEST_F(DecalsTest, FiveSpotsOfOneMaskLightInTwoPasses) {
	std::vector<std::unique_ptr<LightSpot>> spots;
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	for(int i = 0; i < 5; i++) {
		spots.emplace_back(new LightSpot(vec4(1.0f), 10.0f));
		scene.getLights().append(spots.back().get());
	}
	Vector<ObjectDecal*> list = decals({ "d" });
	renderer->render_decal_lights(&scene, list);
	// The material is bound once for each batch. Two bindings for five lights mean that lights are
	// merged, yet one batch does not take all five.
	EXPECT_EQ(count("material 6 d"), 2);
	scene.clear();
}

// A decal node hands its light mask to its object decals: a light outside
// it does not light them, though the material would take the light.
TEST_F(DecalsTest, DecalLightMaskLeavesOtherLightsOut) {
	LightSpot spot(vec4(1.0f), 10.0f);
	spot.setLightMask(0x2);
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	scene.getLights().append(&spot);
	// The light's mask is 0x2: 0x1 and 0x0 share no bit with it, while 0x2 and -1, which has every
	// bit set, do.
	struct { int mask; int lit; } cases[] = { { 0x1, 0 }, { 0x0, 0 }, { 0x2, 1 }, { -1, 1 } };
	for(const auto &c : cases) {
		trace().clear();
		Vector<ObjectDecal*> list = decals({ "d" });
		list[0]->setLightMask(c.mask);
		renderer->render_decal_lights(&scene, list);
		EXPECT_EQ(count("material 6 d"), c.lit) << "decal mask " << c.mask;
		// The result is compared with 1, so handing back the raw common bits, here 2, would fail.
		EXPECT_EQ(renderer->check_light_mask(&spot, list[0]), c.lit) << "decal mask " << c.mask;
	}
	scene.clear();
}

TEST_F(DecalsTest, OmniLightTexturesAndTheReceiveOverride) {
	LightOmni omni;
	std::unique_ptr<Texture> depth(engine.render_manager->createTexture2D(4, 4, TEXTURE_FORMAT_RGBA8, 0));
	std::unique_ptr<Texture> color(engine.render_manager->createTexture2D(4, 4, TEXTURE_FORMAT_RGBA8, 0));
	// Labels make the textures readable in the trace, which is searched by these names below.
	labels()[depth.get()] = "shadow depth";
	labels()[color.get()] = "shadow color";
	labels()[render->getLightColorTexture(RENDER_PASS_LIGHT_OMNI)] = "lit color";
	labels()[render->getLightDepthTexture(RENDER_PASS_LIGHT_OMNI)] = "unoccluded";
	omni.setDepthTexture(depth.get());
	omni.setColorTexture(color.get());
	RenderScene &scene = *renderer->getScene();
	scene.clear();
	scene.getLights().append(&omni);
	
	// receiving, but not translucent shadows: the light's depth, lit colour
	Vector<ObjectDecal*> list = decals({ "d" });
	renderer->render_decal_lights(&scene, list);
	std::vector<std::string> textures = only({ "texture 4" });
	// Captures the vector by reference, so after it is refilled for the second material the same
	// lambda searches the new entries.
	auto has = [&](const std::string &name) {
		for(const std::string &t : textures) if(t.find(name) != std::string::npos) return true;
		return false;
	};
	EXPECT_TRUE(has("shadow depth")) << trace().size();
	EXPECT_TRUE(has("lit color"));
	EXPECT_FALSE(has("shadow color"));
	EXPECT_EQ(material("d")->getLightDepthTexture(), nullptr) << "the light textures are taken off again";
	
	// not receiving: the fixed textures, and the option is its own again
	trace().clear();
	list = decals({ "n" });
	renderer->render_decal_lights(&scene, list);
	textures = only({ "texture 4" });
	EXPECT_TRUE(has("unoccluded"));
	EXPECT_FALSE(has("shadow depth"));
	EXPECT_EQ(material("n")->getRenderReceiveShadow(RENDER_PASS_LIGHT_OMNI), 0);
	// The parent is checked too, since an override written through n must not reach d.
	EXPECT_EQ(material("d")->getRenderReceiveShadow(RENDER_PASS_LIGHT_OMNI), 1);
	// The textures are declared after the light and so are destroyed before it; detaching them
	// here keeps the light from holding dead pointers.
	omni.setDepthTexture(nullptr);
	omni.setColorTexture(nullptr);
	scene.clear();
}

} // namespace
