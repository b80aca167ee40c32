// Reflections on the recording back end: the texture size by distance and
// quality, materials whose reflection states or parameters cannot be read,
// which are skipped with their message and keep their texture, and
// reflections that draw: cube faces spread over frames, a size the device
// clamps, shared hierarchies, mirrors seen from behind and the post-material
// ping-pong; maps freed by a restart, a reload or a lost context are never
// read again.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "engine/EngineExpression.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "script/Interpreter.h"

using namespace recording_test;

namespace {

// a unit box with one surface per material
class RenderRendererReflectionsTestObject : public Object {
	public:
		explicit RenderRendererReflectionsTestObject(std::vector<Material*> list) : Object(Node::OBJECT_DUMMY), materials(list) {
			box.set(vec3(-1.0f), vec3(1.0f));
			sphere.set(box);
			update_surfaces();
			update_world_position();
		}
		int getNumSurfaces() const override { return (int)materials.size(); }
		Material *getMaterial(int surface) const override { return materials[surface]; }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		const BoundBox &getBoundBox(int) const override { return box; }
		const BoundSphere &getBoundSphere(int) const override { return sphere; }
		int render(int, ObjectSurface *) override { return 1; }
		std::vector<Material*> materials;
		BoundBox box;
		BoundSphere sphere;
};

// a cube reflection of the given size items and update count; the mask is
// an expression, as reflections read its text
std::string cube_mirror(const std::string &name, const char *sizes, int size, int update, int shared, const char *post = nullptr) {
	std::string texture = post ? std::string("<texture name=\"r\" type=\"reflection_cube\" materials=\"") + post + "\"/>" : "<texture name=\"r\" type=\"reflection_cube\"/>";
	return "<material name=\"" + name + "\">"
		"<state name=\"reflection_size\" type=\"switch\" items=\"" + sizes + "\">" + std::to_string(size) + "</state>"
		"<state name=\"reflection_update\" type=\"switch\" items=\"0,1,2,3,4,5,6,7,8,9\">" + std::to_string(update) + "</state>"
		"<state name=\"reflection_shared\">" + std::to_string(shared) + "</state><state name=\"reflection_shadow\">0</state>"
		"<parameter name=\"reflection_mask\" type=\"expression\">1</parameter>"
		"<parameter name=\"reflection_znear\">0.1 0 0 0</parameter><parameter name=\"reflection_zfar\">100 0 0 0</parameter>"
		"<parameter name=\"reflection_offset\">0 0 0 0</parameter>" + texture + "</material>\n";
}

// a mirror in the object's z = 0 plane, facing +z
std::string plane_mirror(const std::string &name, int two_sided, const char *post = nullptr) {
	std::string texture = post ? std::string("<texture name=\"r\" type=\"reflection_2d\" materials=\"") + post + "\"/>" : "<texture name=\"r\" type=\"reflection_2d\"/>";
	return "<material name=\"" + name + "\">"
		"<state name=\"reflection_size\" type=\"switch\" items=\"128,256\">0</state>"
		"<state name=\"reflection_shared\">0</state><state name=\"reflection_shadow\">0</state>"
		"<state name=\"reflection_two_sided\">" + std::to_string(two_sided) + "</state>"
		"<parameter name=\"reflection_mask\" type=\"expression\">1</parameter>"
		"<parameter name=\"reflection_plane\">0 0 1 0</parameter>" + texture + "</material>\n";
}

// the root's texture quality is a copy taken at start-up
struct Quality : public RecordingRender {
	static void set(Render *r, int quality) {
		signed char Render::*field = &Quality::textures;
		r->*field = (signed char)quality;
	}
};

class ReflectionsTest : public RecordingFixture {
	protected:
		void SetUp() override {
			RecordingFixture::SetUp();
			saved_interpreter = Interpreter::get();
			engine.expression = new EngineExpression();
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
		void TearDown() override {
			objects.clear();
			delete engine.expression;
			engine.expression = nullptr;
			Interpreter::set(saved_interpreter);
			RecordingFixture::TearDown();
		}
		// an object five units ahead with one surface of the material
		RenderRendererReflectionsTestObject *object(const char *name, const vec3 &position = vec3(0.0f, 0.0f, -5.0f)) {
			objects.emplace_back(new RenderRendererReflectionsTestObject({ material(name) }));
			RenderRendererReflectionsTestObject *o = objects.back().get();
			o->setWorldTransform(translate(position));
			return o;
		}
		// one frame of cube reflections over the surfaces: the faces drawn
		std::vector<int> cube_frame(Vector<ObjectSurface*> &list) {
			engine.frame++;
			trace().clear();
			log = test_common::logOf([&]() { renderer->render_reflection_cube(list); });
			std::vector<int> faces;
			for(const std::string &e : trace()) {
				if(e.compare(0, 6, "layer ") == 0) faces.push_back(std::stoi(e.substr(6)));
			}
			return faces;
		}
		
		Interpreter *saved_interpreter = nullptr;
		std::vector<std::unique_ptr<RenderRendererReflectionsTestObject>> objects;
		std::string log;
};

TEST_F(ReflectionsTest, SizeFallsWithDistanceAndQuality) {
	struct Case { int quality; float distance; int size; int expected; };
	const Case cases[] = {
		// within 16 radii of the camera nothing changes at high quality
		{ 2, 10.0f, 256, 256 },
		{ 2, 16.0f, 512, 512 },
		// low quality quarters from 132, medium halves from 66
		{ 0, 10.0f, 256, 64 },
		{ 0, 10.0f, 128, 128 },
		{ 1, 10.0f, 128, 64 },
		{ 1, 10.0f, 64, 64 },
		// 100 radii: halved three times
		{ 2, 100.0f, 512, 64 },
		{ 2, 1000.0f, 32, 32 },
		{ 2, 1000.0f, 64, 32 },
	};
	for(const Case &c : cases) {
		Quality::set(render, c.quality);
		// the distance is taken to the sphere's surface
		BoundSphere sphere(vec3(0.0f, 0.0f, -(c.distance + 1.0f)), 1.0f);
		EXPECT_EQ(renderer->get_reflection_lod_size(sphere, c.size), c.expected) << c.quality << " " << c.distance << " " << c.size;
	}
}

TEST_F(ReflectionsTest, UnreadableMaterialsAreSkippedWithTheirMessage) {
	const char *states_2d = "<state name=\"reflection_shared\">0</state><state name=\"reflection_shadow\">0</state>"
		"<state name=\"reflection_two_sided\">0</state>";
	const char *states_cube = "<state name=\"reflection_shared\">0</state><state name=\"reflection_shadow\">0</state>"
		"<state name=\"reflection_update\">0</state>";
	const char *size_switch = "<state name=\"reflection_size\" type=\"switch\" items=\"128,256\">1</state>";
	const char *size_toggle = "<state name=\"reflection_size\">1</state>";
	const char *size_zero = "<state name=\"reflection_size\" type=\"switch\" items=\"0,256\">0</state>";
	const char *mask_constant = "<parameter name=\"reflection_mask\">1 0 0 0</parameter>";
	const char *plane = "<parameter name=\"reflection_plane\">0 0 1 0</parameter>";
	const char *cube_parameters = "<parameter name=\"reflection_znear\">0.1 0 0 0</parameter>"
		"<parameter name=\"reflection_zfar\">100 0 0 0</parameter>";
	const char *offset = "<parameter name=\"reflection_offset\">0 0 0 0</parameter>";
	const char *texture_2d = "<texture name=\"r\" type=\"reflection_2d\"/>";
	const char *texture_cube = "<texture name=\"r\" type=\"reflection_cube\"/>";
	struct Case { int cube; std::string body; std::string message; };
	const Case cases[] = {
		{ 0, std::string(states_2d) + size_toggle + mask_constant + plane + texture_2d, "can't find reflection states" },
		{ 0, std::string(states_2d) + size_zero + mask_constant + plane + texture_2d, "can't find reflection states" },
		{ 0, std::string(states_2d) + size_switch + plane + texture_2d, "can't find reflection parameters" },
		// a mask that is not an expression has no text to read
		{ 0, std::string(states_2d) + size_switch + mask_constant + plane + texture_2d, "can't find reflection parameters" },
		{ 1, std::string(states_cube) + size_toggle + mask_constant + cube_parameters + offset + texture_cube, "can't find reflection states" },
		{ 1, std::string(states_cube) + size_switch + mask_constant + cube_parameters + texture_cube, "can't find reflection parameters" },
		{ 1, std::string(states_cube) + size_switch + mask_constant + cube_parameters + offset + texture_cube, "can't find reflection parameters" },
	};
	int serial = 0;
	for(const Case &c : cases) {
		std::string name = "mirror" + std::to_string(serial++);
		loadMaterials("<material name=\"" + name + "\">" + c.body + "</material>\n");
		RenderRendererReflectionsTestObject object({ material(name.c_str()) });
		ObjectSurface *surface = object.getObjectSurface(0);
		Material *m = surface->getMaterialInherit();
		ASSERT_NE(m, nullptr);
		Texture *before = render->getWhite2DTexture();
		m->setReflection2DTexture(before);
		m->setReflectionCubeTexture(before);
		Vector<ObjectSurface*> list;
		list.append(surface);
		std::string log = test_common::logOf([&]() {
			if(c.cube) renderer->render_reflection_cube(list);
			else renderer->render_reflection_2d(list);
		});
		std::string function = c.cube ? "render_reflection_cube" : "render_reflection_2d";
		EXPECT_NE(log.find("RenderRenderer::" + function + "(): " + c.message), std::string::npos) << name << ": " << log;
		EXPECT_EQ(m->getReflection2DTexture(), before) << name;
		EXPECT_EQ(m->getReflectionCubeTexture(), before) << name;
		EXPECT_EQ(render->getNumTaken(), 0) << render->takenLabels();
		m->setReflection2DTexture(nullptr);
		m->setReflectionCubeTexture(nullptr);
	}
}

/******************************************************************************\
*
* Reflections that draw
*
\******************************************************************************/

/* An updating cube draws all six faces when it is new and records face 0,
 * then the update count of faces per frame, round the cube; a count above
 * six draws six.
 */
TEST_F(ReflectionsTest, CubeFacesSpreadOverFrames) {
	struct Case { int update; std::vector<std::vector<int>> frames; };
	const Case cases[] = {
		{ 2, { { 0, 1, 2, 3, 4, 5 }, { 0, 1 }, { 2, 3 }, { 4, 5 }, { 0, 1 } } },
		{ 9, { { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } } },
		{ 0, { { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } } },
	};
	int serial = 0;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.update);
		std::string name = "cube" + std::to_string(serial++);
		loadMaterials(cube_mirror(name, "128,256", 0, c.update, 0));
		RenderRendererReflectionsTestObject *o = object(name.c_str());
		Vector<ObjectSurface*> list;
		list.append(o->getObjectSurface(0));
		Texture *first = nullptr;
		for(size_t f = 0; f < c.frames.size(); f++) {
			EXPECT_EQ(cube_frame(list), c.frames[f]) << "frame " << f << "\n" << log;
			Material *m = o->getObjectSurface(0)->getMaterialInherit();
			ASSERT_NE(m->getReflectionCubeTexture(), nullptr);
			if(f == 0) {
				first = m->getReflectionCubeTexture();
				if(c.update) { EXPECT_EQ(render->getReflectionFace(first), 0); }
			}
			// an updating cube keeps its texture
			if(c.update) { EXPECT_EQ(m->getReflectionCubeTexture(), first); }
		}
		EXPECT_EQ(log.find("rror"), std::string::npos) << log;
	}
}

