// The demo through the launcher, without a window: its own system script and
// world load, the menu and its settings are used as a player would, the
// actor plays and walks, and the bindings land in the configuration of the
// first run only.

#include <gtest/gtest.h>

#include <stdio.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

class LauncherDemoTest : public LauncherFixture {
	protected:
		void SetUp() override {
			std::string source = sourceData();
			make_root("/tmp/velmora-launcher-demo-XXXXXX", read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(), (data + "core/" + folder).c_str()), 0) << folder;
			}
			ASSERT_EQ(symlink((source + "demo").c_str(), (data + "demo").c_str()), 0);
		}
		static std::string sourceData() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/"; }
		
		// one run with a define; the log
		std::string demo(const char *define) {
			int status = finish(start({ "-extern_define", define }));
			EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
			std::string text = log();
			for(const char *error : { "can't compile", "can't find", "can't load", "fatal", "bad index", "unknown" }) {
				EXPECT_EQ(text.find(error), std::string::npos) << error << "\n" << text;
			}
			return text;
		}
		static bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
		
		// where the log says the actor stands
		static bool actor(const std::string &text, float &x, float &y, float &z) {
			size_t at = text.find("Demo: the actor stands at ");
			return at != std::string::npos && sscanf(text.c_str() + at, "Demo: the actor stands at %f %f %f", &x, &y, &z) == 3;
		}
};

} // namespace

/* The menu, the settings and Play: each step shows in the log in order, the
 * shadows check box turns its console variable, and the actor the player
 * got stands on the floor where the world put it.
 */
TEST_F(LauncherDemoTest, MenuSettingsAndPlay) {
	std::string text = demo("DEMO_CHECK");
	size_t at = 0;
	for(const char *step : { "Demo: the controls are bound", "Demo: the world is ready", "Demo: menu", "Demo: settings",
		"Demo: shadows off 1", "Demo: menu", "Demo: playing", "Demo: the actor stands at", "Demo: shutdown after" }) {
		size_t next = text.find(step, at);
		ASSERT_NE(next, std::string::npos) << step << "\n" << text;
		at = next + 1;
	}
	float x = 0.0f, y = 0.0f, z = 0.0f;
	ASSERT_TRUE(actor(text, x, y, z)) << text;
	EXPECT_NEAR(x, 5.5f, 0.05f);
	EXPECT_NEAR(y, -5.3f, 0.05f);
	EXPECT_NEAR(z, 0.0f, 0.1f);
	EXPECT_EQ(text.find("Demo: the door opens"), std::string::npos) << text;
}

/* The recorded walk: the actor moves along its path into the door's
 * trigger, which plays the chime and shows its message once; meanwhile the
 * crates have fallen into a stack of three.
 */
TEST_F(LauncherDemoTest, RecordedWalkOpensTheDoor) {
	std::string text = demo("DEMO_WALK");
	float x = 0.0f, y = 0.0f, z = 0.0f;
	ASSERT_TRUE(actor(text, x, y, z)) << text;
	EXPECT_NEAR(x, 5.5f, 0.3f);
	EXPECT_GT(y, -5.2f);
	EXPECT_NEAR(z, 0.0f, 0.15f);
	size_t open = text.find("Demo: the door opens");
	ASSERT_NE(open, std::string::npos) << text;
	EXPECT_EQ(text.find("Demo: the door opens", open + 1), std::string::npos) << text;
	EXPECT_NE(text.find("Demo: message \"The door opens\""), std::string::npos) << text;
	size_t at = text.find("Demo: the top crate stands at ");
	ASSERT_NE(at, std::string::npos) << text;
	ASSERT_EQ(sscanf(text.c_str() + at, "Demo: the top crate stands at %f %f %f", &x, &y, &z), 3) << text;
	// on the two below it (0.7 high each), where it was dropped
	EXPECT_NEAR(x, -6.0f, 0.35f);
	EXPECT_NEAR(y, 5.0f, 0.35f);
	EXPECT_NEAR(z, 1.75f, 0.1f);
}

/* The bindings are written on the first run; a player's change in the
 * configuration is kept by the next.
 */
TEST_F(LauncherDemoTest, BindingsWrittenOnTheFirstRunOnly) {
	std::string first = demo("DEMO_CHECK");
	EXPECT_NE(first.find("Demo: the controls are bound"), std::string::npos) << first;
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_NE(config.find("demo_controls"), std::string::npos) << config;
	std::string second = demo("DEMO_CHECK");
	EXPECT_EQ(second.find("Demo: the controls are bound"), std::string::npos) << second;
}

/* The picture runs step the game at a fixed rate although the world's load
 * resets the game clock: the demo world asks for it from its init, a world
 * that does not gets it from its first frame on.
 */
TEST_F(LauncherDemoTest, PictureRunsKeepTheirFixedStepAfterTheLoad) {
	// a scene's world that leaves the clock alone
	ASSERT_EQ(mkdir((data + "scenes").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((data + "scenes/terrain").c_str(), 0755), 0);
	write_file(data + "scenes/terrain/terrain.cpp", "int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
	write_file(data + "scenes/terrain/terrain.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\"/>\n");
	struct Case { const char *define; float step; };
	const Case cases[] = {
		{ "DEMO_SCREENSHOT", 1.0f / 60.0f },
		{ "DEMO_SCREENSHOT,DEMO_SCENE_TERRAIN", 1.0f / 30.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.define);
		std::string text = demo(c.define);
		size_t at = text.find("Demo: game step ");
		ASSERT_NE(at, std::string::npos) << text;
		float step = 0.0f;
		ASSERT_EQ(sscanf(text.c_str() + at, "Demo: game step %f", &step), 1) << text;
		EXPECT_NEAR(step, c.step, 1e-5f);
	}
}

/* The picture runs of the scenes: each scene's switch loads its own world
 * and names the picture after it; a DEMO_SCENE_ name the script does not
 * know is logged and loads nothing, where it used to fall back to the demo
 * without a word.
 */
TEST_F(LauncherDemoTest, SceneSwitchesLoadTheirWorldOrLogAnUnknownName) {
	ASSERT_EQ(symlink((sourceData() + "scenes").c_str(), (data + "scenes").c_str()), 0);
	struct Case { const char *define; const char *loaded; const char *picture; };
	const Case cases[] = {
		{ "DEMO_SCREENSHOT,DEMO_SCENE_GRASS", "scenes/grass/grass.world", "grass.tga" },
		{ "DEMO_SCREENSHOT,DEMO_SCENE_PARTICLES", "scenes/particles/particles.world", "particles.tga" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.define);
		std::string text = demo(c.define);
		EXPECT_NE(text.find(std::string("Loading \"") + c.loaded), std::string::npos) << text;
		EXPECT_EQ(text.find("demo/demo.world"), std::string::npos) << text;
		EXPECT_TRUE(exists(save + "screenshots/" + c.picture)) << text;
	}
	
	int status = finish(start({ "-extern_define", "DEMO_SCREENSHOT, DEMO_SCENE_NOWHERE" }));
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	EXPECT_NE(text.find("Demo: unknown scene DEMO_SCENE_NOWHERE"), std::string::npos) << text;
	EXPECT_EQ(text.find(".world"), std::string::npos) << text;
	EXPECT_FALSE(exists(save + "screenshots/demo.tga")) << text;
}
