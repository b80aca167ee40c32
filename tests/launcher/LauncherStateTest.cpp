// Saved states through the launcher: "state_save" writes the frame around the
// world's state with a backup and a picture, "state_restore" checks it and
// refuses damaged files while the engine runs on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

bool exists(const std::string &name) {
	struct stat st;
	return stat(name.c_str(), &st) == 0;
}

unsigned int crc_of(const std::string &data) {
	return (unsigned int)crc32(0L, (const Bytef*)data.data(), (uInt)data.size());
}

std::string le32(unsigned int value) {
	std::string ret(4, '\0');
	for(int i = 0; i < 4; i++) ret[i] = (char)((value >> (8 * i)) & 0xff);
	return ret;
}

// a body with its checksum behind it
std::string framed(const std::string &body) {
	return body + le32(crc_of(body));
}

class LauncherStateTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char pattern[] = "/tmp/velmora-state-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			root = pattern;
			home = root + "/home";
			data = root + "/data/";
			mkdir(home.c_str(), 0755);
			mkdir(data.c_str(), 0755);
			mkdir((data + "core").c_str(), 0755);
			write_file(data + "core/velmora.cpp", "int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
			write_file(data + "w.cpp", "int init() { return 1; }\n");
			write_file(data + "w.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\">\n</world>\n");
			save = home + "/.Velmora Brisoma/";
			state = save + "save/quicksave.save";
		}
		void TearDown() override {
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		int run(const std::string &command) {
			std::vector<std::string> args = {
				std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher",
				"-video_app", "null", "-sound_app", "null", "-data_path", root + "/", "-console_command", command,
			};
			pid_t pid = fork();
			if(pid == 0) {
				if(chdir(root.c_str()) != 0) _exit(100);
				setenv("HOME", home.c_str(), 1);
				setenv("DISPLAY", ":velmora-none", 1);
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
		std::string err() const { return read_file(root + "/stderr"); }
		
		std::string root;
		std::string home;
		std::string data;
		std::string save;
		std::string state;
};

bool exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherStateTest, SaveTwiceKeepsBackupAndPicture) {
	int status = run("state_save && world_load w && state_save && state_save && quit");
	ASSERT_TRUE(exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("Engine::state_save(): world is not loaded"), std::string::npos) << text;
	EXPECT_EQ(text.find("Engine::state_save(): can"), std::string::npos) << text;
	
	ASSERT_TRUE(exists(state)) << text;
	ASSERT_TRUE(exists(state + "_")) << text;
	std::string saved = read_file(state);
	ASSERT_GT(saved.size(), 12u);
	EXPECT_EQ(saved.substr(0, 8), std::string("\x04\0\0\0" "0.4\0", 8));
	std::string body = saved.substr(0, saved.size() - 4);
	EXPECT_EQ(saved.substr(saved.size() - 4), le32(crc_of(body)));
	EXPECT_EQ(read_file(state + "_").substr(0, 8), saved.substr(0, 8));
	
	// the picture: a PNG whose header gives 512 x 512
	std::string png = read_file(save + "save/quicksave.png");
	ASSERT_GT(png.size(), 24u) << text;
	EXPECT_EQ(png.substr(1, 3), "PNG");
	EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\0\0\0\x02\0", 8));
}

TEST_F(LauncherStateTest, RestoreBringsTheWorldBack) {
	ASSERT_TRUE(exited_with(run("world_load w && state_save && quit"), 0)) << err();
	int status = run("world_load w && state_restore && state_save after && quit");
	ASSERT_TRUE(exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_EQ(text.find("Engine::state_restore()"), std::string::npos) << text;
	EXPECT_NE(text.find("Restoring \"w\" world state"), std::string::npos) << text;
	EXPECT_TRUE(exists(save + "save/after.save")) << "the restored world saves again\n" << text;
}

TEST_F(LauncherStateTest, DamagedStatesAreRefusedAndTheEngineRunsOn) {
	ASSERT_TRUE(exited_with(run("world_load w && state_save && quit"), 0)) << err();
	std::string good = read_file(state);
	ASSERT_GT(good.size(), 12u);
	std::string body = good.substr(0, good.size() - 4);
	std::string world = body.substr(8);
	
	std::string flipped = good;
	flipped[good.size() / 2] ^= 0x10;
	std::string huge = le32(1000000) + "0.4" + std::string(1, '\0') + world;
	
	struct Case {
		const char *what;
		std::string file;
		std::string command;
		std::string message;
		const char *dialog;
	};
	std::vector<Case> cases = {
		{ "byte flipped", flipped, "state_restore", "Engine::state_restore(): CRC error in", "Can't restore state" },
		{ "old version", framed(std::string("\x04\0\0\0" "0.3\0", 8) + world), "state_restore", "Engine::state_restore(): bad version \"0.3\" in", "Can't restore state" },
		{ "2-byte file", std::string("\x01\x02", 2), "state_restore", "Engine::state_restore(): CRC error in", "Can't restore state" },
		{ "version length 1000000", framed(huge), "state_restore", "Stream::readString(): can't read binary string", "Can't restore state" },
		{ "never saved", "", "state_restore never", "Engine::state_restore(): can't open", "Can't restore state" },
		{ "escaping name", "", "state_save ../escape", "Engine::state_save(): bad state name \"../escape\"", "Can't save state" },
		{ "escaping restore", "", "state_restore ../save/quicksave", "Engine::state_restore(): bad state name", "Can't restore state" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if(c.file.size()) write_file(state, c.file);
		std::string after = save + "save/after.save";
		remove(after.c_str());
		int status = run("world_load w && " + c.command + " && state_save after && quit");
		ASSERT_TRUE(exited_with(status, 0)) << err();
		std::string text = log();
		EXPECT_NE(text.find(c.message), std::string::npos) << text;
		EXPECT_NE(err().find(c.dialog), std::string::npos) << err();
		EXPECT_TRUE(exists(after)) << "the world is still loaded\n" << text;
		EXPECT_FALSE(exists(save + "escape.save")) << "nothing is written outside save/";
	}
}
