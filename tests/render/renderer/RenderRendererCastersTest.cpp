// Shadow-caster selection on a small world of box objects, on the recording
// back end: exclusion, distance, empty geometry, cascade splits with and
// without replication, the keep flag, and objects' own flags left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "physics/Physics.h"
#include "render/RecordingRender.h"
#include "world/editor/Editor.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace recording_test;

namespace {

// one box surface per object, placed by its transform
class CasterObject : public Object {
	public:
		// The bounds are built before the update calls, and those calls sit in this constructor
		// body because only here do virtual calls reach this class's overrides, such as the single
		// surface. The sphere encloses the box, so its radius is half times the square root of
		// three: the default half of 0.5 gives about 0.87.
		CasterObject(const std::string &n, float half, Material *m) : Object(OBJECT_DUMMY), name(n), material(m) {
			box.set(vec3(-half), vec3(half));
			sphere.set(box);
			update_surfaces();
			setCastShadow(1, 0);
			setCastWorldShadow(1, 0);
			update_world_position();
		}
		int getNumSurfaces() const override { return 1; }
		Material *getMaterial(int) const override { return material; }
		using Object::getBoundBox;
		using Object::getBoundSphere;
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		int hasShadow() const override { return 1; }
		// The answer comes from a plain field, so a test can make an object report empty geometry
		// after it has been built.
		int isEmptyRender(const Light *, ObjectSurface *) override { return empty; }
		int render(int pass, ObjectSurface *) override { return draw(pass); }
		int render(int pass, const Light *, ObjectSurface *) override { return draw(pass); }
		int render(int pass, const BoundSphere &, ObjectSurface *) override { return draw(pass); }
		int renderShadow(int pass, ObjectSurface *) override { note("shadow " + name + " pass " + std::to_string(pass)); return 1; }
		int renderShadow(int pass, const Light *, ObjectSurface *) override { note("shadow " + name + " pass " + std::to_string(pass)); return 1; }
		// The suffix is read from the material at the moment of drawing, so the trace records
		// whether a depth texture was bound for this very draw. Shadow passes use a different
		// first word, which lets a test count the two kinds apart.
		int draw(int pass) {
			Material *m = material;
			std::string depth = m->getLightDepthTexture() ? " depth" : "";
			note("draw " + name + " pass " + std::to_string(pass) + depth);
			return 1;
		}
		
		std::string name;
		Material *material;
		BoundBox box;
		BoundSphere sphere;
		int empty = 0;
};

// reaches the view flags a test sets
class OpenRenderer : public NULLRenderRenderer {
	public:
		using NULLRenderRenderer::NULLRenderRenderer;
		void setStereo(int s) { stereo = (unsigned char)s; }
		// Holds what passed the caster test for a split, while the object list below holds what
		// the split found before that test. Comparing the two shows at which stage an object was
		// dropped.
		const Vector<ObjectSurface*> &casters(int k) const { return split_casters[k]; }
		const Vector<Object*> &objects(int k) const { return split_objects[k]; }
};

// Builds the engine parts a selection needs and swaps in a renderer whose lists can be read. A
// test creates its nodes through the helpers, calls settle, sets the light's parameters and then
// asks for the casters.
class CastersTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			engine.world = new World();
			engine.editor = new Editor();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			open = new OpenRenderer(render);
			// The render's renderer, open and renderer must all be the same object. Otherwise a
			// test would run the selection on one and read the lists of another.
			render->replaceRenderer(open);
			renderer = open;
			loadMaterials("<material name=\"caster\"><options cast_shadow=\"1\" cast_world_shadow=\"1\"/>"
				"<shader pass=\"shadow_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n");
			render->setShadowDistance(100.0f);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
		void TearDown() override {
			// The nodes go first, while the world they were placed in still exists. The engine
			// parts then go in the reverse order of their creation, each pointer cleared so that
			// later teardown cannot reach a deleted object.
			nodes.clear();
			delete engine.property_manager;
			engine.property_manager = nullptr;
			delete engine.physics;
			engine.physics = nullptr;
			delete engine.editor;
			engine.editor = nullptr;
			delete engine.world;
			engine.world = nullptr;
			RecordingFixture::TearDown();
		}
		
