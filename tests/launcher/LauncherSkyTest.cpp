// Skies in a world through the launcher: one whose density image is missing
// reports the file and keeps no image name; both load, run a few frames and
// save back without ending the run.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const char *sky_script =
	"int init() { return 1; }\n"
	"int shutdown() { return 1; }\n";

const char *sky_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectSky\" name=\"missing\">\n"
	"   <size>100 200 50</size>\n"
	"   <density_image>nowhere/density.png</density_image>\n"
	"  </node>\n"
	"  <node type=\"ObjectSky\" name=\"flat\">\n"
	"   <size>100 0 50</size>\n"
	"   <humidity>0.5</humidity>\n"
	"   <density_velocity>1 2 3</density_velocity>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherSkyTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-sky-XXXXXX", idle_script);
			write_file(data + "skies.cpp", sky_script);
			write_file(data + "skies.world", sky_file);
		}
};

}

TEST_F(LauncherSkyTest, MissingDensityImage) {
	int status = run("world_load skies && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("ObjectSky::setDensityImage(): can't load \"nowhere/density.png\" image"), std::string::npos) << text;
	std::string saved = read_file(data + "skies.world");
	for(const char *kept : { "name=\"missing\"", "<size>100 200 50</size>", "name=\"flat\"", "<size>100 0 50</size>",
		"<humidity>0.5</humidity>", "<density_velocity>1 2 3</density_velocity>" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	EXPECT_EQ(saved.find("density_image"), std::string::npos) << saved;
}
