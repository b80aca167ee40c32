// The walking actor on OpenGL under a private X server, as a rigid capsule
// and kinematically: a floor box with its top at z = 0, the actor the game's
// player with w and space bound; xdotool holds w, then taps space. The world
// script logs every frame's time, feet, ground and the forward and jump
// phases; the test reads them back.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Each run pastes the test parameter into the script's setPhysical call, sends keys while the
// launcher runs, and judges the motion afterwards from the log alone. The script's "walk" lines
// become Sample records through samples(), and the first samples with a forward and a jump state
// split them into standing, walking and jumping. Keys may go out only after "ready" is logged, and
// the samples are read once the launcher has ended, so that the log is complete.
const char *launcher_actor_walk_walk_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"floor\">\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1 1</transform>\n"
	"   <body type=\"BodyDummy\"><shape type=\"ShapeBox\"><size>40 40 2</size></shape></body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// %d: physical or kinematic
const char *walk_script =
	"PlayerActor actor; int frame = 0;\n"
	"int init() {\n"
	"	engine.app.setUpdate(1);\n"
	"	actor = new PlayerActor();\n"
	"	actor.setPhysical(%d);\n"
	"	actor.setWorldTransform(setTo(vec3(0.0,0.0,0.0),vec3(1.0,0.0,0.0),vec3(0.0,0.0,1.0)));\n"
	"	engine.game.setPlayer(actor);\n"
	"	engine.controls.setStateKey(CONTROLS_STATE_FORWARD,119);\n"
	"	engine.controls.setStateKey(CONTROLS_STATE_JUMP,32);\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	frame++;\n"
	"	vec3 p = actor.getPosition();\n"
	"	log.message(format(\"walk %%f %%f %%f %%f %%d %%d %%d\\n\",engine.game.getTime(),p.x,p.y,p.z,actor.getGround(),\n"
	"		actor.getState(PLAYER_ACTOR_STATE_FORWARD),actor.getState(PLAYER_ACTOR_STATE_JUMP)));\n"
	"	if(frame == 30) log.message(\"ready\\n\");\n"
	"	return 1;\n"
	"}\n";

// One "walk" line of the log, its fields in the order in which the script prints them.
struct Sample {
	float time, x, y, z;
	int ground, forward, jump;
};

class LauncherActorWalkTest : public LauncherFixture, public testing::WithParamInterface<int> {
	protected:
		// Rereads the whole log every 50 ms, so text logged before the call matches at once. The
		// limit counts the sleeps alone: 30000 ms means 600 tries, and slow reads make the real
		// wait longer.
		bool wait_log(const std::string &text, int ms = 30000) {
			for(int t = 0; t < ms; t += 50) {
				if(log().find(text) != std::string::npos) return true;
				usleep(50000);
			}
			return false;
		}
		std::vector<Sample> samples() const {
			std::vector<Sample> ret;
			std::string text = log();
			for(size_t at = text.find("walk "); at != std::string::npos; at = text.find("walk ", at + 1)) {
				Sample s;
				// A line that does not yield all seven values, such as one cut off in the middle,
				// is dropped.
				if(sscanf(text.c_str() + at, "walk %f %f %f %f %d %d %d", &s.time, &s.x, &s.y, &s.z, &s.ground, &s.forward, &s.jump) == 7) ret.push_back(s);
			}
			return ret;
		}
		XServer server;
};

}

TEST_P(LauncherActorWalkTest, StandsWalksAndJumpsFromXdotoolKeys) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	make_root("/tmp/velmora-launcher-walk-XXXXXX", idle_script);
	write_file(data + "w.world", launcher_actor_walk_walk_world);
	char script[4096];
	// Besides filling in %d, this pass turns each %% of the template into a single %, which leaves
	// the script's own format call with plain %f and %d.
	snprintf(script, sizeof(script), walk_script, GetParam());
	write_file(data + "w.cpp", script);
	video_app = "opengl";
	display.clear();
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	int terminal = -1;
	pid_t pid = start({ "-video_mode", "0", "-console_command", "world_load w" }, &terminal);
	// The script logs this in frame 30, after that frame's sample, so the standing check below,
	// which starts at index 20, has frames to look at before w goes down.
	ASSERT_TRUE(wait_log("ready")) << log() << err();
	XTool search;
	ASSERT_TRUE(search.start({ "xdotool", "search", "--sync", "--name", "Velmora" }));
	for(int i = 0; i < 500 && !search.poll_exit(); i++) usleep(10000);
	// xdotool prints one window id per line and the first is taken; without a newline the whole
	// output is used.
	std::string id = search.output.substr(0, search.output.find('\n'));
	ASSERT_FALSE(id.empty());
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "100", "100", "sleep", "0.5" }), 0);
	ASSERT_EQ(x_run({ "xdotool", "keydown", "w", "sleep", "1.5", "keyup", "w", "sleep", "1.0" }), 0);
	ASSERT_EQ(x_run({ "xdotool", "keydown", "space", "sleep", "0.2", "keyup", "space", "sleep", "1.5" }), 0);
	ASSERT_EQ(write(terminal, "quit\n", 5), 5);
	int status = finish(pid);
	close(terminal);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
	
	std::vector<Sample> s = samples();
	ASSERT_GT(s.size(), 30u) << log();
	// The size of the list stands for "not found yet", which lets the asserts below tell a missing
	// key from a late one.
	size_t walk = s.size(), jump = s.size();
	for(size_t i = 0; i < s.size(); i++) {
		if(walk == s.size() && s[i].forward != 0) walk = i;
		if(jump == s.size() && s[i].jump != 0) jump = i;
	}
	ASSERT_LT(walk, s.size()) << "w never reached the actor";
	ASSERT_LT(jump, s.size()) << "space never reached the actor";
	ASSERT_LT(walk, jump);
	// standing: the feet stay on the floor
	for(size_t i = 20; i < walk; i++) EXPECT_LT(fabsf(s[i].z), 0.05f) << "frame " << i;
	// walking: at least a unit, never faster than the walking speed allows
	float top = 0.0f;
	for(size_t i = walk; i < jump; i++) {
		// Speed is measured over pairs 0.25 to 0.5 seconds apart, since a shorter gap would
		// magnify small errors in time. With frames 0.06 seconds apart, the partners of i are i +
		// 5 (0.30) to i + 8 (0.48).
		for(size_t j = i + 1; j < jump && s[j].time - s[i].time <= 0.5f; j++) {
			if(s[j].time - s[i].time < 0.25f) continue;
			float d = hypotf(s[j].x - s[i].x, s[j].y - s[i].y);
			top = fmaxf(top, d / (s[j].time - s[i].time));
		}
	}
	EXPECT_GE(hypotf(s[jump].x - s[walk].x, s[jump].y - s[walk].y), 1.0f);
	EXPECT_LE(top, 2.3f);
	// the jump lifts the feet and lands
	float high = 0.0f;
	// The search starts from zero, so feet below the floor do not count as height.
	for(size_t i = jump; i < s.size(); i++) high = fmaxf(high, s[i].z);
	EXPECT_GE(high, 0.3f);
	EXPECT_LT(fabsf(s.back().z), 0.05f);
	EXPECT_EQ(s.back().ground, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, LauncherActorWalkTest, testing::Values(1, 0),
	[](const testing::TestParamInfo<int> &info) { return std::string(info.param ? "Physical" : "Kinematic"); });