		// The fixture owns the object through nodes, so the returned pointer is borrowed and valid
		// until TearDown. The object only casts; it is not added to any list of lit surfaces.
		CasterObject *object(const char *name, const vec3 &position, float half = 0.5f, const char *m = "caster") {
			CasterObject *o = new CasterObject(name, half, material(m));
			o->setWorldTransform(translate(position));
			nodes.emplace_back(o);
			return o;
		}
		// Takes ownership as a Node but hands back the derived type, so a light can be created and
		// configured in one go. The caller must not delete it.
		template <class T> T *keep(T *node) {
			nodes.emplace_back(node);
			return node;
		}
		// Call this after placing nodes and before the first selection or light call. A test that
		// adds a node later, as the probe test does, has to call it again.
		void settle() { engine.world->getSpatial()->update(); }
		
		// names of the casters in one list, sorted
		std::vector<std::string> casters(int split) {
			std::vector<std::string> ret;
			const Vector<ObjectSurface*> &list = open->casters(split);
			// The cast holds because every object these tests create is a CasterObject. Repeated
			// entries are kept, so a caster listed twice makes a comparison fail.
			for(int i = 0; i < list.size(); i++) ret.push_back(static_cast<CasterObject*>(list[i]->object)->name);
			std::sort(ret.begin(), ret.end());
			return ret;
		}
		
		std::vector<std::unique_ptr<Node>> nodes;
		OpenRenderer *open = nullptr;
};

TEST_F(CastersTest, OmniSelectionFiltersCasters) {
	LightOmni *light = keep(new LightOmni(vec4(1.0f), vec3(10.0f), ""));
	light->setWorldTransform(translate(vec3(0.0f, 0.0f, -20.0f)));
	// The light reaches 10 units. This object is 2 away from it, as are the excluded and empty
	// ones, so those two can only drop out through their own filters; the outside one is 40 away.
	object("near", vec3(2.0f, 0.0f, -20.0f));
	CasterObject *excluded = object("excluded", vec3(-2.0f, 0.0f, -20.0f));
	object("empty", vec3(0.0f, 2.0f, -20.0f))->empty = 1;
	object("outside", vec3(0.0f, 0.0f, -60.0f));
	settle();
	ASSERT_NE(renderer->set_light_omni_parameters(light), 0);
	Vector<Node*> exclude;
	exclude.append(excluded);
	EXPECT_EQ(renderer->get_light_omni_shadow_surfaces(light, exclude), 0);
	EXPECT_EQ(casters(0), std::vector<std::string>({ "near" }));
	
	// beyond the shadow distance nothing casts
	render->setShadowDistance(5.0f);
	// The near object is about 20 units from the viewer, far past the new limit of 5. The list
	// held it a moment ago, so finding it empty also shows that each call rebuilds the list.
	renderer->get_light_omni_shadow_surfaces(light, exclude);
	EXPECT_TRUE(casters(0).empty());
	
	// a stereo frame keeps the maps for the second eye
	open->setStereo(1);
	// The shadow distance is still 5 and nothing casts, so the result is the keep flag and not a
	// count of casters.
	EXPECT_EQ(renderer->get_light_omni_shadow_surfaces(light, exclude), 1);
	open->setStereo(0);
}

