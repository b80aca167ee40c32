// The game clock and property libraries through the launcher: a system
// script loads libraries and draws seeded numbers, and a world carries its
// "properties" and "game" blocks.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Checks the launcher from outside: a fixture fills a fresh root with scripts and data, one
// launcher run executes them, and the test then searches the log for the lines the scripts wrote.
// The system script covers libraries, random numbers and the scale limit in a single run that is
// told to quit. The world test runs over the same root, system script included, and also reads
// back the files after a save. A second fixture swaps in a script that counts frames and ends the
// run itself.
const char *launcher_game_system_script =
	"int init() {\n"
	"	engine.properties.load(\"t.prop\");\n"
	"	engine.properties.load(\"bad.prop\");\n"
	"	engine.properties.load(\"sub/ba.prop\");\n"
	"	engine.properties.load(\"a.prop\");\n"
	"	Property p = engine.properties.findProperty(\"stone\");\n"
	"	log.message(\"friction %g\\n\",p.getParameterFloat(p.findParameter(\"friction\")));\n"
	"	engine.game.setSeed(0);\n"
	"	int r = engine.game.getRandom(0,10);\n"
	"	log.message(\"random %d %u\\n\",r,engine.game.getSeed());\n"
	"	engine.game.setSeed(7);\n"
	"	vec3 v = engine.game.getRandom(vec3(0,0,0),vec3(1,1,1));\n"
	"	engine.game.setSeed(7);\n"
	"	float z = engine.game.getRandom(0.0,1.0);\n"
	"	if(v.z == z) log.message(\"vec3 z first\\n\");\n"
	"	engine.game.setScale(20);\n"
	"	log.message(\"scale %g\\n\",engine.game.getScale());\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { engine.game.getRandom(\"a\",\"b\"); return 1; }\n";

// Both entries count, the child "gravel" too, so the load line must say 2 properties. The friction
// of 0.7 is read from "stone" itself.
const char *t_prop =
	"<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n"
	" <property name=\"stone\"><parameter name=\"friction\" type=\"float\">0.7</parameter></property>\n"
	" <property name=\"gravel\" parent=\"stone\"/>\n"
	"</properties>\n";

// The system script loads three good libraries and sets another scale, so the expected "world
// scale 0.5 libraries 1" shows that the world's own scale is in force and that only w.prop counts
// as a world library.
const char *launcher_game_world_script =
	"int init() {\n"
	"	log.message(\"world scale %g libraries %d\\n\",engine.game.getScale(),engine.properties.getNumWorldLibraries());\n"
	"	return 1;\n"
	"}\n";

const char *launcher_game_world_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <properties><library>w.prop</library></properties>\n"
	" <game><scale>0.5</scale></game>\n"
	" <editor/>\n"
	"</world>\n";

class LauncherGameTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-game-XXXXXX", launcher_game_system_script);
			// The folder has to be there before sub/ba.prop is written into it.
			mkdir((data + "sub").c_str(), 0755);
			write_file(data + "t.prop", t_prop);
			// The root element is "materials" instead of "properties", which the loader must
			// refuse without stopping the script.
			write_file(data + "bad.prop", "<?xml version=\"1.0\"?>\n<materials version=\"1.00\"/>\n");
			write_file(data + "sub/ba.prop", "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"ba\"/></properties>\n");
			write_file(data + "a.prop", "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"a\"/></properties>\n");
			write_file(data + "w.prop", "<?xml version=\"1.0\"?>\n<properties version=\"1.00\"><property name=\"w\"/></properties>\n");
			write_file(data + "g.cpp", launcher_game_world_script);
			write_file(data + "g.world", launcher_game_world_file);
		}
};

} // namespace

