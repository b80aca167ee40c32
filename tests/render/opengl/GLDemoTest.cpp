// The drawn demo: the launcher on OpenGL under a private X server runs the
// demo's system script with DEMO_SCREENSHOT, which loads the demo world,
// draws a fixed number of frames and saves "screenshots/demo.tga"; with
// DEMO_WALK the actor walks a recorded path through the door first and the
// picture is "screenshots/demo_walk.tga"; with DEMO_CHECK the menu's Play
// is pressed and the picture is the player's view, "demo_play.tga".
//
// The pictures are compared with tests/render/opengl/references/demo.png,
// demo_walk.png and demo_play.png. A
// picture passes when no more than 0.1 % of its pixels differ from it by
// more than 2 in any channel (Mesa llvmpipe gave identical pictures over
// repeated runs, with LP_NUM_THREADS=1 too). After a change of the driver,
// the shaders or the demo (never to widen the tolerance) the reference is
// made again by
//   VELMORA_UPDATE_REFERENCES=1 ctest -R 'render.GLDemoTest'

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "SceneShot.h"

namespace {

using scene_shot::Pixel;
using scene_shot::pixel;
using scene_shot::sourcePath;

enum {
	GL_DEMO_WIDTH = 1280,
	GL_DEMO_HEIGHT = 720,
};

class GLDemoTest : public scene_shot::SceneShotFixture {
	protected:
		void SetUp() override {
			std::string source = sourcePath("data/");
			make_root("/tmp/velmora-demo-XXXXXX",launcher_run::read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(),(data + "core/" + folder).c_str()),0) << folder;
			}
			// the demo's files, its world written by the test
			mkdir((data + "demo").c_str(),0755);
			for(const char *file : { "demo.cpp", "demo.mat", "meshes", "sky", "sounds", "terrain" }) {
				ASSERT_EQ(symlink((source + "demo/" + file).c_str(),(data + "demo/" + file).c_str()),0) << file;
			}
			world = launcher_run::read_file(source + "demo/demo.world");
			ASSERT_FALSE(world.empty());
			video_app = "opengl";
			display.clear();
			// the driver's lasting allocations lose their module name once the
			// engine closes the library, so no suppression matches them; the
			// engine's own leaks are checked by the in-process render tests
			environment.push_back({ "ASAN_OPTIONS", "detect_leaks=0" });
		}
		
		// one run of the demo; the picture in RGB8, or empty
		Image shoot(const std::vector<std::string> &extra = {},const std::string &mode = "DEMO_SCREENSHOT",const std::string &picture = "demo") {
			std::vector<std::string> args = { "-extern_define", mode };
			args.insert(args.end(),extra.begin(),extra.end());
			Image image = run(data + "demo/demo.world",GL_DEMO_WIDTH,GL_DEMO_HEIGHT,args,picture);
			// nothing missing but the configuration of a first run
			std::string text = log();
			for(size_t at = text.find("can't open"); at != std::string::npos; at = text.find("can't open",at + 1)) {
				std::string line = text.substr(at,text.find('\n',at) - at);
				EXPECT_NE(line.find("velmora.cfg"),std::string::npos) << line;
			}
			return image;
		}
		
		// a run in a window of half the width and height, from a fresh
		// home, so nothing a run saved reaches the next
		Image shootQuarter(const std::vector<std::string> &extra) {
			EXPECT_EQ(system(("rm -rf '" + save + "'").c_str()),0);
			std::vector<std::string> args = { "-extern_define", "DEMO_SCREENSHOT" };
			args.insert(args.end(),extra.begin(),extra.end());
			return run(data + "demo/demo.world",GL_DEMO_WIDTH / 2,GL_DEMO_HEIGHT / 2,args,"demo");
		}
		
		// the demo's picture by default
		double offReference(const Image &image,const std::string &picture = "demo") { return SceneShotFixture::offReference(image,picture); }
};

// a floor pixel in the door's shadow and a lit one a little nearer
const int SHADOW_X = 1024, SHADOW_Y = 408;
const int LIT_X = 1024, LIT_Y = 434;
// the hills left of the floor
const int HILLS_X = 100, HILLS_Y = 300;
// the smoke over the pillar, against the dark hills
const int SMOKE_X = 790, SMOKE_Y = 210;
const int SMOKE[2] = { SMOKE_X, SMOKE_Y };
// the warmed plume high over the pillar, where the hills are behind it
const int PLUME[2] = { 810, 170 };
// the pond's four wave troughs, where the floor showed through a pond set too low
const int POND[4][2] = { { 793, 556 }, { 900, 556 }, { 814, 612 }, { 936, 612 } };

} // namespace

/* The picture: the sky in the top corners, the hills beside the floor, the
 * pale smoke over the pillar, the lit red sphere in the centre, the pond
 * water all over, the whole against the reference.
 */