TEST_F(CastersTest, WorldSplitsKeepDeepCastersInTheFinestSplit) {
	render->replication = 0;
	LightWorld *light = keep(new LightWorld(vec4(1.0f)));
	// shining straight down, across the view
	light->setWorldTransform(rotateX(90.0f));
	light->setShadowNumSplits(2);
	// The projection and modelview are the ones SetUp gave the renderer, and 100 is its shadow
	// distance. They have to agree, or the splits would be fitted to a different view from the one
	// the selection uses.
	light->updateMatrices(0.1f, 1000.0f, perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity, 100.0f, 1024);
	CasterObject *deep = object("deep", vec3(0.0f, 0.0f, -3.0f), 0.05f);
	object("far", vec3(0.0f, 0.0f, -80.0f));
	// Same size and depth as the deep caster and only 0.2 to its side, so nothing but the exclude
	// list can keep it out.
	CasterObject *excluded = object("excluded", vec3(0.2f, 0.0f, -3.0f), 0.05f);
	settle();
	renderer->set_light_world_parameters(light);
	Vector<Node*> exclude;
	exclude.append(excluded);
	EXPECT_EQ(renderer->get_light_world_shadow_surfaces(light, exclude), 0);
	EXPECT_EQ(casters(0), std::vector<std::string>({ "deep" }));
	EXPECT_EQ(casters(1), std::vector<std::string>({ "far" }));
	// split 1 found the deep caster too, and left it to split 0
	int in_split1 = 0;
	// Searches the objects split 1 found, not its casters, since the deep one is expected to be
	// missing from the latter.
	for(int i = 0; i < open->objects(1).size(); i++) in_split1 |= (open->objects(1)[i] == deep);
	EXPECT_EQ(in_split1, 1);
	// the objects' own switches stay as they were for physics
	EXPECT_EQ(deep->isEnabled(0), 1);
	EXPECT_EQ(deep->getFrame(), engine.frame);
	
	// with replication list 0 holds every split's casters, each once
	render->replication = 1;
	// Both splits find the deep caster, so merging them without a check would list its name twice
	// and fail the comparison below.
	renderer->get_light_world_shadow_surfaces(light, exclude);
	EXPECT_EQ(casters(0), std::vector<std::string>({ "deep", "far" }));
}

/* A caster above the view whose shadow falls into it over the top and near
 * planes: its sphere, swept along the light, enters the view well inside
 * every plane, though no single plane crossing shows it.
 */
TEST_F(CastersTest, WorldCasterWhoseShadowFallsIntoTheView) {
	// With a 90 degree view the half height equals the depth. The upper caster starts at height
	// 14.5 and depth 7, outside the top plane. Moved 13 steps of (-0.1, -1, 0.5) along the light,
	// its centre is at (0.95, 1.5, -0.5), still outside both the top and near planes, but only
	// about 0.71 from the edge where they meet at (0.95, 1, -1). A radius of 1 therefore reaches
	// into the view.
	render->replication = 0;
	mat4 projection = perspective(90.0f, 1.0f, 1.0f, 100.0f);
	renderer->setProjection(projection);
	renderer->setModelview(mat4_identity);
	LightWorld *light = keep(new LightWorld(vec4(1.0f)));
	// the light's z axis points towards the light
	vec3 direction = normalize(vec3(0.1f, 1.0f, -0.5f));
	// lookAt gives a view matrix looking along the direction the light shines, and its inverse is
	// the world transform with z pointing back at the light. The up vector must not be parallel to
	// that direction.
	light->setWorldTransform(inverse(lookAt(vec3(0.0f), -direction, vec3(0.0f, 0.0f, 1.0f))));
	light->setShadowNumSplits(1);
	light->updateMatrices(1.0f, 100.0f, projection, mat4_identity, 100.0f, 1024);
	// a box whose bounding sphere has radius 1
	object("above", vec3(2.25f, 14.5f, -7.0f), 1.0f / sqrtf(3.0f));
	// beside the view, its shadow passes by on the right
	CasterObject *beside = object("beside", vec3(30.0f, 14.5f, -7.0f), 1.0f / sqrtf(3.0f));
	settle();
	renderer->set_light_world_parameters(light);
	Vector<Node*> exclude;
	renderer->get_light_world_shadow_surfaces(light, exclude);
	EXPECT_EQ(casters(0), std::vector<std::string>({ "above" }));
	// the split found both: the shadow test tells them apart
	int found = 0;
	for(int i = 0; i < open->objects(0).size(); i++) found += (open->objects(0)[i] == beside);
	EXPECT_EQ(found, 1);
}

