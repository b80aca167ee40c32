// Camera players through the launcher: a world with one of each kind saves
// back its settings clamped, and its script meets deleted controls, huge
// frames, a zero-radius chase turned far, a kinematic actor jumping without
// acceleration and bad contact and state indices.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Each bad value here is the input of a check on the saved file: fov 500 has to come back as 180,
// znear -1 as 0, min_theta_angle -120 as -89.9 and damping -1 as 0. The floor box is 2 high and
// centred at z -1, so its top lies at z 0, the height the jumping actor starts from and has to
// return to.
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
	"  <node type=\"PlayerActor\" name=\"walker\"><min_theta_angle>-120</min_theta_angle><damping>-1</damping></node>\n"
	"  <node type=\"ObjectDummy\" name=\"floor\">\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1 1</transform>\n"
	"   <body type=\"BodyDummy\"><shape type=\"ShapeBox\"><size>20 20 2</size></shape></body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// init() covers the one-off cases and logs a line after each, so a missing line shows which call
// did not return. update() then steps the actor by a fixed 1/60 s, whatever the real frame time.
// Jump is held for frame 10 alone, because setState() gets 0 on every other frame, and the ground
// is read before that step. Frame 80 leaves 70 steps, about 1.17 s, to rise and land. The bad
// indices come at frames 79 and 80, the last one after the result is logged.
const char *players_script =
	"PlayerSpectator s; PlayerActor a; ControlsDummy k; int frame = 0; float top = 0.0;\n"
	"int init() {\n"
	"	s = new PlayerSpectator();\n"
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
	"	// beside the world's own actor, which stands at the origin\n"
	"	a = new PlayerActor();\n"
	"	a.setPhysical(0);\n"
	"	a.setAcceleration(0.0);\n"
	"	k = new ControlsDummy();\n"
	"	a.setControls(k);\n"
	"	a.setWorldTransform(translate(vec3(5.0,0.0,0.0)));\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	frame++;\n"
	"	if(frame == 10) log.message(format(\"actor ground %d\\n\",a.getGround()));\n"
	"	k.setState(CONTROLS_STATE_JUMP,frame == 10);\n"
	"	a.updateControls(1.0 / 60.0);\n"
	"	vec3 p = a.getPosition();\n"
	"	if(p.z > top) top = p.z;\n"
	"	if(frame == 79) s.getContactPoint(99);\n"
	"	if(frame == 80) {\n"
	"		log.message(format(\"actor top %.2f feet %.2f\\n\",top,p.z));\n"
	"		engine.console.run(\"quit\");\n"
	"		a.getState(13);\n"
	"	}\n"
	"	return 1;\n"
	"}\n";

