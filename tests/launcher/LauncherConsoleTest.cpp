// The drop-down console on OpenGL under a private X server, typed into with
// xdotool as a user would: the back-quote key held long enough for the
// frame's key state to see it, a command and quit typed and run, and the
// screenshot taken open showing the console's text where the closed one has
// none.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

std::string launcherConsoleSourceData() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/"; }

bool launcher_console_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// pixels near the console's text colour in the top third of a screenshot;
// -1 for a file that is not a 24-bit picture
int text_pixels(const std::string &name) {
	std::string shot = read_file(name);
	if(shot.size() < 18) return -1;
	int width = (unsigned char)shot[12] | ((unsigned char)shot[13] << 8);
	int height = (unsigned char)shot[14] | ((unsigned char)shot[15] << 8);
	bool top_down = ((unsigned char)shot[17] & 0x20) != 0;
	if(shot.size() != 18 + (size_t)width * height * 3) return -1;
	int ret = 0;
	for(int y = 0; y < height / 3; y++) {
		int row = top_down ? y : height - 1 - y;
		for(int x = 0; x < width; x++) {
			const unsigned char *p = (const unsigned char*)shot.data() + 18 + ((size_t)row * width + x) * 3;
			int b = p[0], g = p[1], r = p[2];
			if(abs(r - 186) <= 12 && abs(g - 221) <= 12 && abs(b - 237) <= 12) ret++;
		}
	}
	return ret;
}

class LauncherConsoleTest : public LauncherFixture {
	protected:
		void SetUp() override {
			for(const char *tool : { "Xvfb", "xdotool" }) {
				if(!x_tool_exists(tool)) GTEST_SKIP() << tool << " is not installed";
			}
			if(!server.start()) GTEST_SKIP() << "no X server can start here";
			make_root("/tmp/velmora-launcher-console-XXXXXX", idle_script);
			std::string gui = launcherConsoleSourceData() + "core/gui";
			ASSERT_EQ(symlink(gui.c_str(), (data + "core/gui").c_str()), 0);
			video_app = "opengl";
			display.clear();
			// the driver's lasting allocations lose their names when the
			// library closes: the render tests check those paths
			environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
		}
		XServer server;
};

}

/*
 */
TEST_F(LauncherConsoleTest, TypedCommandsRunInTheOpenConsole) {
	pid_t pid = start({ "-console_command", "video_grab closed.tga" });
	ASSERT_GT(pid, 0);
	
	// an unfocused window sleeps between events: without a window manager
	// the test gives it the focus, then the closed picture comes first
	EXPECT_EQ(x_run({ "xdotool", "search", "--sync", "--name", "Velmora", "windowfocus", "--sync", "%1" }), 0);
	std::string closed = save + "screenshots/closed.tga";
	for(int i = 0; i < 600 && text_pixels(closed) < 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
	ASSERT_GE(text_pixels(closed), 0) << err() << log();
	
	// the pointer over the window gives it the keys; the toggle reads the
	// key state each frame, so the key is held across frames
	EXPECT_EQ(x_run({ "xdotool", "search", "--sync", "--name", "Velmora", "mousemove", "--window", "%1", "200", "200",
		"sleep", "0.3", "keydown", "grave", "sleep", "0.3", "keyup", "grave", "sleep", "0.5",
		"type", "--delay", "60", "video_grab open.tga" }), 0);
	EXPECT_EQ(x_run({ "xdotool", "key", "Return", "sleep", "1.0", "type", "--delay", "60", "quit" }), 0);
	EXPECT_EQ(x_run({ "xdotool", "key", "Return" }), 0);
	
	int status = finish(pid);
	ASSERT_TRUE(launcher_console_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_NE(log().find("Velmora~# quit"), std::string::npos) << log();
	
	int before = text_pixels(closed);
	int after = text_pixels(save + "screenshots/open.tga");
	EXPECT_GE(before, 0);
	EXPECT_GT(after, 200) << before;
	EXPECT_GT(after, before * 10 + 100) << before;
}