// The second material has no shaders of its own and relies on its parent for them. The glass one
// does have a depth shadow shader, so its absence from a depth map comes from the renderer's
// choice and not from a missing shader.
const char *lit_materials =
	"<material name=\"lit\"><options cast_shadow=\"1\" receive_shadow=\"1\"/>"
	"<shader pass=\"light_prob\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"light_spot\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"light_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"shadow_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"lit2\" parent=\"lit\"><options two_sided=\"1\"/></material>\n"
	"<material name=\"glass\"><options cast_shadow=\"1\" cast_translucent=\"1\" two_sided=\"1\"/>"
	"<shader pass=\"shadow_proj\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"translucent_proj\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n";

class ForwardTest : public CastersTest {
	protected:
		void SetUp() override {
			CastersTest::SetUp();
			loadMaterials(lit_materials);
		}
		// Unlike object, this also adds the surface to the list handed to the forward calls. The
		// list only borrows the surface, which belongs to the object kept in nodes.
		CasterObject *lit(const char *name, const vec3 &position, const char *m = "lit") {
			CasterObject *o = object(name, position, 0.5f, m);
			o->setReceiveShadow(1, 0);
			surfaces.append(o->getObjectSurface(0));
			return o;
		}
		// A forward pass must leave blending, culling, the saved state stack and the scissor as
		// the next pass expects them. The scissor is judged by the last one recorded since the
		// trace was cleared, and skipped if there was none.
		void expectNeutral() {
			RenderState *s = render->getState();
			EXPECT_EQ(s->getBlendSrcFunc(), RENDER_BLEND_NONE);
			EXPECT_EQ(s->getPolygonCull(), RENDER_POLYGON_CULL_BACK);
			EXPECT_EQ(renderer->getNumSavedStates(), 0);
			std::vector<std::string> scissors = only({ "scissor" });
			if(scissors.size()) {
				EXPECT_EQ(scissors.back(), "scissor 0 0 1 1");
			}
		}
		Vector<ObjectSurface*> surfaces;
		Vector<Node*> exclude;
};

TEST_F(ForwardTest, SpotBatchLightsEachSurfaceOnceAndTwoSidedTwice) {
	lit("a", vec3(0.0f, 0.0f, -10.0f));
	lit("b", vec3(1.0f, 0.0f, -10.0f), "lit2");
	lit("away", vec3(0.0f, 50.0f, -10.0f));
	LightSpot *s1 = keep(new LightSpot(vec4(1.0f), 3.0f));
	LightSpot *s2 = keep(new LightSpot(vec4(1.0f), 3.0f));
	s1->setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
	s2->setWorldTransform(translate(vec3(1.0f, 0.0f, -10.0f)));
	Light *batch[] = { s1, s2 };
	settle();
	// Counters and trace are cleared just before the call, so setup work does not show up in the
	// exact counts below.
	render->clearCounters();
	trace().clear();
	renderer->render_forward_light_spot(batch, 2, surfaces, 1);
	// Both lights reach both surfaces, since they are at most 1 unit apart and the radius is 3.
	// One draw for the first surface shows that the batch is lit together, and two for the second
	// come from its two sides, not from the two lights.
	EXPECT_EQ(count("draw a pass 6"), 1);
	EXPECT_EQ(count("draw b pass 6"), 2);
	EXPECT_EQ(count("draw away pass 6"), 0);
	EXPECT_EQ(count("depth 3"), 1);
	EXPECT_EQ(render->getNumLights(), 2);
	expectNeutral();
	// the transparent pass tests less-or-equal and counts nothing
	render->clearCounters();
	trace().clear();
	renderer->render_forward_light_spot(batch, 2, surfaces, 0);
	EXPECT_EQ(count("depth 4"), 1);
	EXPECT_EQ(render->getNumLights(), 0);
	expectNeutral();
}

