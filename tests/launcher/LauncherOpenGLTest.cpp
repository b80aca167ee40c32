// The engine on its default back end: OpenGL on Mesa under a private X
// server, the screenshot writer and the video restart; a broken library
// ends the start-up.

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

#include "../engine/XServer.h"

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

int count(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

class LauncherOpenGLTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char pattern[] = "/tmp/velmora-launcher-gl-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			root = pattern;
			home = root + "/home";
			mkdir(home.c_str(), 0755);
			mkdir((root + "/data").c_str(), 0755);
			mkdir((root + "/data/core").c_str(), 0755);
			write_file(root + "/data/core/velmora.cpp", "int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
			save = home + "/.Velmora Brisoma/";
		}
		void TearDown() override {
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		int run(const std::vector<std::string> &extra, const std::string &library_path = std::string()) {
			std::vector<std::string> args = {
				std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher",
				"-video_app", "opengl", "-sound_app", "null", "-data_path", root + "/",
			};
			args.insert(args.end(), extra.begin(), extra.end());
			pid_t pid = fork();
			if(pid == 0) {
				if(chdir(root.c_str()) != 0) _exit(100);
				setenv("HOME", home.c_str(), 1);
				if(!library_path.empty()) setenv("LD_LIBRARY_PATH", library_path.c_str(), 1);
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
		
		// the screenshot's size and whether every pixel is black
		void checkShot(const std::string &name, int width, int height) {
			std::string shot = read_file(save + "screenshots/" + name);
			ASSERT_EQ(shot.size(), 18 + (size_t)width * height * 3) << name;
			EXPECT_EQ((unsigned char)shot[2], 2);
			EXPECT_EQ((unsigned char)shot[12] | ((unsigned char)shot[13] << 8), width);
			EXPECT_EQ((unsigned char)shot[14] | ((unsigned char)shot[15] << 8), height);
			EXPECT_EQ((unsigned char)shot[16], 24);
			EXPECT_EQ(shot.find_first_not_of('\0', 18), std::string::npos) << "not cleared";
		}
		
		std::string log() const { return read_file(save + "log.html"); }
		std::string err() const { return read_file(root + "/stderr"); }
		
		XServer server;
		std::string root;
		std::string home;
		std::string save;
};

bool exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

/*
 */
TEST_F(LauncherOpenGLTest, StartsOnOpenGLAndWritesABlackScreenshot) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	int status = run({ "-console_command", "video_grab && quit" });
	ASSERT_TRUE(exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	for(const char *line : { "OpenGL vendor:", "OpenGL renderer:", "OpenGL version:" }) EXPECT_EQ(count(text, line), 1) << line;
	EXPECT_EQ(count(text, "Found required"), 17) << text;
	EXPECT_EQ(count(text, "OpenGL error:"), 0) << text;
	checkShot("00000.tga", 1280, 720);
}

TEST_F(LauncherOpenGLTest, VideoRestartReplacesTheContext) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	int status = run({ "-video_mode", "-1", "-video_width", "1001", "-video_height", "601", "-console_command", "video_restart && video_grab && quit" });
	ASSERT_TRUE(exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(count(log(), "OpenGL error:"), 0);
	checkShot("00000.tga", 1001, 601);
}

TEST_F(LauncherOpenGLTest, BrokenLibraryEndsTheStart) {
	std::string lib = root + "/lib";
	mkdir(lib.c_str(), 0755);
	write_file(lib + "/libGL.so.1", "not a library");
	int status = run({ "-console_command", "quit" }, lib);
	EXPECT_TRUE(exited_with(status, 1)) << status;
	EXPECT_NE(err().find("Can't initialize OpenGL wrapper"), std::string::npos) << err();
}
