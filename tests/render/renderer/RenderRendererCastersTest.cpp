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
#include "world/Editor.h"
#include "world/LightOmni.h"
#include "world/LightWorld.h"
#include "world/World.h"
#include "world/WorldSpatial.h"

using namespace recording_test;

namespace {

// one box surface per object, placed by its transform
class CasterObject : public Object {
	public:
		CasterObject(const std::string &n, float half, Material *m) : Object(OBJECT_MESH), name(n), material(m) {
			box.set(vec3(-half), vec3(half));
			sphere.set(box);
			update_surfaces();
			setCastShadow(1, 0);
			setCastWorldShadow(1, 0);
			update_world_position();
		}
		int getNumSurfaces() const override { return 1; }
		Material *getMaterial(int) const override { return material; }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		int hasShadow() const override { return 1; }
		int isEmptyRender(const Light *, ObjectSurface *) override { return empty; }
		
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
		const Vector<ObjectSurface*> &casters(int k) const { return split_casters[k]; }
		const Vector<Object*> &objects(int k) const { return split_objects[k]; }
};

class CastersTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			engine.world = new World();
			engine.editor = new Editor();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			open = new OpenRenderer(render);
			render->replaceRenderer(open);
			renderer = open;
			loadMaterials("<material name=\"caster\"><options cast_shadow=\"1\" cast_world_shadow=\"1\"/>"
				"<shader pass=\"shadow_omni\" vertex=\"a.vert\" fragment=\"a.frag\"/></material>\n");
			render->setShadowDistance(100.0f);
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
		void TearDown() override {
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
		
		CasterObject *object(const char *name, const vec3 &position, float half = 0.5f) {
			CasterObject *o = new CasterObject(name, half, material("caster"));
			o->setWorldTransform(translate(position));
			nodes.emplace_back(o);
			return o;
		}
		template <class T> T *keep(T *node) {
			nodes.emplace_back(node);
			return node;
		}
		void settle() { engine.world->getSpatial()->update(); }
		
		// names of the casters in one list, sorted
		std::vector<std::string> casters(int split) {
			std::vector<std::string> ret;
			const Vector<ObjectSurface*> &list = open->casters(split);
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
	renderer->get_light_omni_shadow_surfaces(light, exclude);
	EXPECT_TRUE(casters(0).empty());
	
	// a stereo frame keeps the maps for the second eye
	open->setStereo(1);
	EXPECT_EQ(renderer->get_light_omni_shadow_surfaces(light, exclude), 1);
	open->setStereo(0);
}

TEST_F(CastersTest, WorldSplitsKeepDeepCastersInTheFinestSplit) {
	render->replication = 0;
	LightWorld *light = keep(new LightWorld(vec4(1.0f)));
	// shining straight down, across the view
	light->setWorldTransform(rotateX(90.0f));
	light->setShadowNumSplits(2);
	light->updateMatrices(0.1f, 1000.0f, perspective(60.0f, 1.0f, 0.1f, 1000.0f), mat4_identity, 100.0f, 1024);
	CasterObject *deep = object("deep", vec3(0.0f, 0.0f, -3.0f), 0.05f);
	object("far", vec3(0.0f, 0.0f, -80.0f));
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
	for(int i = 0; i < open->objects(1).size(); i++) in_split1 |= (open->objects(1)[i] == deep);
	EXPECT_EQ(in_split1, 1);
	// the objects' own switches stay as they were for physics
	EXPECT_EQ(deep->isEnabled(0), 1);
	EXPECT_EQ(deep->getFrame(), engine.frame);
	
	// with replication list 0 holds every split's casters, each once
	render->replication = 1;
	renderer->get_light_world_shadow_surfaces(light, exclude);
	EXPECT_EQ(casters(0), std::vector<std::string>({ "deep", "far" }));
}

} // namespace
