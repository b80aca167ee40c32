// The sound root with the world: the world file's "sound" element, the
// world's clear and state, and the sound settings files.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "SoundRootUtil.h"
#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Xml.h"
#include "filesystem/File.h"

using namespace soundroot;
using test_common::logOf;

namespace {

// Takes the sound settings through files on disk: world files, a world state and settings files
// are written, loaded, saved and read back. Each test gets its own sound manager, sound root and
// scratch folder from the fixture, which hangs the first two on the shared engine object. The
// world loads and saves the settings of engine.sound, so the sound root is set up before a world
// is loaded and outlives its clearing. Between steps the tests go back to the defaults, so that a
// value seen later has to come from a file.
void soundWorldWriteFile(const std::string &name, const std::string &text) {
	std::ofstream file(name, std::ios::binary);
	file << text;
}

class SoundWorldTest : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			manager = new TestSoundManager();
			engine.sound_manager = manager;
			engine.sound = manager->createSound();
			char pattern[] = "/tmp/velmora-soundworld-XXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr);
			dir = pattern;
			soundWorldWriteFile(path("w.cpp"), "int init() { return 1; }\n");
		}
		void TearDown() override {
			// The world goes first, while engine.sound is still there, because clearing it resets
			// the sound settings. Then the sound root is deleted before the manager that created
			// it, and the base fixture ends last.
			engine.world->clear();
			std::string command = "rm -rf '" + dir + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << dir;
			delete engine.sound;
			engine.sound = nullptr;
			delete manager;
			engine.sound_manager = nullptr;
			WorldFixture::TearDown();
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		// loads w.world with the given blocks
		int load(const std::string &blocks) {
			soundWorldWriteFile(path("w.world"), "<world version=\"1.09\">\n" + blocks + "</world>\n");
			return engine.world->loadWorld(path("w").c_str());
		}
		// the saved world's sound element
		std::string savedSound() {
			// Saving overwrites w.world, the file that load() wrote, so a test can parse it again
			// after this call.
			EXPECT_EQ(engine.world->saveWorld(), 1);
			Xml xml;
			EXPECT_EQ(xml.load(path("w.world").c_str()), 1);
			if(xml.isChild("sound") == 0) return "(none)";
			return xml.getChild("sound")->getSubTree().get();
		}
		Sound *sound() const { return engine.sound; }
		TestSoundManager *manager = nullptr;
		std::string dir;
};

} // namespace

TEST_F(SoundWorldTest, WorldFilesKeepChangedSettingsOnly) {
	// The scale of 5 is clamped to 2 on load, while 400 is taken as it is. The saved block then
	// holds the clamped 2, not the 5 from the file, and no element for settings left at their
	// defaults.
	ASSERT_EQ(load("<sound><scale>5</scale><velocity>400</velocity></sound>\n"), 1);
	EXPECT_EQ(sound()->getScale(), 2.0f);
	EXPECT_EQ(sound()->getVelocity(), 400.0f);
	std::string saved = savedSound();
	Xml xml;
	ASSERT_EQ(xml.load(path("w.world").c_str()), 1);
	const Xml *block = xml.getChild("sound");
	ASSERT_NE(block, nullptr);
	ASSERT_EQ(block->getNumChilds(), 2) << saved;
	EXPECT_EQ(block->getChild(0)->getName(), "scale");
	EXPECT_EQ(block->getChild(0)->getFloatData(), 2.0f);
	EXPECT_EQ(block->getChild(1)->getName(), "velocity");
	EXPECT_EQ(block->getChild(1)->getFloatData(), 400.0f);
	
	// the world's unload brings the defaults back; a world without the
	// element is saved with an empty one
	ASSERT_EQ(load(""), 1);
	EXPECT_EQ(sound()->getScale(), 1.0f);
	EXPECT_EQ(sound()->getVelocity(), 343.3f);
	xml.clear();
	// Called for the save it does; the returned text isn't needed.
	savedSound();
	ASSERT_EQ(xml.load(path("w.world").c_str()), 1);
	ASSERT_EQ(xml.isChild("sound"), 1);
	EXPECT_EQ(xml.getChild("sound")->getNumChilds(), 0);
}

