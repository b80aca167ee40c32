// The engine's screen GUI through the launcher: made headless without a
// complaint, and on OpenGL under a private X server the profiler's rows in
// the screenshot's bottom-left corner, kept in the configuration, gone when
// switched off and back after a video restart.

#include <gtest/gtest.h>

#include <string.h>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

std::string launcherGuiSourceData() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/"; }

int launcherGuiCount(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

bool launcher_gui_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

class LauncherGuiTest : public LauncherFixture {
	protected:
		// the test's data gets the engine's GUI folder
		void make(const std::string &script) {
			make_root("/tmp/velmora-launcher-gui-XXXXXX", script);
			std::string gui = launcherGuiSourceData() + "core/gui";
			ASSERT_EQ(symlink(gui.c_str(), (data + "core/gui").c_str()), 0);
		}
		int run(const std::string &command, const std::vector<std::string> &extra = {}) {
			std::vector<std::string> args = extra;
			args.push_back("-console_command");
			args.push_back(command);
			return finish(start(args));
		}
		XServer server;
};

// the pixels of one colour in the bottom-left corner of a top-down screenshot
struct Corner {
	int width = 0, height = 0;
	int yellow = 0, green = 0, red = 0;
	int elsewhere = 0;
};

Corner readCorner(const std::string &name) {
	Corner c;
	std::string shot = read_file(name);
	if(shot.size() < 18) return c;
	c.width = (unsigned char)shot[12] | ((unsigned char)shot[13] << 8);
	c.height = (unsigned char)shot[14] | ((unsigned char)shot[15] << 8);
	bool top_down = ((unsigned char)shot[17] & 0x20) != 0;
	if(shot.size() != 18 + (size_t)c.width * c.height * 3) return c;
	for(int y = 0; y < c.height; y++) {
		int row = top_down ? y : c.height - 1 - y;
		for(int x = 0; x < c.width; x++) {
			const unsigned char *p = (const unsigned char*)shot.data() + 18 + ((size_t)row * c.width + x) * 3;
			int b = p[0], g = p[1], r = p[2];
			bool corner = x < 200 && y >= c.height - 60;
			if(!corner) {
				// the engine's logo lies in the bottom-left 512x64
				bool logo = x < 512 && y >= c.height - 64;
				if((r | g | b) && !logo) c.elsewhere++;
				continue;
			}
			if(r > 200 && g > 200 && b < 60) c.yellow++;
			else if(r < 60 && g > 200 && b < 60) c.green++;
			else if(r > 200 && g < 60 && b < 60) c.red++;
		}
	}
	return c;
}

// the log carries no complaint of the fonts or the GUI
void expectNoGuiErrors(const std::string &log) {
	EXPECT_EQ(launcherGuiCount(log, "FontTTF"), 0) << log;
	EXPECT_EQ(launcherGuiCount(log, "Gui::"), 0) << log;
	EXPECT_EQ(launcherGuiCount(log, "core/gui/"), 0) << log;
}

}

/*
 */
