// A terrain through the whole frame renderer on Mesa with the engine's own
// material libraries and the terrain scene's data: its picture against a
// committed reference; hiding the terrain or taking its surface texture away
// fails the comparison.
//
// The scene lives in data/scenes/terrain: heights.png and tiles.png, and the
// terrain made from the heights by
//   terrain_tool image data/scenes/terrain/terrain.ter data/scenes/terrain/heights.png 0.25 30 20
// The reference is made again (after a change of the driver or the shaders,
// never to widen the tolerance) by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLRenderTerrainTest'
// A picture passes when no more than 0.5 % of its pixels differ from the
// reference by more than 3 in any channel.

#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "game/PropertyManager.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "physics/Physics.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderManager.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "world/Editor.h"
#include "world/LightWorld.h"
#include "world/World.h"
#include "world/WorldSpatial.h"

using namespace gl_test;

namespace {

enum {
	WIDTH = 160,
	HEIGHT = 120,
	CHANNEL_TOLERANCE = 3,
};
const double PIXEL_TOLERANCE = 0.005;

std::string sourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }
std::string referencePath(const std::string &name) { return sourcePath("tests/render/opengl/references/" + name); }

struct Difference { double share; int largest; };

Difference compare(const Image &a,const Image &b) {
	Difference d = { 1.0, 255 };
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getFormat() != b.getFormat()) return d;
	const unsigned char *p = a.getPixels();
	const unsigned char *q = b.getPixels();
	int n = a.getWidth() * a.getHeight();
	int over = 0;
	d.largest = 0;
	for(int i = 0; i < n; i++) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)p[i * 3 + c] - (int)q[i * 3 + c]));
		if(worst > CHANNEL_TOLERANCE) over++;
		d.largest = std::max(d.largest,worst);
	}
	d.share = (double)over / n;
	return d;
}

void expectReference(Image frame,const std::string &name) {
	if(frame.getFormat() != IMAGE_FORMAT_RGB8) {
		ASSERT_TRUE(frame.convertToFormat(IMAGE_FORMAT_RGB8));
	}
	std::string path = referencePath(name);
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && strcmp(update,"1") == 0) {
		ASSERT_TRUE(frame.save(path.c_str())) << path;
		return;
	}
	Image reference;
	ASSERT_TRUE(reference.load(path.c_str())) << path;
	if(reference.getFormat() != IMAGE_FORMAT_RGB8) {
		ASSERT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8));
	}
	Difference d = compare(frame,reference);
	if(d.share > PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + name;
		frame.save(failed.c_str());
		ADD_FAILURE() << name << ": " << d.share * 100.0 << " % of the pixels differ by more than " << CHANNEL_TOLERANCE
			<< " (largest " << d.largest << "); the frame is in " << failed;
	}
}

// one channel of the pixel at (x, y), top row first
int channel(const Image &image,int x,int y,int c) {
	int components = (image.getFormat() == IMAGE_FORMAT_RGB8) ? 3 : 4;
	return image.getPixels()[(y * image.getWidth() + x) * components + c];
}

class GLRenderTerrainTest : public GLContextTest {
	protected:
		void SetUp() override {
			GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.console = nullptr;
			library = dlopen("libGL.so.1",RTLD_LAZY | RTLD_NOLOAD);
			ASSERT_NE(library,nullptr);
			manager = new GLRenderManager();
			engine.render_manager = manager;
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			engine.material_manager = new MaterialManager();
			engine.world = new World();
			engine.editor = new Editor();
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			active = true;
			ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
			ASSERT_EQ(chdir(sourcePath("data").c_str()),0);
			for(const char *name : { "core/materials/render.mat", "core/materials/default.mat", "core/materials/terrain.mat" }) {
				ASSERT_EQ(engine.material_manager->load(name),1) << name;
			}
		}
		void TearDown() override {
			if(active) {
				nodes.clear();
				delete engine.world;
				delete engine.editor;
				delete engine.physics;
				delete engine.property_manager;
				delete engine.material_manager;
				delete engine.render;
				delete manager;
				engine = saved;
				GLWrapper::init();
				if(library) dlclose(library);
				if(chdir(cwd) != 0) ADD_FAILURE() << cwd;
			}
			GLContextTest::TearDown();
		}
		
		// the 128 x 128 terrain centred under the camera, lit by a low sun
		ObjectTerrain *scene() {
			ObjectTerrain *object = new ObjectTerrain("scenes/terrain/terrain.ter");
			nodes.emplace_back(object);
			EXPECT_EQ(object->getNumSurfaces(),1);
			object->setMaterial("terrain_base",0);
			object->setDiffuseTextureName("scenes/terrain/tiles.png");
			object->setWorldTransform(translate(-64.0f,-64.0f,0.0f));
			LightWorld *sun = new LightWorld(vec4(1.0f,0.95f,0.85f,1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setWorldTransform(rotateZ(30.0f) * rotateX(50.0f));
			render->setAmbientColor(vec4(0.25f,0.25f,0.3f,1.0f));
			engine.world->getSpatial()->update();
			return object;
		}
		Image frame() {
			Image image;
			mat4 modelview = lookAt(vec3(0.0f,-95.0f,60.0f),vec3(0.0f,0.0f,8.0f),vec3(0.0f,0.0f,1.0f));
			std::string log = test_common::logOf([&]() {
				render->renderImage(perspective(60.0f,(float)WIDTH / HEIGHT,0.5f,1000.0f),modelview,image,WIDTH,HEIGHT,"",0);
			});
			EXPECT_EQ(log.find("rror"),std::string::npos) << log;
			EXPECT_EQ(log.find("can't"),std::string::npos) << log;
			EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
			if(image.getFormat() != IMAGE_FORMAT_RGB8) image.convertToFormat(IMAGE_FORMAT_RGB8);
			return image;
		}
		Difference against(const Image &image) {
			Image reference;
			EXPECT_TRUE(reference.load(referencePath("scene_terrain.png").c_str()));
			if(reference.getFormat() != IMAGE_FORMAT_RGB8) reference.convertToFormat(IMAGE_FORMAT_RGB8);
			return compare(image,reference);
		}
		
		EngineRegistry saved;
		GLRenderManager *manager = nullptr;
		GLRender *render = nullptr;
		void *library = nullptr;
		std::vector<std::unique_ptr<Node>> nodes;
		char cwd[4096];
		bool active = false;
};

} // namespace

/* Background in the top corners, lit ground in the middle, drawn as the
 * reference shows it.
 */
TEST_F(GLRenderTerrainTest,TerrainMatchesTheReference) {
	ObjectTerrain *object = scene();
	Image image = frame();
	ASSERT_EQ(image.getWidth(),WIDTH);
	EXPECT_LT(channel(image,2,2,1),8);
	EXPECT_LT(channel(image,WIDTH - 3,2,1),8);
	EXPECT_GT(channel(image,WIDTH / 2,HEIGHT / 2,1),30);
	EXPECT_GT(object->getNumTriangles(0),0);
	expectReference(image,"scene_terrain.png");
}

/* The comparison sees the terrain and its surface texture.
 */
TEST_F(GLRenderTerrainTest,HiddenTerrainOrTextureFails) {
	ObjectTerrain *object = scene();
	object->setDiffuseTextureName("");
	EXPECT_GT(against(frame()).share,PIXEL_TOLERANCE);
	object->setDiffuseTextureName("scenes/terrain/tiles.png");
	object->setEnabled(0);
	engine.world->getSpatial()->update();
	EXPECT_GT(against(frame()).share,PIXEL_TOLERANCE);
}
