// The log of a run whose system script fails every frame: the file holds
// each text once and counts the rest; the standard error gets every entry.

#include <gtest/gtest.h>

#include <regex>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const int launcherLog_frames = 3000;

const char *launcher_log_system_script =
	"class Foo {\n"
	"	int v;\n"
	"	Foo() { v = 1; }\n"
	"	int bar(int a) { return v + a; }\n"
	"};\n"
	"int frames;\n"
	"int inner(int a) { string s = \"x\"; return a - s; }\n"
	"int middle(int a) { return 2 + inner(a + 1); }\n"
	"int init() { frames = 0; return 1; }\n"
	"int update() {\n"
	"	frames++;\n"
	"	if(frames == FRAMES) engine.console.run(\"quit\");\n"
	"	log.message(\"frame %d\\n\",frames % 2);\n"
	"	if(frames % 2) { Foo f; f.bar(1); }\n"
	"	middle(1);\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { return 1; }\n";

// how many times text is in s
size_t launcherLog_count(const std::string &s,const std::string &text) {
	size_t n = 0;
	for(size_t at = s.find(text); at != std::string::npos; at = s.find(text,at + 1)) n++;
	return n;
}

class LauncherLogTest : public LauncherFixture {
	protected:
		void SetUp() override {
			std::string script = launcher_log_system_script;
			script.replace(script.find("FRAMES"),6,std::to_string(launcherLog_frames));
			make_root("/tmp/velmora-log-XXXXXX",script);
		}
};

} // namespace

/* Frames take turns: a message and a method on an object that is not
 * there; a message and an error in nested calls with its stack dump and
 * call stack. Either way the update fails, and the engine says so. The
 * file holds the start-up, those texts as the first frames give them, the
 * count of the frames that repeat them, and what the frames after the
 * quit command's message gave: a few lines, however many frames run.
 */
TEST_F(LauncherLogTest, ErrorsEveryFrameKeepTheLogSmall) {
	int status = finish(start({}));
	ASSERT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	// every frame's error reaches the standard error
	EXPECT_GE(launcherLog_count(err(),"Variable::sub(): bad operands int and string"),(size_t)launcherLog_frames / 2 - 1);
	for(const char *text_of_frames : { "frame 0", "frame 1", "UserClass::set_object(): bad object -1", "Variable::sub(): bad operands int and string", "Stack dump:" }) {
		size_t n = launcherLog_count(text,text_of_frames);
		EXPECT_GE(n,1u) << text_of_frames;
		EXPECT_LE(n,4u) << text_of_frames;
	}
	std::smatch match;
	ASSERT_TRUE(std::regex_search(text,match,std::regex("last 9 messages repeated ([0-9]+) times"))) << text;
	EXPECT_GE(std::stoi(match[1]),launcherLog_frames / 2 - 4);
	EXPECT_LT(text.size(),40000u);
}
