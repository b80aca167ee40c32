// Native functions that format their arguments, called by name: through
// call(), through the engine's call functions into another script and on an
// object, with no, one and several values after the format, and a run that
// ends by a quit called by name.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

const char *call_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	"</world>\n";

const char *call_script =
	"int init() {\n"
	"	call(\"log.message\",\"message none\\n\");\n"
	"	call(\"log.message\",\"message one %d\\n\",1);\n"
	"	call(\"log.message\",\"message three %d %s %.1f\\n\",1,\"two\",3.0);\n"
	"	call(\"log.warning\",\"warning one %d\\n\",2);\n"
	"	call(\"log.error\",\"error two %s %s\\n\",\"a\",\"b\");\n"
	"	call(\"engine.message\",\"engine message %d %d\\n\",3,4);\n"
	"	log.message(\"got %s\\n\",engine.getMessage());\n"
	"	call(\"engine.error\",\"engine error %s\\n\",\"e\");\n"
	"	log.message(\"errors %s\",engine.getError());\n"
	"	call(\"engine.console.print\",\"print %d\\n\",5);\n"
	"	call(\"engine.console.print\",\"print none\\n\");\n"
	"	string text = call(\"format\",\"format %d %d %d\",6,7,8);\n"
	"	log.message(\"%s\\n\",text);\n"
	"	log.message(\"%s\\n\",call(\"format\",\"format none\"));\n"
	"	call(\"printf\",\"printf %s\\n\",\"out\");\n"
	"	engine.world.call(\"log.message\",\"world call %d %d\\n\",9,10);\n"
	"	engine.world.call(\"log.message\",\"world call none\\n\");\n"
	"	engine.system.call(\"log.message\",\"system call %s\\n\",\"s\");\n"
	"	log.message(\"%s\\n\",engine.world.call(\"format\",\"world format %d %d %d\",1,2,3));\n"
	"	File file = new File(engine.getSavePath() + \"printf.txt\",\"wb\");\n"
	"	file.call(\"printf\",\"stream %d %s\\n\",11,\"x\");\n"
	"	file.call(\"printf\",\"stream none\\n\");\n"
	"	delete file;\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	call(\"engine.console.run\",\"quit\");\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() {\n"
	"	call(\"throw\",\"thrown %d %s\\n\",12,\"t\");\n"
	"	return 1;\n"
	"}\n";

class LauncherCallByNameTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-callbyname-XXXXXX", idle_script);
		}
};

} // namespace

TEST_F(LauncherCallByNameTest, FormattingFunctionsGetTheirValues) {
	write_file(data + "calls.world", call_world);
	write_file(data + "calls.cpp", call_script);
	// no quit on the command line: the script's own call must end the run
	int status = finish(start({ "-console_command", "world_load calls" }));
	EXPECT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	EXPECT_EQ(text.find("bad arguments"), std::string::npos) << text;
	const char *expected[] = {
		"message none",
		"message one 1",
		"message three 1 two 3.0",
		"warning one 2",
		"error two a b",
		"got engine message 3 4",
		"engine error e",
		"format 6 7 8",
		"format none",
		"world call 9 10",
		"world call none",
		"system call s",
		"world format 1 2 3",
		"thrown 12 t",
	};
	for(const char *line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
	EXPECT_NE(out().find("printf out"), std::string::npos) << out();
	EXPECT_EQ(read_file(save + "printf.txt"), "stream 11 x\nstream none\n");
}
