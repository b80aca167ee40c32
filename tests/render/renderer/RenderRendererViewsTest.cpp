// The node and material views on the recording back end: what a null node
// or material leaves in the target, the passes of a material preview and
// what a node view keeps out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/renderer/Visualizer.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "game/PropertyManager.h"
#include "physics/Physics.h"
#include "world/editor/Editor.h"
#include "world/lights/LightWorld.h"
#include "world/NodeDummy.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

using namespace recording_test;

namespace {

// a mesh that notes how it is drawn
class PreviewMesh : public Mesh {
	public:
		PreviewMesh() { addTriangleSurface("s", nullptr, 0, 0); }
		void bind() override { note("mesh bind"); }
		void unbind() override { note("mesh unbind"); }
		void enable() override { note("mesh enable"); }
		void disable() override { note("mesh disable"); }
		int renderSurface(int surface) override { note("mesh draw " + std::to_string(surface)); return 0; }
		int renderInstancedSurface(int num, int surface) override {
			// one instance of the surface is the same picture
			note(num == 1 ? "mesh draw " + std::to_string(surface) : "mesh draw instanced");
			return 0;
		}
};

const char *view_materials =
	"<material name=\"m\"><shader pass=\"deferred\" object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"ambient\" object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
	"<shader pass=\"light_omni\" object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n"
	"<material name=\"two\" parent=\"m\"><options two_sided=\"1\"/></material>\n"
	"<material name=\"dark\"><shader pass=\"deferred\" object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n";

// a unit box of one surface
class BoxObject : public Object {
	public:
		explicit BoxObject(Material *m) : Object(Node::OBJECT_DUMMY), material(m) {
			box.set(vec3(-1.0f), vec3(1.0f));
			sphere.set(box);
			update_surfaces();
			update_world_position();
		}
		int getNumSurfaces() const override { return 1; }
		Material *getMaterial(int) const override { return material; }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		const BoundBox &getBoundBox(int) const override { return box; }
		const BoundSphere &getBoundSphere(int) const override { return sphere; }
		int render(int, ObjectSurface *) override { note("box draw"); return 1; }
		Material *material;
		BoundBox box;
		BoundSphere sphere;
};

class ViewsTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			loadMaterials(view_materials);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(translate(0.0f, 0.0f, -3.0f));
			trace().clear();
		}
		std::string log;
};

TEST_F(ViewsTest, NullNodeClearsToTransparentBlack) {
	Visualizer visualizer;
	engine.visualizer = &visualizer;
	visualizer.setEnabled(1);
	renderer->renderNode(nullptr, 1);
	EXPECT_EQ(trace(), std::vector<std::string>({ "clear states", "clear textures", "clear buffer 31 0.000000,0.000000,0.000000,0.000000 1.000000" }));
	EXPECT_EQ(visualizer.isEnabled(), 1);
	engine.visualizer = nullptr;
}

TEST_F(ViewsTest, NodeViewKeepsQueriesAndEffectsOut) {
	Visualizer visualizer;
	engine.visualizer = &visualizer;
	visualizer.setEnabled(1);
	render->occlusion_feature = 1;
	render->reflection_feature = 1;
	render->scattering = 1;
	render_use_queries.set(1);
	render_show_queries.set(1);
	render->setBackgroundColor(vec4(0.25f, 0.5f, 0.75f, 1.0f));
	NodeDummy dummy;
	log = test_common::logOf([&]() {
		renderer->beginFrame();
		renderer->renderNode(&dummy, 1);
		renderer->endFrame();
	});
	// the background is transparent black while the node is drawn
	EXPECT_EQ(only({ "clear buffer 31 0.25" }).size(), 0u);
	EXPECT_EQ(only({ "clear buffer 31 0.000000,0.000000,0.000000,0.000000" }).size(), 1u);
	EXPECT_TRUE(only({ "query", "take occlusion" }).empty());
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	EXPECT_EQ(renderer->isNode(), 0);
	EXPECT_EQ(visualizer.isEnabled(), 1);
	EXPECT_TRUE(render->getBackgroundColor() == vec4(0.25f, 0.5f, 0.75f, 1.0f));
	engine.visualizer = nullptr;
}

