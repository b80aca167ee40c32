// The render-resource manager in a running engine: its console commands on
// the do-nothing back end.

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

class LauncherRenderManagerTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char pattern[] = "/tmp/velmora-launcher-resmgr-XXXXXX";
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
		
		std::string out() const { return read_file(root + "/stdout"); }
		std::string err() const { return read_file(root + "/stderr"); }
		std::string log() const { return read_file(save + "log.html"); }
		
		std::string root;
		std::string home;
		std::string save;
};

}

/*
 */
TEST_F(LauncherRenderManagerTest, InfoListsTheSixKindsAndReloadNamesItsArguments) {
	int status = run("render_manager_info && render_manager_reload meshes && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
	std::string text = out();
	const char *lines[] = {
		"Mesh:             0/0   0Kb\n",
		"MeshSkinned:      0/0   0Kb\n",
		"MeshDynamic:      0/0   0Kb\n",
		"Terrain:          0/0   0Kb\n",
		"Texture:          0/0   0Kb\n",
		"TextureClipmap:   0/0   0Kb\n",
	};
	size_t at = 0;
	for(const char *line : lines) {
		size_t found = text.find(line, at);
		EXPECT_NE(found, std::string::npos) << line << "\n" << text;
		if(found != std::string::npos) at = found;
	}
	EXPECT_NE((text + err()).find("Available arguments are: mesh, texture"), std::string::npos) << text << err();
	EXPECT_NE(log().find("Available arguments are: mesh, texture"), std::string::npos);
}
