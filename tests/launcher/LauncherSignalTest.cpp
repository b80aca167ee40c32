// A termination signal sent to the launcher at a random moment of its
// frames: the frame loop quits and the engine shuts down as after `quit`,
// with the script's shutdown, the saved settings and the log's closing
// entry, within a few seconds. The handler used to shut the window down
// itself, in the middle of the interrupted frame: on OpenGL it could wait
// for ever on a lock of the GL library that the frame held, and the
// script's shutdown never ran.

#include <gtest/gtest.h>

#include <random>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// frames with some work in them, so that the signal lands inside one
const char *busy_script =
	"int frames;\n"
	"int init() { log.message(\"script init\\n\"); return 1; }\n"
	"int update() {\n"
	"	float sum = 0.0;\n"
	"	for(int i = 0; i < 20000; i++) sum += i * 0.5;\n"
	"	frames++;\n"
	"	if(frames == 2) log.message(\"script update 2\\n\");\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { log.message(\"script shutdown after %d frames\\n\",frames); return 1; }\n";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int SANITIZED = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const int SANITIZED = 1;
#else
const int SANITIZED = 0;
#endif
#else
const int SANITIZED = 0;
#endif

class LauncherSignalTest : public LauncherFixture {
	protected:
		bool wait_log(const std::string &text, int ms) {
			for(int t = 0; t < ms; t += 5) {
				if(log().find(text) != std::string::npos) return true;
				usleep(5000);
			}
			return false;
		}
		
		// runs started, each signalled a random time after `running` shows in
		// the log; every one must end in time with `shutdown` logged, as a
		// fatal end does (status 1) and with the reason in the log
		void signalRuns(const std::vector<std::string> &args, const char *running, const char *shutdown, int runs, int max_delay_ms) {
			// a sanitized build runs many times slower
			finish_ms = SANITIZED ? 60000 : 5000;
			std::mt19937 random(146);
			std::uniform_int_distribution<int> delay(0, max_delay_ms);
			for(int run = 0; run < runs; run++) {
				SCOPED_TRACE("run " + std::to_string(run));
				unlink((save + "log.html").c_str());
				unlink((save + "velmora.cfg").c_str());
				pid_t pid = start(args);
				ASSERT_GT(pid, 0);
				bool started = wait_log(running, 120000);
				int ms = delay(random);
				if(started) usleep(ms * 1000);
				kill(pid, SIGTERM);
				int status = finish(pid);
				ASSERT_TRUE(started) << log() << err();
				std::string text = log();
				EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << " after " << ms << " ms\n" << err();
				EXPECT_NE(text.find("Received termination signal"), std::string::npos) << text;
				EXPECT_NE(text.find(shutdown), std::string::npos) << "after " << ms << " ms\n" << text << err();
				// the log's closing entry comes last
				EXPECT_NE(text.find(" Shutdown</div>\n</body></html>"), std::string::npos) << text;
				EXPECT_TRUE(exists(save + "velmora.cfg"));
				if(HasFailure()) return;
			}
		}
};

}

/* The do-nothing window: the same frame loop and shut-down as OpenGL's.
 */
TEST_F(LauncherSignalTest, TerminationShutsDownAtAnyMomentOfTheFrames) {
	make_root("/tmp/velmora-launcher-signal-XXXXXX", busy_script);
	signalRuns({}, "script update 2", "script shutdown after", 45, 100);
}

/* The demo on OpenGL under a private X server, its frames on the software
 * renderer: the window and the GL context go through the shut-down.
 */
TEST_F(LauncherSignalTest, TerminationShutsTheDemoDownOnOpenGL) {
	std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
	make_root("/tmp/velmora-launcher-signal-XXXXXX", read_file(source + "core/velmora.cpp"));
	for(const char *folder : { "gui", "materials", "shaders", "textures" }) {
		ASSERT_EQ(symlink((source + "core/" + folder).c_str(), (data + "core/" + folder).c_str()), 0) << folder;
	}
	ASSERT_EQ(symlink((source + "demo").c_str(), (data + "demo").c_str()), 0);
	XServer server;
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	video_app = "opengl";
	display.clear();
	// the driver's nameless lasting allocations are the render tests' concern
	environment = { { "ASAN_OPTIONS", "detect_leaks=0" } };
	signalRuns({ "-video_mode", "-1", "-video_width", "640", "-video_height", "360" }, "Demo: update, frame 2", "Demo: shutdown after", 5, 600);
}

