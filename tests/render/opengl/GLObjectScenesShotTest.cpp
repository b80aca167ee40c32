// The object scenes drawn by the demo: the launcher on OpenGL under a
// private X server runs the demo's system script with DEMO_SCREENSHOT and
// DEMO_SCENE_VOLUMES, DEMO_SCENE_GUI, DEMO_SCENE_WATER, DEMO_SCENE_GRASS or
// DEMO_SCENE_PARTICLES, which loads the scene and saves
// "screenshots/<scene>.tga" (the grass field and the smoke plume in the
// demo's own 1280x720). The water's waves follow the game clock, which the
// load restarts: the water scene's script steps it at a fixed rate in a
// picture run.
//
// Each picture is compared with tests/render/opengl/references/<scene>.png
// as the demo's picture is (at most 0.1 % of the pixels off by more than 2
// in a channel); hiding the scene's object of interest fails it. After a
// change of the driver, the objects' shaders or a scene (never to widen the
// tolerance) the references are made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLObjectScenesShotTest'

#include "SceneShot.h"

namespace {

using namespace scene_shot;

struct Scene {
	const char *name;		// folder, world and picture name
	const char *define;		// the system script's switch
	const char *hidden;		// the surface that the second run turns off
	int width;
	int height;
};

const Scene scenes[] = {
	{ "volumes", "DEMO_SCENE_VOLUMES", "<surface name=\"volume\" material=\"volume_box_base\"", WIDTH, HEIGHT },
	{ "gui", "DEMO_SCENE_GUI", "<surface name=\"gui\" material=\"gui_base\"", WIDTH, HEIGHT },
	{ "water", "DEMO_SCENE_WATER", "<surface name=\"surface\" material=\"water_base\"", WIDTH, HEIGHT },
	{ "grass", "DEMO_SCENE_GRASS", "<surface name=\"grass\" material=\"grass_base\"", 1280, 720 },
	// the first emitter is the smoke
	{ "particles", "DEMO_SCENE_PARTICLES", "<surface name=\"particles\" material=\"particles_base\"", 1280, 720 },
};

class GLObjectScenesShotTest : public SceneShotFixture, public ::testing::WithParamInterface<Scene> {
	protected:
		void SetUp() override {
			setUpScene(GetParam().name,GetParam().define);
			width = GetParam().width;
			height = GetParam().height;
		}
};

} // namespace

TEST_P(GLObjectScenesShotTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),width);
	ASSERT_EQ(image.getHeight(),height);
	expectReference(image);
	if(updating()) return;
	
	const std::string hidden = GetParam().hidden;
	expectChangeFails(hidden,hidden + " enabled=\"0\"");
}

INSTANTIATE_TEST_SUITE_P(Scenes,GLObjectScenesShotTest,::testing::ValuesIn(scenes),
	[](const ::testing::TestParamInfo<Scene> &info) { return std::string(info.param.name); });
