// Sound through the launcher: the silent back end at start-up, its report
// command, and the world file's "sound" element through load and save.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Drives the launcher's sound code without a sound device and judges it by the text it leaves
// behind. Each test starts from a fresh root with a script for world w, makes its runs, and then
// reads the standard output, the error output, the log or the saved world. The world test cuts the
// sound element out of the saved file, so that its searches cannot match text elsewhere.
class LauncherSoundTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-sound-launcher-XXXXXX", idle_script);
			// OpenAL Soft reads this variable and with null plays to no device; it has to be set
			// before a run starts the launcher.
			environment.push_back({"ALSOFT_DRIVERS", "null"});
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
		
		// the "sound" element of the saved world, as text
		std::string saved_sound() const {
			std::string text = read_file(data + "w.world");
			size_t begin = text.find("<sound");
			if(begin == std::string::npos) return "(none)";
			size_t end = text.find("</sound>", begin);
			size_t empty = text.find("/>", begin);
			// The element is self-closing only if its first '>' belongs to the "/>": in "<sound/>"
			// the "/>" is at 6 and the '>' at 7. An empty child inside a longer element fails this
			// test.
			if(empty != std::string::npos && (end == std::string::npos || empty < end) && text.find('>', begin) == empty + 1) {
				return text.substr(begin, empty + 2 - begin);
			}
			if(end == std::string::npos) return "(open)";
			// 8 is the length of "</sound>".
			return text.substr(begin, end + 8 - begin);
		}
};

bool launcher_sound_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

} // namespace

TEST_F(LauncherSoundTest, SilentBackEndAndItsReport) {
	int status = run("sound_manager_info && quit");
	ASSERT_TRUE(launcher_sound_exited_with(status, 0)) << err();
	std::string text = out();
	size_t heading = text.find("---- Sound ----\n");
	ASSERT_NE(heading, std::string::npos) << text;
	size_t null_line = text.find("NULL\n", heading);
	// The heading with its newline is 16 characters long, so NULL must open the very next line.
	ASSERT_EQ(null_line, heading + 16) << text;
	size_t statics = text.find("SampleStatic:   0/0   0Kb\n", null_line);
	ASSERT_NE(statics, std::string::npos) << text;
	EXPECT_NE(text.find("SampleStream:   0/0   0Kb\n", statics), std::string::npos) << text;
	EXPECT_EQ(text.find("libopenal"), std::string::npos) << text;
	EXPECT_EQ(log().find("libopenal"), std::string::npos);
	EXPECT_NE(log().find("SampleStatic:"), std::string::npos) << "the report goes to the log too";
}

TEST_F(LauncherSoundTest, UnknownSoundAppFallsBack) {
	int status = run("quit", "direct_sound");
	ASSERT_TRUE(launcher_sound_exited_with(status, 0)) << err();
	EXPECT_NE(err().find("Engine::init(): unknown sound app \"direct_sound\""), std::string::npos) << err();
	// No report command is given here, so the heading comes from the run itself and shows that
	// sound still came up.
	EXPECT_NE(out().find("---- Sound ----\n"), std::string::npos) << out();
}

TEST_F(LauncherSoundTest, WorldFilesKeepChangedSoundSettingsOnly) {
	write_file(data + "w.world",
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<world version=\"1.09\">\n"
		" <sound>\n"
		"  <scale>5</scale>\n"
		"  <velocity>400</velocity>\n"
		" </sound>\n"
		"</world>\n");
	int status = run("world_load w && world_save && quit");
	ASSERT_TRUE(launcher_sound_exited_with(status, 0)) << err();
	std::string sound = saved_sound();
	// The scale of 5 is brought down to 2, while the velocity of 400 passes unchanged.
	EXPECT_NE(sound.find("<scale>2</scale>"), std::string::npos) << sound;
	EXPECT_NE(sound.find("<velocity>400</velocity>"), std::string::npos) << sound;
	for(const char *left_out : { "enabled", "volume", "doppler", "adaptation" }) {
		EXPECT_EQ(sound.find(left_out), std::string::npos) << left_out << "\n" << sound;
	}
	
	write_file(data + "w.world", "<world version=\"1.09\"/>\n");
	status = run("world_load w && world_save && quit");
	ASSERT_TRUE(launcher_sound_exited_with(status, 0)) << err();
	sound = saved_sound();
	// An empty element must still be written, in either spelling; with none at all saved_sound()
	// gives "(none)" and this fails.
	EXPECT_TRUE(sound == "<sound/>" || sound == "<sound></sound>") << read_file(data + "w.world");
}