TEST_F(ForwardTest, OmniBeyondShadowReachDrawsNoReceiveOnly) {
	lit("a", vec3(0.0f, 0.0f, -20.0f));
	LightOmni *light = keep(new LightOmni(vec4(1.0f), vec3(5.0f), ""));
	light->setWorldTransform(translate(vec3(0.0f, 0.0f, -20.0f)));
	light->setShadow(1);
	light->setShadowDistance(5.0f);
	light->setFadeDistance(5.0f);
	// Shadow and fade distance add up to 10, so a render distance of 20 puts the light past the
	// reach of its shadow.
	light->setRenderDistance(20.0f);
	settle();
	render->clearCounters();
	trace().clear();
	renderer->render_forward_light_omni(light, surfaces, exclude, 1, 1);
	// The draw still sees a depth texture on the material, although no shadow is counted and the
	// light holds no map.
	EXPECT_EQ(count("draw a pass 7 depth"), 1);
	EXPECT_EQ(render->getNumShadows(), 0);
	EXPECT_EQ(light->getDepthTexture(), nullptr);
	// within reach the map is drawn and released after the light
	light->setRenderDistance(0.0f);
	// Remembered so that an equal count afterwards proves the shadow map went back to the pool.
	int taken = render->getNumTaken();
	trace().clear();
	renderer->render_forward_light_omni(light, surfaces, exclude, 1, 1);
	EXPECT_EQ(render->getNumShadows(), 1);
	// The object sits at the light's own position and may be drawn into several faces, so only a
	// minimum is asked for.
	EXPECT_GT(count("shadow a pass 10"), 0);
	EXPECT_EQ(light->getDepthTexture(), nullptr);
	EXPECT_EQ(render->getNumTaken(), taken);
	expectNeutral();
}

TEST_F(ForwardTest, KeptMapsAreDrawnWithNothingLit) {
	// Created with object and not lit, so the surface list stays empty. It is 2 units from the
	// light and can still cast.
	object("caster", vec3(0.0f, 0.0f, -20.0f));
	LightOmni *light = keep(new LightOmni(vec4(1.0f), vec3(5.0f), ""));
	light->setWorldTransform(translate(vec3(0.0f, 0.0f, -22.0f)));
	light->setShadow(1);
	light->setRenderDistance(0.0f);
	settle();
	open->setStereo(1);
	render->clearCounters();
	renderer->render_forward_light_omni(light, surfaces, exclude, 1, 1);
	EXPECT_EQ(render->getNumShadows(), 1);
	ASSERT_NE(light->getDepthTexture(), nullptr);
	// A kept map stays with the light, so the test has to release it and clear the pointer.
	// Otherwise the light would go on holding a released texture into the second half.
	render->releaseTexture(light->getDepthTexture());
	light->setDepthTexture(nullptr);
	// without keep and nothing lit, nothing is drawn
	open->setStereo(0);
	render->clearCounters();
	renderer->render_forward_light_omni(light, surfaces, exclude, 1, 1);
	EXPECT_EQ(render->getNumShadows(), 0);
}

TEST_F(ForwardTest, ProbesAverageAndSmallerGroupsCover) {
	lit("a", vec3(0.0f, 0.0f, -20.0f));
	// Every probe shares the surface's position and differs only in radius and first coefficient,
	// so the blended result can be worked out by hand.
	auto probe = [&](float radius, float value) {
		LightProb *p = keep(new LightProb(vec4(1.0f), vec3(radius)));
		p->setWorldTransform(translate(vec3(0.0f, 0.0f, -20.0f)));
		vec3 c[9];
		for(int k = 0; k < 9; k++) c[k] = vec3(0.0f);
		c[0] = vec3(value);
		p->setCoefficients(c);
		return p;
	};
	probe(50.0f, 1.0f);
	probe(50.0f, 3.0f);
	settle();
	trace().clear();
	renderer->render_forward_light_prob(surfaces, exclude, 1);
	EXPECT_EQ(count("draw a pass 5"), 1);
	// The two equal probes average to (1 + 3) / 2 = 2. Adding them up would give 4 instead.
	EXPECT_NEAR(renderer->light_coefficients[0].x, 2.0f * 0.282095f, 1e-4f);
	// a smaller probe at full weight covers the larger ones
	probe(10.0f, 10.0f);
	settle();
	renderer->render_forward_light_prob(surfaces, exclude, 1);
	// A plain average of all three would be about 4.67, so a result of 10 shows that the larger
	// probes no longer contribute.
	EXPECT_NEAR(renderer->light_coefficients[0].x, 10.0f * 0.282095f, 1e-4f);
	EXPECT_NEAR(renderer->light_coefficients[1].x, 0.0f, 1e-6f);
	expectNeutral();
}

