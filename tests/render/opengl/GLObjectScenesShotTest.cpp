// The object scenes drawn by the demo: the launcher on OpenGL under a
// private X server runs the demo's system script with DEMO_SCREENSHOT and
// DEMO_SCENE_VOLUMES or DEMO_SCENE_GUI, which loads the scene with its own
// clock and seed and saves "screenshots/volumes.tga" or "gui.tga".
//
// Each picture is compared with tests/render/opengl/references/<scene>.png
// as the demo's picture is (at most 0.1 % of the pixels off by more than 2
// in a channel); hiding the scene's object of interest fails it. After a
// change of the driver, the objects' shaders or a scene (never to widen the
// tolerance) the references are made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLObjectScenesShotTest'

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../engine/XServer.h"
#include "../../launcher/LauncherRun.h"
#include "image/Image.h"

namespace {

using namespace launcher_run;

enum {
	WIDTH = 640,
	HEIGHT = 360,
	CHANNEL_TOLERANCE = 2,
};
const double PIXEL_TOLERANCE = 0.001;

std::string sourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }

// the share of pixels off by more than the channel tolerance
double difference(const Image &a,const Image &b) {
	if(a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return 1.0;
	int n = a.getWidth() * a.getHeight();
	int over = 0;
	for(int i = 0; i < n; i++) {
		int worst = 0;
		for(int c = 0; c < 3; c++) worst = std::max(worst,abs((int)a.getPixels()[i * 3 + c] - (int)b.getPixels()[i * 3 + c]));
		over += (worst > CHANNEL_TOLERANCE);
	}
	return (double)over / n;
}

struct Scene {
	const char *name;		// folder, world and picture name
	const char *define;		// the system script's switch
	const char *hidden;		// the surface that the second run turns off
};

const Scene scenes[] = {
	{ "volumes", "DEMO_SCENE_VOLUMES", "<surface name=\"volume\" material=\"volume_box_base\"" },
	{ "gui", "DEMO_SCENE_GUI", "<surface name=\"gui\" material=\"gui_base\"" },
};

class GLObjectScenesShotTest : public LauncherFixture, public ::testing::WithParamInterface<Scene> {
	protected:
		void SetUp() override {
			const Scene &scene = GetParam();
			std::string source = sourcePath("data/");
			make_root("/tmp/velmora-object-shot-XXXXXX",read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(),(data + "core/" + folder).c_str()),0) << folder;
			}
			mkdir((data + "demo").c_str(),0755);
			ASSERT_EQ(symlink((source + "demo/meshes").c_str(),(data + "demo/meshes").c_str()),0);
			// the scene's files, its world written by the test
			std::string folder = std::string("scenes/") + scene.name + "/";
			mkdir((data + "scenes").c_str(),0755);
			mkdir((data + folder).c_str(),0755);
			DIR *dir = opendir((source + folder).c_str());
			ASSERT_NE(dir,nullptr) << folder;
			std::string world_file = std::string(scene.name) + ".world";
			while(dirent *entry = readdir(dir)) {
				std::string file = entry->d_name;
				if(file == "." || file == ".." || file == world_file) continue;
				EXPECT_EQ(symlink((source + folder + file).c_str(),(data + folder + file).c_str()),0) << file;
			}
			closedir(dir);
			world = read_file(source + folder + world_file);
			ASSERT_FALSE(world.empty());
			video_app = "opengl";
			display.clear();
			environment.push_back({ "ASAN_OPTIONS", "detect_leaks=0" });
		}
		
		// one run of the scene; the picture in RGB8, or empty
		Image shoot() {
			const Scene &scene = GetParam();
			write_file(data + "scenes/" + scene.name + "/" + scene.name + ".world",world);
			std::string name = save + "screenshots/" + scene.name + ".tga";
			unlink(name.c_str());
			std::vector<std::string> args = { "-video_mode", "-1", "-video_width", std::to_string(WIDTH), "-video_height", std::to_string(HEIGHT),
				"-extern_define", std::string("DEMO_SCREENSHOT,") + scene.define };
			int status = finish(start(args));
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
			std::string text = log();
			for(const char *error : { "OpenGL error", "GLShader", "can't compile", "can't find", "can't load", "fatal" }) {
				EXPECT_EQ(text.find(error),std::string::npos) << error << "\n" << text;
			}
			Image image;
			if(image.load(name.c_str()) == 0) {
				ADD_FAILURE() << "no picture in " << name << "\n" << text;
				return image;
			}
			if(image.getFormat() != IMAGE_FORMAT_RGB8) EXPECT_TRUE(image.convertToFormat(IMAGE_FORMAT_RGB8));
			return image;
		}
		
		// the share of pixels off the reference; updates it on request
		double offReference(const Image &image) {
			std::string path = sourcePath(std::string("tests/render/opengl/references/") + GetParam().name + ".png");
			const char *update = getenv("VELMORA_UPDATE_REFERENCES");
			if(update && strcmp(update,"1") == 0) {
				EXPECT_TRUE(image.save(path.c_str())) << path;
				return 0.0;
			}
			Image reference;
			EXPECT_TRUE(reference.load(path.c_str())) << path;
			if(reference.getFormat() != IMAGE_FORMAT_RGB8) EXPECT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8));
			return difference(image,reference);
		}
		
		XServer server;
		std::string world;
};

} // namespace

TEST_P(GLObjectScenesShotTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	const Scene &scene = GetParam();
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),WIDTH);
	ASSERT_EQ(image.getHeight(),HEIGHT);
	double off = offReference(image);
	if(off > PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + scene.name + ".png";
		image.save(failed.c_str());
		ADD_FAILURE() << off * 100.0 << " % of the pixels differ by more than " << CHANNEL_TOLERANCE << "; the picture is in " << failed;
	}
	if(getenv("VELMORA_UPDATE_REFERENCES")) return;
	
	const std::string hidden = scene.hidden;
	size_t at = world.find(hidden);
	ASSERT_NE(at,std::string::npos) << hidden;
	world.insert(at + hidden.size()," enabled=\"0\"");
	Image plain = shoot();
	ASSERT_EQ(plain.getWidth(),WIDTH);
	EXPECT_GT(offReference(plain),PIXEL_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(Scenes,GLObjectScenesShotTest,::testing::ValuesIn(scenes),
	[](const ::testing::TestParamInfo<Scene> &info) { return std::string(info.param.name); });
