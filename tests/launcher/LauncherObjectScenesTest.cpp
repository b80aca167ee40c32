// The object scenes of data/scenes through the launcher: volumes, water and
// gui load headless without a complaint.

#include <gtest/gtest.h>

#include <unistd.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

class LauncherObjectScenesTest : public LauncherFixture {
	protected:
		// the engine's data folders from the source tree, beside the test's
		// own system script
		void link_data() {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			for(const char *name : { "core/materials", "core/shaders", "core/textures", "core/gui" }) {
				ASSERT_EQ(symlink((source + name).c_str(),(data + name).c_str()),0) << name;
			}
			for(const char *name : { "scenes", "demo" }) {
				ASSERT_EQ(symlink((source + name).c_str(),(data + name).c_str()),0) << name;
			}
		}
};

} // namespace

/* Each scene loads on the do-nothing back end with no error logged.
 */
TEST_F(LauncherObjectScenesTest, TheScenesLoadHeadless) {
	make_root("/tmp/velmora-object-scenes-XXXXXX",idle_script);
	link_data();
	for(const char *scene : { "volumes", "water", "gui" }) {
		std::string name = std::string("scenes/") + scene + "/" + scene;
		int status = run("world_load " + name + " && world_quit && quit");
		ASSERT_TRUE(WIFEXITED(status)) << scene << err();
		EXPECT_EQ(WEXITSTATUS(status),0) << scene << err();
		// what the world's load logged
		std::string text = log();
		size_t at = text.find("world_load");
		ASSERT_NE(at,std::string::npos) << text;
		text = text.substr(at);
		EXPECT_NE(text.find(std::string(scene) + ".world"),std::string::npos) << text;
		EXPECT_EQ(text.find("class=\"w\""),std::string::npos) << text;
		EXPECT_EQ(text.find("rror"),std::string::npos) << text;
		EXPECT_EQ(text.find("can't"),std::string::npos) << text;
		if(std::string(scene) == "gui") EXPECT_NE(text.find("GUI scene: ready"),std::string::npos) << text;
	}
}
