// Indoor worlds through the launcher: sectors, portals and occluders load and
// save back; a mesh occluder whose geometry is broken is left out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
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

const char *system_script =
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

const char *rooms_script =
	"int init() { return 1; }\n"
	"int shutdown() { return 1; }\n";

const char *rooms_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"WorldSector\" name=\"room_a\">\n"
	"   <size>10 10 4</size>\n"
	"  </node>\n"
	"  <node type=\"WorldSector\" name=\"room_b\">\n"
	"   <size>10 10 4</size>\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1</transform>\n"
	"  </node>\n"
	"  <node type=\"WorldPortal\" name=\"door\">\n"
	"   <width>2</width>\n"
	"   <height>3</height>\n"
	"   <transform>0 0 -1 0 0 1 0 0 1 0 0 0 5 0 0 1</transform>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluder\" name=\"pillar\">\n"
	"   <size>1 1 3</size>\n"
	"   <distance>40</distance>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluderMesh\" name=\"good_mesh\">\n"
	"   <distance>25</distance>\n"
	"   <vertex num_vertex=\"3\">0 0 0 1 0 0 0 1 0</vertex>\n"
	"   <indices num_indices=\"3\">0 1 2</indices>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluderMesh\" name=\"bad_mesh\">\n"
	"   <vertex num_vertex=\"3\">0 0 0 1 0 0 0 1 0</vertex>\n"
	"   <indices num_indices=\"3\">0 1 3</indices>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherSectorsTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char pattern[] = "/tmp/velmora-sectors-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			root = pattern;
			home = root + "/home";
			data = root + "/data/";
			mkdir(home.c_str(), 0755);
			mkdir(data.c_str(), 0755);
			mkdir((data + "core").c_str(), 0755);
			write_file(data + "core/velmora.cpp", system_script);
			write_file(data + "rooms.cpp", rooms_script);
			write_file(data + "rooms.world", rooms_file);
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
		
		std::string log() const { return read_file(save + "log.html"); }
		std::string err() const { return read_file(root + "/stderr"); }
		
		std::string root;
		std::string home;
		std::string data;
		std::string save;
};

bool exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherSectorsTest, RoomsLoadAndSaveBack) {
	int status = run("world_load rooms && world_save && quit");
	ASSERT_TRUE(exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("Editor::load_world(): can't load \"WorldOccluderMesh\" node"), std::string::npos) << text;
	EXPECT_NE(text.find("WorldOccluderMesh::loadWorld(): bad index 3 of 3 vertices"), std::string::npos) << text;
	
	std::string saved = read_file(data + "rooms.world");
	ASSERT_TRUE(exists(data + "rooms.world_"));
	for(const char *kept : { "name=\"room_a\"", "name=\"room_b\"", "<size>10 10 4</size>", "<width>2</width>", "<height>3</height>",
		"name=\"pillar\"", "<size>1 1 3</size>", "<distance>40</distance>", "name=\"good_mesh\"", "<distance>25</distance>",
		"num_vertex=\"3\"", "num_indices=\"3\"" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	EXPECT_EQ(saved.find("bad_mesh"), std::string::npos) << saved;
}