// a projected light looking down -Z from the origin
LightProj *projLight(ForwardTest *) {
	// The caller owns the new light, and the test passes it straight to keep. Both switches below
	// are set so that one shadow render makes a depth map and a colour map.
	LightProj *light = new LightProj(vec4(1.0f), 30.0f, 60.0f, "");
	light->setTranslucent(1);
	light->setShadow(1);
	return light;
}

TEST_F(ForwardTest, TranslucentCastersGoToTheColourMapOnly) {
	render->translucent = 1;
	LightProj *light = keep(projLight(this));
	light->setWorldTransform(translate(vec3(0.0f, 0.0f, -5.0f)));
	CasterObject *glass = lit("glass", vec3(0.0f, 0.0f, -15.0f), "glass");
	settle();
	ASSERT_NE(renderer->set_light_proj_parameters(light), 0);
	Vector<ObjectSurface*> casters;
	// The caster list is filled by hand, so this test covers the drawing of the maps and not the
	// selection.
	casters.append(glass->getObjectSurface(0));
	
	struct FlipCase {
		int flipped;
		int inverts;	// winding flips around each drawn list
		int size;		// a size of its own, so the pools make new textures
	};
	for(const FlipCase &c : { FlipCase{ 0, 4, -1 }, FlipCase{ 1, 0, 2 } }) {
		// Adds the current case to any failure message, since both rounds run the same checks.
		SCOPED_TRACE(c.flipped);
		settings().flipped = c.flipped;
		light->setShadowSize(c.size);
		light->setTranslucentSize(c.size);
		// Saved before the render because drawing both sides changes culling, and the old value
		// must be back afterwards.
		int cull = render->getState()->getPolygonCull();
		render->clearCounters();
		trace().clear();
		renderer->render_shadow(light, casters);
		// the depth map is still made and cleared, with nothing drawn in it
		ASSERT_NE(light->getDepthTexture(), nullptr);
		EXPECT_EQ(count("clear buffer 16 null 1.000000"), 1);
		EXPECT_EQ(count("shadow glass pass 11"), 0);
		// the two-sided caster is drawn front and back into the colour map
		ASSERT_NE(light->getColorTexture(), nullptr);
		EXPECT_EQ(count("clear buffer 31 1.000000,1.000000,1.000000,1.000000 1.000000"), 1);
		EXPECT_EQ(count("draw glass pass 14"), 2);
		EXPECT_EQ(count("front 2"), c.inverts);
		EXPECT_EQ(renderer->getNumSavedStates(), 0);
		EXPECT_EQ(render->getState()->getPolygonCull(), cull);
		
		// without the back end's support the old colour map stays
		Texture *color = light->getColorTexture();
		// Turned off for one more render, which must leave the colour texture pointer alone, then
		// on again because the next round needs the support.
		render->translucent = 0;
		renderer->render_shadow(light, casters);
		EXPECT_EQ(light->getColorTexture(), color);
		render->translucent = 1;
		// The light keeps both maps after a direct shadow render, so each round releases them and
		// clears the pointers before the next one starts.
		render->releaseTexture(light->getDepthTexture());
		render->releaseTexture(light->getColorTexture());
		light->setDepthTexture(nullptr);
		light->setColorTexture(nullptr);
	}
}

} // namespace
