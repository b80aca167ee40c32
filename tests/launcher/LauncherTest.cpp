// The launcher as a user runs it: a child process with its own home
// directory, a data directory of the test's making and the do-nothing window.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Runs the launcher in a child process and judges it from outside, by its exit status, log, stderr
// and the files in its save directory. Tests pass command-line options to start(), which launches
// the child, and finish() yields its wait status; run() joins the two. The system script below
// logs a line from init, one update and shutdown, so a test can tell how far a run came. Tests of
// the saved configuration launch more than once in the same directories, and there the order of
// runs matters.
const char *demo_script =
	"int frames;\n"
	"int init() { log.message(\"script init %d\\n\",engine.getNumArgs()); return 1; }\n"
	"int update() { if(frames == 2) log.message(\"script update %d\\n\",frames); frames++; return 1; }\n"
	"int shutdown() { log.message(\"script shutdown\\n\"); return 1; }\n";

class LauncherTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-launcher-XXXXXX", demo_script);
		}
		
		// Hides the base fixture's run(), which takes one console command, because these tests
		// need further options beside it. A test that must act while the child lives calls start()
		// and finish() itself.
		int run(const std::vector<std::string> &extra) {
			return finish(start(extra));
		}
};

// WEXITSTATUS means something only after a normal exit, so WIFEXITED goes first; a child killed by
// a signal gives false for any code.
bool launcher_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

/*
 */
