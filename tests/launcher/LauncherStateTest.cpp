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
