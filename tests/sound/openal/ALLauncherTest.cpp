// The launcher with "-sound_app openal": on the library's silent driver it
// reports the device and closes it; with a broken stand-in of the library
// first on the search path it runs silent.

#include <gtest/gtest.h>

#include <math.h>

#include <chrono>
#include <string>
#include <thread>

#include "../../launcher/LauncherRun.h"
#include "sound/WaveRecording.h"

using namespace launcher_run;

namespace {

class ALLauncherTest : public LauncherFixture { };

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t alLauncherCount(const std::string &text, const std::string &what) {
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
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	// Each line is searched for on its own, so their order is not checked, but the padding before
	// each number has to match exactly.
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

/* A device without the EAX reverb: the probe's refusal only leaves that
 * feature off; the standard reverb still gets its effects and slots.
 */
TEST_F(ALLauncherTest, DeviceWithoutEaxReverbStartsWithoutErrors) {
	make_root("/tmp/velmora-allauncher-XXXXXX", idle_script);
	// OpenAL Soft finds this file through ALSOFT_CONF and leaves out the one effect; the 16 slots
	// expected below are the same as with it.
	write_file(root + "/alsoft.conf", "excludefx = eaxreverb\n");
	environment = { { "ALSOFT_DRIVERS", "null" }, { "ALSOFT_CONF", root + "/alsoft.conf" } };
	int status = run("quit", "openal");
	std::string text = out() + err();
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	EXPECT_NE(text.find("Found EFX Reverb\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("Found EAX Reverb"), std::string::npos) << text;
	EXPECT_NE(text.find("Maximum effect slots:    16\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("OpenAL error"), std::string::npos) << text;
	EXPECT_EQ(log().find("OpenAL error"), std::string::npos) << log();
}

TEST_F(ALLauncherTest, BrokenLibrariesRunSilent) {
	struct Case {
		const char *name;
		const char *folder;		// null: an empty file in the test's own folder
		const char *expected;
		const char *warning;
		size_t warnings;
	};
	// Each library fails at its own point. The empty file does not load, so no missing function is
	// reported; only_open loads but lacks 92 functions; all_but_capture lacks one and gets as far
	// as opening a device, which fails.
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
			write_file(folder + "/libopenal.so.1", "");
		}
		environment = { { "LD_LIBRARY_PATH", folder }, { "ALSOFT_DRIVERS", "null" } };
		int status = run("quit", "openal");
		std::string text = out() + err();
		ASSERT_TRUE(WIFEXITED(status)) << text;
		EXPECT_EQ(WEXITSTATUS(status), 0) << text;
		EXPECT_NE(text.find(c.expected), std::string::npos) << text;
		EXPECT_NE(text.find("---- Sound ----\nNULL\n"), std::string::npos) << text;
		EXPECT_EQ(alLauncherCount(text, c.warning), c.warnings) << text;
		EXPECT_EQ(text.find("Maximum sources"), std::string::npos) << text;
		// Each case makes its own root, so the fixture is torn down by hand after each one. The
		// framework calls TearDown() again after the test body, by then with an empty root.
		TearDown();
		root.clear();
	}
}

/* Under the wave writer: a script's looping ambient, stopped after 1.5 s,
 * leaves sound and then exact silence in the written file.
 */
TEST_F(ALLauncherTest, waveScriptAmbientStopsIntoSilence) {
	make_root("/tmp/velmora-allauncher-XXXXXX",
		"AmbientSource a;\n"
		"float t;\n"
		"int stopped;\n"
		"int init() { engine.app.setUpdate(1); a = new AmbientSource(\"tone.wav\"); a.setLoop(1); a.play(); return 1; }\n"
		"int update() { t += engine.app.getFTime(); if(stopped == 0 && t > 1.5) { a.stop(); stopped = 1; log.message(\"ambient stopped\\n\"); } return 1; }\n"
		"int shutdown() { delete a; return 1; }\n");
	// a second of a 440 Hz tone, mono 16-bit at 8 kHz
	std::string tone = "RIFF";
	// Both helpers write the low byte first, as RIFF wants: put32(8000), 0x1F40, gives the bytes
	// 40 1F 00 00.
	auto put32 = [&](unsigned v) { for(int i = 0; i < 4; i++) tone.push_back((char)((v >> (8 * i)) & 0xff)); };
	auto put16 = [&](unsigned v) { for(int i = 0; i < 2; i++) tone.push_back((char)((v >> (8 * i)) & 0xff)); };
	// The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
	// data chunk's header and 16000 of samples.
	put32(36 + 16000);
	tone += "WAVEfmt ";
	// A 16-byte format body: PCM, 1 channel, 8000 frames a second, 8000 * 2 = 16000 bytes a
	// second, 2 bytes a frame, 16 bits a sample.
	put32(16); put16(1); put16(1); put32(8000); put32(16000); put16(2); put16(16);
	tone += "data";
	put32(16000);
	// The second holds exactly 440 periods, so the loop joins without a jump. Negative samples go
	// through short to keep their two's complement bits: -1 is written as FF FF.
	for(int i = 0; i < 8000; i++) put16((unsigned short)(short)(16000.0 * sin(2.0 * M_PI * 440.0 * i / 8000.0)));
	write_file(data + "tone.wav", tone);
	write_file(root + "/alsoft.conf", wave_recording::config(root + "/out.wav"));
	environment = { { "ALSOFT_DRIVERS", "wave" }, { "ALSOFT_CONF", root + "/alsoft.conf" } };
	int terminal = -1;
	pid_t pid = start({}, &terminal, "openal");
	bool stopped = false;
	// generous waits: a loaded machine starts the engine and its mixer late
	for(int i = 0; i < 800 && !stopped; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(25));
		stopped = (out() + log()).find("ambient stopped") != std::string::npos;
	}
	EXPECT_TRUE(stopped) << out() << err();
	// The engine runs on after the stop so that silence gets recorded; quitting at once could
	// leave too little for the last check.
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	std::string typed = "quit\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	int status = finish(pid);
	close(terminal);
	std::string text = out() + err();
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	EXPECT_EQ(text.find("OpenAL error"), std::string::npos) << text;
	
	wave_recording::Recording wave = wave_recording::read(root + "/out.wav");
	ASSERT_GT(wave.frequency, 0);
	auto span = wave.span();
	ASSERT_GE(span.first, 0) << "the ambient was heard";
	// The script counts 1.5 s from its first updates, not from the first sound heard, so the bound
	// of 1.2 s leaves room for a late start.
	EXPECT_GT(wave.seconds(span.second - span.first), 1.2f) << "heard until it stopped";
	EXPECT_GT(wave.seconds((long)wave.left.size() - span.second), 0.3f) << "then exact silence";
}
