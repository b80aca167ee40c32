// Saved states through the launcher: "state_save" writes the frame around the
// world's state with a backup and a picture, "state_restore" checks it and
// refuses damaged files while the engine runs on.

#include <gtest/gtest.h>

#include <zlib.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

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

class LauncherStateTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-state-XXXXXX", idle_script);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
			write_file(data + "w.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\">\n</world>\n");
			state = save + "save/quicksave.save";
		}
		
		std::string state;
};

bool launcher_state_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherStateTest, SaveTwiceKeepsBackupAndPicture) {
	int status = run("state_save && world_load w && state_save && state_save && quit");
	ASSERT_TRUE(launcher_state_exited_with(status, 0)) << err();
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
	ASSERT_TRUE(launcher_state_exited_with(run("world_load w && state_save && quit"), 0)) << err();
	int status = run("world_load w && state_restore && state_save after && quit");
	ASSERT_TRUE(launcher_state_exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_EQ(text.find("Engine::state_restore()"), std::string::npos) << text;
	EXPECT_NE(text.find("Restoring \"w\" world state"), std::string::npos) << text;
	EXPECT_TRUE(exists(save + "save/after.save")) << "the restored world saves again\n" << text;
}

TEST_F(LauncherStateTest, DamagedStatesAreRefusedAndTheEngineRunsOn) {
	ASSERT_TRUE(launcher_state_exited_with(run("world_load w && state_save && quit"), 0)) << err();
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
		ASSERT_TRUE(launcher_state_exited_with(status, 0)) << err();
		std::string text = log();
		EXPECT_NE(text.find(c.message), std::string::npos) << text;
		// the engine's dialog shows on the screen GUI, not the window's own
		EXPECT_EQ(err().find(c.dialog), std::string::npos) << err();
		EXPECT_TRUE(exists(after)) << "the world is still loaded\n" << text;
		EXPECT_FALSE(exists(save + "escape.save")) << "nothing is written outside save/";
	}
}

namespace {

// a box falling freely under a fixed camera, at a fixed frame time
const char *launcher_state_falling_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <game><ifps>0.0166667</ifps></game>\n"
	" <editor>\n"
	"  <node type=\"PlayerDummy\" name=\"eye\"/>\n"
	"  <node type=\"ObjectDummy\" name=\"crate\">\n"
	"   <body type=\"BodyRigid\">\n"
	"    <frozenable>0</frozenable>\n"
	"    <shape type=\"ShapeBox\"><size>1 1 1</size></shape>\n"
	"   </body>\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 10 1</transform>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// the world script: the camera as the script sets it, a save at frame 10
// and the box's height at frame 40; it has no restore() of its own
std::string launcher_state_falling_script(const std::string &camera) {
	return
		"Node crate;\n"
		"PlayerDummy own;\n"
		"int frame;\n"
		"int init() {\n"
		"	crate = engine.editor.getNodeByName(\"crate\");\n"
		"	" + camera + "\n"
		"	return 1;\n"
		"}\n"
		"int update() {\n"
		"	frame++;\n"
		"	if(frame == 10) engine.console.run(\"state_save\");\n"
		"	if(frame == 40) {\n"
		"		vec3 p = crate.getWorldPosition();\n"
		"		log.message(\"crate at %d: %.5f\\n\",frame,p.z);\n"
		"		engine.console.run(\"quit\");\n"
		"	}\n"
		"	return 1;\n"
		"}\n";
}

// the height logged at frame 40, or a large number when there is none
double launcher_state_crate_height(const std::string &log) {
	size_t at = log.find("crate at 40: ");
	if(at == std::string::npos) return 1e9;
	return atof(log.c_str() + at + 13);
}

}

/* A game saved and restored from the console in a fresh process, without a
 * restore() of its own, plays on: the player that was the view comes back
 * with the state and the box falls on as in the run that went on. A view
 * that can't come back (a camera the script made itself) is named at the
 * restore, with what the game must set.
 */
TEST_F(LauncherStateTest, RestoredGameWithoutItsOwnRestorePlaysOn) {
	const char *no_player = "Engine::state_restore(): the restored \"falling\" world has no player";
	struct Case {
		const char *what;
		std::string camera;
		int plays_on;
	};
	const Case cases[] = {
		{ "the editor's player, a node of the world", "engine.editor.setPlayer(engine.editor.getNodeByName(\"eye\"));", 1 },
		{ "the game's player", "engine.game.setPlayer(engine.editor.getNodeByName(\"eye\"));", 1 },
		{ "the editor's player, made by the script", "own = new PlayerDummy(); engine.editor.setPlayer(own);", 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		write_file(data + "falling.world", launcher_state_falling_world);
		write_file(data + "falling.cpp", launcher_state_falling_script(c.camera));
		remove(state.c_str());
		ASSERT_TRUE(launcher_state_exited_with(run("world_load falling"), 0)) << err();
		std::string went_on = log();
		ASSERT_TRUE(exists(state)) << went_on;
		double expected = launcher_state_crate_height(went_on);
		ASSERT_LT(expected, 9.0) << "the box falls in the run that went on\n" << went_on;
		
		ASSERT_TRUE(launcher_state_exited_with(run("state_restore"), 0)) << err();
		std::string restored = log();
		EXPECT_NE(restored.find("Restoring \"falling\" world state"), std::string::npos) << restored;
		if(c.plays_on) {
			EXPECT_NEAR(launcher_state_crate_height(restored), expected, 1e-4) << restored;
			EXPECT_EQ(restored.find(no_player), std::string::npos) << restored;
		} else {
			size_t at = restored.find(no_player);
			EXPECT_NE(at, std::string::npos) << restored;
			EXPECT_EQ(restored.find(no_player, at + 1), std::string::npos) << "one message\n" << restored;
		}
	}
	
	// a state written before the view was recorded still restores, as then
	std::string saved = read_file(state);
	ASSERT_GT(saved.size(), 20u + 8u);
	write_file(state, framed(saved.substr(0, saved.size() - 20)));
	ASSERT_TRUE(launcher_state_exited_with(run("state_restore && state_save after && quit"), 0)) << err();
	std::string text = log();
	EXPECT_EQ(text.find("Engine::state_restore(): can"), std::string::npos) << text;
	EXPECT_TRUE(exists(save + "save/after.save")) << text;
}
