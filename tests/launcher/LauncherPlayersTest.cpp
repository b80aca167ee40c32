// Camera players through the launcher: a world with one of each built kind
// saves back its settings clamped, and its script meets deleted controls,
// huge frames, a zero-radius chase turned far and a bad contact index.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

const char *players_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"PlayerDummy\" name=\"fixed\"><fov>500</fov></node>\n"
	"  <node type=\"PlayerSpectator\" name=\"free\">\n"
	"   <znear>-1</znear>\n"
	"   <min_theta_angle>-120</min_theta_angle>\n"
	"   <damping>-1</damping>\n"
	"  </node>\n"
	"  <node type=\"PlayerPersecutor\" name=\"chase\"><collision_radius>0</collision_radius></node>\n"
	" </editor>\n"
	"</world>\n";

const char *players_script =
	"int init() {\n"
	"	PlayerSpectator s = new PlayerSpectator();\n"
	"	PlayerPersecutor p = new PlayerPersecutor();\n"
	"	p.setCollisionRadius(0.0);\n"
	"	ControlsDummy c = new ControlsDummy();\n"
	"	s.setControls(c);\n"
	"	delete c;\n"
	"	log.message(format(\"controls %d\\n\",s.getControls() == 0));\n"
	"	s.updateControls(1e9);\n"
	"	log.message(\"huge frame done\\n\");\n"
	"	c = new ControlsDummy();\n"
	"	c.setMouseDX(3600.0);\n"
	"	p.setControls(c);\n"
	"	p.setTarget(new PlayerDummy());\n"
	"	p.updateControls(0.0);\n"
	"	log.message(\"chase turn done\\n\");\n"
	"	s.getContactPoint(99);\n"
	"	return 1;\n"
	"}\n";

class LauncherPlayersTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-players-XXXXXX", idle_script);
			write_file(data + "w.world", players_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
		static std::string element(const std::string &saved, const char *name) {
			size_t at = saved.find(std::string("name=\"") + name + "\"");
			if(at == std::string::npos) return "";
			size_t end = saved.find("</node>", at);
			return saved.substr(at, end - at);
		}
};

} // namespace

TEST_F(LauncherPlayersTest, SettingsSaveBackClamped) {
	int status = run("world_load w && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string saved = read_file(data + "w.world");
	std::string fixed = element(saved, "fixed");
	std::string free = element(saved, "free");
	std::string chase = element(saved, "chase");
	EXPECT_NE(fixed.find("<fov>180</fov>"), std::string::npos) << saved;
	EXPECT_NE(free.find("<znear>0</znear>"), std::string::npos) << saved;
	EXPECT_NE(free.find("<min_theta_angle>-89.9</min_theta_angle>"), std::string::npos) << saved;
	EXPECT_NE(free.find("<damping>0</damping>"), std::string::npos) << saved;
	for(const char *name : { "<collision>", "<collision_mask>", "<collision_radius>", "<min_velocity>", "<max_velocity>",
		"<max_theta_angle>", "<acceleration>", "<turning>" }) EXPECT_NE(free.find(name), std::string::npos) << name;
	for(const char *name : { "<fixed>", "<collision>", "<collision_mask>", "<collision_radius>", "<anchor>", "<min_distance>",
		"<max_distance>", "<min_theta_angle>", "<max_theta_angle>", "<turning>" }) EXPECT_NE(chase.find(name), std::string::npos) << name;
	EXPECT_EQ(fixed.find("<collision>"), std::string::npos) << saved;
}

TEST_F(LauncherPlayersTest, ScriptMeetsDeletedControlsHugeFramesAndBadIndices) {
	write_file(data + "w.cpp", players_script);
	int status = run("world_load w && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("controls 1"), std::string::npos) << text << err();
	EXPECT_NE(text.find("huge frame done"), std::string::npos) << text;
	EXPECT_NE(text.find("chase turn done"), std::string::npos) << text;
	EXPECT_NE(text.find("PlayerSpectator::getContactPoint(): bad index 99"), std::string::npos) << text;
}