TEST_F(SoundWorldTest, WorldStateCarriesTheSoundRecord) {
	// a state names its world inside the data directory: here the working one
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(dir.c_str()), 0);
	soundWorldWriteFile(path("w.world"), "<world version=\"1.09\"><sound><doppler>3</doppler></sound></world>\n");
	ASSERT_EQ(engine.world->loadWorld("w"), 1);
	sound()->update(0.25f);
	std::string state = path("state");
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(), "wb"), 1);
		ASSERT_EQ(engine.world->saveState(file), 1);
	}
	// Puts doppler back to 1 and the clock to 0 before the restore. The clock is the stronger
	// check below: w.world itself holds doppler 3, but the time of 0.25 was written to the state
	// alone.
	engine.world->clear();
	EXPECT_EQ(sound()->getDoppler(), 1.0f);
	EXPECT_EQ(sound()->getTime(), 0.0f);
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(), "rb"), 1);
		ASSERT_EQ(engine.world->restoreState(file), 1);
	}
	EXPECT_EQ(sound()->getDoppler(), 3.0f);
	EXPECT_EQ(sound()->getTime(), 0.25f);
	// The working directory belongs to the whole process, so it is put back for the tests that
	// follow.
	EXPECT_EQ(chdir(cwd), 0);
}

TEST_F(SoundWorldTest, SettingsFiles) {
	std::string good = path("good.settings");
	soundWorldWriteFile(good, "<settings version=\"1.00\"><render/><sound><volume>0.5</volume></sound></settings>\n");
	
	// before a world both operations refuse, even with the file there
	std::string log = logOf([&] {
		EXPECT_EQ(sound()->loadSettings(good.c_str()), 0);
		EXPECT_EQ(sound()->saveSettings(path("out.settings").c_str()), 0);
	});
	EXPECT_NE(log.find("Sound::loadSettings(): world is not loaded\n"), std::string::npos) << log;
	EXPECT_NE(log.find("Sound::saveSettings(): world is not loaded\n"), std::string::npos) << log;
	// The file holds 0.5, so a volume of 1 shows that the refused load applied nothing.
	EXPECT_EQ(sound()->getVolume(), 1.0f);
	
	ASSERT_EQ(load(""), 1);
	struct Case {
		const char *name;
		const char *text;		// null: no file
		int result;
		const char *message;
	};
	// An empty or absent version and a wrong root element give the same message, while the lower
	// version 0.5 is accepted and its volume applied.
	const Case cases[] = {
		{ "missing.settings", nullptr, 0, "Sound::loadSettings(): can't open \"%s\" file\n" },
		{ "empty-version.settings", "<settings version=\"\"><sound><volume>0.5</volume></sound></settings>", 0, "Sound::loadSettings(): bad settings file \"%s\"\n" },
		{ "no-version.settings", "<settings><sound/></settings>", 0, "Sound::loadSettings(): bad settings file \"%s\"\n" },
		{ "root.settings", "<world version=\"1.00\"><sound/></world>", 0, "Sound::loadSettings(): bad settings file \"%s\"\n" },
		{ "no-sound.settings", "<settings version=\"1.00\"><render/></settings>", 0, "Sound::loadSettings(): can't load sound settings from \"%s\" file\n" },
		{ "old.settings", "<settings version=\"0.5\"><sound><volume>0.5</volume></sound></settings>", 1, nullptr },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Defaults first, so the volume checked below depends on this case's file.
		sound()->clear();
		std::string name = path(c.name);
		if(c.text) soundWorldWriteFile(name, c.text);
		std::string out = logOf([&] { EXPECT_EQ(sound()->loadSettings(name.c_str()), c.result); });
		if(c.message) {
			char expected[1024];
			snprintf(expected, sizeof(expected), c.message, name.c_str());
			EXPECT_NE(out.find(expected), std::string::npos) << out;
			EXPECT_EQ(sound()->getVolume(), 1.0f);
		} else {
			EXPECT_EQ(sound()->getVolume(), 0.5f);
		}
	}
	
	// a saved file holds the changed settings and reads back
	sound()->clear();
	sound()->setDoppler(4.0f);
	std::string out = path("out.settings");
	ASSERT_EQ(sound()->saveSettings(out.c_str()), 1);
	Xml xml;
	ASSERT_EQ(xml.load(out.c_str()), 1);
	EXPECT_EQ(xml.getName(), "settings");
	EXPECT_EQ(xml.getArg("version"), "1.00");
	ASSERT_EQ(xml.getNumChilds(), 1);
	EXPECT_EQ(xml.getChild(0)->getName(), "sound");
	// Without this the 4 set above would still be there and the load would prove nothing.
	sound()->clear();
	ASSERT_EQ(sound()->loadSettings(out.c_str()), 1);
	EXPECT_EQ(sound()->getDoppler(), 4.0f);
	
	// The folders on this path don't exist, and saving reports failure instead of making them.
	log = logOf([&] { EXPECT_EQ(sound()->saveSettings(path("no/such/dir/x.settings").c_str()), 0); });
	EXPECT_NE(log.find("Sound::saveSettings(): can't save"), std::string::npos) << log;
}
