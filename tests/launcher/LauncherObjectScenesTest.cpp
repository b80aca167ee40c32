// The object scenes of data/scenes through the launcher: volumes, water and
// gui load headless without a complaint, and on OpenGL under a private X
// server a click from xdotool on the button of the GUI plane, then on the
// button of the GUI on the curved mesh, runs the scene script's callback.

#include <gtest/gtest.h>

#include <unistd.h>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// the engine's materials, as the system script loads them, and updates
// while the window is not focused
constexpr const char *updating_script =
	"int init() {\n"
	"	engine.materials.load(\"core/materials/render.mat\");\n"
	"	engine.materials.load(\"core/materials/default.mat\");\n"
	"	engine.app.setUpdate(1);\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherObjectScenesTest : public LauncherFixture {
	protected:
		// the engine's data folders from the source tree, beside the test's
		// own system script
		void link_data() {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			for(const char *name : { "core/materials", "core/properties", "core/shaders", "core/textures", "core/gui" }) {
				ASSERT_EQ(symlink((source + name).c_str(),(data + name).c_str()),0) << name;
			}
			for(const char *name : { "scenes", "demo" }) {
				ASSERT_EQ(symlink((source + name).c_str(),(data + name).c_str()),0) << name;
			}
		}
		bool wait_log(const std::string &text,int ms = 30000) {
			for(int t = 0; t < ms; t += 50) {
				if(log().find(text) != std::string::npos) return true;
				usleep(50000);
			}
			return false;
		}
		XServer server;
};

} // namespace

/* Each scene loads on the do-nothing back end with no error logged.
 */
TEST_F(LauncherObjectScenesTest, TheScenesLoadHeadless) {
	make_root("/tmp/velmora-object-scenes-XXXXXX",idle_script);
	link_data();
	for(const char *scene : { "volumes", "water", "gui" }) {
		std::string name = std::string("scenes/") + scene + "/" + scene;
		int status = run("world_load " + name + " && world_quit && quit");
		ASSERT_TRUE(WIFEXITED(status)) << scene << err();
		EXPECT_EQ(WEXITSTATUS(status),0) << scene << err();
		// what the world's load logged
		std::string text = log();
		size_t at = text.find("world_load");
		ASSERT_NE(at,std::string::npos) << text;
		text = text.substr(at);
		EXPECT_NE(text.find(std::string(scene) + ".world"),std::string::npos) << text;
		EXPECT_EQ(text.find("class=\"w\""),std::string::npos) << text;
		EXPECT_EQ(text.find("rror"),std::string::npos) << text;
		EXPECT_EQ(text.find("can't"),std::string::npos) << text;
		if(std::string(scene) == "gui") { EXPECT_NE(text.find("GUI scene: ready"),std::string::npos) << text; }
	}
}

/* The pointer on the middle of each GUI's button and a click: the scene
 * script logs which button it was. The panel's centre is 1.5 units left of
 * the view's axis at 5 units, the screen's 1.3 units right.
 */
TEST_F(LauncherObjectScenesTest, ClicksOnTheButtonsOfBothGuis) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	make_root("/tmp/velmora-object-scenes-XXXXXX",updating_script);
	link_data();
	video_app = "opengl";
	display.clear();
	// the driver's nameless lasting allocations are the render tests' concern
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	int terminal = -1;
	pid_t pid = start({ "-video_mode", "0", "-console_command", "world_load scenes/gui/gui" },&terminal);
	ASSERT_TRUE(wait_log("GUI scene: ready")) << log();
	XTool search;
	ASSERT_TRUE(search.start({ "xdotool", "search", "--sync", "--name", "Velmora" }));
	for(int i = 0; i < 500 && !search.poll_exit(); i++) usleep(10000);
	std::string id = search.output.substr(0,search.output.find('\n'));
	ASSERT_FALSE(id.empty());
	
	// 640 x 480 with a vertical field of 60 degrees: 415.7 pixels a unit of
	// sideways offset over distance
	struct Click { int x, y; const char *line; };
	const Click clicks[] = {
		{ 320 - 125, 240, "GUI scene: the panel's button is clicked" },
		{ 320 + 108, 240, "GUI scene: the screen's button is clicked" },
	};
	for(const Click &c : clicks) {
		ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, std::to_string(c.x), std::to_string(c.y), "sleep", "0.4" }),0);
		ASSERT_EQ(x_run({ "xdotool", "mousedown", "1", "sleep", "0.4", "mouseup", "1", "sleep", "0.4" }),0);
		EXPECT_TRUE(wait_log(c.line,10000)) << c.line << "\n" << log();
	}
	
	ASSERT_EQ(write(terminal,"quit\n",5),5);
	int status = finish(pid);
	close(terminal);
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
}
