// Sound through the launcher: the silent back end at start-up, its report
// command, and the world file's "sound" element through load and save.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string read_file(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

void write_file(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

const char *system_script =
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherSoundTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char pattern[] = "/tmp/velmora-sound-launcher-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			root = pattern;
			home = root + "/home";
			data = root + "/data/";
			mkdir(home.c_str(), 0755);
			mkdir(data.c_str(), 0755);
			mkdir((data + "core").c_str(), 0755);
			write_file(data + "core/velmora.cpp", system_script);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
			save = home + "/.Velmora Brisoma/";
		}
		void TearDown() override {
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		int run(const std::string &command, const char *sound_app = "null") {
			std::vector<std::string> args = {
				std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher",
				"-video_app", "null", "-sound_app", sound_app, "-data_path", root + "/", "-console_command", command,
			};
			pid_t pid = fork();
			if(pid == 0) {
				if(chdir(root.c_str()) != 0) _exit(100);
				setenv("HOME", home.c_str(), 1);
				setenv("DISPLAY", ":velmora-none", 1);
				setenv("ALSOFT_DRIVERS", "null", 1);
				int out = open((root + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				int err = open((root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				dup2(out, 1);
				dup2(err, 2);
				std::vector<char*> argv;
				for(std::string &a : args) argv.push_back(&a[0]);
				argv.push_back(nullptr);
				execv(argv[0], argv.data());
				_exit(101);
			}
			int status = 0;
			for(int i = 0; i < 600; i++) {
				if(waitpid(pid, &status, WNOHANG) == pid) return status;
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			ADD_FAILURE() << "the launcher did not end";
			return status;
		}
		
		std::string log() const { return read_file(save + "log.html"); }
		std::string out() const { return read_file(root + "/stdout"); }
		std::string err() const { return read_file(root + "/stderr"); }
		
		// the "sound" element of the saved world, as text
		std::string saved_sound() const {
			std::string text = read_file(data + "w.world");
			size_t begin = text.find("<sound");
			if(begin == std::string::npos) return "(none)";
			size_t end = text.find("</sound>", begin);
			size_t empty = text.find("/>", begin);
			if(empty != std::string::npos && (end == std::string::npos || empty < end) && text.find('>', begin) == empty + 1) {
				return text.substr(begin, empty + 2 - begin);
			}
			if(end == std::string::npos) return "(open)";
			return text.substr(begin, end + 8 - begin);
		}
		
		std::string root;
		std::string home;
		std::string data;
		std::string save;
};

bool exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

} // namespace

TEST_F(LauncherSoundTest, SilentBackEndAndItsReport) {
	int status = run("sound_manager_info && quit");
	ASSERT_TRUE(exited_with(status, 0)) << err();
	std::string text = out();
	size_t heading = text.find("---- Sound ----\n");
	ASSERT_NE(heading, std::string::npos) << text;
	size_t null_line = text.find("NULL\n", heading);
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
	ASSERT_TRUE(exited_with(status, 0)) << err();
	EXPECT_NE(err().find("Engine::init(): unknown sound app \"direct_sound\""), std::string::npos) << err();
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
	ASSERT_TRUE(exited_with(status, 0)) << err();
	std::string sound = saved_sound();
	EXPECT_NE(sound.find("<scale>2</scale>"), std::string::npos) << sound;
	EXPECT_NE(sound.find("<velocity>400</velocity>"), std::string::npos) << sound;
	for(const char *left_out : { "enabled", "volume", "doppler", "adaptation" }) {
		EXPECT_EQ(sound.find(left_out), std::string::npos) << left_out << "\n" << sound;
	}
	
	write_file(data + "w.world", "<world version=\"1.09\"/>\n");
	status = run("world_load w && world_save && quit");
	ASSERT_TRUE(exited_with(status, 0)) << err();
	sound = saved_sound();
	EXPECT_TRUE(sound == "<sound/>" || sound == "<sound></sound>") << read_file(data + "w.world");
}
