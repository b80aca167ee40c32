// Cloth bodies through the launcher: a cloth whose triangle names a particle
// it does not have is refused with its message and the engine runs on; a
// cloth pinned to a box loads beside it.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const char *cloth_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"torn\">\n"
	"   <body type=\"BodyCloth\">\n"
	"    <particles num_particles=\"3\">0 0 0 0.3 1 0 0 0.3 0 1 0 0.3</particles>\n"
	"    <vertex num_vertex=\"3\">0 0 0 0 1 0 0 0 0 1 0 0</vertex>\n"
	"    <triangles num_triangles=\"1\">0 1 70000 0 1 2</triangles>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"holder\">\n"
	"   <body type=\"BodyDummy\" id=\"3\"><shape type=\"ShapeBox\"><size>1 1 1</size></shape></body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"pinned\">\n"
	"   <body type=\"BodyCloth\" id=\"4\">\n"
	"    <particles num_particles=\"3\">0 0 0 0.3 1 0 0 0.3 0 1 0 0.3</particles>\n"
	"    <vertex num_vertex=\"3\">0 0 0 0 1 0 0 0 0 1 0 0</vertex>\n"
	"    <triangles num_triangles=\"1\">0 1 2 0 1 2</triangles>\n"
	"    <joint type=\"JointPin\"><body_0>3</body_0><body_1>4</body_1><size>1 1 1</size><threshold>0.001</threshold>\n"
	"     <particles num_particles=\"1\"><indices>0</indices><positions>0 0 0</positions><masses>0.3</masses></particles>\n"
	"    </joint>\n"
	"   </body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherClothTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-cloth-XXXXXX", idle_script);
			write_file(data + "w.world", cloth_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
};

} // namespace

TEST_F(LauncherClothTest, BadClothIsRefusedAndTheEngineRunsOn) {
	int status = run("world_load w && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("BodyCloth::loadWorld(): bad cloth data"), std::string::npos) << text;
	// the pinned cloth and its joint load without complaint
	EXPECT_EQ(text.find("JointPin"), std::string::npos) << text;
	EXPECT_EQ(text.find("can't find 3 body id"), std::string::npos) << text;
}