TEST_F(GLDemoTest,PictureMatchesTheReference) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
	ASSERT_EQ(image.getHeight(),GL_DEMO_HEIGHT);
	// a little in from the edges: a wisp of cloud may touch the very corner
	Pixel left = pixel(image,40,4);
	Pixel right = pixel(image,GL_DEMO_WIDTH - 41,4);
	EXPECT_EQ(left.r,right.r);
	EXPECT_EQ(left.b,right.b);
	EXPECT_GT(left.b,left.r + 40);
	Pixel hills = pixel(image,HILLS_X,HILLS_Y);
	EXPECT_GT(hills.g,hills.r + 10);
	EXPECT_GT(hills.g,hills.b + 10);
	Pixel smoke = pixel(image,SMOKE_X,SMOKE_Y);
	EXPECT_GT(smoke.r + smoke.g + smoke.b,600);
	Pixel centre = pixel(image,GL_DEMO_WIDTH / 2,GL_DEMO_HEIGHT / 2 - 20);
	EXPECT_GT(centre.r,centre.g + 60);
	EXPECT_GT(centre.r,centre.b + 60);
	for(const int *p : POND) {
		Pixel water = pixel(image,p[0],p[1]);
		EXPECT_GT(water.b,water.r + 20) << p[0] << "," << p[1] << ": " << water.r << " " << water.g << " " << water.b;
	}
	expectReference(image,"demo");
}

/* The sun's shadow: a shadowed floor pixel is at least 20 % darker than a
 * lit one; without shadows they are equal and the picture fails the
 * reference.
 */
TEST_F(GLDemoTest,SunShadowDarkensTheFloor) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	struct Case { const char *name; std::vector<std::string> args; bool shadowed; };
	const Case cases[] = {
		{ "shadows", {}, true },
		{ "no shadows", { "-console_command", "render_force_no_shadows 1" }, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image = shoot(c.args);
		ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
		Pixel shadow = pixel(image,SHADOW_X,SHADOW_Y);
		Pixel lit = pixel(image,LIT_X,LIT_Y);
		int s = shadow.r + shadow.g + shadow.b;
		int l = lit.r + lit.g + lit.b;
		if(c.shadowed) {
			EXPECT_LE(s * 10,l * 8) << s << " " << l;
		} else {
			EXPECT_NEAR(s,l,3);
			if(!updating()) { EXPECT_GT(offReference(image),scene_shot::PIXEL_TOLERANCE); }
		}
	}
}

/* The post material and the screen effects are part of the picture: without
 * the camera's post material, or with post processing skipped, it fails the
 * reference.
 */
TEST_F(GLDemoTest,PostProcessingIsPartOfThePicture) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	if(updating()) GTEST_SKIP() << "the reference is being made";
	const std::string post = "<materials>demo_post</materials>";
	ASSERT_NE(world.find(post),std::string::npos);
	
	Image skipped = shoot({ "-console_command", "render_skip_post_processing 1" });
	ASSERT_EQ(skipped.getWidth(),GL_DEMO_WIDTH);
	EXPECT_GT(offReference(skipped),scene_shot::PIXEL_TOLERANCE);
	
	world.replace(world.find(post),post.size(),"");
	Image plain = shoot();
	ASSERT_EQ(plain.getWidth(),GL_DEMO_WIDTH);
	EXPECT_GT(offReference(plain),scene_shot::PIXEL_TOLERANCE);
}

/* The recorded walk: the actor runs, jumps and runs on through the door's
 * trigger and the door; the log has where it stands and the door's
 * message, and the picture, the door swung open and the message in the
 * middle of the screen, matches its own reference. The message's label
 * used to start at the middle.
 */
TEST_F(GLDemoTest,WalkOpensTheDoor) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot({},"DEMO_WALK","demo_walk");
	ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
	ASSERT_EQ(image.getHeight(),GL_DEMO_HEIGHT);
	std::string text = log();
	EXPECT_NE(text.find("Demo: the door opens"),std::string::npos) << text;
	size_t at = text.find("Demo: the actor stands at ");
	ASSERT_NE(at,std::string::npos) << text;
	float x = 0.0f, y = 0.0f, z = 0.0f;
	ASSERT_EQ(sscanf(text.c_str() + at,"Demo: the actor stands at %f %f %f",&x,&y,&z),3) << text;
	// it set out at 5.5 -5.3 0, facing along y, and went through the door at y = -2
	EXPECT_NEAR(x,5.5f,0.3f);
	EXPECT_GT(y,-1.5f);
	EXPECT_NEAR(z,0.0f,0.15f);
	// the message's text, in the GUI's default colour, around the centre
	int left = GL_DEMO_WIDTH, right = -1, high = GL_DEMO_HEIGHT, low = -1;
	for(int py = GL_DEMO_HEIGHT / 2 - 60; py < GL_DEMO_HEIGHT / 2 + 60; py++) {
		for(int px = 0; px < GL_DEMO_WIDTH; px++) {
			Pixel p = pixel(image,px,py);
			if(abs(p.r - 221) > 8 || abs(p.g - 221) > 8 || abs(p.b - 255) > 8) continue;
			left = std::min(left,px);
			right = std::max(right,px);
			high = std::min(high,py);
			low = std::max(low,py);
		}
	}
	ASSERT_GT(right - left,100) << "no message";
	EXPECT_NEAR((left + right) / 2,GL_DEMO_WIDTH / 2,8) << left << ".." << right;
	EXPECT_NEAR((high + low) / 2,GL_DEMO_HEIGHT / 2,8) << high << ".." << low;
	if(!updating()) { EXPECT_GT(offReference(image),scene_shot::PIXEL_TOLERANCE) << "the walk's picture is not the still one"; }
	expectReference(image,"demo_walk");
}

