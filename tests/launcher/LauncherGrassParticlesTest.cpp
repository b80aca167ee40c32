// Grass and particles through the launcher, headless: a grass object whose
// mask image is missing logs the load message and the run ends cleanly; the
// grass and particles scenes of the data folder load without a complaint.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Runs worlds with grass and particles and judges them by the exit code and the log. One test uses
// this small world, whose mask image is deliberately absent, and expects the load message. The
// other copies the real scenes from the source tree into the test's data folder and expects the
// log to name both worlds but none of the words a complaint would carry.
const char *launcher_grass_particles_world_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectGrass\" name=\"lawn\"><size_x>8</size_x><size_y>8</size_y><mask_image>missing.png</mask_image></node>\n"
	"  <node type=\"ObjectParticles\" name=\"smoke\"><emitter_enabled>1</emitter_enabled><life_mean>2</life_mean></node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherGrassParticlesTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-grass-XXXXXX",idle_script);
			write_file(data + "lawn.world",launcher_grass_particles_world_file);
			write_file(data + "lawn.cpp","int init() { return 1; }\nint shutdown() { return 1; }\n");
		}
		// The name is relative to both data folders, so a file keeps its place in the tree; its
		// folder must already exist in the test's root.
		void copy(const char *name) {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			write_file(data + name,read_file(source + name));
		}
};

} // namespace

TEST_F(LauncherGrassParticlesTest, MissingMaskLogsAndTheRunEnds) {
	int status = run("world_load lawn && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	// A missing image is only logged: the launcher must still finish with code 0.
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("ObjectGrass::setMaskImageName(): can't load \"missing.png\" image"),std::string::npos) << text;
}

TEST_F(LauncherGrassParticlesTest, TheScenesLoad) {
	// Parents are listed before their children because mkdir creates one level at a time.
	for(const char *dir : { "scenes", "scenes/terrain", "scenes/grass", "scenes/particles", "core", "core/materials", "core/textures" }) {
		mkdir((data + dir).c_str(),0755);
	}
	for(const char *name : { "scenes/terrain/terrain.ter", "scenes/terrain/terrain.ter0000", "scenes/terrain/tiles.png",
		"scenes/grass/grass.world", "scenes/grass/grass.cpp", "scenes/grass/mask.png",
		"scenes/particles/particles.world", "scenes/particles/particles.cpp",
		"core/materials/terrain.mat", "core/materials/grass.mat", "core/materials/particles.mat",
		"core/textures/grass_blades.png", "core/textures/smoke.png" }) {
		copy(name);
	}
	// Both scenes load in one process, so the second also has to start properly after the first
	// world has quit.
	int status = run("world_load scenes/grass/grass && world_quit && world_load scenes/particles/particles && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("grass.world"),std::string::npos) << text;
	EXPECT_NE(text.find("particles.world"),std::string::npos) << text;
	// The search is case-sensitive: "Terrain" and "Material" do not match lower-case paths such as
	// scenes/terrain or core/materials, while the file names catch a message about a picture.
	for(const char *word : { "ObjectGrass", "ObjectParticles", "Terrain", "grass_blades", "smoke.png", "mask.png", "Material" }) {
		EXPECT_EQ(text.find(word),std::string::npos) << word << text;
	}
}