TEST_F(LauncherGuiTest, HeadlessStartMakesTheGuiWithoutComplaint) {
	make(read_file(launcherGuiSourceData() + "core/velmora.cpp"));
	int status = run("quit");
	ASSERT_TRUE(launcher_gui_exited_with(status, 0)) << status << "\n" << err();
	expectNoGuiErrors(log());
	// a missing GUI folder is reported, and the engine still runs
	ASSERT_EQ(unlink((data + "core/gui").c_str()), 0);
	status = run("quit");
	ASSERT_TRUE(launcher_gui_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(launcherGuiCount(log(), "FontTTF::FontTTF(): can't open \"core/gui/font.ttf\" file"), 1) << log();
}

TEST_F(LauncherGuiTest, ProfilerRowsInTheScreenshot) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	make(idle_script);
	video_app = "opengl";
	display.clear();
	// the driver keeps a few allocations of its own for the process's life;
	// once the engine closes the library they have no module name left that
	// a suppression could match, so a sanitizer build checks the engine's
	// own leaks in the headless runs and the render tests instead
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	
	// an earlier run keeps show_profiler 1 in the configuration
	ASSERT_TRUE(launcher_gui_exited_with(run("show_profiler 1 && quit"), 0)) << err();
	EXPECT_NE(read_file(save + "velmora.cfg").find("<item name=\"show_profiler\" type=\"int\">1</item>"), std::string::npos);
	ASSERT_TRUE(launcher_gui_exited_with(run("video_grab && quit"), 0)) << err();
	Corner on = readCorner(save + "screenshots/00000.tga");
	EXPECT_EQ(on.width, 1280);
	EXPECT_GT(on.yellow, 20);
	EXPECT_GT(on.green, 20);
	EXPECT_GT(on.red, 20);
	EXPECT_EQ(on.elsewhere, 0);
	expectNoGuiErrors(log());
	
	ASSERT_TRUE(launcher_gui_exited_with(run("show_profiler 0 && video_grab && quit"), 0)) << err();
	Corner off = readCorner(save + "screenshots/00001.tga");
	EXPECT_EQ(off.width, 1280);
	EXPECT_EQ(off.yellow + off.green + off.red + off.elsewhere, 0);
	
	// on again, through a video restart that replaces the context
	ASSERT_TRUE(launcher_gui_exited_with(run("show_profiler 1 && quit"), 0)) << err();
	ASSERT_TRUE(launcher_gui_exited_with(run("video_restart && video_grab && quit", { "-video_mode", "-1", "-video_width", "1001", "-video_height", "601" }), 0)) << err();
	Corner restarted = readCorner(save + "screenshots/00002.tga");
	EXPECT_EQ(restarted.width, 1001);
	EXPECT_EQ(restarted.height, 601);
	EXPECT_GT(restarted.yellow, 20);
	EXPECT_GT(restarted.green, 20);
	EXPECT_GT(restarted.red, 20);
	EXPECT_EQ(launcherGuiCount(log(), "OpenGL error:"), 0) << log();
	expectNoGuiErrors(log());
}

/* Two video restarts a few frames apart, with text logged between them: the
 * console measures every new line as it is logged, and the gamma message of
 * the second restart brought glyphs that went into a font page of the
 * replaced context ("OpenGL error: invalid operation"). A restart now drops
 * the GPU side before anything can draw into the new context.
 */
TEST_F(LauncherGuiTest, VideoRestartsAtTwoFramesLeaveNoOpenGLError) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	make(
		"int frame;\n"
		"int init() { return 1; }\n"
		"int update() {\n"
		"	frame++;\n"
		"	if(frame == 3) engine.console.run(\"video_restart\");\n"
		"	if(frame == 5) log.message(\"Between the restarts\\n\");\n"
		"	if(frame == 7) engine.console.run(\"video_restart\");\n"
		"	if(frame == 9) engine.console.run(\"video_grab && quit\");\n"
		"	return 1;\n"
		"}\n"
		"int shutdown() { return 1; }\n");
	video_app = "opengl";
	display.clear();
	// the driver keeps allocations of its own across a restart that have no
	// module name left once the library is closed: nothing a suppression
	// matches (the engine's own leaks are checked in the headless runs)
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	int status = finish(start({ "-video_mode", "-1", "-video_width", "320", "-video_height", "180" }));
	ASSERT_TRUE(launcher_gui_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	// the start-up's gamma and one per restart
	EXPECT_EQ(launcherGuiCount(text, "Set 1.00 gamma value"), 3) << text;
	EXPECT_EQ(launcherGuiCount(text, "OpenGL error"), 0) << text;
	EXPECT_EQ(readCorner(save + "screenshots/00000.tga").width, 320);
	expectNoGuiErrors(text);
}
