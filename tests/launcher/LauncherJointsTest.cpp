// Joints through the launcher: a world whose second body holds a hinge with
// a limit past 180, a default suspension, a joint of an unknown kind and one
// naming a body that does not exist loads, saves back what it could make,
// and quits.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const char *joints_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"first\">\n"
	"   <body type=\"BodyRigid\" id=\"1\">\n"
	"    <shape type=\"ShapeBox\"><size>1 1 1</size></shape>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"second\">\n"
	"   <body type=\"BodyRigid\" id=\"2\">\n"
	"    <shape type=\"ShapeBox\"><size>1 1 1</size></shape>\n"
	"    <joint type=\"JointHinge\">\n"
	"     <body_0>1</body_0>\n"
	"     <body_1>2</body_1>\n"
	"     <angular_limit_from>-30</angular_limit_from>\n"
	"     <angular_limit_to>200</angular_limit_to>\n"
	"    </joint>\n"
	"    <joint type=\"JointSuspension\">\n"
	"     <body_0>1</body_0>\n"
	"     <body_1>2</body_1>\n"
	"    </joint>\n"
	"    <joint type=\"JointFoo\"/>\n"
	"    <joint type=\"JointBall\">\n"
	"     <body_0>1</body_0>\n"
	"     <body_1>999</body_1>\n"
	"    </joint>\n"
	"   </body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherJointsTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-joints-XXXXXX", idle_script);
			write_file(data + "j.world", joints_world);
			write_file(data + "j.cpp", "int init() { return 1; }\n");
		}
		static int count(const std::string &text, const std::string &what) {
			int n = 0;
			for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
			return n;
		}
		// the element of the first joint of that kind
		static std::string element(const std::string &text, const std::string &type) {
			size_t at = text.find("type=\"" + type + "\"");
			if(at == std::string::npos) return "";
			size_t end = text.find("</joint>", at);
			return text.substr(at, end - at);
		}
};

} // namespace

TEST_F(LauncherJointsTest, HingeAndSuspensionSaveBackTheOthersAreRefused) {
	int status = run("world_load j && world_save && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("Body::loadWorld(): unknown joint type \"JointFoo\""), std::string::npos) << text;
	EXPECT_NE(text.find("can't find 999 body id"), std::string::npos) << text;
	std::string saved = read_file(data + "j.world");
	EXPECT_EQ(count(saved, "type=\"JointHinge\""), 1) << saved;
	EXPECT_EQ(count(saved, "type=\"JointSuspension\""), 1) << saved;
	EXPECT_EQ(count(saved, "JointFoo"), 0) << saved;
	EXPECT_EQ(count(saved, "type=\"JointBall\""), 0) << saved;
	// the upper limit was clamped to 180, the default, and is not written
	std::string hinge = element(saved, "JointHinge");
	EXPECT_NE(hinge.find("<angular_limit_from>-30</angular_limit_from>"), std::string::npos) << hinge;
	EXPECT_EQ(hinge.find("angular_limit_to"), std::string::npos) << hinge;
	std::string suspension = element(saved, "JointSuspension");
	EXPECT_NE(suspension.find("<axis_00>"), std::string::npos) << suspension;
	EXPECT_EQ(suspension.find("linear_spring"), std::string::npos) << suspension;
}
