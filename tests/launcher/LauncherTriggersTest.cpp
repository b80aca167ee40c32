// Acting world nodes through the launcher: a trigger, transform nodes on
// tracks, a bone node, an expression node and a cluster load and save back
// their keys;
// a track file of the wrong kind is reported and its node keeps an empty
// track.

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

// Builds a temporary data directory with a world of animated nodes, their track files and scripts,
// lets a child launcher load, save and quit, then searches the log and the rewritten world file.
// The fixture does its own fork, exec and wait, and points HOME into the temporary directory so
// that the launcher's log lands there. One track is valid and one has a wrong magic, which covers
// both the quiet and the reported load.
std::string launcher_triggers_read_file(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// Binary mode and the string's own length let the track files, which contain zero bytes, go out
// unchanged.
void launcher_triggers_write_file(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

bool launcherTriggersExists(const std::string &name) {
	struct stat st;
	return stat(name.c_str(), &st) == 0;
}

const char *launcher_triggers_system_script =
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

const char *anim_script =
	"int init() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// Most values here are searched for literally in the saved file, so a changed number or callback
// name must be changed in the test's list as well.
const char *anim_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"WorldTrigger\" name=\"gate\">\n"
	"   <size>2 3 4</size>\n"
	"   <contact>1</contact>\n"
	"   <enter_callback>on_enter</enter_callback>\n"
	"   <leave_callback>on_leave</leave_callback>\n"
	"  </node>\n"
	"  <node type=\"WorldTransform\" name=\"mover\">\n"
	"   <spline>track.spline</spline>\n"
	"   <loop>1</loop>\n"
	"   <speed>2</speed>\n"
	"   <state>0</state>\n"
	"   <radius>0.5</radius>\n"
	"   <node type=\"NodeDummy\" name=\"rider\"/>\n"
	"  </node>\n"
	"  <node type=\"WorldTransformBone\" name=\"holder\">\n"
	"   <bone>hand</bone>\n"
	"   <radius>0.25</radius>\n"
	"  </node>\n"
	"  <node type=\"WorldExpression\" name=\"thinker\">\n"
	"   <expression>time * 2</expression>\n"
	"  </node>\n"
	"  <node type=\"WorldCluster\" name=\"rocks\">\n"
	"   <visible_distance>40</visible_distance>\n"
	"   <reference name=\"rock.node\">\n"
	"    <position name=\"p1\">1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1</position>\n"
	"    <position>1 0 0 0 0 1 0 0 0 0 1 0 9 0 0 1</position>\n"
	"   </reference>\n"
	"  </node>\n"
	"  <node type=\"WorldTransform\" name=\"broken\">\n"
	"   <spline>wrong.spline</spline>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// two keys at 0 and 2 moving 2 along x
std::string track_bytes() {
	// The fields go out in the machine's byte order without padding: 8 bytes of magic and count,
	// 38 for the first key and 10 for the second, 56 in all.
	std::string bytes = "sp02";
	auto put = [&](const void *data, size_t size) { bytes.append((const char*)data, size); };
	int n = 2;
	put(&n, 4);
	unsigned short flags = 0xffff;
	put(&flags, 2);
	float frame0[] = { 0.0f, 0.0f, 0.0f, 0.0f };
	put(frame0, 16);
	unsigned short rotation[] = { 32767, 32767, 32767, 65535 };
	put(rotation, 8);
	float scale[] = { 1.0f, 1.0f, 1.0f };
	put(scale, 12);
	// This key carries two floats only, its time and x, where the first one carries a full set;
	// the flags must match the values that follow them.
	flags = 0x001;
	put(&flags, 2);
	float frame1[] = { 2.0f, 2.0f };
	put(frame1, 8);
	return bytes;
}

class LauncherTriggersTest : public ::testing::Test {
	protected:
		void SetUp() override {
			// mkdtemp writes the final name into its argument, so this has to be a writable array
			// and not a pointer to a literal.
			char pattern[] = "/tmp/velmora-triggers-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			root = pattern;
			home = root + "/home";
			data = root + "/data/";
			mkdir(home.c_str(), 0755);
			mkdir(data.c_str(), 0755);
			mkdir((data + "core").c_str(), 0755);
			launcher_triggers_write_file(data + "core/velmora.cpp", launcher_triggers_system_script);
			launcher_triggers_write_file(data + "anim.cpp", anim_script);
			launcher_triggers_write_file(data + "anim.world", anim_file);
			launcher_triggers_write_file(data + "track.spline", track_bytes());
			// The length is given because the literal contains zero bytes; without it the string
			// would end after "sp01".
			launcher_triggers_write_file(data + "wrong.spline", std::string("sp01\0\0\0\0", 8));
			launcher_triggers_write_file(data + "rock.node", "<nodes version=\"1.09\"><node type=\"WorldOccluder\"><size>1 1 1</size></node></nodes>\n");
			save = home + "/.Velmora Brisoma/";
		}
		void TearDown() override {
			std::string command = "rm -rf '" + root + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << root;
		}
		
		// Returns the raw wait status of a launcher given one console command line. Exit codes 100
		// and 101 mean that the child failed before the launcher ran, at chdir or at execv.
		int run(const std::string &command) {
			std::vector<std::string> args = {
				std::string(VELMORA_TEST_BINARY_DIR) + "/bin/launcher",
				"-video_app", "null", "-sound_app", "null", "-data_path", root + "/", "-console_command", command,
			};
			pid_t pid = fork();
			if(pid == 0) {
				if(chdir(root.c_str()) != 0) _exit(100);
				// HOME decides where the launcher keeps its log, so the user's own home stays out
				// of the test. DISPLAY names no real screen.
				setenv("HOME", home.c_str(), 1);
				setenv("DISPLAY", ":velmora-none", 1);
				int out = open((root + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				int err = open((root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
				dup2(out, 1);
				dup2(err, 2);
				std::vector<char*> argv;
				// The pointers lead into args, which must stay unchanged until execv has taken
				// them.
				for(std::string &a : args) argv.push_back(&a[0]);
				argv.push_back(nullptr);
				execv(argv[0], argv.data());
				_exit(101);
			}
			int status = 0;
			// WNOHANG makes waitpid return 0 while the child runs, so this waits up to 600 x 50
			// ms, 30 seconds, before the child is killed.
			for(int i = 0; i < 600; i++) {
				if(waitpid(pid, &status, WNOHANG) == pid) return status;
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			kill(pid, SIGKILL);
			// The killed child still has to be reaped; its status then reports a signal, so the
			// exit check in the test fails as well.
			waitpid(pid, &status, 0);
			ADD_FAILURE() << "the launcher did not end";
			return status;
		}
		
		// A missing file reads as an empty string, so a launcher that never wrote its log shows up
		// as a failed search.
		std::string log() const { return launcher_triggers_read_file(save + "log.html"); }
		std::string err() const { return launcher_triggers_read_file(root + "/stderr"); }
		
		std::string root;
		std::string home;
		std::string data;
		std::string save;
};

bool launcher_triggers_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherTriggersTest, AnimatedNodesLoadAndSaveBack) {
	int status = run("world_load anim && world_save && quit");
	ASSERT_TRUE(launcher_triggers_exited_with(status, 0)) << err();
	std::string text = log();
	// The magic is the file's first four bytes read as a little-endian number: "sp01" is 73 70 30
	// 31 in hex, hence 0x31307073.
	EXPECT_NE(text.find("Spline::load_spline(): wrong magic 0x31307073 in \"wrong.spline\" file"), std::string::npos) << text;
	EXPECT_EQ(text.find("\"track.spline\""), std::string::npos) << "the good track loads quietly\n" << text;
	std::string saved = launcher_triggers_read_file(data + "anim.world");
	// The original file already holds the strings searched for below. The backup shows that
	// world_save really replaced it.
	ASSERT_TRUE(launcherTriggersExists(data + "anim.world_"));
	// "wrong.spline" is among them: a node whose track failed to load must still save the name it
	// was given.
	for(const char *kept : { "type=\"WorldTrigger\"", "<size>2 3 4</size>", "<contact>1</contact>", "<enter_callback>on_enter</enter_callback>",
		"<leave_callback>on_leave</leave_callback>", "type=\"WorldTransform\"", "<spline>track.spline</spline>", "<loop>1</loop>",
		"<speed>2</speed>", "<state>0</state>", "<radius>0.5</radius>", "name=\"rider\"", "<spline>wrong.spline</spline>",
		"type=\"WorldTransformBone\"", "<bone>hand</bone>", "<radius>0.25</radius>", "type=\"WorldExpression\"", "<expression>time * 2</expression>", "type=\"WorldCluster\"", "<visible_distance>40</visible_distance>",
		"<reference name=\"rock.node\">", "<position name=\"p1\">" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
}
