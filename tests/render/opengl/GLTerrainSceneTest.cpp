// The terrain scene drawn: the launcher on OpenGL under a private X server
// runs the demo's system script with DEMO_SCREENSHOT and DEMO_SCENE_TERRAIN,
// which loads scenes/terrain with its own clock and seed and saves
// "screenshots/terrain.tga".
//
// The picture is compared with tests/render/opengl/references/terrain.png as
// the demo's picture is (at most 0.1 % of the pixels off by more than 2 in
// a channel). After a change of the driver, the terrain's shaders or the
// scene (never to widen the tolerance) the reference is made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLTerrainSceneTest'

#include <gtest/gtest.h>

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

struct Pixel { int r, g, b; };

Pixel pixel(const Image &image,int x,int y) {
	const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 3;
	return Pixel{ p[0], p[1], p[2] };
}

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

class GLTerrainSceneTest : public LauncherFixture {
	protected:
		void SetUp() override {
			std::string source = sourcePath("data/");
			make_root("/tmp/velmora-terrain-XXXXXX",read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(),(data + "core/" + folder).c_str()),0) << folder;
			}
			// the scene's files, its world written by the test
			mkdir((data + "scenes").c_str(),0755);
			mkdir((data + "scenes/terrain").c_str(),0755);
			for(const char *file : { "terrain.cpp", "terrain.ter", "terrain.ter0000", "heights.png", "tiles.png", "mask.clip" }) {
				ASSERT_EQ(symlink((source + "scenes/terrain/" + file).c_str(),(data + "scenes/terrain/" + file).c_str()),0) << file;
			}
			world = read_file(source + "scenes/terrain/terrain.world");
			ASSERT_FALSE(world.empty());
			video_app = "opengl";
			display.clear();
			environment.push_back({ "ASAN_OPTIONS", "detect_leaks=0" });
		}
		
		// one run of the scene; the picture in RGB8, or empty
		Image shoot(const std::vector<std::string> &extra = {}) {
			write_file(data + "scenes/terrain/terrain.world",world);
			unlink((save + "screenshots/terrain.tga").c_str());
			std::vector<std::string> args = { "-video_mode", "-1", "-video_width", std::to_string(WIDTH), "-video_height", std::to_string(HEIGHT),
				"-extern_define", "DEMO_SCREENSHOT,DEMO_SCENE_TERRAIN" };
			args.insert(args.end(),extra.begin(),extra.end());
			int status = finish(start(args));
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
			std::string text = log();
			for(const char *error : { "OpenGL error", "GLShader", "can't compile", "can't find", "can't load", "fatal" }) {
				EXPECT_EQ(text.find(error),std::string::npos) << error << "\n" << text;
			}
			Image image;
			std::string name = save + "screenshots/terrain.tga";
			if(image.load(name.c_str()) == 0) {
				ADD_FAILURE() << "no picture in " << name << "\n" << text;
				return image;
			}
			if(image.getFormat() != IMAGE_FORMAT_RGB8) EXPECT_TRUE(image.convertToFormat(IMAGE_FORMAT_RGB8));
			return image;
		}
		
		// the share of pixels off the reference; updates it on request
		double offReference(const Image &image) {
			std::string path = sourcePath("tests/render/opengl/references/terrain.png");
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

/* The picture: background in the top corners, the terrain in the centre,
 * the whole against the reference; hiding the terrain or leaving out its
 * diffuse texture or its mask clip-map (a path of rock the heights alone
 * don't make) fails it.
 */
TEST_F(GLTerrainSceneTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),WIDTH);
	ASSERT_EQ(image.getHeight(),HEIGHT);
	Pixel left = pixel(image,2,2);
	Pixel right = pixel(image,WIDTH - 3,2);
	EXPECT_EQ(left.r,right.r);
	EXPECT_EQ(left.b,right.b);
	Pixel centre = pixel(image,WIDTH / 2,HEIGHT / 2);
	EXPECT_NE(centre.r * 1000 + centre.g,left.r * 1000 + left.g);
	double off = offReference(image);
	if(off > PIXEL_TOLERANCE) {
		std::string failed = std::string(VELMORA_TEST_BINARY_DIR) + "/failed_terrain.png";
		image.save(failed.c_str());
		ADD_FAILURE() << off * 100.0 << " % of the pixels differ by more than " << CHANNEL_TOLERANCE << "; the picture is in " << failed;
	}
	if(getenv("VELMORA_UPDATE_REFERENCES")) return;
	
	const std::string surface = "<surface name=\"terrain\" material=\"terrain_base\"/>";
	const std::string diffuse = "<diffuse_texture>scenes/terrain/tiles.png</diffuse_texture>";
	const std::string mask = "<mask_texture_clipmap>scenes/terrain/mask.clip</mask_texture_clipmap>";
	struct Case { const char *name; std::string from, to; } cases[] = {
		{ "hidden terrain", surface, "<surface name=\"terrain\" material=\"terrain_base\" enabled=\"0\"/>" },
		{ "no diffuse texture", diffuse, "" },
		{ "no mask clip-map", mask, "" },
	};
	const std::string original = world;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		world = original;
		ASSERT_NE(world.find(c.from),std::string::npos);
		world.replace(world.find(c.from),c.from.size(),c.to);
		Image changed = shoot();
		ASSERT_EQ(changed.getWidth(),WIDTH);
		EXPECT_GT(offReference(changed),PIXEL_TOLERANCE);
	}
}
