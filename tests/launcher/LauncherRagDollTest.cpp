// Ragdoll and fracture bodies through the launcher: bones of an unknown kind
// or without a body, and inner bodies without a kind or with a shape other
// than a hull, are refused with their messages and the engine runs on.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const char *ragdoll_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"foo\">\n"
	"   <body type=\"BodyRagDoll\">\n"
	"    <bone><body type=\"BodyFoo\"/></bone>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"bare\">\n"
	"   <body type=\"BodyRagDoll\">\n"
	"    <bone><bone>0</bone></bone>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"sphere\">\n"
	"   <body type=\"BodyFracture\">\n"
	"    <body type=\"BodyRigid\"><shape type=\"ShapeSphere\"><radius>1</radius></shape></body>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"untyped\">\n"
	"   <body type=\"BodyFracture\"><body/></body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherRagDollTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-ragdoll-XXXXXX", idle_script);
			write_file(data + "w.world", ragdoll_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
};

} // namespace

TEST_F(LauncherRagDollTest, BadBonesAreRefusedAndTheEngineRunsOn) {
	int status = run("world_load w && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("BodyRagDoll::loadWorld(): unknown body type \"BodyFoo\""), std::string::npos) << text;
	EXPECT_NE(text.find("BodyRagDoll::loadWorld(): can't find bone body"), std::string::npos) << text;
	EXPECT_NE(text.find("BodyFracture::loadWorld(): bad shape type"), std::string::npos) << text;
	EXPECT_NE(text.find("BodyFracture::loadWorld(): can't find body type"), std::string::npos) << text;
}
