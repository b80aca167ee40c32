// Light setup and the deferred light passes on the recording back end: the
// current-light fields and scissors of each kind, spot batching, scissors,
// shadow decisions and what each pass leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"

using namespace recording_test;

namespace {

// Each light kind looks up its material by name, so a full dispatch needs all of these. The four
// children name render_light_sample as parent and declare nothing themselves, so the post shader
// and both deferred textures are written once.
const char *light_materials =
	"<material name=\"render_light_sample\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<texture name=\"deferred_color\" type=\"procedural\"/><texture name=\"deferred_depth\" type=\"procedural\"/></material>\n"
	"<material name=\"render_light_spot\" parent=\"render_light_sample\"/>\n"
	"<material name=\"render_light_omni\" parent=\"render_light_sample\"/>\n"
	"<material name=\"render_light_proj\" parent=\"render_light_sample\"/>\n"
	"<material name=\"render_light_world\" parent=\"render_light_sample\"/>\n";

// Puts the camera at the origin looking down -z with a 60 degree view, so at depth 10 the visible
// half width is 10 * tan(30), about 5.8. The positions in the tests rely on that. The three render
// variables outlive a test, hence they are saved and restored around each one.
class LightsTest : public RecordingFixture {
	protected:
		// The base runs first, as it provides the renderer used below. The trace is cleared last
		// so that calls made during set-up never count in a test.
		void SetUp() override {
			RecordingFixture::SetUp();
			saved_shadows = render_force_no_shadows.get();
			saved_use = render_use_scissors.get();
			saved_show = render_show_scissors.get();
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
			trace().clear();
		}
		void TearDown() override {
			render_force_no_shadows.set(saved_shadows);
			render_use_scissors.set(saved_use);
			render_show_scissors.set(saved_show);
			// The lights go before the base fixture is torn down, as they were built on top of
			// what it set up.
			lights.clear();
			RecordingFixture::TearDown();
		}
		
		// The fixture owns the returned light, so callers must not delete it. The colour channels
		// all differ, which lets a test notice swapped or copied components.
		LightSpot *spot(const vec3 &position, float radius, int mask = 1) {
			LightSpot *light = new LightSpot(vec4(1.0f, 0.5f, 0.25f, 1.0f), radius);
			light->setWorldTransform(translate(position));
			light->setLightMask(mask);
			lights.emplace_back(light);
			return light;
		}
		LightOmni *omni(const vec3 &position, float radius) {
			LightOmni *light = new LightOmni(vec4(1.0f), vec3(radius), "");
			light->setWorldTransform(translate(position));
			lights.emplace_back(light);
			return light;
		}
		
		// the neutral state every light pass must leave
		void expectNeutral() {
			// Blending must be off again, and a saved-state count of zero shows that every state
			// pushed during the pass was also popped.
			RenderState *s = render->getState();
			EXPECT_EQ(s->getBlendSrcFunc(), RENDER_BLEND_NONE);
			EXPECT_EQ(s->getBlendDestFunc(), RENDER_BLEND_NONE);
			EXPECT_EQ(renderer->getNumSavedStates(), 0);
		}
		
