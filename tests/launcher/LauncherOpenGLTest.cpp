// The engine on its default back end: OpenGL on Mesa under a private X
// server, the screenshot writer and the video restart; a broken library
// ends the start-up.

#include <gtest/gtest.h>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

int launcherOpenGLCount(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

class LauncherOpenGLTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-launcher-gl-XXXXXX", idle_script);
			video_app = "opengl";
			// the private X server's display
			display.clear();
			// the driver keeps a few allocations of its own once it has drawn
			// a texture (the engine's logo); when the engine closes the library
			// they have no module name left that a suppression could match, so
			// the engine's own leaks are checked in the headless runs and the
			// render tests instead
			environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
		}
		
		// wait 0 returns the child's id at once
		int run(const std::vector<std::string> &extra, const std::string &library_path = std::string(), int *terminal = nullptr, int wait = 1) {
			if(!library_path.empty()) environment.push_back({"LD_LIBRARY_PATH", library_path});
			pid_t pid = start(extra, terminal);
			if(wait == 0) return pid;
			return finish(pid);
		}
		
		// the screenshot's size and whether every pixel is black but the
		// logo's in the bottom-left 512x64 corner
		void checkShot(const std::string &name, int width, int height) {
			std::string shot = read_file(save + "screenshots/" + name);
			ASSERT_EQ(shot.size(), 18 + (size_t)width * height * 3) << name;
			EXPECT_EQ((unsigned char)shot[2], 2);
			EXPECT_EQ((unsigned char)shot[12] | ((unsigned char)shot[13] << 8), width);
			EXPECT_EQ((unsigned char)shot[14] | ((unsigned char)shot[15] << 8), height);
			EXPECT_EQ((unsigned char)shot[16], 24);
			bool top_down = ((unsigned char)shot[17] & 0x20) != 0;
			int lit = 0, logo = 0;
			for(int y = 0; y < height; y++) {
				int row = top_down ? y : height - 1 - y;
				for(int x = 0; x < width; x++) {
					const unsigned char *p = (const unsigned char*)shot.data() + 18 + ((size_t)row * width + x) * 3;
					if((p[0] | p[1] | p[2]) == 0) continue;
					if(x < 512 && y >= height - 64) logo++;
					else lit++;
				}
			}
			EXPECT_EQ(lit, 0) << "not cleared";
			EXPECT_GT(logo, 0) << "no logo";
		}
		
		XServer server;
};

bool launcher_open_gl_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

/*
 */
TEST_F(LauncherOpenGLTest, StartsOnOpenGLAndWritesABlackScreenshot) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	int status = run({ "-console_command", "video_grab && quit" });
	ASSERT_TRUE(launcher_open_gl_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	for(const char *line : { "OpenGL vendor:", "OpenGL renderer:", "OpenGL version:" }) EXPECT_EQ(launcherOpenGLCount(text, line), 1) << line;
	EXPECT_EQ(launcherOpenGLCount(text, "Found required"), 17) << text;
	EXPECT_EQ(launcherOpenGLCount(text, "OpenGL error:"), 0) << text;
	checkShot("00000.tga", 1280, 720);
}

TEST_F(LauncherOpenGLTest, VideoRestartReplacesTheContext) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	int status = run({ "-video_mode", "-1", "-video_width", "1001", "-video_height", "601", "-console_command", "video_restart && video_grab && quit" });
	ASSERT_TRUE(launcher_open_gl_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(launcherOpenGLCount(log(), "OpenGL error:"), 0);
	checkShot("00000.tga", 1001, 601);
}

/* Frames drawn, then a mode change that replaces the context: every GPU
 * object is made again in the new one and the next frames draw cleanly.
 * The window is never focused here, so the script keeps it updating.
 */
TEST_F(LauncherOpenGLTest, LostContextRebuildsBetweenFrames) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	write_file(root + "/data/core/velmora.cpp", "int frames;\nint init() { engine.app.setUpdate(1); return 1; }\nint update() { frames++; if(frames == 5) log.message(\"frame 5\\n\"); return 1; }\nint shutdown() { return 1; }\n");
	int terminal = -1;
	pid_t pid = run({ "-video_mode", "-1", "-video_width", "1001", "-video_height", "601" }, std::string(), &terminal, 0);
	bool framed = false;
	for(int i = 0; i < 400 && !framed; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(25));
		framed = log().find("frame 5") != std::string::npos;
	}
	ASSERT_TRUE(framed) << err();
	std::string typed = "video_restart\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	typed = "video_grab\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	typed = "quit\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	int status = finish(pid);
	close(terminal);
	ASSERT_TRUE(launcher_open_gl_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(launcherOpenGLCount(log(), "OpenGL error:"), 0) << log();
	checkShot("00000.tga", 1001, 601);
}

