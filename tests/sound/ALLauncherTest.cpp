// The launcher with "-sound_app openal": on the library's silent driver it
// reports the device and closes it; with a broken stand-in of the library
// first on the search path it runs silent.

#include <gtest/gtest.h>

#include <string>

#include "../launcher/LauncherRun.h"

using namespace launcher_run;

namespace {

class ALLauncherTest : public LauncherFixture { };

// The search resumes one character past each hit, so overlapping ones count too: "aa" is in "aaa"
// twice.
size_t count(const std::string &text, const std::string &what) {
	size_t n = 0;
	for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
	return n;
}

} // namespace

TEST_F(ALLauncherTest, NullDriverReportsAndClosesTheDevice) {
	make_root("/tmp/velmora-allauncher-XXXXXX", idle_script);
	environment.push_back({ "ALSOFT_DRIVERS", "null" });
	int status = run("quit", "openal");
	std::string text = out() + err();
	// WEXITSTATUS means something only after a normal exit, so a launcher killed by a signal has
	// to stop the test here, with its output shown.
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	const char *lines[] = {
		"Loading \"libopenal.so.1\"...\n",
		"Found AL_EXT_OFFSET\n",
		"Found EAX Reverb\n",
		"Maximum sources:         256\n",
		"Maximum effect slots:    16\n",
		"Maximum auxiliary sends: 2\n",
		"Close \"libopenal.so.1\"\n",
	};
	for(const char *line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
	EXPECT_EQ(text.find("not closed"), std::string::npos) << text;
	EXPECT_EQ(text.find("OpenAL error"), std::string::npos) << text;
}

TEST_F(ALLauncherTest, BrokenLibrariesRunSilent) {
	struct Case {
		const char *name;
		const char *folder;		// null: an empty file in the test's own folder
		const char *expected;
		const char *warning;
		// An exact count, not a minimum: 0 demands that the warning is absent, and 92 has to
		// follow when the number of functions reported missing changes.
		size_t warnings;
	};
	const Case cases[] = {
		{ "empty file", nullptr, "ALWrapper::init(): can't load \"libopenal.so.1\" library", "can't find", 0 },
		{ "only alcOpenDevice", "only_open", "Can't initialize OpenAL wrapper", "can't find", 92 },
		{ "all but alcCaptureSamples", "all_but_capture", "ALExt::init(): can't open device", "can't find \"alcCaptureSamples\" function in \"libopenal.so.1\" library", 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_root("/tmp/velmora-allauncher-XXXXXX", idle_script);
		std::string folder;
		if(c.folder) {
			folder = std::string(VELMORA_TEST_BINARY_DIR) + "/openal-stubs/" + c.folder;
		} else {
			folder = root + "/lib";
			mkdir(folder.c_str(), 0755);
			// The loader finds a file of the right name here, but an empty one is no library, so
			// loading fails before any function is looked up.
			write_file(folder + "/libopenal.so.1", "");
		}
		// The assignment replaces the whole list, so the folder of the round before can't stay on
		// the search path.
		environment = { { "LD_LIBRARY_PATH", folder }, { "ALSOFT_DRIVERS", "null" } };
		int status = run("quit", "openal");
		std::string text = out() + err();
		ASSERT_TRUE(WIFEXITED(status)) << text;
		EXPECT_EQ(WEXITSTATUS(status), 0) << text;
		EXPECT_NE(text.find(c.expected), std::string::npos) << text;
		EXPECT_NE(text.find("---- Sound ----\nNULL\n"), std::string::npos) << text;
		EXPECT_EQ(count(text, c.warning), c.warnings) << text;
		EXPECT_EQ(text.find("Maximum sources"), std::string::npos) << text;
		// Each round makes its own root, so each is torn down here. gtest calls TearDown() once
		// more after the body, and clearing root keeps that call from getting the old folder
		// again. A failed ASSERT leaves before this, with root still set for that last call.
		TearDown();
		root.clear();
	}
}
