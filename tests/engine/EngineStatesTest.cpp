// Saved states with a stand-in for the world: the file frame, the backup and
// its roll-back, refused files, and the mouse that a failed restore puts back.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/CRC32.h"
#include "engine/EngineStates.h"
#include "filesystem/File.h"
#include "EngineFakes.h"
#include "common/SaveFaults.h"

namespace {

// A file that can't be opened reads as an empty string, so comparing with a non-empty expected
// text also catches a missing file.
std::string engine_states_read_file(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// Replaces the whole file and adds no checksum; a caller that wants a valid one passes the text
// through framed().
void engine_states_write_file(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

bool exists(const std::string &name) {
	struct stat st;
	return stat(name.c_str(), &st) == 0;
}

// Lowest byte first, whatever the host's byte order: 6 becomes 06 00 00 00.
std::string le32(unsigned int value) {
	std::string ret(4, '\0');
	for(int i = 0; i < 4; i++) ret[i] = (char)((value >> (8 * i)) & 0xff);
	return ret;
}

// The checksum covers everything before it and takes the last four bytes of the file.
std::string framed(const std::string &body) {
	return body + le32(CRC32::calculate(body.data(), (int)body.size()));
}

// a world that writes a few bytes, or fails halfway through
struct StandInWorld : public EngineStateWorld {
	int loaded = 1;
	int fail_save = 0;
	int fail_restore = 0;
	std::string payload = "abc";
	std::string restored;
	int restores = 0;
	
	int isLoaded() override { return loaded; }
	const char *getName() override { return "standin"; }
	// The payload is written before the failure is reported, so a failed save already has part of
	// the state in its file.
	int saveState(const File &file) override {
		file.writeString(payload.c_str());
		return fail_save ? 0 : 1;
	}
	// Counted before anything is read, so a restore that fails inside the world still shows that
	// the world was reached. The buffer holds 64 bytes; the longest payload in these tests is 50
	// characters.
	int restoreState(const File &file) override {
		restores++;
		char text[64];
		if(file.readString(text, sizeof(text)) == 0 || fail_restore) {
			restored.clear();
			return 0;
		}
		restored = text;
		return 1;
	}
};

// a window that keeps its mouse states and the dialogs it shows
struct MouseApp : public FakeApp {
	// The starting values are the opposite of what a successful restore leaves (grab 0, show 1),
	// so either outcome can be seen.
	int grab = 1;
	int show = 0;
	int stops = 0;
	int starts = 0;
	std::string dialogs;
	void setMouseGrab(int g) override { grab = g; }
	void setMouseShow(int s) override { show = s; }
	int getMouseGrab() override { return grab; }
	int getMouseShow() override { return show; }
	void stopFps() override { stops++; }
	void startFps() override { starts++; }
	// Titles are appended with a newline, so comparing with a single title also proves that
	// exactly one dialog was shown.
	int dialogMessage(const char *title, const char*) override { dialogs += title; dialogs += "\n"; return 1; }
};

class EngineStatesTest : public ConsoleFixture {
	protected:
		// The window and the world are put in place after the base fixture is up; TearDown takes
		// them out in reverse, before the members they point to are destroyed.
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved_app = engine.app;
			engine.app = &app;
			EngineStateWorld::set(&world);
			e.setSavePath(dir.path.c_str());
			state = dir.path + "save/quicksave.save";
		}
		void TearDown() override {
			EngineStateWorld::set(nullptr);
			engine.app = saved_app;
			ConsoleFixture::TearDown();
		}
		
		// Runs the console command and returns only the output of this call, as earlier output is
		// cleared first. Without a name argc is 1, and the state goes to quicksave.
		std::string save(const char *name = nullptr) {
			clear();
			char command[] = "state_save";
			char *argv[] = { command, const_cast<char*>(name) };
			e.state_save(name ? 2 : 1, argv);
			return output();
		}
		std::string restore(const char *name = nullptr) {
			clear();
			char command[] = "state_restore";
			char *argv[] = { command, const_cast<char*>(name) };
			e.state_restore(name ? 2 : 1, argv);
			return output();
		}
		
		// Declared first and so destroyed last, after the engine that has its path.
		TempDir dir;
		Engine e;
		MouseApp app;
		App *saved_app = nullptr;
		StandInWorld world;
		std::string state;
};

}

TEST_F(EngineStatesTest, SaveWritesTheFrameAndKeepsOneBackup) {
	world.loaded = 0;
	EXPECT_NE(save().find("Engine::state_save(): world is not loaded"), std::string::npos);
	EXPECT_FALSE(exists(dir.path + "save")) << "nothing is written without a world";
	EXPECT_EQ(app.stops, 0);
	
	world.loaded = 1;
	world.payload = "first";
	save();
	// Each string is a four-byte length that counts the terminating zero, then the text: 4 for
	// "0.4" and 6 for "first", 18 bytes in all before the checksum. The literals are split because
	// \0 followed by the digit 0 would be read as one octal escape, and the explicit sizes keep
	// the embedded zeros.
	std::string body = std::string("\x04\0\0\0" "0.4\0", 8) + std::string("\x06\0\0\0" "first\0", 10);
	EXPECT_EQ(engine_states_read_file(state), framed(body));
	EXPECT_FALSE(exists(state + "_"));
	
	world.payload = "second";
	save();
	EXPECT_EQ(engine_states_read_file(state + "_"), framed(body)) << "the first save is the backup";
	EXPECT_NE(engine_states_read_file(state).find("second"), std::string::npos);
	// Only the two saves that ran stopped the frame counter; the one refused for want of a world
	// did not.
	EXPECT_EQ(app.stops, 2);
	EXPECT_EQ(app.starts, 2);
	EXPECT_EQ(app.dialogs, "");
}

TEST_F(EngineStatesTest, FailedSaveRemovesItsFileAndRestoresTheBackup) {
	world.payload = "good";
	save();
	// The second save creates the backup, so the failing save below has both a state and a backup
	// to preserve.
	save();
	std::string previous = engine_states_read_file(state);
	std::string kept = engine_states_read_file(state + "_");
	
	world.fail_save = 1;
	world.payload = "halfway";
	std::string log = save();
	EXPECT_NE(log.find("Engine::state_save(): can't save \"standin\" world state"), std::string::npos) << log;
	EXPECT_EQ(app.dialogs, "Can't save state\n");
	EXPECT_EQ(engine_states_read_file(state), previous) << "the previous state keeps its name";
	EXPECT_EQ(engine_states_read_file(state + "_"), kept) << "and the backup is left as it was";
	
	// without a previous file nothing is left behind
	log = save("fresh");
	EXPECT_FALSE(exists(dir.path + "save/fresh.save"));
	EXPECT_FALSE(exists(dir.path + "save/fresh.save_"));
	EXPECT_EQ(app.stops, app.starts);
}

// a disk that fills up just before the closing checksum: the save fails and
// rolls back instead of leaving a file without its checksum as a success
// (a file-size limit in a child process stands in for the full disk)
TEST_F(EngineStatesTest, AChecksumThatCannotBeWrittenFailsTheSave) {
	world.payload = "full";
	save();
	std::string previous = engine_states_read_file(state);
	// Keeps the subtraction of 4 in the child from wrapping round.
	ASSERT_GT(previous.size(), 4u);
	// The size limit stays in the child, while the files it changes are seen by the parent, which
	// checks them afterwards.
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if(pid == 0) {
		// By default this signal would kill the child at the limit; ignored, it lets the write
		// fail with an error that the save can report.
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit;
		// The payload is unchanged, so the new file would have the same size: 21 bytes, of which
		// the limit lets 17 through, all but the checksum.
		limit.rlim_cur = limit.rlim_max = previous.size() - 4;
		setrlimit(RLIMIT_FSIZE, &limit);
		std::string log = save();
		int failed = log.find("Engine::state_save(): can't write \"") != std::string::npos;
		// Leaves without running destructors or the rest of the test framework, so the child
		// doesn't clean up the folder the parent still uses.
		_exit((failed && app.dialogs == "Can't save state\n") ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the lost checksum";
	EXPECT_EQ(engine_states_read_file(state), previous) << "the backup has its name back";
	EXPECT_FALSE(exists(state + "_"));
}

TEST_F(EngineStatesTest, RestoreReadsTheWorldBackAndReleasesTheMouse) {
	world.payload = "kept";
	save();
	// Cleared so that the 1 expected below can only come from the restore.
	e.setFirstFrame(0);
	std::string log = restore();
	EXPECT_EQ(log.find("Engine::state_restore()"), std::string::npos) << log;
	EXPECT_EQ(world.restored, "kept");
	EXPECT_EQ(e.isFirstFrame(), 1);
	EXPECT_EQ(app.grab, 0) << "the mouse stays released";
	EXPECT_EQ(app.show, 1);
	EXPECT_EQ(app.dialogs, "");
	EXPECT_EQ(app.stops, app.starts);
}

TEST_F(EngineStatesTest, RefusedStatesLeaveTheWorldAndPutTheMouseBack) {
	world.payload = "kept";
	// A single save, so there is no backup that could hide a refusal by being loaded instead.
	save();
	std::string good = engine_states_read_file(state);
	// Cuts off the 8 bytes of the version string in front and the 4 of the checksum behind, 12 in
	// all, which leaves the world's own bytes.
	std::string world_part = good.substr(8, good.size() - 12);
	std::string flipped = good;
	// Byte 3 is the top byte of the first length, which turns 4 into 16777220. The checksum is
	// compared first, so the length is never used.
	flipped[3] ^= 1;
	
	// With a null name the file text is written over quicksave; otherwise the text is unused and
	// the name goes to the command. The last field is the expected number of calls to the world's
	// restoreState().
	struct Case {
		const char *what;
		std::string file;
		const char *name;
		const char *message;
		int reaches_world;
	};
	// The framed cases carry a correct checksum over bad content, so the refusal has to come from
	// the reading and not from the checksum. In the cut one a single byte stands where the world's
	// four-byte length should be, so the failure happens inside the world.
	const Case cases[] = {
		{ "byte flipped in the length", flipped, nullptr, "CRC error in", 0 },
		{ "checksum only", std::string(4, '\0'), nullptr, "Stream::readString(): can't read binary string", 0 },
		{ "3-byte file", "abc", nullptr, "CRC error in", 0 },
		{ "empty file", "", nullptr, "CRC error in", 0 },
		{ "old version", framed(std::string("\x04\0\0\0" "0.3\0", 8) + world_part), nullptr, "bad version \"0.3\" in", 0 },
		{ "no terminating zero", framed(std::string("\x04\0\0\0" "0.4x", 8) + world_part), nullptr, "Stream::readString(): can't read binary string", 0 },
		{ "negative length", framed(le32(0xffffffffu) + world_part), nullptr, "Stream::readString(): can't read binary string", 0 },
		{ "world state cut", framed(std::string("\x04\0\0\0" "0.4\0", 8) + "\x05"), nullptr, "can't restore world state from", 1 },
		{ "never saved", "", "never", "can't open", 0 },
		{ "escaping name", "", "../save/quicksave", "bad state name \"../save/quicksave\"", 0 },
		{ "backslash", "", "a\\b", "bad state name", 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if(c.name == nullptr) engine_states_write_file(state, c.file);
		// The cases share one fixture, so everything that a restore may change is set again before
		// each.
		app.grab = 1;
		app.show = 0;
		app.dialogs.clear();
		world.restores = 0;
		world.restored = "running";
		e.setFirstFrame(0);
		std::string log = restore(c.name);
		EXPECT_NE(log.find(c.message), std::string::npos) << log;
		EXPECT_EQ(app.dialogs, "Can't restore state\n");
		EXPECT_EQ(app.grab, 1);
		EXPECT_EQ(app.show, 0);
		EXPECT_EQ(e.isFirstFrame(), 0);
		EXPECT_EQ(world.restores, c.reaches_world);
		if(c.reaches_world == 0) { EXPECT_EQ(world.restored, "running") << "the world is not touched"; }
		EXPECT_EQ(app.stops, app.starts);
	}
}

TEST_F(EngineStatesTest, BadNamesWriteNothing) {
	for(const char *name : { "../escape", "a/b", "a\\b", ".." }) {
		SCOPED_TRACE(name);
		app.dialogs.clear();
		std::string log = save(name);
		EXPECT_NE(log.find("Engine::state_save(): bad state name \"" + std::string(name) + "\""), std::string::npos) << log;
		EXPECT_EQ(app.dialogs, "Can't save state\n");
	}
	EXPECT_FALSE(exists(dir.path + "escape.save"));
	// Not even the folder is made, so the name is refused before anything touches the disk.
	EXPECT_FALSE(exists(dir.path + "save"));
}

// every failing write, sync, close, link or rename of a save (the backup's
// among them) fails it and leaves the previous state restorable
TEST_F(EngineStatesTest, EveryFailingCallLeavesThePreviousState) {
	world.payload = std::string(50, 'p');
	save();
	world.payload = std::string(50, 'q');
	int tried = test_common::forEachSaveFault(
		[&]() {
			app.dialogs.clear();
			save();
			return app.dialogs.empty() ? 1 : 0;
		},
		[&]() {
			restore();
			EXPECT_EQ(world.restored, world.payload);
			// The text covers both calls: the title from the failed save is there, and the restore
			// has added none of its own.
			EXPECT_EQ(app.dialogs, "Can't save state\n");
			app.dialogs.clear();
		});
	// Guards against a run that passes because hardly any call was made to fail.
	EXPECT_GE(tried, 5);
}

// a state cut short under its name: the restore takes the backup
TEST_F(EngineStatesTest, RestoreFallsBackToTheBackup) {
	world.payload = "older";
	save();
	world.payload = "newer";
	save();
	std::string whole = engine_states_read_file(state);
	// Half of the 22 bytes keeps the version string but loses the checksum, so the file is refused
	// and the backup is tried.
	engine_states_write_file(state, whole.substr(0, whole.size() / 2));
	std::string log = restore();
	EXPECT_EQ(world.restored, "older");
	EXPECT_NE(log.find("Engine::state_restore(): loading the backup"), std::string::npos) << log;
	EXPECT_EQ(app.dialogs, "");
	// without its file the backup is taken too
	unlink(state.c_str());
	// Emptied so that "older" has to come from this restore and not from the one before.
	world.restored.clear();
	restore();
	EXPECT_EQ(world.restored, "older");
}

// a save killed at any moment leaves a state that restores
TEST_F(EngineStatesTest, KilledSaveLeavesARestorableState) {
	world.payload = std::string(50, 'k');
	save();
	test_common::killDuringSaves(12, 3000,
		[&](int n) { world.payload = std::string(50, (char)('a' + n % 26)); save(); },
		[&]() {
			world.restored.clear();
			restore();
			EXPECT_EQ(world.restored.size(), 50u);
		});
}

// a state name that is a link to a file elsewhere: the link stays, the file
// it names takes the new state, the backup beside the link the previous one,
// which the restore falls back to; the saves leave nothing else in the folder
TEST_F(EngineStatesTest, SaveThroughALinkKeepsThePreviousState) {
	world.payload = "made";
	save();
	std::string elsewhere = dir.path + "kept.save";
	// The saved file is moved away and a link put under its old name, so the next saves meet a
	// link that leads to a valid state.
	ASSERT_EQ(rename(state.c_str(), elsewhere.c_str()), 0);
	ASSERT_EQ(symlink(elsewhere.c_str(), state.c_str()), 0);
	world.payload = "older";
	save();
	world.payload = "newer";
	save();
	struct stat st;
	// lstat looks at the link itself, where stat would follow it and report the regular file
	// behind it.
	ASSERT_EQ(lstat(state.c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_NE(engine_states_read_file(elsewhere).find("newer"), std::string::npos);
	ASSERT_EQ(lstat((state + "_").c_str(), &st), 0);
	// The backup must be a file with its own content; a link to the same target would show the
	// newer state.
	EXPECT_TRUE(S_ISREG(st.st_mode));
	EXPECT_NE(engine_states_read_file(state + "_").find("older"), std::string::npos);
	// the state under the link cut short: the backup is the older state
	std::string whole = engine_states_read_file(elsewhere);
	engine_states_write_file(elsewhere, whole.substr(0, whole.size() / 2));
	restore();
	EXPECT_EQ(world.restored, "older");
	int entries = 0;
	// Looks for leftovers of the saves, entries with .tmp in their name.
	DIR *folder = opendir((dir.path + "save").c_str());
	ASSERT_NE(folder, nullptr);
	while(struct dirent *entry = readdir(folder)) entries += (entry->d_name[0] != '.' && strstr(entry->d_name, ".tmp") != nullptr);
	closedir(folder);
	EXPECT_EQ(entries, 0);
}