class LauncherPlayersTest : public LauncherFixture {
	protected:
		// The world script written here does nothing; a test that needs frames to run overwrites
		// w.cpp before it calls run().
		void SetUp() override {
			make_root("/tmp/velmora-players-XXXXXX", idle_script);
			write_file(data + "w.world", players_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
		// Cuts the text from the name attribute up to the first closing node tag, so it suits only
		// nodes without child nodes: a child's closing tag would end the cut early. The quotes in
		// the key keep one name from matching the start of a longer one. An unknown name gives an
		// empty string, in which every later search fails.
		static std::string element(const std::string &saved, const char *name) {
			size_t at = saved.find(std::string("name=\"") + name + "\"");
			if(at == std::string::npos) return "";
			size_t end = saved.find("</node>", at);
			return saved.substr(at, end - at);
		}
};

} // namespace

TEST_F(LauncherPlayersTest, SettingsSaveBackClamped) {
	// world_save writes over w.world, so the file read below is the engine's output and no longer
	// the text from SetUp().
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
	// Only the opening tags are looked for: the input sets none of these, so finding them shows
	// that the save writes settings left at their defaults too.
	for(const char *name : { "<collision>", "<collision_mask>", "<collision_radius>", "<min_velocity>", "<max_velocity>",
		"<max_theta_angle>", "<acceleration>", "<turning>" }) EXPECT_NE(free.find(name), std::string::npos) << name;
	for(const char *name : { "<fixed>", "<collision>", "<collision_mask>", "<collision_radius>", "<anchor>", "<min_distance>",
		"<max_distance>", "<min_theta_angle>", "<max_theta_angle>", "<turning>" }) EXPECT_NE(chase.find(name), std::string::npos) << name;
	std::string walker = element(saved, "walker");
	EXPECT_NE(walker.find("<min_theta_angle>-89.9</min_theta_angle>"), std::string::npos) << saved;
	EXPECT_NE(walker.find("<damping>0</damping>"), std::string::npos) << saved;
	for(const char *name : { "<physical>", "<physical_mass>", "<collision_mask>", "<collision_radius>", "<collision_height>", "<min_friction>",
		"<max_friction>", "<min_velocity>", "<max_velocity>", "<max_theta_angle>", "<acceleration>", "<turning>", "<jumping>" })
		EXPECT_NE(walker.find(name), std::string::npos) << name;
	// An absence check would also pass on an empty element; the fov check above has already shown
	// that this node was found.
	EXPECT_EQ(fixed.find("<collision>"), std::string::npos) << saved;
}

TEST_F(LauncherPlayersTest, ScriptMeetsDeletedControlsHugeFramesAndBadIndices) {
	// the world script's update runs the frames, then the last one quits
	write_file(data + "w.cpp", players_script);
	// No quit in this command: the run ends only when the script asks for it at frame 80.
	int status = run("world_load w");
	std::string text = log();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err() << text;
	// a kinematic actor without acceleration jumps its half unit and lands
	EXPECT_NE(text.find("actor ground 1"), std::string::npos) << text;
	size_t at = text.find("actor top ");
	ASSERT_NE(at, std::string::npos) << text;
	float top = 0.0f, feet = 1.0f;
	ASSERT_EQ(sscanf(text.c_str() + at, "actor top %f feet %f", &top, &feet), 2) << text;
	// The height is sampled once per step, so the highest sample can miss the true peak; the range
	// leaves room for that around 0.5.
	EXPECT_GT(top, 0.4f);
	EXPECT_LT(top, 0.55f);
	EXPECT_LT(fabsf(feet), 0.02f);
	// The script makes this call after it has run quit, so the message also shows that update()
	// carries on to its end after the request.
	EXPECT_NE(text.find("PlayerActor::getState(): bad index 13"), std::string::npos) << text;
	// The 1 is the result of getControls() == 0, read after the script deleted the controls it had
	// set.
	EXPECT_NE(text.find("controls 1"), std::string::npos) << text << err();
	EXPECT_NE(text.find("huge frame done"), std::string::npos) << text;
	EXPECT_NE(text.find("chase turn done"), std::string::npos) << text;
	EXPECT_NE(text.find("PlayerSpectator::getContactPoint(): bad index 99"), std::string::npos) << text;
}

/* A spectator set as the editor's camera reads its controls each frame by
 * the engine's frame time, also while the game stands still.
 */
TEST_F(LauncherPlayersTest, EditorCameraMovesByItsControls) {
	// nothing to collide with, so only its own controls can move it
	write_file(data + "cam.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\">\n</world>\n");
	// The script never calls updateControls() itself, so any motion comes from the engine. The
	// start is taken at frame 2, not in init(), and compared at frame 30, so a shift made while
	// setting up does not count as movement.
	write_file(data + "cam.cpp",
		"PlayerSpectator s; ControlsDummy c; int frame = 0; vec3 start;\n"
		"int init() {\n"
		"	s = new PlayerSpectator();\n"
		"	c = new ControlsDummy();\n"
		"	c.setState(CONTROLS_STATE_FORWARD,1);\n"
		"	s.setControls(c);\n"
		"	s.setCollision(0);\n"
		"	engine.editor.setPlayer(s);\n"
		"	engine.game.setEnabled(0);\n"
		"	return 1;\n"
		"}\n"
		"int update() {\n"
		"	frame++;\n"
		"	if(frame == 2) start = s.getWorldPosition();\n"
		"	if(frame == 30) {\n"
		"		log.message(\"editor camera moved %d\\n\",length(s.getWorldPosition() - start) > 0.0);\n"
		"		engine.console.run(\"quit\");\n"
		"	}\n"
		"	return 1;\n"
		"}\n");
	int status = run("world_load cam");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	// Any distance above zero passes, since how far the camera gets depends on the real frame
	// times of the run.
	EXPECT_NE(log().find("editor camera moved 1"), std::string::npos) << log();
}