		// Scenes and batches here are given raw pointers; this list is what deletes the lights.
		std::vector<std::unique_ptr<Light>> lights;
		int saved_shadows = 0, saved_use = 1, saved_show = 0;
};

TEST_F(LightsTest, SpotBatchOfOneLeavesOtherSlotsNeutral) {
	// dirty the slots first, as an earlier batch would
	for(int i = 0; i < 4; i++) {
		// None of these values equals the neutral one (1 for radius and attenuation, zero for
		// colour), so a slot the batch fails to reset shows up below.
		renderer->light_radius[i] = 7.0f;
		renderer->light_colors[i] = vec4(3.0f);
		renderer->light_attenuation[i] = 5.0f;
	}
	Light *batch[] = { spot(vec3(0.0f, 0.0f, -10.0f), 2.0f) };
	// The result tells whether the batch covers any of the screen, not how many lights it holds: a
	// batch of two also gives 1 further down.
	EXPECT_EQ(renderer->set_light_spot_parameters(batch, 1), 1);
	EXPECT_FLOAT_EQ(renderer->light_radius[0], 2.0f);
	EXPECT_FLOAT_EQ(renderer->light_colors[0].y, 0.5f);
	EXPECT_FLOAT_EQ(renderer->light_positions[0].z, -10.0f);
	for(int i = 1; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_FLOAT_EQ(renderer->light_radius[i], 1.0f);
		EXPECT_FLOAT_EQ(renderer->light_attenuation[i], 1.0f);
		EXPECT_FLOAT_EQ(renderer->light_diffuse_scale[i], 1.0f);
		EXPECT_FLOAT_EQ(renderer->light_specular_scale[i], 1.0f);
		EXPECT_FLOAT_EQ(renderer->light_specular_power[i], 1.0f);
		EXPECT_EQ(renderer->light_colors[i], vec4_zero);
		EXPECT_EQ(renderer->light_positions[i], vec4_zero);
	}
	// an empty batch covers nothing
	EXPECT_EQ(renderer->set_light_spot_parameters(batch, 0), 0);
	// An empty scissor is marked by a negative width, so code reading it must not take the width
	// for a size without checking.
	EXPECT_LT(renderer->getScissor().getWidth(), 0.0f);
}

TEST_F(LightsTest, SpotsOnOppositeEdgesShareOneScissor) {
	Light *left[] = { spot(vec3(-5.0f, 0.0f, -10.0f), 1.0f) };
	Light *right[] = { spot(vec3(5.0f, 0.0f, -10.0f), 1.0f) };
	ASSERT_EQ(renderer->set_light_spot_parameters(left, 1), 1);
	// The edge is copied out as a number because the next call overwrites the renderer's scissor.
	float left_x1 = renderer->getScissor().getX() + renderer->getScissor().getWidth();
	ASSERT_EQ(renderer->set_light_spot_parameters(right, 1), 1);
	float right_x0 = renderer->getScissor().getX();
	// At depth 10 the spots sit at x = -5 and 5 with radius 1, near the edges at about 5.8. The
	// gap between their scissors must exist first, otherwise the union check below would prove
	// nothing.
	ASSERT_LT(left_x1, right_x0);
	
	Light *both[] = { left[0], right[0] };
	ASSERT_EQ(renderer->set_light_spot_parameters(both, 2), 1);
	const Scissor &s = renderer->getScissor();
	EXPECT_LT(s.getX(), left_x1);
	EXPECT_GT(s.getX() + s.getWidth(), right_x0);
	// one spot behind the camera adds nothing to the union
	Light *behind[] = { left[0], spot(vec3(0.0f, 0.0f, 30.0f), 1.0f) };
	ASSERT_EQ(renderer->set_light_spot_parameters(behind, 2), 1);
	EXPECT_NEAR(renderer->getScissor().getX() + renderer->getScissor().getWidth(), left_x1, 1e-5f);
}

TEST_F(LightsTest, OmniDepthRangeFollowsShadowRadius) {
	LightOmni *light = omni(vec3(0.0f, 0.0f, -20.0f), 10.0f);
	ASSERT_NE(renderer->set_light_omni_parameters(light), 0);
	ASSERT_FLOAT_EQ(renderer->shadow_radius, 10.0f);
	// The pair fits a near plane of 0.02 and a far plane at the radius, 10, and turns a stored
	// depth d back into a distance by 1/z = range[0] * (range[1] - d). Here range[0] is about 49.9
	// and range[1] about 1.002, so d = 1 gives 1/z = 0.1, a distance of 10, and d = 0 gives 50, a
	// distance of 0.02.
	EXPECT_NEAR(renderer->shadow_depth_range[0], (10.0f - 0.02f) / 0.2f, 1e-3f);
	EXPECT_NEAR(renderer->shadow_depth_range[1], (10.02f / 9.98f + 1.0f) * 0.5f, 1e-5f);
	EXPECT_FLOAT_EQ(renderer->light_radius[3], 1.0f);
	EXPECT_TRUE(std::isfinite(renderer->shadow_softness));
	// an offset moves the map's origin and widens its reach
	light->setShadowOffset(vec3(0.0f, 0.0f, 2.0f));
	ASSERT_NE(renderer->set_light_omni_parameters(light), 0);
	// The offset is 2 long, so the reach grows from 10 to 12 and still takes in the far side of
	// the light's sphere. The origin moves from z = -20 to -18.
	EXPECT_FLOAT_EQ(renderer->shadow_radius, 12.0f);
	EXPECT_FLOAT_EQ(renderer->shadow_offset.z, -18.0f);
	// behind the camera it covers nothing
	light->setWorldTransform(translate(vec3(0.0f, 0.0f, 50.0f)));
	EXPECT_EQ(renderer->set_light_omni_parameters(light), 0);
}

TEST_F(LightsTest, WorldLightAtlasCellsAndUntouchedSlots) {
	LightWorld *light = new LightWorld(vec4(1.0f));
	lights.emplace_back(light);
	light->setShadowNumSplits(2);
	mat4 marker = scale(9.0f, 9.0f, 9.0f);
	// With two splits only slots 0 and 1 may be written; the marker matrix makes a write to the
	// others visible.
	renderer->shadow_projections[2] = marker;
	renderer->shadow_projections[3] = marker;
	// The split matrices must be built before the parameters are set, and again whenever the split
	// count changes.
	light->updateMatrices(0.1f, 1000.0f, perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity, 100.0f, 1024);
	EXPECT_EQ(renderer->set_light_world_parameters(light), 1);
	// the split view's centre maps to the middle of its cell
	const float cx[2] = { 0.25f, 0.75f };
	for(int k = 0; k < 2; k++) {
		SCOPED_TRACE(k);
		const mat4 &m = light->getModelviews()[k];
		const mat4 &p = light->getProjections()[k];
		// Takes the centre of the split's clip space back to a world point. The camera is the
		// identity, so world and view space are the same here.
		vec3 centre = inverse(p * m) * vec3(0.0f, 0.0f, 0.0f);
		// The renderer's matrix takes that point to atlas coordinates after the divide by w. The
		// atlas is two by two cells, so the first row has its centres at x = 0.25 and 0.75 with y
		// = 0.25.
		vec4 t = renderer->shadow_projections[k] * vec4(centre.x, centre.y, centre.z, 1.0f);
		EXPECT_NEAR(t.x / t.w, cx[k], 1e-3f);
		EXPECT_NEAR(t.y / t.w, 0.25f, 1e-3f);
	}
	EXPECT_EQ(renderer->shadow_projections[2], marker);
	EXPECT_EQ(renderer->shadow_projections[3], marker);
}

// the deferred dispatch: one screen draw per light or spot batch
struct DeferredCase {
	const char *name;
	// One mask per spot, in the order the spots are put in the scene; the order decides the
	// batches.
	std::vector<int> spot_masks;
	int draws;
};

// A batch is a run of neighbouring spots with the same mask, at most four long. Five alike split
// into 4 + 1, two draws. Alternating masks are not regrouped, so four spots take four draws.
TEST_F(LightsTest, SpotBatchesFollowMasks) {
	loadMaterials(light_materials);
	const DeferredCase cases[] = {
		{ "five with one mask", { 1, 1, 1, 1, 1 }, 2 },
		{ "four alternating", { 1, 2, 1, 2 }, 4 },
		{ "three then two", { 1, 1, 1, 2, 2 }, 2 },
	};
	for(const DeferredCase &c : cases) {
		SCOPED_TRACE(c.name);
		RenderScene scene;
		for(size_t i = 0; i < c.spot_masks.size(); i++) {
			scene.getDeferredLights().append(spot(vec3((float)i - 2.0f, 0.0f, -10.0f), 1.0f, c.spot_masks[i]));
		}
		// The light counter adds up over passes, so it is reset for each case. It counts lights,
		// not draws: five spots in two batches still count five.
		render->clearCounters();
		trace().clear();
		renderer->render_deferred_lights(&scene, nullptr, nullptr, scene.getExclude(), 1);
		EXPECT_EQ(count("draw screen"), c.draws);
		EXPECT_EQ(render->getNumLights(), (int)c.spot_masks.size());
		expectNeutral();
	}
}

TEST_F(LightsTest, WorldLightsDrawFullScreenWithoutScissor) {
	loadMaterials(light_materials);
	// Both scissor variables are on, so the missing scissor calls come from the kind of light and
	// not from the settings.
	render_use_scissors.set(1);
	render_show_scissors.set(1);
	RenderScene scene;
	LightWorld *light = new LightWorld(vec4(1.0f));
	lights.emplace_back(light);
	light->setShadow(0);
	scene.getDeferredLights().append(light);
	renderer->render_deferred_lights(&scene, nullptr, nullptr, scene.getExclude(), 1);
	EXPECT_EQ(count("draw screen"), 1);
	EXPECT_TRUE(only({ "scissor" }).empty());
	EXPECT_EQ(render->getState()->getScissorTest(), 0);
	expectNeutral();
}

TEST_F(LightsTest, OmniBeyondShadowReachUsesUnoccludedTexture) {
	loadMaterials(light_materials);
	Material *material = this->material("render_light_omni");
	LightOmni *light = omni(vec3(0.0f, 0.0f, -20.0f), 5.0f);
	light->setShadow(1);
	// Shadow and fade distance together reach 10, while the light's centre is 20 away and its
	// nearest point 15, so no shadow is due by either measure. The render distance of 20 still
	// lets the light itself draw.
	light->setShadowDistance(5.0f);
	light->setFadeDistance(5.0f);
	light->setRenderDistance(20.0f);
	RenderScene scene;
	scene.getDeferredLights().append(light);
	int taken = render->getNumTaken();
	renderer->render_deferred_lights(&scene, nullptr, nullptr, scene.getExclude(), 1);
	EXPECT_EQ(count("draw screen"), 1);
	EXPECT_EQ(render->getNumShadows(), 0);
	EXPECT_EQ(light->getDepthTexture(), nullptr);
	EXPECT_EQ(material->getLightDepthTexture(), nullptr);
	EXPECT_EQ(render->getNumTaken(), taken);
	expectNeutral();
}

TEST_F(LightsTest, ForceNoShadowsReleasesEveryLightsMaps) {
	loadMaterials(light_materials);
	render_force_no_shadows.set(1);
	LightOmni *light = omni(vec3(0.0f, 0.0f, -20.0f), 5.0f);
	light->setShadow(1);
	// a map left from an earlier pass goes back to the pool
	Texture *old = render->getShadowDepthProjTexture(256);
	light->setDepthTexture(old);
	RenderScene scene;
	scene.getDeferredLights().append(light);
	// Counted after the old map was taken, so handing it back shows as one less.
	int taken = render->getNumTaken();
	renderer->render_deferred_lights(&scene, nullptr, nullptr, scene.getExclude(), 1);
	EXPECT_EQ(light->getDepthTexture(), nullptr);
	EXPECT_EQ(render->getNumTaken(), taken - 1);
	EXPECT_EQ(render->getNumShadows(), 0);
}

TEST_F(LightsTest, MissingOmniMaterialSkipsOnlyOmniLights) {
	loadMaterials(
		"<material name=\"render_light_sample\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<texture name=\"deferred_color\" type=\"procedural\"/><texture name=\"deferred_depth\" type=\"procedural\"/></material>\n"
		"<material name=\"render_light_spot\" parent=\"render_light_sample\"/>\n");
	RenderScene scene;
	// The omni comes first, so the spot's single draw shows that the pass carries on after the
	// missing material instead of stopping there.
	scene.getDeferredLights().append(omni(vec3(0.0f, 0.0f, -20.0f), 5.0f));
	scene.getDeferredLights().append(spot(vec3(0.0f, 0.0f, -10.0f), 1.0f));
	std::string log = test_common::logOf([&]() { renderer->render_deferred_lights(&scene, nullptr, nullptr, scene.getExclude(), 1); });
	EXPECT_EQ(count("draw screen"), 1);
	EXPECT_NE(log.find("can't find \"render_light_omni\" material"), std::string::npos) << log;
}

TEST_F(LightsTest, SamplePassBalancesThePools) {
	loadMaterials(light_materials);
	RenderScene scene;
	scene.getDeferredLights().append(spot(vec3(0.0f, 0.0f, -10.0f), 1.0f));
	int taken = render->getNumTaken();
	Texture *light_texture = nullptr;
	// The texture pointer is passed by reference and filled in by the call; the caller then has to
	// release it. Any other texture the pass takes must be back in the pool when it returns.
	renderer->render_deferred_light(&scene, nullptr, nullptr, light_texture, 1);
	ASSERT_NE(light_texture, nullptr);
	// only the light texture stays taken, for the rest of the frame
	EXPECT_EQ(render->getNumTaken(), taken + 1);
	// One draw is the spot's batch, the other belongs to this pass itself, as the dispatch alone
	// draws once for one spot.
	EXPECT_EQ(count("draw screen"), 2);
	render->releaseTexture(light_texture);
	expectNeutral();
}

struct LodCase {
	float distance;		// from the camera to the bounds' surface, in radii
	int size;
	int expected;
};

// Near lights keep the full size and farther ones halve it step by step: 1024 becomes 512 at 3
// radii and 256 at 5. Halving stops at 16, but a size already below that, such as 8, is left
// alone. A negative distance means the camera is inside the bounds and keeps the full size.
TEST_F(LightsTest, ShadowLodSizeHalvesWithDistance) {
	const LodCase cases[] = {
		{ 1.0f, 1024, 1024 }, { 2.0f, 1024, 1024 }, { 3.0f, 1024, 512 }, { 5.0f, 1024, 256 },
		{ 100.0f, 16, 16 }, { 100.0f, 8, 8 }, { 100.0f, 32, 16 }, { -0.5f, 512, 512 },
	};
	for(const LodCase &c : cases) {
		SCOPED_TRACE(c.distance);
		SCOPED_TRACE(c.size);
		// With radius 2 the centre lies at 2 * (distance + 1), which leaves 2 * distance to the
		// surface. For distance 3 that is a centre at 8 and a surface at 6, or 3 radii.
		BoundSphere bounds(vec3(0.0f, 0.0f, -(c.distance + 1.0f) * 2.0f), 2.0f);
		EXPECT_EQ(renderer->get_shadow_lod_size(bounds, c.size), c.expected);
	}
}

TEST_F(LightsTest, OmniMapWithoutLayersIsAnAtlasOfSeenFaces) {
	render->texture_array = 0;
	// far to the left: the faces looking away (-X) and behind the camera
	// (+Z) are never seen
	LightOmni *light = omni(vec3(-30.0f, 0.0f, -20.0f), 20.0f);
	ASSERT_NE(renderer->set_light_omni_parameters(light), 0);
	// Without casters the trace holds just the set-up of the map: targets, viewports and clears.
	Vector<ObjectSurface*> casters;
	render->clearCounters();
	trace().clear();
	renderer->render_shadow(light, casters);
	Texture *depth = light->getDepthTexture();
	ASSERT_NE(depth, nullptr);
	EXPECT_EQ(depth->getWidth(), 1024);
	EXPECT_EQ(depth->getHeight(), 1024);
	std::vector<std::string> viewports = only({ "viewport" });
	// The 1024 map is cut into three columns and two rows of 341 by 512 cells, and two of the six
	// faces are unseen, which leaves four viewports.
	EXPECT_EQ(viewports.size(), 4u);
	EXPECT_EQ(count("viewport 341 0 341 512"), 1);
	EXPECT_EQ(count("viewport 341 512 341 512"), 0);
	EXPECT_EQ(count("viewport 0 0 341 512"), 0);
	// The whole atlas is cleared in one go, whereas the layered map needs a clear for each face
	// drawn.
	EXPECT_EQ(count("clear buffer 16 null 1.000000"), 1);
	EXPECT_EQ(render->getNumShadows(), 1);
	EXPECT_EQ(renderer->getNumSavedStates(), 0);
	// the border widens the quarter view to about 91.8 degrees
	float fov = 2.0f * atanf(512.0f / (512.0f - 16.0f)) * 57.29578f;
	EXPECT_NEAR(fov, 91.8f, 0.05f);
	// The map stays taken and named by the light after the pass, so the test gives it back and
	// clears the pointer, lest the light go on naming a released texture.
	render->releaseTexture(depth);
	light->setDepthTexture(nullptr);
}

TEST_F(LightsTest, OmniMapWithLayersClearsSeenFacesOnly) {
	render->texture_array = 1;
	LightOmni *light = omni(vec3(-30.0f, 0.0f, -20.0f), 20.0f);
	// 0x3e has bits 1 to 5 set and bit 0 clear, so only face 0 is masked off.
	light->setShadowMask(0x3e);
	ASSERT_NE(renderer->set_light_omni_parameters(light), 0);
	Vector<ObjectSurface*> casters;
	trace().clear();
	renderer->render_shadow(light, casters);
	EXPECT_EQ(only({ "layer" }).size(), 4u);
	EXPECT_EQ(count("layer 1"), 0);
	EXPECT_EQ(count("layer 4"), 0);
	// face 0 is masked off but still cleared
	EXPECT_EQ(count("layer 0"), 1);
	// Four faces are seen, 0, 2, 3 and 5. Face 0 counts among them, since skipping its clear would
	// leave whatever depth the layer held before.
	EXPECT_EQ(count("clear buffer 16 null 1.000000"), 4);
	EXPECT_TRUE(only({ "viewport" }).empty());
	render->releaseTexture(light->getDepthTexture());
	light->setDepthTexture(nullptr);
}

TEST_F(LightsTest, WorldLightOfOneSplitDrawsTheFirstCellOnly) {
	render->replication = 0;
	LightWorld *light = new LightWorld(vec4(1.0f));
	lights.emplace_back(light);
	light->setShadowNumSplits(1);
	light->updateMatrices(0.1f, 1000.0f, perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity, 100.0f, 1024);
	renderer->set_light_world_parameters(light);
	// One caster list per possible split, all empty.
	Vector<ObjectSurface*> splits[4];
	trace().clear();
	renderer->render_shadow_world(light, splits);
	Texture *depth = light->getDepthTexture();
	ASSERT_NE(depth, nullptr);
	EXPECT_EQ(depth->getWidth(), 1024);
	// The whole list is compared, so a viewport for any further cell fails too. One split still
	// uses a quarter of the 1024 map, as the cell size does not depend on the split count.
	EXPECT_EQ(only({ "viewport" }), std::vector<std::string>({ "viewport 0 0 512 512" }));
	EXPECT_EQ(count("clear buffer 16 null 1.000000"), 1);
	render->releaseTexture(depth);
	light->setDepthTexture(nullptr);
	// with replication all splits go to the layers at once
	render->replication = 1;
	light->setShadowNumSplits(3);
	light->updateMatrices(0.1f, 1000.0f, perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity, 100.0f, 1024);
	renderer->set_light_world_parameters(light);
	trace().clear();
	renderer->render_shadow_world(light, splits);
	// Layer -1 binds all layers together, so three splits need a single bind and no viewport per
	// cell.
	EXPECT_EQ(count("layer -1"), 1);
	EXPECT_TRUE(only({ "viewport" }).empty());
	for(int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(renderer->light_modelviewprojections[k].m00));
	render->releaseTexture(light->getDepthTexture());
	light->setDepthTexture(nullptr);
}

} // namespace