TEST_F(LauncherGameTest, SystemScriptLoadsLibrariesAndDrawsSeededNumbers) {
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	size_t t = text.find("Loading \"t.prop\" 2 properties");
	size_t bad = text.find("PropertyManager::load(): bad properties library file \"bad.prop\"");
	size_t ba = text.find("Loading \"sub/ba.prop\" 1 property");
	size_t a = text.find("Loading \"a.prop\" 1 property");
	EXPECT_NE(t, std::string::npos) << text;
	EXPECT_NE(bad, std::string::npos) << text;
	EXPECT_NE(ba, std::string::npos) << text;
	// The name "sub/ba.prop" ends with the characters "a.prop", so a lookup that compared only the
	// ends of names would take a.prop for loaded and log no line for it.
	EXPECT_NE(a, std::string::npos) << "\"a.prop\" is not \"sub/ba.prop\"\n" << text;
	// A missing line gives npos, the largest size_t, so this chain would still hold if only the
	// last line were absent; the separate checks above catch that.
	EXPECT_TRUE(t < bad && bad < ba && ba < a) << text;
	EXPECT_NE(text.find("friction 0.7"), std::string::npos) << text;
	// From seed 0 the first draw between 0 and 10 must be 5 and leave the seed at 12345, which
	// pins the generator's arithmetic.
	EXPECT_NE(text.find("random 5 12345"), std::string::npos) << text;
	// Both draws start from seed 7, so the vector's z equals the single float only if z takes the
	// first number of the sequence.
	EXPECT_NE(text.find("vec3 z first"), std::string::npos) << text;
	// The script asks for 20 and reads back 16, the upper limit of the scale.
	EXPECT_NE(text.find("scale 16"), std::string::npos) << text;
	// The bad call sits in shutdown, so its error cannot cut off the lines logged by init.
	EXPECT_NE(text.find("game_get_random(): unknown type of argument (string)"), std::string::npos) << text;
}

TEST_F(LauncherGameTest, WorldCarriesItsPropertiesAndGameBlocks) {
	int status = run("world_load g && world_save && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	EXPECT_NE(text.find("Loading \"w.prop\" 1 property"), std::string::npos) << text;
	EXPECT_NE(text.find("world scale 0.5 libraries 1"), std::string::npos) << text;
	std::string saved = read_file(data + "g.world");
	size_t properties = saved.find("<library>w.prop</library>");
	size_t game = saved.find("<scale>0.5</scale>");
	EXPECT_NE(properties, std::string::npos) << saved;
	EXPECT_NE(game, std::string::npos) << saved;
	EXPECT_LT(properties, game) << saved;
	EXPECT_NE(read_file(data + "w.prop").find("name=\"w\""), std::string::npos);
}

namespace {

// each update compares the game's frame time with the window's, at scale 1
// and then at scale 0.5 and with an own fixed frame time
const char *ftime_script =
	"int frame;\n"
	"int same;\n"
	"int half;\n"
	"int own;\n"
	"int init() { return 1; }\n"
	"int update() {\n"
	"	frame++;\n"
	"	float app = engine.app.getFTime();\n"
	"	float game = engine.game.getFTime();\n"
	"	if(frame <= 5) {\n"
	"		if(game == app && app > 0.0) same++;\n"
	"		else log.message(\"frame %d game %g app %g\\n\",frame,game,app);\n"
	"		if(frame == 5) engine.game.setScale(0.5);\n"
	"	} else if(frame <= 10) {\n"
	"		if(game == app * 0.5) half++;\n"
	"		else log.message(\"frame %d game %g app %g at scale 0.5\\n\",frame,game,app);\n"
	"		if(frame == 10) engine.game.setIFps(0.25);\n"
	"	} else if(frame == 11) {\n"
	"		if(game == 0.125) own++;\n"
	"		else log.message(\"frame %d game %g with own ifps\\n\",frame,game);\n"
	"		log.message(\"ftime same %d half %d own %d\\n\",same,half,own);\n"
	"		engine.console.run(\"quit\");\n"
	"	}\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { return 1; }\n";

// A setting made in one update shows in the next: scale 0.5 set in frame 5 counts for frames 6 to
// 10, and the frame time of 0.25 set in frame 10 gives 0.25 * 0.5 = 0.125 in frame 11. These
// values are exact in binary, so the script can compare with ==.
class LauncherGameFrameTimeTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override { make_root("/tmp/velmora-gameftime-XXXXXX", ftime_script); }
};

} // namespace

TEST_F(LauncherGameFrameTimeTest, GameFrameTimeIsTheWindowsInSeconds) {
	// No console commands are passed, because the script itself runs quit in frame 11; a frame
	// that does not match logs its values instead of being counted.
	int status = finish(start({}));
	ASSERT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	EXPECT_NE(text.find("ftime same 5 half 5 own 1"), std::string::npos) << text;
}
