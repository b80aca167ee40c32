// Joints through the launcher: a world whose second body holds a hinge with
// a limit past 180, a default suspension, a joint of an unknown kind and one
// naming a body that does not exist loads, saves back what it could make,
// and quits. Also: hinge limits seen from a world script as the arms turn.

#include <gtest/gtest.h>

#include <stdio.h>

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

namespace {

// two arms on vertical hinges about fixed pivots, each turned 45 degrees
// after its hinge was made: one limited to -90..90, the other to -180..90
const char *limits_script =
	"PlayerActor actor; int frame = 0;\n"
	"ObjectDummy objects[4]; Body bodies[4]; JointHinge hinges[2];\n"
	"void make(int i,float from,float to) {\n"
	"	vec3 pivot = vec3(i * 5.0,0.0,0.0);\n"
	"	ObjectDummy p = new ObjectDummy(); objects[i * 2] = p;\n"
	"	p.setWorldTransform(translate(pivot));\n"
	"	BodyDummy d = new BodyDummy(p); bodies[i * 2] = d;\n"
	"	ObjectDummy o = new ObjectDummy(); objects[i * 2 + 1] = o;\n"
	"	o.setWorldTransform(translate(pivot + vec3(1.0,0.0,0.0)));\n"
	"	BodyRigid b = new BodyRigid(o); bodies[i * 2 + 1] = b;\n"
	"	ShapeBox s = new ShapeBox(b,vec3(1.0,0.2,0.2));\n"
	"	class_remove(s);\n"
	"	JointHinge h = new JointHinge(d,b,pivot,vec3(0.0,0.0,1.0)); hinges[i] = h;\n"
	"	class_remove(h);\n"
	"	h.setAngularLimitFrom(from);\n"
	"	h.setAngularLimitTo(to);\n"
	"	o.setWorldTransform(translate(pivot) * rotateZ(-45.0) * translate(vec3(1.0,0.0,0.0)));\n"
	"	b.setTransform(o.getWorldTransform());\n"
	"}\n"
	"int init() {\n"
	"	actor = new PlayerActor();\n"
	"	actor.setPhysical(0);\n"
	"	actor.setWorldTransform(translate(vec3(0.0,-10.0,0.0)));\n"
	"	engine.game.setPlayer(actor);\n"
	"	engine.game.setIFps(1.0 / 60.0);\n"
	"	make(0,-90.0,90.0);\n"
	"	make(1,-180.0,90.0);\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	frame++;\n"
	"	if(frame == 1 || frame == 30) log.message(format(\"angles %d %.3f %.3f\\n\",frame,hinges[0].getCurrentAngularAngle(),hinges[1].getCurrentAngularAngle()));\n"
	"	if(frame == 30) engine.console.run(\"quit\");\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() {\n"
	"	for(int i = 0; i < 4; i++) delete bodies[i];\n"
	"	for(int i = 0; i < 4; i++) delete objects[i];\n"
	"	return 1;\n"
	"}\n";

const char *launcher_joints_empty_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	"</world>\n";

}

TEST_F(LauncherJointsTest, AHingeLimitFromMinus180ActsOnlyOutside) {
	write_file(data + "l.world", launcher_joints_empty_world);
	write_file(data + "l.cpp", limits_script);
	int status = run("world_load l");
	std::string text = log();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err() << text;
	float first[2] = { 0.0f, 0.0f };
	float last[2] = { 0.0f, 0.0f };
	size_t at = text.find("angles 1 ");
	ASSERT_NE(at, std::string::npos) << text;
	ASSERT_EQ(sscanf(text.c_str() + at, "angles 1 %f %f", &first[0], &first[1]), 2) << text;
	at = text.find("angles 30 ");
	ASSERT_NE(at, std::string::npos) << text;
	ASSERT_EQ(sscanf(text.c_str() + at, "angles 30 %f %f", &last[0], &last[1]), 2) << text;
	// -90..90: 45 degrees lies inside and the arm stays
	EXPECT_NEAR(first[0], 45.0f, 1.0f) << text;
	EXPECT_NEAR(last[0], 45.0f, 1.0f) << text;
	// -180..90 is a range through 180: 45 degrees lies inside it too
	EXPECT_NEAR(first[1], 45.0f, 1.0f) << text;
	EXPECT_NEAR(last[1], 45.0f, 1.0f) << text;
}