/* A size the device clamps never matches the texture it got: every frame
 * takes a new texture and draws all six faces.
 */
TEST_F(ReflectionsTest, ClampedSizeTakesANewTextureEachFrame) {
	render->max_texture_size = 256;
	loadMaterials(cube_mirror("big", "128,1024", 1, 2, 0));
	RenderRendererReflectionsTestObject *o = object("big");
	Vector<ObjectSurface*> list;
	list.append(o->getObjectSurface(0));
	Material *m = o->getObjectSurface(0)->getMaterialInherit();
	for(int f = 0; f < 3; f++) {
		EXPECT_EQ(cube_frame(list), (std::vector<int>{ 0, 1, 2, 3, 4, 5 })) << f;
		ASSERT_NE(m->getReflectionCubeTexture(), nullptr);
		EXPECT_EQ(m->getReflectionCubeTexture()->getWidth(), 256);
		// the old texture goes back and a texture is taken anew
		EXPECT_EQ(only({ "take cube 256" }).size(), 1u) << f;
	}
	
	// a size the device has keeps its texture and turns its faces
	loadMaterials(cube_mirror("small", "128,1024", 0, 2, 0));
	RenderRendererReflectionsTestObject *s = object("small");
	Vector<ObjectSurface*> small;
	small.append(s->getObjectSurface(0));
	EXPECT_EQ(cube_frame(small), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(cube_frame(small), (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(only({ "take cube" }).size(), 1u) << "only the target is taken";
}

/* A shared reflection draws once for an object and its children; every
 * surface of the hierarchy shows the one texture.
 */
TEST_F(ReflectionsTest, SharedHierarchyDrawsOneReflection) {
	loadMaterials(cube_mirror("shared", "128,256", 0, 0, 1));
	RenderRendererReflectionsTestObject *parent = object("shared");
	RenderRendererReflectionsTestObject *child = object("shared", vec3(2.0f, 0.0f, -5.0f));
	parent->addChild(child);
	Vector<ObjectSurface*> list;
	list.append(parent->getObjectSurface(0));
	list.append(child->getObjectSurface(0));
	int before = render->getNumReflections();
	EXPECT_EQ(cube_frame(list), (std::vector<int>{ 0, 1, 2, 3, 4, 5 })) << log;
	EXPECT_EQ(render->getNumReflections() - before, 6);
	Texture *a = parent->getObjectSurface(0)->getMaterialInherit()->getReflectionCubeTexture();
	Texture *b = child->getObjectSurface(0)->getMaterialInherit()->getReflectionCubeTexture();
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a, b);
	parent->removeChild(child);
}

/* A one-sided mirror seen from behind gets no texture and draws nothing;
 * a two-sided one draws from both sides.
 */
TEST_F(ReflectionsTest, MirrorSeenFromBehindGetsNoTexture) {
	loadMaterials(plane_mirror("one", 0) + plane_mirror("two", 1));
	struct Case { const char *material; float camera; int drawn; };
	const Case cases[] = {
		{ "one", 0.0f, 1 },
		{ "one", -10.0f, 0 },
		{ "two", 0.0f, 1 },
		{ "two", -10.0f, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.material) + " " + std::to_string(c.camera));
		// the mirror lies in z = -5 facing +z; the camera stands on the z axis
		renderer->setModelview(translate(0.0f, 0.0f, -c.camera));
		RenderRendererReflectionsTestObject *o = object(c.material);
		ObjectSurface *surface = o->getObjectSurface(0);
		Vector<ObjectSurface*> list;
		list.append(surface);
		int before = render->getNumReflections();
		std::string out = test_common::logOf([&]() { renderer->render_reflection_2d(list); });
		EXPECT_EQ(render->getNumReflections() - before, c.drawn) << out;
		EXPECT_EQ(surface->getMaterialInherit()->getReflection2DTexture() != nullptr, c.drawn != 0);
		surface->getMaterialInherit()->setReflection2DTexture(nullptr);
	}
}

/* With one post material the scene is drawn into the spare texture and the
 * post pass writes the material's own texture; with two the scene goes to
 * the material's texture and comes back to it through the spare.
 */
TEST_F(ReflectionsTest, PostMaterialsPingPongBackToTheTexture) {
	loadMaterials("<material name=\"blur\"><shader pass=\"post\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<texture name=\"color\" type=\"procedural\"/></material>\n"
		"<material name=\"tint\" parent=\"blur\"/>\n");
	loadMaterials(plane_mirror("once", 0, "blur") + plane_mirror("twice", 0, "blur,tint"));
	// T is the material's texture, S the spare
	struct Case { const char *material; std::vector<std::string> targets; };
	const Case cases[] = {
		// the scene into the spare, then the post pass into the texture
		{ "once", { "S", "T" } },
		{ "twice", { "T", "S", "T" } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.material);
		RenderRendererReflectionsTestObject *o = object(c.material);
		ObjectSurface *surface = o->getObjectSurface(0);
		Vector<ObjectSurface*> list;
		list.append(surface);
		trace().clear();
		std::string out = test_common::logOf([&]() { renderer->render_reflection_2d(list); });
		Material *m = surface->getMaterialInherit();
		ASSERT_NE(m->getReflection2DTexture(), nullptr) << out;
		// the colour textures bound to the mirror's target, in order
		std::string own = label(m->getReflection2DTexture());
		std::vector<std::string> targets;
		for(const std::string &e : trace()) {
			if(e.compare(0, 19, "bind mirror target ") != 0) continue;
			size_t at = e.find(" 0 ");
			if(at == std::string::npos) continue;
			std::string bound = e.substr(at + 3);
			if(bound != "null") targets.push_back(bound == own ? "T" : "S");
		}
		EXPECT_EQ(targets, c.targets) << out;
		// the post passes read what the pass before wrote
		EXPECT_EQ(count("draw screen"), (int)c.targets.size() - 1);
		render->releaseTexture(m->getReflection2DTexture());
		m->setReflection2DTexture(nullptr);
	}
}

/* A restart or reload deletes the pooled maps and takes them from the
 * materials; a lost context frees them and leaves the materials naming them.
 * Either way an updating cube that kept its map across frames must not read
 * the freed one on the next frame, but take a new map and draw all faces.
 */
TEST_F(ReflectionsTest, FreedMapsAreNeverReadAgain) {
	const int hdr = render_hdr.get();
	struct Case { const char *name; std::function<void()> drop; int cleared; };
	const Case cases[] = {
		{ "restart", [this]() { render_hdr.set(render_hdr.get() ? 0 : 1); render->render_restart(); }, 1 },
		{ "reload", [this]() { render->render_reload(); }, 1 },
		{ "lost context", [this]() { render->destroy(); }, 0 },
	};
	int serial = 0;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string name = "kept" + std::to_string(serial++);
		loadMaterials(cube_mirror(name, "128,256", 0, 2, 0));
		RenderRendererReflectionsTestObject *o = object(name.c_str());
		Vector<ObjectSurface*> list;
		list.append(o->getObjectSurface(0));
		Material *m = o->getObjectSurface(0)->getMaterialInherit();
		
		render->beginFrame();
		EXPECT_EQ(cube_frame(list), (std::vector<int>{ 0, 1, 2, 3, 4, 5 })) << log;
		render->endFrame();
		ASSERT_NE(m->getReflectionCubeTexture(), nullptr);
		
		Texture *kept = m->getReflectionCubeTexture();
		c.drop();
		EXPECT_EQ(m->getReflectionCubeTexture(), c.cleared ? nullptr : kept);
		
		render->beginFrame();
		EXPECT_EQ(cube_frame(list), (std::vector<int>{ 0, 1, 2, 3, 4, 5 })) << log;
		render->endFrame();
		ASSERT_NE(m->getReflectionCubeTexture(), nullptr);
		EXPECT_EQ(render->getReflectionFace(m->getReflectionCubeTexture()), 0);
	}
	render_hdr.set(hdr);
}

} // namespace
