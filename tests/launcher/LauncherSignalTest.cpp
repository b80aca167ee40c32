// A termination signal sent to the launcher at a random moment of its
// frames: the frame loop quits and the engine shuts down as after `quit`,
// with the script's shutdown, the saved settings and the log's closing
// entry, within a few seconds. The handler used to shut the window down
// itself, in the middle of the interrupted frame: on OpenGL it could wait
// for ever on a lock of the GL library that the frame held, and the
// script's shutdown never ran. Slow frames and a slow shut-down are let
// finish; only a stuck frame, or a second signal, ends the process at once.

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "../engine/XServer.h"
#include "engine/EngineSignals.h"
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

// a world whose script takes the given seconds in each frame, in its
// shutdown, or for ever from its second frame on (a stuck frame)
const char *slow_world = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\"/>\n";

std::string slow_script(const char *frame_seconds, const char *shutdown_seconds, bool stuck) {
	return std::string(
		"int frames;\n"
		"void busy(float seconds) {\n"
		"	float end = clock() + seconds;\n"
		"	while(clock() < end) { }\n"
		"}\n"
		"int init() { return 1; }\n"
		"int update() {\n"
		"	frames++;\n"
		"	log.message(\"slow frame %d\\n\",frames);\n") +
		(stuck ? "	while(frames > 1) { }\n" : "") +
		"	busy(" + frame_seconds + ");\n"
		"	return 1;\n"
		"}\n"
		"int shutdown() {\n"
		"	log.message(\"slow shutdown begins\\n\");\n"
		"	busy(" + shutdown_seconds + ");\n"
		"	log.message(\"slow shutdown after %d frames\\n\",frames);\n"
		"	return 1;\n"
		"}\n";
}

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

/* Runs of a world script that is slow but works, each signalled once a text
 * of its shows in the log: frames of 3 s, and a shutdown of 6 s after
 * `quit`, end as after `quit`, with the script's shutdown and the saved
 * settings (the watchdog used to end both 4 s after the signal, as a fatal
 * error). A frame that never ends is still ended as a fatal error, once the
 * watchdog's time has gone by without a frame; a second signal ends a slow
 * run at once.
 */
TEST_F(LauncherSignalTest, SlowRunsFinishStuckOnesAndSecondSignalsEndAtOnce) {
	make_root("/tmp/velmora-launcher-signal-XXXXXX", idle_script);
	write_file(data + "slow.world", slow_world);
	const double stuck = EngineSignals::STUCK_SECONDS;
	// a sanitized build runs many times slower
	const double slower = SANITIZED ? 30.0 : 0.0;
	struct Case {
		const char *name;
		std::string script;
		const char *command;
		const char *signal_after;	// the log's text the signal waits for
		bool twice;					// again once the loop has taken the first
		bool clean;					// shut down as after `quit`
		double min_s, max_s;		// from the last signal to the end
	};
	const Case cases[] = {
		{ "3 s frames", slow_script("3.0", "0.0", false), "world_load slow", "slow frame 1", false, true, 2.5, 9.0 },
		{ "6 s shutdown", slow_script("0.0", "6.0", false), "world_load slow && quit", "slow shutdown begins", false, true, 5.0, 9.0 },
		{ "stuck frame", slow_script("0.0", "0.0", true), "world_load slow", "slow frame 2", false, false, stuck - 0.5, stuck + 3.0 },
		{ "second signal", slow_script("3.0", "0.0", false), "world_load slow", "slow frame 1", true, false, 0.0, 1.5 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(data + "slow.cpp", c.script);
		unlink((save + "log.html").c_str());
		unlink((save + "velmora.cfg").c_str());
		finish_ms = (int)((stuck + 30.0 + slower) * 1000.0);
		pid_t pid = start({ "-console_command", c.command });
		ASSERT_GT(pid, 0);
		bool started = wait_log(c.signal_after, 120000);
		kill(pid, SIGTERM);
		bool taken = !c.twice || wait_log("Received termination signal", 10000);
		if(c.twice) kill(pid, SIGTERM);
		auto signalled = std::chrono::steady_clock::now();
		int status = finish(pid);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
		ASSERT_TRUE(started && taken) << log() << err();
		std::string text = log();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << err();
		EXPECT_GE(seconds, c.min_s);
		EXPECT_LE(seconds, c.max_s + slower);
		if(c.clean) {
			EXPECT_NE(text.find("slow shutdown after"), std::string::npos) << "ended " << seconds << " s after the signal\n" << err();
			EXPECT_NE(text.find(" Shutdown</div>\n</body></html>"), std::string::npos) << text;
			EXPECT_TRUE(exists(save + "velmora.cfg"));
			EXPECT_EQ(err().find("fatal error"), std::string::npos) << err();
		} else {
			EXPECT_NE(err().find("Velmora fatal error\nReceived termination signal\n"), std::string::npos) << err();
			EXPECT_EQ(text.find("slow shutdown begins"), std::string::npos) << text;
		}
	}
}

/* The demo on OpenGL under a private X server, its frames on the software
 * renderer: the window and the GL context go through the shut-down. It is
 * laid out as the other demo tests lay it out (its properties were missing,
 * and its hills had no collision).
 */
TEST_F(LauncherSignalTest, TerminationShutsTheDemoDownOnOpenGL) {
	make_demo_root("/tmp/velmora-launcher-signal-XXXXXX");
	XServer server;
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	video_app = "opengl";
	display.clear();
	// the driver's nameless lasting allocations are the render tests' concern
	environment = { { "ASAN_OPTIONS", "detect_leaks=0" } };
	signalRuns({ "-video_mode", "-1", "-video_width", "640", "-video_height", "360" }, "Demo: update, frame 2", "Demo: shutdown after", 5, 600);
	// the demo signalled is the one played: its data loaded whole
	std::string text = log();
	EXPECT_EQ(text.find("PropertyManager::load(): can't open"), std::string::npos) << text;
}