/* A node whose surfaces reflect, in a world whose sun scatters: its view
 * draws no reflection and no scattering, though both are on (the node's
 * scene takes the world's lights as forward lights, never as the sun).
 */
TEST_F(ViewsTest, NodeViewDrawsNoReflectionsOrScattering) {
	loadMaterials("<material name=\"mirror\"><shader pass=\"ambient\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<state name=\"reflection_size\" type=\"switch\" items=\"128\">0</state><state name=\"reflection_update\">0</state>"
		"<state name=\"reflection_shared\">0</state><state name=\"reflection_shadow\">0</state>"
		"<parameter name=\"reflection_mask\">1 0 0 0</parameter><parameter name=\"reflection_znear\">0.1 0 0 0</parameter>"
		"<parameter name=\"reflection_zfar\">100 0 0 0</parameter><parameter name=\"reflection_offset\">0 0 0 0</parameter>"
		"<texture name=\"cube\" type=\"reflection_cube\"/><texture name=\"plane\" type=\"reflection_2d\"/></material>\n"
		"<material name=\"render_scattering_sample\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<texture name=\"deferred\" type=\"procedural\"/></material>\n");
	render->reflection_feature = 1;
	render->scattering = 1;
	// the sun lights the node from the world
	engine.world = new World();
	engine.editor = new Editor();
	engine.physics = new Physics();
	engine.property_manager = new PropertyManager();
	NodeDummy root;
	BoxObject *box = new BoxObject(material("mirror"));
	root.addChild(box);
	LightWorld *sun = new LightWorld(vec4(1.0f));
	sun->setScattering(1);
	engine.world->getSpatial()->update();
	log = test_common::logOf([&]() {
		renderer->beginFrame();
		renderer->renderNode(&root, 1);
		renderer->endFrame();
	});
	// the node is drawn, its reflections are not
	EXPECT_GT(count("box draw"), 0);
	EXPECT_EQ(log.find("reflection"), std::string::npos) << log;
	EXPECT_TRUE(only({ "take mirror", "take cube" }).empty());
	EXPECT_TRUE(only({ "material 16 render_scattering_sample" }).empty());
	EXPECT_EQ(render->getNumReflections(), 0);
	EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
	root.removeChild(box);
	delete sun;
	delete box;
	delete engine.world;
	engine.world = nullptr;
	delete engine.editor;
	delete engine.physics;
	delete engine.property_manager;
}

TEST_F(ViewsTest, MaterialPreviewPasses) {
	PreviewMesh mesh;
	struct Case { const char *material; std::vector<std::string> draws; };
	const Case cases[] = {
		{ nullptr, { } },
		// no ambient or light program: the grey background alone
		{ "dark", { } },
		{ "m", { "material 1 m", "mesh draw 0", "material 4 m", "mesh draw 0", "material 7 m", "mesh draw 0" } },
		// a two-sided material draws its light pass twice, front faces culled
		{ "two", { "material 1 two", "mesh draw 0", "material 4 two", "mesh draw 0", "material 7 two", "mesh draw 0", "cull 2", "mesh draw 0" } },
	};
	for(const Case &c : cases) {
		trace().clear();
		Material *m = c.material ? material(c.material) : nullptr;
		log = test_common::logOf([&]() { renderer->renderMaterial(m, &mesh); });
		ASSERT_FALSE(trace().empty());
		EXPECT_EQ(trace()[0], "clear buffer 31 0.500000,0.500000,0.500000,1.000000 1.000000") << (c.material ? c.material : "null");
		EXPECT_EQ(only({ "material ", "mesh draw", "cull 2" }), c.draws) << (c.material ? c.material : "null");
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
		if(m) {
			EXPECT_EQ(m->getLightColorTexture(), nullptr);
			EXPECT_EQ(m->getLightImageTexture(), nullptr);
		}
		EXPECT_EQ(render->getState()->getDeferredColorTexture(), nullptr);
	}
	// the preview light sits at the camera
	EXPECT_FLOAT_EQ(renderer->light_positions[0].z, 3.0f);
	EXPECT_FLOAT_EQ(renderer->light_radius[3], 100.0f);
	EXPECT_FLOAT_EQ(renderer->shadow_depth_range[0], 4.99f);
}

} // namespace