/* A game's own minimal system script that only counts its frames, with no
 * call to keep the window updating: on a bare X server no window manager
 * gives the window the focus, and the loop used to sleep in the first frame
 * waiting for an event. Both back ends run the same frames, the picture
 * asked for on the command line alone is saved, and the script's quit ends
 * the run.
 */
TEST_F(LauncherOpenGLTest, MinimalScriptRunsAlikeOnBothBackEnds) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	write_file(data + "core/velmora.cpp",
		"int frame = 0;\n"
		"int init() { return 1; }\n"
		"int update() { frame++; if(frame == 5) log.message(\"FRAME5\\n\"); if(frame == 10) engine.console.run(\"quit\"); return 1; }\n"
		"int shutdown() { log.message(\"frames %d\\n\",frame); return 1; }\n");
	struct Case { const char *video_app; std::vector<std::string> args; bool grabs; };
	const Case cases[] = {
		{ "null", {}, false },
		{ "opengl", {}, true },
		{ "opengl", { "-video_mode", "-1", "-video_width", "1280", "-video_height", "720" }, true },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.video_app) + (c.args.empty() ? "" : " windowed"));
		ASSERT_EQ(system(("rm -rf '" + save + "'").c_str()), 0);
		video_app = c.video_app;
		std::vector<std::string> args = c.args;
		args.insert(args.end(), { "-console_command", "video_grab minimal.tga" });
		int status = run(args);
		ASSERT_TRUE(launcher_open_gl_exited_with(status, 0)) << status << "\n" << err() << log();
		std::string text = log();
		EXPECT_EQ(launcherOpenGLCount(text, "FRAME5"), 1) << text;
		// the quit asked for in frame 10 runs with the next frame's console
		// commands, whose script update still comes
		EXPECT_EQ(launcherOpenGLCount(text, "frames 11<"), 1) << text;
		if(c.grabs) checkShot("minimal.tga", 1280, 720);
	}
}

/* A driver the shaders cannot run on, below the shading language 1.50 or
 * with a core context, is refused at the start with a message naming what
 * is missing and a failed exit, as a missing required extension is. Such
 * drivers used to start and draw a white or black picture, and exit 0.
 */
TEST_F(LauncherOpenGLTest, DriverTheShadersCannotRunOnEndsTheStart) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	struct Case {
		const char *version;
		const char *shading;
		const char *message;
	};
	const Case cases[] = {
		{ "3.1", "140", "required shading language 1.50 is not supported, the driver has 1.40" },
		{ "3.0", "130", "required shading language 1.50 is not supported, the driver has 1.30" },
		{ "3.3FC", nullptr, "required compatibility profile is not supported, the driver gave a core profile context" },
		{ "4.5FC", nullptr, "required compatibility profile is not supported, the driver gave a core profile context" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.version);
		environment.push_back({ "MESA_GL_VERSION_OVERRIDE", c.version });
		if(c.shading) environment.push_back({ "MESA_GLSL_VERSION_OVERRIDE", c.shading });
		int status = run({ "-console_command", "video_grab && quit" });
		environment.resize(environment.size() - ((c.shading) ? 2 : 1));
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
		std::string text = log();
		EXPECT_EQ(launcherOpenGLCount(text, c.message), 1) << text;
		EXPECT_EQ(launcherOpenGLCount(text, "can't compile"), 0);
		EXPECT_EQ(launcherOpenGLCount(text, "OpenGL error"), 0);
		EXPECT_FALSE(exists(save + "screenshots/00000.tga"));
	}
}

TEST_F(LauncherOpenGLTest, BrokenLibraryEndsTheStart) {
	std::string lib = root + "/lib";
	mkdir(lib.c_str(), 0755);
	write_file(lib + "/libGL.so.1", "not a library");
	int status = run({ "-console_command", "quit" }, lib);
	EXPECT_TRUE(launcher_open_gl_exited_with(status, 1)) << status;
	EXPECT_NE(err().find("Can't initialize OpenGL wrapper"), std::string::npos) << err();
}