/* The player's first view after Play looks the way the start screen's
 * camera looked, along the floor to the door with the sky above; it used
 * to look straight down at the floor.
 */
TEST_F(GLDemoTest,PlayOpensOnTheStartScreensView) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image image = shoot({},"DEMO_CHECK","demo_play");
	ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
	ASSERT_EQ(image.getHeight(),GL_DEMO_HEIGHT);
	// the sky in the top right corner, the floor at the bottom
	Pixel sky = pixel(image,GL_DEMO_WIDTH - 200,10);
	EXPECT_GT(sky.b,sky.r + 60) << sky.r << " " << sky.g << " " << sky.b;
	Pixel floor = pixel(image,GL_DEMO_WIDTH / 2,GL_DEMO_HEIGHT - 100);
	EXPECT_LT(abs(floor.r - floor.b),30) << floor.r << " " << floor.g << " " << floor.b;
	expectReference(image,"demo_play");
}

/* A smoke warmed up at the load is drawn from the first picture: the plume
 * stands pale over the pillar and high above it against the hills. Blended
 * smoke that wrote depth hid itself (the fading old particles in front of
 * the young ones) and the sky behind it.
 */
TEST_F(GLDemoTest,WarmedSmokeIsDrawn) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	const std::string cold = "<warming>0</warming>";
	const std::string warm = "<warming>1</warming>";
	size_t at = world.find(cold);
	if(at != std::string::npos) world.replace(at,cold.size(),warm);
	ASSERT_NE(world.find(warm),std::string::npos);
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
	for(const int *p : { SMOKE, PLUME }) {
		Pixel smoke = pixel(image,p[0],p[1]);
		EXPECT_GT(smoke.r + smoke.g + smoke.b,600) << p[0] << "," << p[1] << ": " << smoke.r << " " << smoke.g << " " << smoke.b;
	}
}

/* The glow is a halo of the lamp alone: without it the picture is the same
 * but for the lamp's surroundings. The whole frame used to glow, so that
 * every part of the picture changed its tone with the glow.
 */
TEST_F(GLDemoTest,GlowIsOnlyAroundTheLamp) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image glow = shoot();
	ASSERT_EQ(glow.getWidth(),GL_DEMO_WIDTH);
	Image plain = shoot({ "-console_command", "render_glow 0 && render_restart" });
	ASSERT_EQ(plain.getWidth(),GL_DEMO_WIDTH);
	// the lamp: the brightest block of the glowing picture
	int lamp_x = 0, lamp_y = 0, best = -1;
	for(int y = 0; y < GL_DEMO_HEIGHT; y += 8) {
		for(int x = 0; x < GL_DEMO_WIDTH; x += 8) {
			Pixel p = pixel(glow,x,y);
			int sum = p.r + p.g + p.b;
			if(sum > best) { best = sum; lamp_x = x; lamp_y = y; }
		}
	}
	ASSERT_GT(best,700);
	// away from it nothing changed; beside it the halo brightens
	int far = 0, changed = 0;
	for(int y = 0; y < GL_DEMO_HEIGHT; y++) {
		for(int x = 0; x < GL_DEMO_WIDTH; x++) {
			int dx = x - lamp_x, dy = y - lamp_y;
			if(dx * dx + dy * dy < 120 * 120) continue;
			far++;
			Pixel a = pixel(glow,x,y), b = pixel(plain,x,y);
			changed += (abs(a.r - b.r) > 1 || abs(a.g - b.g) > 1 || abs(a.b - b.b) > 1);
		}
	}
	EXPECT_GT(far,GL_DEMO_WIDTH * GL_DEMO_HEIGHT * 9 / 10);
	EXPECT_EQ(changed,0) << "of " << far << " pixels away from the lamp at " << lamp_x << "," << lamp_y;
	int halo = 0;
	for(int dy = -80; dy <= 80; dy += 4) {
		for(int dx = -80; dx <= 80; dx += 4) {
			int x = std::min(std::max(lamp_x + dx,0),GL_DEMO_WIDTH - 1), y = std::min(std::max(lamp_y + dy,0),GL_DEMO_HEIGHT - 1);
			Pixel a = pixel(glow,x,y), b = pixel(plain,x,y);
			halo += (a.r + a.g + a.b > b.r + b.g + b.b + 6);
		}
	}
	EXPECT_GT(halo,20);
}