TEST_F(LauncherTest, QuitFromTheCommandLineEndsCleanly) {
	int status = run({ "-console_command", "quit" });
	EXPECT_TRUE(launcher_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	EXPECT_NE(text.find("Velmora engine "), std::string::npos);
	EXPECT_NE(text.find("---- Interpreter ----"), std::string::npos);
	EXPECT_NE(text.find("Version: 2.31"), std::string::npos);
	// The script logs engine.getNumArgs(), so the 9 is tied to the exact command line: another
	// argument changes it.
	EXPECT_NE(text.find("script init 9"), std::string::npos);
	EXPECT_NE(text.find("script shutdown"), std::string::npos);
	// the script's init runs before the queued command
	EXPECT_LT(text.find("script init"), text.find("script shutdown"));
	struct stat st;
	EXPECT_EQ(stat((save + "velmora.cfg").c_str(), &st), 0);
	// the default script's compiled cache goes to the save directory
	EXPECT_EQ(stat((save + "velmora.cache").c_str(), &st), 0);
}

TEST_F(LauncherTest, SecondRunReadsTheSavedConfiguration) {
	ASSERT_TRUE(launcher_exited_with(run({ "-console_command", "quit", "-video_gamma", "2" }), 0)) << err();
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_NE(config.find("video_gamma"), std::string::npos);
	// This run gets no gamma option, so the 2.00 in its log can only come from the configuration
	// the first run saved.
	ASSERT_TRUE(launcher_exited_with(run({ "-console_command", "quit" }), 0)) << err();
	EXPECT_NE(log().find("Set 2.00 gamma value"), std::string::npos);
}

TEST_F(LauncherTest, UnavailableBackEndsFallBack) {
	int status = run({ "-console_command", "quit", "-video_app", "direct3d11", "-sound_app", "beeper" });
	// the fallback is OpenGL, which needs the display this test has not
	EXPECT_TRUE(launcher_exited_with(status, 0) || err().find("can't open display") != std::string::npos) << status << "\n" << err();
	std::string text = log();
	EXPECT_NE(text.find("Engine::init(): this binary is built without Direct3D11 support"), std::string::npos);
	EXPECT_NE(text.find("Engine::init(): unknown sound app \"beeper\""), std::string::npos) << text;
	// the settings keep the fallbacks
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_EQ(config.find("direct3d11"), std::string::npos);
	EXPECT_EQ(config.find("beeper"), std::string::npos);
}

TEST_F(LauncherTest, NewAdapterResetsVideoSettingsButNotTheCommandLine) {
	ASSERT_TRUE(launcher_exited_with(run({ "-console_command", "quit", "-video_gamma", "2" }), 0)) << err();
	std::string config = read_file(save + "velmora.cfg");
	size_t at = config.find("Unknown GPU");
	ASSERT_NE(at, std::string::npos) << config;
	// 11 is the length of "Unknown GPU". With another name stored, the next run takes its adapter
	// for a new one.
	config.replace(at, 11, "Older GPU");
	write_file(save + "velmora.cfg", config);
	ASSERT_TRUE(launcher_exited_with(run({ "-console_command", "quit", "-video_gamma", "1.5" }), 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("clear video settings for \"Unknown GPU\""), std::string::npos) << text;
	EXPECT_NE(text.find("Set 1.50 gamma value"), std::string::npos);
	// the same adapter again: the saved value stays
	ASSERT_TRUE(launcher_exited_with(run({ "-console_command", "quit" }), 0)) << err();
	// Relies on log() holding the last run alone: the run before did log this message.
	EXPECT_EQ(log().find("clear video settings"), std::string::npos);
	EXPECT_NE(log().find("Set 1.50 gamma value"), std::string::npos);
}

TEST_F(LauncherTest, EngineCommandsReloadAndListTheSystemScript) {
	std::string listing = root + "/listing.txt";
	std::string analysis = root + "/analysis.txt";
	int status = run({ "-console_command",
		"system_reload && system_disassemble " + listing + " && system_analyze " + analysis + " && memory_info && quit" });
	EXPECT_TRUE(launcher_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	// the reload runs shutdown, then init again
	size_t first = text.find("script init");
	size_t down = text.find("script shutdown");
	ASSERT_NE(first, std::string::npos);
	ASSERT_NE(down, std::string::npos);
	EXPECT_NE(text.find("script init", down), std::string::npos);
	// The inner search finds the second init, the outer one the shutdown after it, which belongs
	// to quit. If the second init is missing, the outer search starts at npos and fails too.
	EXPECT_NE(text.find("script shutdown", text.find("script init", down)), std::string::npos);
	EXPECT_NE(read_file(listing).find("init()"), std::string::npos);
	EXPECT_EQ(read_file(analysis), "this binary is built without analyzer\n");
	EXPECT_NE(text.find("Memory usage"), std::string::npos);
}

TEST_F(LauncherTest, MissingSystemScriptIsFatal) {
	int status = run({ "-console_command", "quit", "-system_script", "core/none.cpp" });
	EXPECT_TRUE(launcher_exited_with(status, 1)) << status;
	EXPECT_NE(err().find("Engine::init(): can't load \"core/none.cpp\" system script\n"), std::string::npos) << err();
	EXPECT_NE(log().find("can't load"), std::string::npos);
}

TEST_F(LauncherTest, InitReturningZeroIsFatal) {
	// The script compiles and its init runs; the returned 0 alone must end the launch.
	write_file(root + "/data/core/zero.cpp", "int init() { return 0; }\n");
	int status = run({ "-console_command", "quit", "-system_script", "core/zero.cpp" });
	EXPECT_TRUE(launcher_exited_with(status, 1)) << status;
	EXPECT_NE(err().find("Engine::init(): system init function return 0 in \"core/zero.cpp\" file\n"), std::string::npos) << err();
	// only the default script has a cache
	struct stat st;
	EXPECT_NE(stat((save + "velmora.cache").c_str(), &st), 0);
}

TEST_F(LauncherTest, FatalSignalIsLoggedWithItsName) {
	pid_t pid = start({});
	// frames run until the signal comes
	bool running = false;
	// Polls the log for up to 400 x 25 ms, 10 seconds. The awaited line comes from the third
	// update, as the script counts frames from 0.
	for(int i = 0; i < 400 && !running; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(25));
		running = log().find("script update 2") != std::string::npos;
	}
	ASSERT_TRUE(running) << err();
	kill(pid, SIGSEGV);
	int status = finish(pid);
	// Exit code 1 shows that the launcher caught the signal and ended by itself; death by the
	// signal would make WIFEXITED false.
	EXPECT_TRUE(launcher_exited_with(status, 1)) << status;
	EXPECT_NE(err().find("Received invalid memory reference signal\n"), std::string::npos) << err();
	EXPECT_NE(log().find("Received invalid memory reference signal"), std::string::npos);
}
