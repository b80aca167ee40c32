// Reflections on the recording back end: the texture size by distance and
// quality, and materials whose reflection states or parameters cannot be
// read, which are skipped with their message and keep their texture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/Transform.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/RecordingRender.h"
#include "render/RenderScene.h"
#include "render/Texture.h"

using namespace recording_test;

namespace {

class TestObject : public Object {
	public:
		explicit TestObject(std::vector<Material*> list) : Object(Node::OBJECT_DUMMY), materials(list) { update_surfaces(); }
		int getNumSurfaces() const override { return (int)materials.size(); }
		Material *getMaterial(int surface) const override { return materials[surface]; }
		int render(int, ObjectSurface *) override { return 1; }
		std::vector<Material*> materials;
};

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
			renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 1000.0f));
			renderer->setModelview(mat4_identity);
		}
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
		TestObject object({ material(name.c_str()) });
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
		m->setReflection2DTexture(NULL);
		m->setReflectionCubeTexture(NULL);
	}
}

} // namespace