/* HDR keeps the demo's brightness: with it on, once the eye has adapted,
 * the picture's mean grey is within 30 % of the picture's without it (the
 * eye adapts to the frame before the camera's filter greys it). HDR used to
 * turn the demo near black.
 */
TEST_F(GLDemoTest,HDRKeepsThePicturesBrightness) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	auto mean = [](const Image &image) {
		double sum = 0.0;
		for(int y = 0; y < GL_DEMO_HEIGHT; y++) {
			for(int x = 0; x < GL_DEMO_WIDTH; x++) {
				Pixel p = pixel(image,x,y);
				sum += p.r + p.g + p.b;
			}
		}
		return sum / (GL_DEMO_WIDTH * GL_DEMO_HEIGHT * 3);
	};
	Image plain = shoot();
	ASSERT_EQ(plain.getWidth(),GL_DEMO_WIDTH);
	double expected = mean(plain);
	for(const char *mode : { "1", "2" }) {
		SCOPED_TRACE(mode);
		Image hdr = shoot({ "-console_command", std::string("render_hdr ") + mode + " && render_restart" });
		ASSERT_EQ(hdr.getWidth(),GL_DEMO_WIDTH);
		double value = mean(hdr);
		EXPECT_GT(value,expected * 0.7) << expected;
		EXPECT_LT(value,expected * 1.3) << expected;
	}
}

/* A driver that lists no instancing extension but has instancing in its
 * core (GL 4.5 with extensions up to 2007): the meshes draw their copies
 * by the rule the shaders read the instance number by, and the picture is
 * the reference. Two of the stacked crates and the smoke pillar used to
 * vanish, every copy being drawn as the first.
 */
TEST_F(GLDemoTest,InstancesOnADriverListingNoInstancingExtension) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	if(updating()) GTEST_SKIP() << "the reference is being made";
	environment.push_back({ "MESA_EXTENSION_MAX_YEAR", "2007" });
	Image image = shoot();
	ASSERT_EQ(image.getWidth(),GL_DEMO_WIDTH);
	expectReference(image,"demo");
}

/* Multisampling on drivers short of it, at a quarter of the demo's window
 * since each picture is compared with another run's: without multisampled
 * textures the window draws what plain render targets draw with the same
 * samples (the screen's depth and stencil used to be a multisampled
 * texture, and 81 % of the picture was lost); eight samples past a limit of
 * four draw what four draw, and the log says so (the picture used to be
 * black).
 */
TEST_F(GLDemoTest,MultisamplingWithoutMultisampledTextures) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image plain = shootQuarter({ "-video_multisample", "1", "-console_command", "gl_render_use_arb_texture_multisample 0 && render_restart" });
	ASSERT_EQ(plain.getWidth(),GL_DEMO_WIDTH / 2);
	environment.push_back({ "MESA_GL_VERSION_OVERRIDE", "3.1" });
	environment.push_back({ "MESA_GLSL_VERSION_OVERRIDE", "150" });
	environment.push_back({ "MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_multisample" });
	Image lesser = shootQuarter({ "-video_multisample", "1" });
	ASSERT_EQ(lesser.getWidth(),GL_DEMO_WIDTH / 2);
	EXPECT_NE(log().find("OpenGL version:  3.1"),std::string::npos);
	EXPECT_LE(scene_shot::difference(lesser,plain),scene_shot::PIXEL_TOLERANCE);
}

TEST_F(GLDemoTest,SamplesPastTheDriversLimitDrawAsTheLargestAllowed) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	Image four = shootQuarter({ "-video_multisample", "2" });
	ASSERT_EQ(four.getWidth(),GL_DEMO_WIDTH / 2);
	Image eight = shootQuarter({ "-video_multisample", "3" });
	ASSERT_EQ(eight.getWidth(),GL_DEMO_WIDTH / 2);
	// a driver that takes eight draws them
	std::string text = log();
	if(text.find("8 samples are more than the driver allows, using 4") == std::string::npos) {
		EXPECT_EQ(text.find("more than the driver allows"),std::string::npos) << text;
		return;
	}
	EXPECT_LE(scene_shot::difference(eight,four),scene_shot::PIXEL_TOLERANCE);
}
