// The engine's logo: a sprite of the compiled-in picture on the screen GUI,
// kept in the bottom-left corner of the window frame after frame, out of
// sight to the left while the splash has the screen, and gone after
// shut-down.
//
// The engine is started for real in a child process (it changes the working
// directory, installs signal handlers and claims the registry).

#include <gtest/gtest.h>

#include "api/ApiTestUtil.h"
#include "base/Memory.h"
#include "base/Resource.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/Splash.h"
#include "gui/widgets/WidgetSprite.h"
#include "image/Image.h"

extern const char *engine_logo_png[];

namespace {

using testing::ExitedWithCode;

struct LogoDirs : public api_test::EngineDirs {
	LogoDirs() : api_test::EngineDirs("logo_system.cpp",
		"int init() { return 1; }\n"
		"int shutdown() { return 1; }\n"
		"int update() { return 1; }\n") { }
};

void frame(Engine *e) {
	e->do_update();
	e->do_render();
	e->do_swap();
}

} // namespace

/* The picture is a clear 512x64 RGBA image with the word in its lower
 * left: a logo that covered the whole strip would hide the scene.
 */
TEST(EngineLogoTest, PictureIsMostlyClear) {
	int size = 0;
	unsigned char *data = Resource::load(engine_logo_png,size);
	ASSERT_NE(data,nullptr);
	Image image;
	ASSERT_TRUE(image.load(data,size));
	Memory::deallocate(data);
	ASSERT_EQ(image.getFormat(),IMAGE_FORMAT_RGBA8);
	ASSERT_EQ(image.getWidth(),512);
	ASSERT_EQ(image.getHeight(),64);
	const unsigned char *pixels = image.getPixels();
	int drawn = 0;
	int right = 0;
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 512; x++) {
			if(pixels[(y * 512 + x) * 4 + 3] == 0) continue;
			drawn++;
			if(x > right) right = x;
		}
	}
	EXPECT_GT(drawn,0);
	EXPECT_LT(drawn,512 * 64 / 4);
	EXPECT_LT(right,320);
}

/* The child's part: a failed check ends it with code 2 and the reason.
 */
static void logo_child(const LogoDirs &dirs) {
	api_test::child_setup(dirs);
	api_test::Argv args(dirs.arguments("logo_test"));
	Engine *e = new Engine(args.argc(),args.argv(),"velmora_logo_test",nullptr);
	WidgetSprite *logo = e->getLogo();
	CHILD_CHECK(logo != nullptr);
	CHILD_CHECK(engine.gui->isChild(logo));
	CHILD_CHECK(logo->isOverlapped());
	CHILD_CHECK(logo->getResource() == engine_logo_png);
	
	App *app = engine.app;
	struct Case { int width, height; int splash; int x; };
	const Case cases[] = {
		{ 640, 480, 0, 0 },
		{ 1024, 200, 0, 0 },
		{ 300, 64, 0, 0 },
		{ 800, 600, 1, -512 },
		{ 640, 360, 1, -512 },
		{ 640, 360, 0, 0 },
	};
	for(const Case &c : cases) {
		CHILD_CHECK(app->setVideoMode(c.width,c.height,0,0));
		engine.gui->setSize(c.width,c.height);
		engine.splash->setEnabled(c.splash);
		frame(e);
		CHILD_CHECK(logo->getWidth() == 512);
		CHILD_CHECK(logo->getHeight() == 64);
		if(logo->getPositionX() != c.x || logo->getPositionY() != c.height - 64) {
			fprintf(stderr,"%dx%d splash %d: logo at %d %d\n",c.width,c.height,c.splash,
				logo->getPositionX(),logo->getPositionY());
			_exit(2);
		}
	}
	engine.splash->setEnabled(0);
	
	e->shutdown();
	CHILD_CHECK(e->getLogo() == nullptr);
	CHILD_CHECK(engine.gui == nullptr);
	delete e;
	_exit(0);
}

/* A window of each size, a resize between frames, the splash coming and
 * going: the sprite's bottom edge always lies on the window's.
 */
TEST(EngineLogoTest, SpriteFollowsTheWindowAndHidesBehindTheSplash) {
	LogoDirs dirs;
	EXPECT_EXIT(logo_child(dirs),ExitedWithCode(0),"");
}
