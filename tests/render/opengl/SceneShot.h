// A scene of data/scenes drawn by the demo: the launcher on OpenGL under a
// private X server runs the demo's system script with DEMO_SCREENSHOT and the
// scene's switch, and the saved "screenshots/<scene>.tga" is compared with
// tests/render/opengl/references/<scene>.png (at most 0.1 % of the pixels off
// by more than 2 in a channel). With VELMORA_UPDATE_REFERENCES=1 the
// reference is written instead; never to widen the tolerance. The run and
// the comparison serve other worlds, window sizes and pictures too (the
// whole demo's test).

#ifndef __VELMORA_TESTS_SCENE_SHOT_H__
#define __VELMORA_TESTS_SCENE_SHOT_H__

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../engine/XServer.h"
#include "../../launcher/LauncherRun.h"
#include "image/Image.h"

namespace scene_shot {

enum {
	WIDTH = 640,
	HEIGHT = 360,
	CHANNEL_TOLERANCE = 2,
};
const double PIXEL_TOLERANCE = 0.001;

inline std::string sourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }

struct Pixel { int r, g, b; };

inline Pixel pixel(const Image &image,int x,int y) {
	const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 3;
	return Pixel{ p[0], p[1], p[2] };
}

// the share of pixels off by more than the channel tolerance
inline double difference(const Image &a,const Image &b) {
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

class SceneShotFixture : public launcher_run::LauncherFixture {
	protected:
		// a data tree with the engine's core data, the demo's meshes, every
		// file of the scene but its world, which the test keeps in `world`,
		// and the other scenes as they are (the grass grows on the terrain's)
		void setUpScene(const std::string &name,const std::string &define_) {
			scene = name;
			define = define_;
			std::string source = sourcePath("data/");
			make_root("/tmp/velmora-scene-shot-XXXXXX",launcher_run::read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(),(data + "core/" + folder).c_str()),0) << folder;
			}
			mkdir((data + "demo").c_str(),0755);
			ASSERT_EQ(symlink((source + "demo/meshes").c_str(),(data + "demo/meshes").c_str()),0);
			std::string folder = "scenes/" + scene + "/";
			mkdir((data + "scenes").c_str(),0755);
			DIR *scenes = opendir((source + "scenes").c_str());
			ASSERT_NE(scenes,nullptr);
			while(dirent *entry = readdir(scenes)) {
				std::string other = entry->d_name;
				if(other == "." || other == ".." || other == scene) continue;
				EXPECT_EQ(symlink((source + "scenes/" + other).c_str(),(data + "scenes/" + other).c_str()),0) << other;
			}
			closedir(scenes);
			mkdir((data + folder).c_str(),0755);
			DIR *dir = opendir((source + folder).c_str());
			ASSERT_NE(dir,nullptr) << folder;
			std::string world_file = scene + ".world";
			while(dirent *entry = readdir(dir)) {
				std::string file = entry->d_name;
				if(file == "." || file == ".." || file == world_file) continue;
				EXPECT_EQ(symlink((source + folder + file).c_str(),(data + folder + file).c_str()),0) << file;
			}
			closedir(dir);
			world = launcher_run::read_file(source + folder + world_file);
			ASSERT_FALSE(world.empty());
			video_app = "opengl";
			display.clear();
			environment.push_back({ "ASAN_OPTIONS", "detect_leaks=0" });
		}
		
		// one run of the scene with the current world; the picture in RGB8, or empty
		Image shoot(const std::vector<std::string> &extra = {}) {
			std::vector<std::string> args = { "-extern_define", "DEMO_SCREENSHOT," + define };
			args.insert(args.end(),extra.begin(),extra.end());
			return run(data + "scenes/" + scene + "/" + scene + ".world",width,height,args,scene);
		}
		
		// one run of the launcher in a width x height window, `world` written
		// to `file` first; "screenshots/<picture>.tga" in RGB8, or empty
		Image run(const std::string &file,int width,int height,const std::vector<std::string> &extra,const std::string &picture) {
			launcher_run::write_file(file,world);
			std::string name = save + "screenshots/" + picture + ".tga";
			unlink(name.c_str());
			std::vector<std::string> args = { "-video_mode", "-1", "-video_width", std::to_string(width), "-video_height", std::to_string(height) };
			args.insert(args.end(),extra.begin(),extra.end());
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
			if(image.getFormat() != IMAGE_FORMAT_RGB8) { EXPECT_TRUE(image.convertToFormat(IMAGE_FORMAT_RGB8)); }
			return image;
		}
		
		static bool updating() {
			const char *update = getenv("VELMORA_UPDATE_REFERENCES");
			return update && strcmp(update,"1") == 0;
		}
		
		// the share of pixels off the reference of the picture (the scene's by
		// default); updates it on request
		double offReference(const Image &image,const std::string &picture = "") {
			std::string path = sourcePath("tests/render/opengl/references/" + (picture.empty() ? scene : picture) + ".png");
			if(updating()) {
				EXPECT_TRUE(image.save(path.c_str())) << path;
				return 0.0;
			}
			Image reference;
			EXPECT_TRUE(reference.load(path.c_str())) << path;
			if(reference.getFormat() != IMAGE_FORMAT_RGB8) { EXPECT_TRUE(reference.convertToFormat(IMAGE_FORMAT_RGB8)); }
			return difference(image,reference);
		}
		
		// the picture within the tolerance of the reference; a failing one is kept
		void expectReference(const Image &image,const std::string &picture = "") {
			double off = offReference(image,picture);
			if(off <= PIXEL_TOLERANCE) return;
			std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_" + (picture.empty() ? scene : picture) + ".png";
			image.save(failed.c_str());
			ADD_FAILURE() << off * 100.0 << " % of the pixels differ by more than " << CHANNEL_TOLERANCE << "; the picture is in " << failed;
		}
		
		// the world with `from` replaced by `to` must draw off the reference
		void expectChangeFails(const std::string &from,const std::string &to) {
			const std::string original = world;
			size_t at = world.find(from);
			ASSERT_NE(at,std::string::npos) << from;
			world.replace(at,from.size(),to);
			Image changed = shoot();
			world = original;
			ASSERT_EQ(changed.getWidth(),width);
			EXPECT_GT(offReference(changed),PIXEL_TOLERANCE);
		}
		
		XServer server;
		// the window and the picture of the scene's runs
		int width = WIDTH;
		int height = HEIGHT;
		std::string scene;
		std::string define;
		std::string world;
};

} // namespace scene_shot

#endif /* __VELMORA_TESTS_SCENE_SHOT_H__ */
