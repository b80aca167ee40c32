// The launcher as a child process: a test directory with its own home and
// data, the run with its output caught in files, and the files read back.

#ifndef VELMORA_TESTS_LAUNCHER_LAUNCHER_RUN_H
#define VELMORA_TESTS_LAUNCHER_LAUNCHER_RUN_H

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
#include <utility>
#include <vector>

namespace launcher_run {

inline std::string read_file(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

inline void write_file(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

// the value of a configuration item of a name, "" when absent
inline std::string config_item(const std::string &config, const std::string &name) {
	std::string key = "<item name=\"" + name + "\"";
	size_t at = config.find(key);
	if(at == std::string::npos) return std::string();
	size_t begin = config.find('>', at);
	size_t end = config.find('<', begin);
	return config.substr(begin + 1, end - begin - 1);
}

inline bool exists(const std::string &name) {
	struct stat st;
	return stat(name.c_str(), &st) == 0;
}

// a system script that does nothing
constexpr const char *idle_script =
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherFixture : public ::testing::Test {
	protected:
		// a fresh root from a mkdtemp pattern, with home, data and the
		// system script in data/core
		void make_root(const char *pattern, const std::string &system_script) {
			std::string name = pattern;
			ASSERT_NE(mkdtemp(&name[0]), nullptr);
			root = name;
			home = root + "/home";
			data = root + "/data/";
			mkdir(home.c_str(), 0755);
			mkdir(data.c_str(), 0755);
			mkdir((data + "core").c_str(), 0755);
			write_file(data + "core/velmora.cpp", system_script);
			save = home + "/.Velmora Brisoma/";
		}
		// a root for the demo: its own system script, the engine's data it
		// loads (the properties give the hills their collision) and its world
		void make_demo_root(const char *pattern) {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			make_root(pattern, read_file(source + "core/velmora.cpp"));
			for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(), (data + "core/" + folder).c_str()), 0) << folder;
			}
			ASSERT_EQ(symlink((source + "demo").c_str(), (data + "demo").c_str()), 0);
		}
		void TearDown() override {
			if(root.empty()) return;
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		static std::string launcher() {
			return std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher";
		}
		
		// starts the launcher with the test's home and data; the working
		// directory is the test's root, which must not matter; with a
		// terminal the standard input is the slave side of a new
		// pseudo-terminal, so lines typed there run as console commands
		pid_t start(const std::vector<std::string> &extra, int *terminal = nullptr, const char *sound_app = "null") {
			std::vector<std::string> args = {
				launcher(), "-video_app", video_app, "-sound_app", sound_app, "-data_path", root + "/",
			};
			args.insert(args.end(), extra.begin(), extra.end());
			std::string slave;
			if(terminal) {
				*terminal = posix_openpt(O_RDWR | O_NOCTTY);
				EXPECT_GE(*terminal, 0);
				EXPECT_EQ(grantpt(*terminal), 0);
				EXPECT_EQ(unlockpt(*terminal), 0);
				slave = ptsname(*terminal);
			}
			pid_t pid = fork();
			if(pid == 0) {
				if(chdir(root.c_str()) != 0) _exit(100);
				if(!slave.empty()) {
					setsid();
					int in = open(slave.c_str(), O_RDWR);
					if(in < 0) _exit(102);
					dup2(in, 0);
				}
				setenv("HOME", home.c_str(), 1);
				if(!display.empty()) setenv("DISPLAY", display.c_str(), 1);
				for(const auto &e : environment) setenv(e.first.c_str(), e.second.c_str(), 1);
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
			return pid;
		}
		
		// how long a run may take before it counts as hung: a sanitized run of
		// the software driver on a busy 2-core machine takes minutes, and a
		// real hang still ends well inside ctest's 600 s
		int finish_ms = 300000;
		
		int finish(pid_t pid) {
			int status = 0;
			// a hung launcher fails the test instead of the whole run
			for(int i = 0; i < finish_ms / 50; i++) {
				if(waitpid(pid, &status, WNOHANG) == pid) return status;
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			ADD_FAILURE() << "the launcher did not end";
			return status;
		}
		
		// one console command given on the command line
		int run(const std::string &command, const char *sound_app = "null") {
			return finish(start({"-console_command", command}, nullptr, sound_app));
		}
		
		std::string out() const { return read_file(root + "/stdout"); }
		std::string err() const { return read_file(root + "/stderr"); }
		std::string log() const { return read_file(save + "log.html"); }
		
		std::string root;
		std::string home;
		std::string data;			// root + "/data/"
		std::string save;
		std::string video_app = "null";
		// none for a display the test's environment names
		std::string display = ":velmora-none";
		// set in the child besides HOME and DISPLAY
		std::vector<std::pair<std::string, std::string>> environment;
};

} // namespace launcher_run

#endif
