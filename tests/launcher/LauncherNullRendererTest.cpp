// The do-nothing back end with its frame renderer never opens the graphics
// library: a broken one first on the library path and no display change
// nothing.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a throwaway root with a minimal system script and a text file posing as libGL.so.1, then
// forks and runs the real launcher in it with both back ends set to null. The parent waits for the
// child, expects exit status 0 and removes the root.
void launcher_null_renderer_write_file(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

TEST(LauncherNullRendererTest, BrokenGraphicsLibraryIsNeverOpened) {
	// mkdtemp writes the chosen name over the X's, so this has to be a writable array.
	char pattern[] = "/tmp/velmora-launcher-null-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	std::string root = pattern;
	mkdir((root + "/home").c_str(), 0755);
	mkdir((root + "/lib").c_str(), 0755);
	mkdir((root + "/data").c_str(), 0755);
	mkdir((root + "/data/core").c_str(), 0755);
	launcher_null_renderer_write_file(root + "/data/core/velmora.cpp", "int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
	launcher_null_renderer_write_file(root + "/lib/libGL.so.1", "not a library\n");
	
	pid_t pid = fork();
	if(pid == 0) {
		// Status 100 marks a failed chdir and 101 a failed exec. _exit ends the child without
		// running the test program's own exit handlers.
		if(chdir(root.c_str()) != 0) _exit(100);
		setenv("HOME", (root + "/home").c_str(), 1);
		unsetenv("DISPLAY");
		setenv("LD_LIBRARY_PATH", (root + "/lib").c_str(), 1);
		std::vector<std::string> args = {
			std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher",
			"-video_app", "null", "-sound_app", "null", "-data_path", root + "/", "-console_command", "quit",
		};
		std::vector<char*> argv;
		// argv points into the strings of args, so args must not change or go away before execv;
		// the list has to end in a null pointer.
		for(std::string &a : args) argv.push_back(&a[0]);
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(101);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	
	std::string command = "rm -rf '" + root + "'";
	EXPECT_EQ(system(command.c_str()), 0);
}

} // namespace
